/*
 * Raises a panic by reporting it first and then throwing a private type that carries the payload.
 * The report goes to the thread's capture if there is one, else to descriptor 2. The functions in
 * detail wrap their argument in the matching payload kind and hand it to raise_panic, while
 * catch_panic gives the payload back to the caller. Since the report is out before unwinding
 * starts, whoever catches the panic need not print it again.
 */
#include "run/panic.hpp"

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <exception>
#include <string>

#include <fmt/format.h>

#include "core/fd_output.hpp"
#include "qor/panic.hpp"
#include "run/capture.hpp"
#include "run/thread_identity.hpp"

namespace qor {
namespace {

// The object a panic unwinds with. It does not derive from std::exception so
// that test code catching std::exception cannot swallow a panic.
struct PanicUnwind {
    FailurePayload payload;
};

constexpr std::string_view non_text_placeholder = "Box<dyn Any>";

// Process-wide: only the first report of the process shows the backtrace note.
std::atomic<bool> note_shown{false};

std::string_view payload_message(const FailurePayload& payload) {
    if (auto text = payload.text()) return *text;
    return non_text_placeholder;
}

void report_panic(const FailurePayload& payload, const PanicLocation& location) {
    std::string report = fmt::format("\nthread '{}' ({}) panicked at {}:{}:{}:\n{}\n",
                                     thread_display_name(), ::syscall(SYS_gettid), location.file,
                                     location.line, location.column, payload_message(payload));
    // exchange returns the old value, so when two threads panic at once exactly one of them sees
    // false and adds the note.
    if (!note_shown.exchange(true)) {
        report += "note: run with `QOR_BACKTRACE=1` environment variable to display a backtrace\n";
    }
    // The report is built whole and handed over in one call, so that its parts are not delivered
    // separately among other threads' output.
    if (!capture_print(report)) {
        // A report that cannot be written has nowhere else to go.
        (void)write_all_fd(2, report);
    }
}

PanicLocation to_panic_location(const std::source_location& location) {
    return {location.file_name(), location.line(), location.column()};
}

}  // namespace

void raise_panic(FailurePayload payload, PanicLocation location, bool can_unwind, bool /*no_backtrace*/) {
    report_panic(payload, location);
    // Checked after the report, because abort leaves no later chance to say what went wrong.
    if (!can_unwind) {
        (void)write_all_fd(2, "thread caused non-unwinding panic. aborting.\n");
        std::abort();
    }
    // The payload is moved only now, as report_panic above still had to read it.
    throw PanicUnwind{std::move(payload)};
}

std::optional<FailurePayload> catch_panic(const std::function<void()>& body) {
    try {
        body();
        return std::nullopt;
    } catch (PanicUnwind& unwind) {
        // Caught by reference so that the payload can be moved out of the exception object instead
        // of copied.
        return std::move(unwind.payload);
    }
}

void run_main_thread_guarded(const std::function<void()>& body) {
    // _Exit ends the process at once: no atexit handlers, no static destructors and no flushing of
    // stdio buffers.
    if (catch_panic(body)) std::_Exit(101);
}

namespace detail {

void panic_with_fixed_text(std::string_view text, const std::source_location& location) {
    raise_panic({FailurePayload::FixedText{text}}, to_panic_location(location));
}

void panic_with_owned_text(std::string text, const std::source_location& location) {
    raise_panic({FailurePayload::OwnedText{std::move(text)}}, to_panic_location(location));
}

void panic_with_other_type(const std::type_info& type, const std::source_location& location) {
    // name() is the implementation's own spelling, which is mangled with GCC and Clang.
    raise_panic({FailurePayload::OtherType{type.name()}}, to_panic_location(location));
}

}  // namespace detail
}  // namespace qor
