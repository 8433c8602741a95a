/*
 * Words the reports about mock calls and hands them to the failure reporter or to plain output.
 * Most functions build one block of lines, and the larger texts join such blocks: an opening with
 * the outcome, then the call, then the state of the expectation. The blocks fit together because
 * each ends in a newline, a rule the callers' `call_lines` must keep too. Only the first three
 * functions below `place` have an effect; the others just return strings.
 */
#include <cstddef>
#include <string>
#include <vector>

#include "gmock/internal/mock_function.h"
#include "gtest/compat/failure.hpp"
#include "qor/print.hpp"

namespace testing {
namespace detail {
namespace {

std::string place(const qor::SourceLocation& where) {
    return std::string(where.file_name()) + ":" + std::to_string(where.line());
}

}  // namespace

void report_mock_failure(const std::string& text, const qor::SourceLocation& where) {
    // The whole text travels in the reporter, so the message assigned to it is empty.
    FailureReporter(FailureKind::nonfatal, text, where) = Message();
}

void report_mock_warning(const std::string& text) {
    // Passed as an argument, not as the format, so braces in printed values are not read as
    // placeholders.
    qor::println("{}", text);
}

void no_default_value(const char* type, const qor::SourceLocation& where) {
    qor::println(
        "{}: a mocked function returning {} was called without an action to take; "
        "give it one (WillOnce, WillRepeatedly, ON_CALL) or set DefaultValue<T>",
        place(where), type);
    // Without an action or a default there is no value the mocked function could return, so the
    // program ends here.
    std::abort();
}

// The index is printed as given, and an empty explanation adds no comma.
std::string argument_mismatch_text(std::size_t index, const std::string& description,
                                   const std::string& actual, const std::string& explanation) {
    return "  Expected arg #" + std::to_string(index) + ": " + description +
           "\n           Actual: " + actual + (explanation.empty() ? "" : ", " + explanation) +
           "\n";
}

std::string with_description_lines(const std::string& description) {
    return "    Expected args: " + description + "\n";
}

std::string with_mismatch_lines(const std::string& description) {
    return with_description_lines(description) + "           Actual: don't match\n";
}

// A null `returned` leaves out the "Returns" line; the text ends in a newline either way.
std::string call_lines(const std::string& call, const std::string* returned) {
    std::string text = "    Function call: " + call + "\n";
    if (returned != nullptr)
        text += "          Returns: " + *returned + "\n";
    return text;
}

// A default action takes precedence over the return type. Its place ends in a colon because the
// callers put the call lines right below it.
std::string default_outcome(bool returns_void, const qor::SourceLocation* on_call) {
    if (on_call != nullptr)
        return "taking default action specified at:\n" + place(*on_call) + ":";
    return returns_void ? "returning directly." : "returning default value.";
}

std::string over_saturated_text(const ExpectationBase& expectation, const std::string& outcome,
                                const std::string& call_lines) {
    return "Mock function called more times than expected - " + outcome + "\n" + call_lines +
           expectation.call_count_lines();
}

std::string uninteresting_text(const std::string& outcome, const std::string& call_lines) {
    std::string text = "Uninteresting mock function call - " + outcome + "\n" + call_lines;
    // Removes the newline that ends `call_lines`; without one there, the last character of the
    // call would be lost.
    text.pop_back();
    return text;
}

std::string uninteresting_warning(const std::string& outcome, const std::string& call_lines) {
    return "\nGMOCK WARNING:\nUninteresting mock function call - " + outcome + "\n" + call_lines +
           "NOTE: You can safely ignore the above warning unless this call should not happen.  "
           "Do not suppress it by blindly adding an EXPECT_CALL() if you don't mean to enforce "
           "the call.";
}

std::string unexpected_text(const std::string& outcome, const std::string& call_lines) {
    return "\nUnexpected mock function call - " + outcome + "\n" + call_lines;
}

// `details` runs parallel to `tried`, with the mismatch lines for the expectation at the same
// index. A single expectation is not numbered; several are numbered from 0.
std::string tried_text(const std::vector<const ExpectationBase*>& tried,
                       const std::vector<std::string>& details) {
    const bool one = tried.size() == 1;
    std::string text =
        "Google Mock tried the following " + std::to_string(tried.size()) +
        (one ? " expectation, but it didn't match:\n" : " expectations, but none matched:\n");
    for (std::size_t index = 0; index < tried.size(); ++index) {
        text += "\n" + place(tried[index]->where()) + ": ";
        if (!one)
            text += "tried expectation #" + std::to_string(index) + ": ";
        text += tried[index]->source() + "...\n" + details[index];
    }
    return text;
}

}  // namespace detail
}  // namespace testing
