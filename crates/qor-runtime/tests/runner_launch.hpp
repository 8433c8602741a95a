// Starting a Q760 runner executable and judging how it ended.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qor_runtime {

//! An environment variable given to a runner: name and value.
using Setting = std::pair<std::string_view, std::string_view>;

//! The absolute path of a runner, fixed when the suite is built.
std::string runner_path(std::string_view runner);

//! "exit status: N", or "signal: N (SIGNAME)" with " (core dumped)" when a core was dumped.
std::string status_text(int wait_status);

//! Starts the runner by its absolute path with no arguments, the suite's
//! environment plus `settings`, and waits for it. Returns normally when it
//! exited with code 0; otherwise panics with `launch_message` and the error
//! description (could not lock the card, start or wait) or with
//! `failure_message`, whose "{status}" is replaced by the status text.
//!
//! The runner runs alone on the card: the launch locks the card's lock file
//! (QOR_CARD_LOCK) before the start, waiting as long as another launch, of
//! this process or another, holds it, and the runner inherits the lock, so the
//! card stays locked until both the launch and the runner are gone. A lock
//! path that is not a regular file fails the launch. The runner starts with
//! the signals the suite was started with ignored still ignored, every other
//! signal at its default action and an empty signal mask, ends with the
//! calling thread at the latest, and gets the suite's SIGINT, SIGTERM and
//! SIGHUP passed on unless the suite was started with them ignored. While the report owns
//! standard output (json, junit), the runner's standard output goes to
//! standard error. Past the QOR_RUNNER_TIMEOUT limit, "timed out after N s"
//! goes to the test's output, the runner gets SIGTERM and SIGCONT, then
//! SIGKILL 5 s later, and the test panics with `launch_message` and the status
//! text of the runner's end; a malformed limit panics before anything starts.
void launch_and_check(std::string_view runner, const std::vector<Setting>& settings,
                      std::string_view launch_message, std::string_view failure_message);

}  // namespace qor_runtime
