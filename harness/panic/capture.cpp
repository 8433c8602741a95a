#include "panic/capture.hpp"

#include <utility>

namespace qor {

std::size_t CaptureBuffer::append(std::string_view bytes) {
    const std::lock_guard lock(mutex_);
    const std::size_t offset = bytes_.size();
    if (dropped_ != 0 || !bytes_.append(bytes))
        dropped_ += bytes.size();
    return offset;
}

std::string CaptureBuffer::contents() const {
    const std::lock_guard lock(mutex_);
    return std::string(bytes_.text());
}

void CaptureBuffer::read_contents(const std::function<void(std::string_view)>& read) const {
    const std::lock_guard lock(mutex_);
    read(bytes_.text());
}

TakenCapture CaptureBuffer::take_contents() {
    const std::lock_guard lock(mutex_);
    // Taken bytes are kept until the report ends, for every test of the run:
    // they keep only the address space they fill.
    bytes_.shrink_to_fit();
    return {std::exchange(bytes_, {}), std::exchange(dropped_, 0)};
}

CaptureBuffer::LockedView CaptureBuffer::try_view() const {
    std::unique_lock lock(mutex_, std::try_to_lock);
    const std::string_view bytes = lock.owns_lock() ? std::string_view(bytes_) : std::string_view();
    return LockedView(std::move(lock), bytes);
}

}  // namespace qor
