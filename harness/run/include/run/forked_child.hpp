// A child process that test code forks starts as a copy of the test's
// thread alone. Left as it is, its panic would unwind into the harness,
// which would go on as if it ran the test, and the child would end with
// status 0 when that thread returned. Instead, the child prints to its own
// standard output and error (not into a copy of the test's capture that no
// one reads), and when the test body ends in the child the child ends: with
// status 101 after a panic, as a process whose main thread panicked does,
// else with status 0.
#pragma once

namespace qor {

//! Registers the fork handler, once per process (a panic if the system
//! refuses); called before the first test starts.
void watch_for_forked_children();

//! Ends the calling process when it is a child that test code forked: with
//! status 101 when `panicked`, else 0. Returns in the process that runs the tests.
void end_if_forked_child(bool panicked);

}  // namespace qor
