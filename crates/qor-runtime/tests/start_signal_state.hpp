// The signals the suite was started with ignored (SIGHUP under nohup, SIGINT
// and SIGQUIT in a background job): whoever started the suite chose that they
// must not end it, nor the runners it starts.
#pragma once

#include <csignal>

namespace qor_runtime {

//! The signals ignored when the process was loaded, before the harness set
//! any action of its own; SIGCHLD is never among them (an ignored SIGCHLD
//! changes how a parent waits for its children, not what ends a runner).
const sigset_t& signals_ignored_at_start();

}  // namespace qor_runtime
