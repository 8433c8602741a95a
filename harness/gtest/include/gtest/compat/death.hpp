// Death tests: a statement run in a forked child process (the harness's
// death checks) that must end it. EXPECT_DEATH(statement, regex) passes when
// the child is killed by a signal or exits with a status other than 0, and
// its standard error matches `regex` (POSIX extended syntax, searched
// anywhere; "" matches anything). EXPECT_EXIT(statement, predicate, regex)
// asks `predicate` about the child's wait status instead: ExitedWithCode(n),
// KilledBySignal(s), or any callable taking an int.
#pragma once

#if defined(__cpp_exceptions) || defined(__EXCEPTIONS)
#include <cxxabi.h>

#include <exception>
#endif
#include <string>
#include <type_traits>

#include "gtest/compat/assertions.hpp"

namespace testing {

//! How a death test starts its child ("fast" or "threadsafe"), as suites set
//! it from their code (GTEST_FLAG_SET(death_test_style, "threadsafe")). Every
//! death test here forks the test's process, which suits both: the value is
//! kept and changes nothing. A variable because that is how suites set it.
extern std::string FLAGS_gtest_death_test_style;

//! True for the wait status of a process that exited with `code`.
class ExitedWithCode {
  public:
    explicit ExitedWithCode(int code) : code_(code) {}
    bool operator()(int wait_status) const;

  private:
    int code_;
};

//! True for the wait status of a process killed by `signal`.
class KilledBySignal {
  public:
    explicit KilledBySignal(int signal) : signal_(signal) {}
    bool operator()(int wait_status) const;

  private:
    int signal_;
};

namespace detail {

//! True for the wait status of a process that did not exit with status 0.
struct DiedAbnormally {
    bool operator()(int wait_status) const;
};

//! How a death test's child ended.
struct ChildOutcome {
    //! Whether the child ended the process (exited or was killed), rather
    //! than returning from the statement or never starting.
    bool ended = false;
    //! The wait status of a child that ended.
    int wait_status = 0;
    //! Everything the child wrote to standard error.
    std::string error_output;
    //! How the child ended and what it wrote, for a failure.
    std::string details;
};

//! Runs `statement(context)` in a forked child with its standard error
//! captured, waits for the child and tells how it ended.
ChildOutcome run_in_child(void (*statement)(void*), void* context);

//! Runs `statement` in a forked child process (see run_in_child).
template <typename Statement>
ChildOutcome run_statement_in_child(Statement&& statement) {
    using Callable = typename std::remove_reference<Statement>::type;
    return run_in_child([](void* context) { (*static_cast<Callable*>(context))(); }, &statement);
}

//! Success when `regex` matches somewhere in `text`; false for a bad regex
//! too, with the reason in `why`.
bool regex_found(const std::string& regex, const std::string& text, std::string& why);

//! Writes to standard error that the statement threw instead of ending the
//! process (`what` is the exception's text, when it has one).
void report_statement_threw(const char* what);

//! Runs a death test's statement in the child. An exception that leaves it
//! is no death: it is reported and the statement counts as having returned.
template <typename Statement>
void run_death_statement(const Statement& statement) {
#if defined(__cpp_exceptions) || defined(__EXCEPTIONS)
    try {
        statement();
    } catch (const abi::__forced_unwind&) {
        throw;
    } catch (const std::exception& error) {
        report_statement_threw(error.what());
    } catch (...) {
        report_statement_threw(nullptr);
    }
#else
    statement();
#endif
}

template <typename Predicate>
AssertionResult death_result(const ChildOutcome& outcome, const Predicate& predicate,
                             const std::string& regex, const char* checked) {
    if (!outcome.ended || !predicate(outcome.wait_status))
        return failed_check(checked, outcome.details);
    std::string why;
    if (!regex_found(regex, outcome.error_output, why))
        return failed_check(checked, "\n  " + why + outcome.details);
    return AssertionSuccess();
}

}  // namespace detail
}  // namespace testing

#define GTEST_QOR_DEATH_(statement, predicate, regex, on_failure)                                \
    GTEST_QOR_ASSERTION_(                                                                        \
        ::testing::detail::death_result(                                                         \
            ::testing::detail::run_statement_in_child(                                           \
                [&] { ::testing::detail::run_death_statement([&] { statement; }); }),            \
            predicate, regex,                                                                    \
            "`" #statement "` ends the process as `" #predicate "` expects, its standard error " \
            "matching " #regex),                                                                 \
        on_failure)

#define EXPECT_EXIT(statement, predicate, regex) \
    GTEST_QOR_DEATH_(statement, predicate, regex, GTEST_QOR_NONFATAL_)
#define ASSERT_EXIT(statement, predicate, regex) \
    GTEST_QOR_DEATH_(statement, predicate, regex, GTEST_QOR_FATAL_)
#define EXPECT_DEATH(statement, regex) \
    GTEST_QOR_DEATH_(statement, ::testing::detail::DiedAbnormally(), regex, GTEST_QOR_NONFATAL_)
#define ASSERT_DEATH(statement, regex) \
    GTEST_QOR_DEATH_(statement, ::testing::detail::DiedAbnormally(), regex, GTEST_QOR_FATAL_)
// Death tests of debug builds: without NDEBUG as EXPECT_DEATH and
// ASSERT_DEATH; with it the statement only runs, in the test itself.
#ifdef NDEBUG
#define GTEST_QOR_RUN_ONLY_(statement) \
    switch (0)                         \
    case 0:                            \
    default:                           \
        if (true) {                    \
            statement;                 \
        } else                         \
            ::testing::detail::SuccessNote() = ::testing::Message()
#define EXPECT_DEBUG_DEATH(statement, regex) GTEST_QOR_RUN_ONLY_(statement)
#define ASSERT_DEBUG_DEATH(statement, regex) GTEST_QOR_RUN_ONLY_(statement)
#else
#define EXPECT_DEBUG_DEATH(statement, regex) EXPECT_DEATH(statement, regex)
#define ASSERT_DEBUG_DEATH(statement, regex) ASSERT_DEATH(statement, regex)
#endif
#define EXPECT_DEATH_IF_SUPPORTED(statement, regex) EXPECT_DEATH(statement, regex)
#define ASSERT_DEATH_IF_SUPPORTED(statement, regex) ASSERT_DEATH(statement, regex)
#define GTEST_HAS_DEATH_TEST 1

// Flags set from a suite's code. Only death_test_style exists here; another
// flag's name fails to compile, naming FLAGS_gtest_<flag>.
#define GTEST_FLAG(name) FLAGS_gtest_##name
#define GTEST_FLAG_GET(name) ::testing::GTEST_FLAG(name)
#define GTEST_FLAG_SET(name, value) (void)(::testing::GTEST_FLAG(name) = value)
