// How a test ended, and what a failing body left behind.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace qor {

//! A panic payload: an owned text, a fixed text, or a value of another type
//! known only by a rendering of its type identity.
struct FailurePayload {
    struct OwnedText {
        std::string text;
    };
    struct FixedText {
        std::string_view text;  //!< points at static storage
    };
    struct OtherType {
        std::string type_name;  //!< same for all values of a type, distinct between types
    };
    std::variant<OwnedText, FixedText, OtherType> value;

    //! The payload's text when it is one (owned or fixed).
    std::optional<std::string_view> text() const {
        if (const auto* owned = std::get_if<OwnedText>(&value))
            return owned->text;
        if (const auto* fixed = std::get_if<FixedText>(&value))
            return fixed->text;
        return std::nullopt;
    }
};

struct Outcome {
    enum class Kind { ok, failed, failed_with_message, ignored, time_limit_exceeded };
    Kind kind = Kind::ok;
    //! The reason, for `failed_with_message` only.
    std::string message;

    static Outcome ok() { return {}; }
    static Outcome failed() { return {Kind::failed, {}}; }
    static Outcome failed_with_message(std::string text) {
        return {Kind::failed_with_message, std::move(text)};
    }
    static Outcome ignored() { return {Kind::ignored, {}}; }
    static Outcome time_limit_exceeded() { return {Kind::time_limit_exceeded, {}}; }

    //! Failed, failed with a message, or over the time limit.
    bool is_failure() const {
        return kind == Kind::failed || kind == Kind::failed_with_message ||
               kind == Kind::time_limit_exceeded;
    }
    bool operator==(const Outcome&) const = default;
};

}  // namespace qor
