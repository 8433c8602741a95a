// Whether the run's report owns standard output.
#pragma once

namespace qor {

//! True while the run writes a machine-readable document (the json and junit
//! formats) to standard output: anything else written there would corrupt it,
//! so a child process a test starts should send its output to standard error.
//! False for the readable formats, and before a run starts.
bool report_owns_standard_output();

}  // namespace qor
