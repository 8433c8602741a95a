// Death checks: a statement that must end the process, run in a forked child
// process so that the test's own process goes on.
//
//   QOR_CHECK_EXIT(statement, status)    the child exits with `status`
//   QOR_CHECK_SIGNAL(statement, signal)  the child is killed by `signal`
//   QOR_CHECK_DIES(statement, "text")    the child ends in any way, other than
//                                        by returning from the statement, and
//                                        its standard error contains "text"
//
// The QOR_EXPECT_ forms record the failure and let the test go on. Each takes
// an optional message (format string and arguments) after its operands.
//
// The child's standard error is captured through a pipe, and a panic's report
// goes there: a panic that leaves the statement ends the child with status
// 101. A statement that returns ends the child with a status of its own, and
// the check fails saying the statement did not end the process. The failure
// message shows how the child ended and its standard error.
//
// What a statement may do in the child: the child is a copy of a process that
// may run other threads, and only the forking thread lives on in it. A lock
// another thread held at the fork stays locked there for good. Strictly, only
// async-signal-safe calls are safe; in practice the C library's allocator and
// stdio are ready for use after a fork, so allocating and writing to standard
// error are fine. Printing through the harness's print routines (qor::print
// and std::cout while output is captured) is not: the capture is removed in
// the child, and what such a print would reach may be locked. Write to
// standard error (fd 2, or std::fprintf(stderr, ...)) instead.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include <fmt/format.h>

#include "qor/check.hpp"

namespace qor::detail {

//! How a death check's child ended, and what it wrote to standard error.
struct ChildEnding {
    enum class Kind { exited, killed, returned, not_started };
    Kind kind = Kind::not_started;
    //! The exit status (exited) or the signal number (killed).
    int number = 0;
    //! Everything the child wrote to standard error; for `not_started`, why.
    std::string error_output;
};

//! Runs `statement(context)` in a forked child with its standard error
//! captured, waits for the child and tells how it ended.
ChildEnding run_in_child_process(void (*statement)(void*), void* context);

//! Runs `statement` in a forked child process (see run_in_child_process).
template <typename Statement>
ChildEnding run_statement_in_child(Statement&& statement) {
    return run_in_child_process(
        [](void* context) { (*static_cast<std::remove_reference_t<Statement>*>(context))(); },
        &statement);
}

//! Nothing when the child exited with `status`; otherwise the failure details.
std::optional<std::string> exit_mismatch(const ChildEnding& ending, int status);

//! Nothing when the child was killed by `signal`; otherwise the failure details.
std::optional<std::string> signal_mismatch(const ChildEnding& ending, int signal);

//! Nothing when the child ended (not by returning) with `text` in its
//! standard error; otherwise the failure details.
std::optional<std::string> death_mismatch(const ChildEnding& ending, std::string_view text);

}  // namespace qor::detail

#define QOR_DETAIL_CHECK_ENDING(on_failure, statement, mismatch, expected, checked, ...) \
    do {                                                                                 \
        const ::qor::detail::ChildEnding qor_ending =                                    \
            ::qor::detail::run_statement_in_child([&] { statement; });                   \
        if (const ::std::optional<::std::string> qor_details =                           \
                ::qor::detail::mismatch(qor_ending, expected)) {                         \
            ::qor::detail::on_failure(                                                   \
                ::qor::detail::check_failure_text(                                       \
                    checked, *qor_details __VA_OPT__(, ::fmt::format(__VA_ARGS__))),     \
                ::qor::SourceLocation::current());                                       \
        }                                                                                \
    } while (false)

#define QOR_CHECK_EXIT(statement, status, ...)                                           \
    QOR_DETAIL_CHECK_ENDING(fail_check, statement, exit_mismatch, status,                \
                            "`" #statement "` exits with status " #status __VA_OPT__(, ) \
                                __VA_ARGS__)
#define QOR_CHECK_SIGNAL(statement, signal, ...)                                           \
    QOR_DETAIL_CHECK_ENDING(fail_check, statement, signal_mismatch, signal,                \
                            "`" #statement "` is killed by signal " #signal __VA_OPT__(, ) \
                                __VA_ARGS__)
#define QOR_CHECK_DIES(statement, text, ...)                             \
    QOR_DETAIL_CHECK_ENDING(fail_check, statement, death_mismatch, text, \
                            "`" #statement "` dies with " #text __VA_OPT__(, ) __VA_ARGS__)
#define QOR_EXPECT_EXIT(statement, status, ...)                                          \
    QOR_DETAIL_CHECK_ENDING(record_failed_check, statement, exit_mismatch, status,       \
                            "`" #statement "` exits with status " #status __VA_OPT__(, ) \
                                __VA_ARGS__)
#define QOR_EXPECT_SIGNAL(statement, signal, ...)                                          \
    QOR_DETAIL_CHECK_ENDING(record_failed_check, statement, signal_mismatch, signal,       \
                            "`" #statement "` is killed by signal " #signal __VA_OPT__(, ) \
                                __VA_ARGS__)
#define QOR_EXPECT_DIES(statement, text, ...)                                     \
    QOR_DETAIL_CHECK_ENDING(record_failed_check, statement, death_mismatch, text, \
                            "`" #statement "` dies with " #text __VA_OPT__(, ) __VA_ARGS__)
