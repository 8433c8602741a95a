// Takes the stack of another thread of the process while that thread keeps
// whatever it was doing: the thread is sent a signal whose handler walks its
// own stack into memory prepared in advance and returns. For a test that ran
// past its time limit, whose thread cannot be stopped or asked otherwise.
#pragma once

#include <pthread.h>

#include <chrono>
#include <optional>
#include <vector>

#include "core/io_error.hpp"
#include "panic/backtrace.hpp"

namespace qor {

//! The signal the request is sent by: one of the real-time signals, which
//! the system and the C library leave to programs.
int thread_stack_signal();

//! Installs the signal's handler and readies the unwinder. Call once, before
//! the first request. The error when the handler cannot be installed.
IoStatus prepare_thread_stack_requests();

//! The frames of `thread`'s stack, from where the signal interrupted it
//! outwards. Nothing when the thread did not answer within `wait` (it blocks
//! the signal, or cannot take it where it is). `thread` must stay alive
//! until this returns. One request at a time: calls are serialised.
std::optional<std::vector<BacktraceFrame>> request_thread_stack(pthread_t thread,
                                                                std::chrono::milliseconds wait);

}  // namespace qor
