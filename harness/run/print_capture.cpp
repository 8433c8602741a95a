#include "run/print_capture.hpp"

#include <iostream>
#include <mutex>
#include <streambuf>
#include <string>

#include "core/fd_output.hpp"
#include "panic/test_context.hpp"
#include "qor/panic.hpp"

namespace qor {
namespace {

using detail::PrintStream;

int descriptor_of(PrintStream stream) {
    return stream == PrintStream::output ? 1 : 2;
}

std::string_view name_of(PrintStream stream) {
    return stream == PrintStream::output ? "stdout" : "stderr";
}

// A stream buffer without a put area: the standard streams are shared by all
// threads, so each insertion is handed straight to `deliver_print` rather
// than kept in state that threads would race on. A failed write sets the
// stream's badbit, the way iostreams report errors.
class CapturingStreamBuffer : public std::streambuf {
  public:
    explicit CapturingStreamBuffer(PrintStream stream) : stream_(stream) {}

  protected:
    std::streamsize xsputn(const char* bytes, std::streamsize count) override {
        const IoStatus delivered =
            deliver_print(stream_, std::string_view(bytes, static_cast<std::size_t>(count)));
        return delivered ? count : 0;
    }

    int_type overflow(int_type character) override {
        if (traits_type::eq_int_type(character, traits_type::eof())) {
            return traits_type::not_eof(character);
        }
        const char byte = traits_type::to_char_type(character);
        return deliver_print(stream_, std::string_view(&byte, 1)) ? character : traits_type::eof();
    }

  private:
    PrintStream stream_;
};

// Per thread by nature: a diversion is the capture of one test's thread.
thread_local std::string* diverted_output = nullptr;
thread_local std::string* diverted_error = nullptr;

std::string*& diversion_of(PrintStream stream) {
    return stream == PrintStream::output ? diverted_output : diverted_error;
}

}  // namespace

void divert_thread_prints(PrintStream stream, std::string* sink) {
    diversion_of(stream) = sink;
}

IoStatus deliver_print(PrintStream stream, std::string_view text) {
    if (std::string* sink = diversion_of(stream)) {
        sink->append(text);
        return {};
    }
    if (capture_print(text))
        return {};
    return write_all_fd(descriptor_of(stream), text);
}

void install_capturing_streams() {
    // The standard streams are process-wide, so their buffers are too. They
    // are never destroyed: the streams are flushed after static objects are
    // destroyed at exit, and must still find their buffers then.
    static CapturingStreamBuffer* const output_buffer =
        new CapturingStreamBuffer(PrintStream::output);
    static CapturingStreamBuffer* const error_buffer =
        new CapturingStreamBuffer(PrintStream::error);
    static std::once_flag installed;
    std::call_once(installed, [] {
        // Text already held by the streams' old buffers goes out first.
        std::cout.flush();
        std::cerr.flush();
        std::clog.flush();
        std::cout.rdbuf(output_buffer);
        std::cerr.rdbuf(error_buffer);
        std::clog.rdbuf(error_buffer);
    });
}

namespace detail {

void print_text(PrintStream stream, std::string_view text) {
    if (const IoStatus delivered = deliver_print(stream, text); !delivered) {
        QOR_PANIC("failed printing to {}: {}", name_of(stream), delivered.error().describe());
    }
}

}  // namespace detail
}  // namespace qor
