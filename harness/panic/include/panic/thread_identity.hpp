// The name a thread is known by in reports; set by the harness when it starts a thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qor {

//! Records the calling thread's full name for reports, leaving the name the
//! OS shows (process tools, /proc/PID/comm) as it is.
void record_current_thread_name(std::string_view name);

//! Records the calling thread's full name and gives the OS its first 15 bytes.
void set_current_thread_name(std::string_view name);

//! The calling thread's recorded name, if it has one.
const std::optional<std::string>& current_thread_name();

//! Whether the calling thread is the process's main thread.
bool is_main_thread();

//! The name reports show: the thread's name, else "main" for the main thread, else "<unnamed>".
std::string_view thread_display_name();

//! The kernel's id of the calling thread (gettid).
long current_thread_id();

}  // namespace qor
