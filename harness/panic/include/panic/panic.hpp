// Raising and catching panics.
//
// A panic is reported first and unwound second: `raise_panic` writes the
// report (panic_report.hpp), then throws an object of a harness type that
// does not derive from std::exception, which only `catch_panic` catches.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/outcome.hpp"
#include "panic/panic_report.hpp"

namespace qor {

//! Starts a panic on the calling thread: reports it, then unwinds to the
//! nearest `catch_panic`. When `can_unwind` is false, or when the thread is
//! already unwinding (a panic in a destructor during clean-up), the process
//! aborts after the report instead. A panic raised inside the report routine
//! aborts with a minimal message on standard error. Never returns. Enters the
//! machinery through the end-of-hiding marker, so a short backtrace starts
//! with this function's frame, followed by its caller.
[[noreturn]] void raise_panic(FailurePayload payload, PanicLocation location,
                              bool can_unwind = true, bool no_backtrace = false);

//! Starts the panic of a failed QOR_CHECK as raise_panic does, for a caller
//! that entered through the end-of-hiding marker itself. The check counts as
//! failed in the calling thread's test context until its panic reaches a
//! `catch_panic`, so a test whose code catches that panic and goes on still
//! fails at its end.
[[noreturn]] void start_failed_check_panic(std::string text, PanicLocation location);

//! Runs `body` through the start-of-hiding marker (so short backtraces end at
//! it) and catches any panic that escapes it. Any other exception is reported
//! like a panic too, with the message "uncaught exception of type `T`" (the
//! type's C++ name), followed by ": " and what() for a std::exception. C++ does
//! not keep the place of a throw, so the report names `escape_site` (the
//! definition of the test that let it escape), or when that is absent the
//! place in the harness that caught it. Returns the payload when the body did
//! not return normally.
std::optional<FailurePayload> catch_panic(const std::function<void()>& body,
                                          std::optional<PanicLocation> escape_site = std::nullopt);

//! Called inside a `catch (...)` handler: rethrows the exception being
//! handled when it is a panic's unwinding or a thread cancellation, neither of
//! which code outside the harness may stop; otherwise returns.
void rethrow_if_panic_or_cancellation();

//! Runs the process's main work; returns false when a panic escaped `body`
//! (the caller ends the process with status 101). Also makes a panic that
//! std::terminate stops (one thrown through a noexcept function) end as a
//! non-unwinding panic.
[[nodiscard]] bool run_main_thread_guarded(const std::function<void()>& body);

//! What std::terminate does while the harness runs: a panic stopped at a
//! function that lets no exception pass ends as a non-unwinding panic.
//! Anything else (an exception thrown through a noexcept function, a joinable
//! std::thread destroyed, a direct call) locks standard output and error for
//! good, writes the calling thread's captured output to standard output, then
//! writes one line to standard error naming `test` (when known) and the
//! reason: the exception in flight, its type and what(), if there is one.
//! Aborts the process.
[[noreturn]] void end_process_on_terminate(std::optional<std::string_view> test);

//! The number of the calling thread's panics that have started and not yet been caught.
std::size_t panic_depth();

}  // namespace qor
