// Ending the process from the harness.
#pragma once

namespace qor {

//! Flushes C stdio and ends the process at once with `status`. Static
//! destructors do not run, so test threads that a failed or aborted run left
//! behind cannot observe a half-destroyed process.
[[noreturn]] void exit_process(int status);

}  // namespace qor
