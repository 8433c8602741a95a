// The actions given to at_run_start and at_run_end, run where a run starts
// its tests and where it has ended.
#pragma once

namespace qor {

//! Runs the start actions in order of registration; false when one panicked
//! (the actions after it do not run).
bool run_start_actions();

//! Runs the end actions in reverse order of registration, each once, also
//! those registered by an earlier end action; false when any panicked.
bool run_end_actions();

}  // namespace qor
