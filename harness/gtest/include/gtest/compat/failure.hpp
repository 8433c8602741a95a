// Recording what assertions find: failures, skips and the traces that
// locate them. Failures go to the harness's record of failed checks, so a
// test with any fails at its end; the compatibility layer also keeps, per
// test, whether a fatal failure or a skip happened (the body is left out
// after either in SetUp, and HasFatalFailure() answers from it).
#pragma once

#include <string>
#include <utility>

#include "gtest/compat/message.hpp"
#include "qor/source_location.hpp"

namespace testing {

//! While it lives, failures on this thread carry `file:line: message` as a
//! trace line (SCOPED_TRACE(message) makes one).
class ScopedTrace {
  public:
    template <typename T>
    ScopedTrace(const char* file, int line, const T& message) {
        Message text;
        text << message;
        push(file, line, text.GetString());
    }
    ~ScopedTrace();
    ScopedTrace(const ScopedTrace&) = delete;
    ScopedTrace& operator=(const ScopedTrace&) = delete;

  private:
    static void push(const char* file, int line, const std::string& message);
};

namespace detail {

enum class FailureKind { nonfatal, fatal, skip };

//! Reports one failure (or skip) once the user's streamed message is known:
//! `FailureReporter(kind, text, where) = Message() << ...`.
class FailureReporter {
  public:
    FailureReporter(FailureKind kind, std::string text, const qor::SourceLocation& where)
        : kind_(kind), text_(std::move(text)), where_(where) {}
    //! Records the failure: `text`, then the message on a line of its own,
    //! then the active traces, innermost first. A fatal failure marks the
    //! running test (the caller then returns); a skip marks it skipped and
    //! writes the message to the test's output.
    void operator=(const Message& message) const;

  private:
    FailureKind kind_;
    std::string text_;
    qor::SourceLocation where_;
};

//! Takes the message of SUCCEED(); records nothing.
struct SuccessNote {
    void operator=(const Message&) const {}
};

//! How many fatal failures the running test has recorded on this thread.
int fatal_failure_count();

}  // namespace detail
}  // namespace testing
