// A test's captured output so far, read from another thread (a crash report,
// a time limit) while the test's threads may still be printing.
#pragma once

#include "panic/capture.hpp"
#include "panic/test_context.hpp"

namespace qor {

//! The bytes `context` has captured so far, under the capture's lock, tried
//! every millisecond for about 100 ms; an empty view when the lock stays
//! taken (the thread holding it may be the one that crashed or hangs).
//! `context` must capture. Async-signal-safe.
CaptureBuffer::LockedView captured_view(const TestContext& context);

}  // namespace qor
