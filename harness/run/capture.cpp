#include "run/capture.hpp"

#include <algorithm>
#include <atomic>
#include <utility>

namespace qor {
namespace {

// Process-wide: set once when any thread first installs a capture, so a
// process that never captures pays a single relaxed load per print.
std::atomic<bool> capture_ever_installed{false};

// Per-thread by nature: the buffer this thread's prints go to.
thread_local SharedCapture installed_capture;

// Small prints should not reallocate one by one: the first append reserves a
// page and later growth at least doubles the buffer.
constexpr std::size_t initial_capacity = 4096;

}  // namespace

void CaptureBuffer::append(std::string_view bytes) {
    const std::lock_guard lock(mutex_);
    const std::size_t needed = bytes_.size() + bytes.size();
    if (needed > bytes_.capacity()) {
        bytes_.reserve(std::max({needed, 2 * bytes_.capacity(), initial_capacity}));
    }
    bytes_.append(bytes);
}

std::string CaptureBuffer::contents() const {
    const std::lock_guard lock(mutex_);
    return bytes_;
}

std::string CaptureBuffer::take_contents() {
    const std::lock_guard lock(mutex_);
    return std::exchange(bytes_, {});
}

SharedCapture set_thread_capture(SharedCapture buffer) {
    if (buffer && !capture_ever_installed.load(std::memory_order_relaxed)) {
        capture_ever_installed.store(true, std::memory_order_relaxed);
    }
    std::swap(buffer, installed_capture);
    return buffer;
}

const SharedCapture& thread_capture() {
    return installed_capture;
}

bool capture_print(std::string_view text) {
    if (!capture_ever_installed.load(std::memory_order_relaxed))
        return false;
    if (!installed_capture)
        return false;
    installed_capture->append(text);
    return true;
}

}  // namespace qor
