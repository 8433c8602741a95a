// Texts that assertions carry: the streamed message and the result of an
// assertion (how values print is in printer.hpp).
#pragma once

#include <cstddef>
#include <ostream>
#include <sstream>
#include <string>
#include <type_traits>

#include "gtest/compat/printer.hpp"

namespace testing {

namespace detail {

//! `text` in UTF-8: wide texts streamed into a message.
std::string narrow_text(const wchar_t* text, std::size_t size);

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
        append(value, Streamed<streamed_kind<T>()>());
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
    enum class Kind { c_string, wide_c_string, wide_string, other };
    template <Kind kind>
    using Streamed = std::integral_constant<Kind, kind>;

    template <typename T>
    static constexpr Kind streamed_kind() {
        return std::is_pointer<T>::value && std::is_convertible<T, const char*>::value
                   ? Kind::c_string
               : std::is_pointer<T>::value && std::is_convertible<T, const wchar_t*>::value
                   ? Kind::wide_c_string
               : std::is_convertible<const T&, std::wstring>::value ? Kind::wide_string
                                                                    : Kind::other;
    }

    template <typename T>
    void append(const T& value, Streamed<Kind::c_string>) {
        stream_ << (value == nullptr ? "(null)" : static_cast<const char*>(value));
    }
    template <typename T>
    void append(const T& value, Streamed<Kind::wide_c_string>) {
        if (value == nullptr) {
            stream_ << "(null)";
            return;
        }
        const wchar_t* text = value;
        stream_ << detail::narrow_text(text, std::char_traits<wchar_t>::length(text));
    }
    template <typename T>
    void append(const T& value, Streamed<Kind::wide_string>) {
        const std::wstring text(value);
        stream_ << detail::narrow_text(text.data(), text.size());
    }
    template <typename T>
    void append(const T& value, Streamed<Kind::other>) {
        stream_ << value;
    }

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
    template <typename T, typename = typename std::enable_if<
                              !std::is_convertible<T, AssertionResult>::value>::type>
    explicit AssertionResult(const T& success) : success_(static_cast<bool>(success)) {}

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

}  // namespace testing
