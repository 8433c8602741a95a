/*
 * Supplies the parts of a death test: running a statement in a child process, judging how the
 * child ended, and matching what it wrote to standard error. The child's ending is converted back
 * into a wait status, so that the exit predicates can examine it with the standard wait macros. A
 * readable account of the ending is prepared alongside for failure messages.
 */
#include <regex.h>
#include <sys/wait.h>
#include <unistd.h>

#include <optional>
#include <string>

#include "gtest/compat/death.hpp"
#include "qor/death_check.hpp"

namespace testing {

std::string FLAGS_gtest_death_test_style = "fast";

bool ExitedWithCode::operator()(int wait_status) const {
    return WIFEXITED(wait_status) && WEXITSTATUS(wait_status) == code_;
}

bool KilledBySignal::operator()(int wait_status) const {
    return WIFSIGNALED(wait_status) && WTERMSIG(wait_status) == signal_;
}

namespace detail {

// Death here means anything but a clean exit: a non-zero exit status or a signal both count.
bool DiedAbnormally::operator()(int wait_status) const {
    return !(WIFEXITED(wait_status) && WEXITSTATUS(wait_status) == 0);
}

namespace {

// The wait status a child that ended as `ending` says would have; nothing
// for a child that returned or never started.
std::optional<int> wait_status_of(const qor::detail::ChildEnding& ending) {
    using Kind = qor::detail::ChildEnding::Kind;
    // Rebuilds the layout the wait macros decode: the exit status in the second byte, the signal
    // in the low seven bits. Exit status 3 becomes 768 and signal 6 stays 6.
    switch (ending.kind) {
        case Kind::exited:
            return (ending.number & 0xff) << 8;
        case Kind::killed:
            return ending.number & 0x7f;
        case Kind::returned:
        case Kind::not_started:
            break;
    }
    return std::nullopt;
}

}  // namespace

// Searches for an extended POSIX expression anywhere in the text; it need not match the whole.
// `why` is written only when the result is false. Both strings are passed as C strings, so
// anything after an embedded null character is ignored.
bool regex_found(const std::string& regex, const std::string& text, std::string& why) {
    regex_t compiled;
    const int compile_error = ::regcomp(&compiled, regex.c_str(), REG_EXTENDED | REG_NOSUB);
    if (compile_error != 0) {
        char message[256];
        ::regerror(compile_error, &compiled, message, sizeof message);
        why = "the regular expression `" + regex + "` is not valid: " + message;
        // Nothing is freed on this path, because a failed regcomp leaves no compiled expression
        // behind.
        return false;
    }
    const bool found = ::regexec(&compiled, text.c_str(), 0, nullptr, 0) == 0;
    ::regfree(&compiled);
    if (!found)
        why = "standard error does not match `" + regex + "`";
    return found;
}

namespace {

// Describes how the child ended and what it wrote, for a failure.
std::string ending_details(const qor::detail::ChildEnding& ending) {
    using Kind = qor::detail::ChildEnding::Kind;
    std::string details;
    switch (ending.kind) {
        case Kind::exited:
            details = "\n  the child exited with status " + std::to_string(ending.number);
            break;
        case Kind::killed:
            details = "\n  the child was killed by signal " + std::to_string(ending.number);
            break;
        case Kind::returned:
            details = "\n  the statement returned: it did not end the process";
            break;
        case Kind::not_started:
            // Returns early because `error_output` holds the reason for the failed start here, not
            // a child's standard error.
            return "\n  the child process could not be started: " + ending.error_output;
    }
    return details + "\n  standard error: " + qor::detail::operand_text(ending.error_output);
}

}  // namespace

ChildOutcome run_in_child(void (*statement)(void*), void* context) {
    const qor::detail::ChildEnding ending = qor::detail::run_in_child_process(statement, context);
    ChildOutcome outcome;
    // A child that returned or never started has no wait status, so these two fields keep their
    // defaults and only `details` tells what happened.
    if (const std::optional<int> status = wait_status_of(ending)) {
        outcome.ended = true;
        outcome.wait_status = *status;
    }
    outcome.error_output = ending.error_output;
    outcome.details = ending_details(ending);
    return outcome;
}

void report_statement_threw(const char* what) {
    std::string text = "the statement threw an exception instead of ending the process";
    if (what != nullptr)
        text += std::string(": ") + what;
    // The whole message goes out in one direct write, so none of it can be left in a stdio buffer
    // when the child ends.
    text += "\n";
    // In the child, about to end: a failed write leaves the check's failure
    // without this line, and there is no one else to tell.
    (void)!::write(2, text.data(), text.size());
}

}  // namespace detail
}  // namespace testing
