// Texts that assertions carry: the streamed message, the result of an
// assertion, and how values print in failure messages.
#pragma once

#include <concepts>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>

#include "qor/check.hpp"

namespace testing {

namespace detail {

//! `text` in UTF-8: wide texts streamed into a message.
std::string narrow_text(std::wstring_view text);

}  // namespace detail

//! What a test streams after an assertion (`EXPECT_EQ(a, b) << "at " << i`):
//! anything with an `operator<<`, wide texts (as UTF-8), other messages, and
//! stream manipulators such as std::endl. What is streamed goes after the
//! text a message starts with.
class Message {
  public:
    Message() = default;
    Message(const Message& other) : stream_(other.GetString(), appending) {}
    Message& operator=(const Message& other) {
        stream_.str(other.GetString());
        stream_.seekp(0, std::ios_base::end);
        return *this;
    }
    explicit Message(const char* text) : stream_(text == nullptr ? "(null)" : text, appending) {}

    //! Appends `value` as its `operator<<` prints it; a null C string as "(null)".
    template <typename T>
    Message& operator<<(const T& value) {
        if constexpr (std::is_pointer_v<T> && std::convertible_to<T, const char*>) {
            stream_ << (value == nullptr ? "(null)" : static_cast<const char*>(value));
        } else if constexpr (std::is_pointer_v<T> && std::convertible_to<T, const wchar_t*>) {
            stream_ << (value == nullptr ? "(null)" : detail::narrow_text(value));
        } else if constexpr (std::convertible_to<const T&, std::wstring_view>) {
            stream_ << detail::narrow_text(value);
        } else {
            stream_ << value;
        }
        return *this;
    }
    //! Applies a manipulator (std::endl, std::hex, ...).
    Message& operator<<(std::ostream& (*manipulator)(std::ostream&)) {
        manipulator(stream_);
        return *this;
    }

    //! Everything streamed so far.
    std::string GetString() const { return stream_.str(); }

  private:
    static constexpr std::ios_base::openmode appending = std::ios_base::out | std::ios_base::ate;
    std::ostringstream stream_;
};

//! A message streams as its text: into another message, a trace, a stream.
inline std::ostream& operator<<(std::ostream& stream, const Message& message) {
    return stream << message.GetString();
}

//! The outcome of an assertion or of a predicate written for one: success or
//! failure, with a message that says why. `AssertionFailure() << "odd: " << n`.
class AssertionResult {
  public:
    //! Success when `success` converts to true.
    template <typename T>
    requires(!std::convertible_to<T, AssertionResult>) explicit AssertionResult(const T& success)
        : success_(static_cast<bool>(success)) {}

    explicit operator bool() const { return success_; }
    //! The opposite outcome, with the same message.
    AssertionResult operator!() const {
        AssertionResult negated(!success_);
        negated.message_ = message_;
        return negated;
    }
    //! The message streamed into the result ("" when none).
    const char* message() const { return message_.c_str(); }
    //! The same as message().
    const char* failure_message() const { return message(); }

    //! Appends `value` to the message.
    template <typename T>
    AssertionResult& operator<<(const T& value) {
        Message text;
        text << value;
        message_ += text.GetString();
        return *this;
    }
    AssertionResult& operator<<(std::ostream& (*manipulator)(std::ostream&)) {
        Message text;
        text << manipulator;
        message_ += text.GetString();
        return *this;
    }

  private:
    bool success_ = false;
    std::string message_;
};

//! A successful result.
AssertionResult AssertionSuccess();
//! A failed result; stream the reason into it.
AssertionResult AssertionFailure();
//! A failed result whose message is `message`.
AssertionResult AssertionFailure(const Message& message);

namespace detail {

// Poison pill: unqualified PrintTo below finds only what argument-dependent
// lookup brings in, the user's overloads beside their types.
void PrintTo() = delete;

template <typename T>
concept HasPrintTo = requires(const T& value, std::ostream* stream) {
    PrintTo(value, stream);
};

template <typename T>
concept PlainStreamable = std::is_class_v<T> && !qor::detail::TextLike<T> &&
                          !qor::detail::is_optional<T> && qor::detail::StreamPrintable<T>;

}  // namespace detail

//! How a value shows in failure messages and parameter listings: through a
//! `PrintTo(const T&, std::ostream*)` found beside its type, else a class's
//! `operator<<`, else as the harness's checks show values (texts quoted,
//! ranges as `[1, 2]`, enumerations by value).
template <typename T>
std::string PrintToString(const T& value) {
    if constexpr (detail::HasPrintTo<T>) {
        std::ostringstream stream;
        PrintTo(value, &stream);
        return std::move(stream).str();
    } else if constexpr (detail::PlainStreamable<T>) {
        std::ostringstream stream;
        stream << value;
        return std::move(stream).str();
    } else {
        return qor::detail::operand_text(value);
    }
}

}  // namespace testing
