// Processes a test leaves behind in a supervised run: a helper it forked and
// never waited for, a death check's child that outlived the test process.
// The supervising process adopts them when the test process ends, and ends
// them, so that nothing of a test outlives the test process that ran it.
#pragma once

#include "core/io_error.hpp"

namespace qor {

//! Makes this process the one that orphaned descendants of its children are
//! handed to, instead of the system's first process.
IoStatus adopt_orphaned_descendants();

//! Kills and waits for every child this process has: to be called only
//! while it has no test process of its own running.
IoStatus end_left_behind_processes();

}  // namespace qor
