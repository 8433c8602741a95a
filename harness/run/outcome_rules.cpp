/*
 * Turns what a finished test body left behind into an Outcome, in two stages. The panic
 * expectation decides first, and the builders here word the message when an expected panic is
 * missing, carries no text or says something else. Only a pass goes on to the second stage, where
 * an enforced critical time limit can still turn it into a failure.
 */
#include "run/outcome_rules.hpp"

#include <fmt/format.h>

#include "core/quoted_text.hpp"
#include "core/source_place.hpp"
#include "core/time_limit_lookup.hpp"

namespace qor {
namespace {

std::string missing_panic_message(const TestMeta& meta) {
    std::string message = "test did not panic as expected";
    // Without a source path the message ends here, since a line and column would mean nothing
    // alone.
    if (!meta.source_path.empty()) {
        message +=
            fmt::format(" at {}", SourcePlace{meta.source_path, meta.start_line, meta.start_col});
    }
    return message;
}

std::string mismatch_message(std::string_view panic_text, std::string_view expected) {
    return fmt::format(
        "panic did not contain expected string\n"
        "      panic message: {}\n"
        " expected substring: {}",
        quoted_text(panic_text), quoted_text(expected));
}

std::string non_text_message(const FailurePayload::OtherType& value, std::string_view expected) {
    return fmt::format(
        "expected panic with string value,\n"
        " found non-string value: `{}`\n"
        "     expected substring: {}",
        value.type_name, quoted_text(expected));
}

// The outcome decided by the panic expectation alone.
Outcome expectation_outcome(const TestMeta& meta, const std::optional<FailurePayload>& payload) {
    const PanicExpectation& expectation = meta.panic_expectation;
    if (expectation.mode == PanicExpectation::Mode::none) {
        return payload ? Outcome::failed() : Outcome::ok();
    }
    if (!payload)
        return Outcome::failed_with_message(missing_panic_message(meta));
    if (expectation.mode == PanicExpectation::Mode::any)
        return Outcome::ok();

    const std::optional<std::string_view> text = payload->text();
    // The std::get below throws unless a payload without text holds OtherType, so a new
    // alternative of the variant needs its own branch here.
    if (!text) {
        return Outcome::failed_with_message(non_text_message(
            std::get<FailurePayload::OtherType>(payload->value), expectation.substring));
    }
    // A case-sensitive search anywhere in the text: expecting "index" accepts "bad index 7" but
    // not "Index". An empty substring accepts every text.
    if (text->find(expectation.substring) != std::string_view::npos)
        return Outcome::ok();
    return Outcome::failed_with_message(mismatch_message(*text, expectation.substring));
}

}  // namespace

Outcome classify_outcome(const TestMeta& meta, const std::optional<FailurePayload>& payload,
                         const std::optional<TimingPolicy>& policy,
                         std::optional<std::chrono::nanoseconds> duration) {
    Outcome outcome = expectation_outcome(meta, payload);
    // A failure returns before the time check, so a slow failing test keeps its own message.
    if (outcome.kind != Outcome::Kind::ok)
        return outcome;
    if (policy && duration && policy->enforce && is_critical(*policy, meta, *duration)) {
        return Outcome::time_limit_exceeded();
    }
    return outcome;
}

}  // namespace qor
