#include "panic/panic.hpp"

#include <cxxabi.h>

#include <cstdint>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>

#include <fmt/format.h>

#include "core/fd_output.hpp"
#include "core/source_place.hpp"
#include "panic/backtrace_markers.hpp"
#include "panic/backtrace_names.hpp"
#include "panic/fatal_signal.hpp"
#include "panic/test_context.hpp"
#include "qor/panic.hpp"
#include "qor/source_location.hpp"

namespace qor {
namespace {

// The failed check a panic comes from: counted in its test's record until the
// panic reaches catch_panic. No record for other panics, or outside a test.
struct FailedCheck {
    std::shared_ptr<CheckRecord> record;
    std::uint64_t number = 0;
};

// The object a panic unwinds with. It does not derive from std::exception so
// that test code catching std::exception cannot swallow a panic.
struct PanicUnwind {
    FailurePayload payload;
    FailedCheck check;
};

constexpr std::string_view cleanup_panic_message = "panic in a destructor during cleanup";

// Per-thread by nature: panics of this thread started and not yet caught.
thread_local std::size_t thread_panic_depth = 0;

// Per-thread by nature: whether this thread is inside the report routine.
thread_local bool in_report = false;

// Standard error is all that is left at these points; the process aborts next
// whether or not the text got out.
[[noreturn]] void abort_with(std::string_view text) {
    (void)write_all_fd(2, text);
    abort_after_own_report();
}

[[noreturn]] void abort_after_panic_in_report(const FailurePayload& payload,
                                              const PanicLocation& location) {
    const auto* fixed = std::get_if<FailurePayload::FixedText>(&payload.value);
    abort_with(
        fmt::format("panicked at {}:\n{}\nthread panicked while processing panic. aborting.\n",
                    SourcePlace{location.file, location.line, location.column},
                    fixed ? fixed->text : std::string_view()));
}

// Calls the report routine with `in_report` set.
void report_in_routine(const PanicRecord& record) {
    in_report = true;
    call_report_routine(record);
    in_report = false;
}

// What raise_panic does, once inside the end-of-hiding marker: the panic
// machinery's frames from here inwards are left out of short backtraces.
[[noreturn]] void start_panic(FailurePayload payload, PanicLocation location, bool can_unwind,
                              bool no_backtrace, FailedCheck check = {}) {
    if (in_report)
        abort_after_panic_in_report(payload, location);
    ++thread_panic_depth;
    report_in_routine({location, payload, can_unwind, no_backtrace});
    if (!can_unwind)
        abort_with("thread caused non-unwinding panic. aborting.\n");
    if (std::uncaught_exceptions() > 0) {
        // Raised in clean-up code while an exception unwinds: a second
        // exception cannot pass through it.
        start_panic({FailurePayload::FixedText{cleanup_panic_message}},
                    to_panic_location(SourceLocation::current()), false, true);
    }
    throw PanicUnwind{std::move(payload), std::move(check)};
}

// Names the type of the exception being handled.
std::string exception_type_text() {
    const std::type_info* type = abi::__cxa_current_exception_type();
    return fmt::format("exception of type `{}`",
                       type ? demangle_symbol(type->name()) : std::string("<unknown>"));
}

std::string escaped_type_text() {
    return "uncaught " + exception_type_text();
}

// What std::terminate was called for: the exception in flight, if any.
std::string terminate_reason() {
    const std::exception_ptr current = std::current_exception();
    if (!current)
        return "no exception in flight";
    try {
        std::rethrow_exception(current);
    } catch (const std::exception& error) {
        return fmt::format("{}: {}", exception_type_text(), error.what());
    } catch (...) {
        return exception_type_text();
    }
}

[[noreturn]] void terminate_after_panic() {
    end_process_on_terminate(std::nullopt);
}

std::string escaped_exception_message() {
    try {
        throw;
    } catch (const std::exception& error) {
        return fmt::format("{}: {}", escaped_type_text(), error.what());
    } catch (...) {
        return escaped_type_text();
    }
}

FailurePayload report_escaped_exception(std::string message, const PanicLocation& location) {
    FailurePayload payload{FailurePayload::OwnedText{std::move(message)}};
    const PanicRecord record{location, payload};
    if (in_report)
        abort_after_panic_in_report(payload, record.location);
    // Reported from the harness frame that caught the exception: the report's
    // own frames lie inside the marker.
    auto report = [&record] { report_in_routine(record); };
    end_short_backtrace(report);
    return payload;
}

}  // namespace

[[noreturn]] void raise_panic(FailurePayload payload, PanicLocation location, bool can_unwind,
                              bool no_backtrace) {
    auto raise = [&] { start_panic(std::move(payload), location, can_unwind, no_backtrace); };
    end_short_backtrace(raise);
    std::abort();  // not reached: start_panic never returns
}

void start_failed_check_panic(std::string text, PanicLocation location) {
    FailedCheck check;
    if (const SharedTestContext& context = current_test_context()) {
        check.record = std::shared_ptr<CheckRecord>(context, &context->checks());
        check.number = check.record->add_panicking(location);
    }
    start_panic({FailurePayload::OwnedText{std::move(text)}}, location, true, false,
                std::move(check));
}

// Thread cancellation and pthread_exit unwind with an exception that has no
// C++ object: the reference a handler for abi::__forced_unwind binds refers to
// nothing, which the undefined-behaviour sanitizer's null check reports,
// though the handler only rethrows. Functions with such a handler leave that
// check out.
#define QOR_FORCED_UNWIND_HANDLER __attribute__((no_sanitize("null")))

QOR_FORCED_UNWIND_HANDLER
std::optional<FailurePayload> catch_panic(const std::function<void()>& body,
                                          std::optional<PanicLocation> escape_site) {
    std::string escaped_message;
    try {
        call_body_through_marker(body);
        return std::nullopt;
    } catch (PanicUnwind& unwind) {
        // A panic of another thread can arrive here too (std::async hands it
        // over through its future); it was counted on that thread.
        if (thread_panic_depth > 0)
            --thread_panic_depth;
        // The harness deals with the panic from here on, so the failed check
        // it comes from no longer counts by itself.
        if (unwind.check.record)
            unwind.check.record->withdraw_panicking(unwind.check.number);
        return std::move(unwind.payload);
    } catch (abi::__forced_unwind&) {
        // Thread cancellation unwinds with this; it must reach the thread's start.
        throw;
    } catch (...) {
        escaped_message = escaped_exception_message();
    }
    // Reported outside the handler, once the exception has been destroyed.
    return report_escaped_exception(
        std::move(escaped_message),
        escape_site.value_or(to_panic_location(SourceLocation::current())));
}

QOR_FORCED_UNWIND_HANDLER
void rethrow_if_panic_or_cancellation() {
    try {
        throw;
    } catch (const PanicUnwind&) {
        throw;
    } catch (abi::__forced_unwind&) {
        throw;
    } catch (...) {
    }
}

bool run_main_thread_guarded(const std::function<void()>& body) {
    // The terminate handler is process-wide by nature; it is set before any
    // test thread starts. The run replaces it with one that knows the tests.
    std::set_terminate(terminate_after_panic);
    return !catch_panic(body);
}

[[noreturn]] void end_process_on_terminate(std::optional<std::string_view> test) {
    if (const std::exception_ptr current = std::current_exception()) {
        try {
            std::rethrow_exception(current);
        } catch (const PanicUnwind&) {
            // Reported already, as a panic that unwinds: it ends like any
            // non-unwinding panic, its report moved out of the captured
            // output to standard error.
            move_captured_report_to_standard_error();
            abort_with("thread caused non-unwinding panic. aborting.\n");
        } catch (...) {
        }
    }
    flush_captured_output_for_good();
    const std::string reason = terminate_reason();
    if (test)
        abort_with(fmt::format("error: test `{}` called std::terminate: {}\n", *test, reason));
    abort_with(fmt::format("error: std::terminate called: {}\n", reason));
}

std::size_t panic_depth() {
    return thread_panic_depth;
}

namespace detail {

void panic_with_fixed_text(std::string_view text, const SourceLocation& location) {
    start_panic({FailurePayload::FixedText{text}}, to_panic_location(location), true, false);
}

void panic_with_owned_text(std::string text, const SourceLocation& location) {
    start_panic({FailurePayload::OwnedText{std::move(text)}}, to_panic_location(location), true,
                false);
}

void panic_with_other_type(const std::type_info& type, const SourceLocation& location) {
    start_panic({FailurePayload::OtherType{demangle_symbol(type.name())}},
                to_panic_location(location), true, false);
}

}  // namespace detail
}  // namespace qor
