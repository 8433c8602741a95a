// The child side of a supervised run: it runs the tests its parent plans and
// sends every event back over the supervision channel, reporting nothing itself.
#pragma once

#include <optional>
#include <span>

#include "core/run_config.hpp"
#include "qor/test_case.hpp"

namespace qor {

//! The child's ends of the supervision channel, inherited from the parent,
//! and its own descriptors of the files behind its standard output and error.
struct SupervisionChannel {
    int commands_fd = -1;           //!< the parent's plan arrives here
    int events_fd = -1;             //!< the child's messages leave here
    int standard_output_file = -1;  //!< what descriptor 1 writes into
    int standard_error_file = -1;   //!< what descriptor 2 writes into
};

//! The channel this process was started with, when a supervising parent
//! started it; nothing otherwise (or when the setting is not four descriptors).
std::optional<SupervisionChannel> inherited_supervision_channel();

//! Reads the plan, runs its tests with `config` and the plan's thread count,
//! sends their events, then ends the process: status 0 when the plan was run,
//! 101 when the channel failed.
[[noreturn]] void run_supervised_child(RunConfig config, std::span<const TestCase> table,
                                       SupervisionChannel channel);

}  // namespace qor
