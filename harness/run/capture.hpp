// Per-test capture of printed output.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace qor {

//! A growable byte buffer behind a lock, shared by the test thread, the
//! threads that inherit it, and the run body that copies it out.
class CaptureBuffer {
public:
    void append(std::string_view bytes);
    //! A copy of everything appended so far.
    std::string contents() const;

private:
    mutable std::mutex mutex_;
    std::string bytes_;
};

using SharedCapture = std::shared_ptr<CaptureBuffer>;

//! Installs `buffer` (or nothing) as the calling thread's capture; returns the previous one.
SharedCapture set_thread_capture(SharedCapture buffer);

//! The calling thread's installed capture, if any.
const SharedCapture& thread_capture();

//! Appends `text` to the calling thread's capture when one is installed.
//! Returns false when the text must go to the stream instead.
bool capture_print(std::string_view text);

}  // namespace qor
