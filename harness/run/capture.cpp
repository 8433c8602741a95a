#include "run/capture.hpp"

#include <atomic>

namespace qor {
namespace {

// Process-wide: set once when any thread first installs a capture, so a
// process that never captures pays a single relaxed load per print.
std::atomic<bool> capture_ever_installed{false};

// Per-thread by nature: the buffer this thread's prints go to.
thread_local SharedCapture installed_capture;

}  // namespace

void CaptureBuffer::append(std::string_view bytes) {
    const std::lock_guard lock(mutex_);
    bytes_.append(bytes);
}

std::string CaptureBuffer::contents() const {
    const std::lock_guard lock(mutex_);
    return bytes_;
}

SharedCapture set_thread_capture(SharedCapture buffer) {
    if (buffer && !capture_ever_installed.load(std::memory_order_relaxed)) {
        capture_ever_installed.store(true, std::memory_order_relaxed);
    }
    std::swap(buffer, installed_capture);
    return buffer;
}

const SharedCapture& thread_capture() { return installed_capture; }

bool capture_print(std::string_view text) {
    if (!capture_ever_installed.load(std::memory_order_relaxed)) return false;
    if (!installed_capture) return false;
    installed_capture->append(text);
    return true;
}

}  // namespace qor
