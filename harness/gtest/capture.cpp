/*
 * Captures what the calling thread prints to the output or error stream by diverting its prints
 * into a thread-local string, from a Capture call until the matching GetCaptured call returns the
 * text and empties the slot.
 */
#include <optional>
#include <string>

#include "gtest/compat/unit_test.hpp"
#include "qor/print.hpp"
#include "run/print_capture.hpp"

namespace testing::internal {
namespace {

using qor::detail::PrintStream;

// Per thread by nature: a capture collects what its own thread prints.
thread_local std::optional<std::string> captured_output;
thread_local std::optional<std::string> captured_error;

std::optional<std::string>& capture_of(PrintStream stream) {
    return stream == PrintStream::output ? captured_output : captured_error;
}

void start_capture(PrintStream stream) {
    std::optional<std::string>& capture = capture_of(stream);
    // Starting again while a capture is running discards the text collected so far.
    capture.emplace();
    qor::divert_thread_prints(stream, &*capture);
}

std::string end_capture(PrintStream stream) {
    std::optional<std::string>& capture = capture_of(stream);
    // The diversion must end before the string is moved out and destroyed, or later prints would
    // go through a dangling pointer.
    qor::divert_thread_prints(stream, nullptr);
    std::string text = capture ? std::move(*capture) : std::string();
    capture.reset();
    return text;
}

}  // namespace

void CaptureStdout() {
    start_capture(PrintStream::output);
}

void CaptureStderr() {
    start_capture(PrintStream::error);
}

std::string GetCapturedStdout() {
    return end_capture(PrintStream::output);
}

std::string GetCapturedStderr() {
    return end_capture(PrintStream::error);
}

}  // namespace testing::internal
