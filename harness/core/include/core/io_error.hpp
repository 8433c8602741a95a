// The harness's I/O error type: an operating-system error number or a custom
// error of a given kind, rendered in one debug form that every error line uses.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace qor {

//! The name of the error kind of an OS error number ("NotFound" for ENOENT);
//! "Uncategorized" for numbers without a kind of their own.
std::string_view error_kind_name(int os_code);

//! The C library's text for the error number `code` ("No such file or directory").
std::string os_error_text(int code);

class IoError {
  public:
    //! An error from the operating system, by its errno value.
    static IoError os(int code) { return IoError(code); }
    //! The current `errno` as an error.
    static IoError last_os_error();
    //! An error of the given kind (a name such as "InvalidData") with its own text.
    static IoError custom(std::string kind, std::string message);

    bool is_os() const { return is_os_; }
    int os_code() const { return code_; }
    std::string_view kind() const;
    const std::string& message() const { return message_; }

    //! `Os { code: 2, kind: NotFound, message: "No such file or directory" }`
    //! or `Custom { kind: InvalidData, error: "..." }`.
    std::string describe() const;

  private:
    explicit IoError(int code);
    bool is_os_ = true;
    int code_ = 0;
    std::string kind_;
    std::string message_;
};

//! Success with a value, or an `IoError`.
template <typename T>
class [[nodiscard]] IoResult {
  public:
    IoResult(T value) : state_(std::in_place_index<0>, std::move(value)) {}
    IoResult(IoError error) : state_(std::in_place_index<1>, std::move(error)) {}

    bool ok() const { return state_.index() == 0; }
    explicit operator bool() const { return ok(); }
    T& value() { return std::get<0>(state_); }
    const T& value() const { return std::get<0>(state_); }
    T& operator*() { return value(); }
    const T& operator*() const { return value(); }
    const IoError& error() const { return std::get<1>(state_); }

  private:
    std::variant<T, IoError> state_;
};

//! Success, or an `IoError`.
template <>
class [[nodiscard]] IoResult<void> {
  public:
    IoResult() = default;
    IoResult(IoError error) : error_(std::move(error)), failed_(true) {}

    bool ok() const { return !failed_; }
    explicit operator bool() const { return ok(); }
    const IoError& error() const { return error_; }

  private:
    IoError error_ = IoError::os(0);
    bool failed_ = false;
};

using IoStatus = IoResult<void>;

}  // namespace qor

//! Returns the error of an `IoStatus`/`IoResult` expression from the enclosing function.
#define QOR_TRY(expr)                                           \
    do {                                                        \
        if (auto qor_try_result = (expr); !qor_try_result.ok()) \
            return qor_try_result.error();                      \
    } while (false)
