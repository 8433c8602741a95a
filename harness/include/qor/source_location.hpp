// Where a panic, a failed check or a test definition sits in the source.
//
// `qor::SourceLocation` is `std::source_location` wherever the standard
// library provides it (g++ 12). Clang 14 with libstdc++ 12 lacks the builtin
// that libstdc++ builds `std::source_location` on, so `<source_location>`
// declares nothing there; the stand-in below offers the same interface from
// the older per-field builtins. Take a location with
// `qor::SourceLocation::current()`, as a default argument or inside a macro.
#pragma once

#include <cstdint>
#include <version>

#ifdef __cpp_lib_source_location
#include <source_location>
#endif

namespace qor {

#ifdef __cpp_lib_source_location

using SourceLocation = std::source_location;

#else

class SourceLocation {
  public:
    //! The place of the call, or of the expression that uses this as a default argument.
    static constexpr SourceLocation current(
        const char* file = __builtin_FILE(), const char* function = __builtin_FUNCTION(),
        std::uint_least32_t line = __builtin_LINE(),
        std::uint_least32_t column = __builtin_COLUMN()) noexcept {
        SourceLocation location;
        location.file_ = file;
        location.function_ = function;
        location.line_ = line;
        location.column_ = column;
        return location;
    }

    constexpr SourceLocation() noexcept = default;

    constexpr std::uint_least32_t line() const noexcept { return line_; }
    constexpr std::uint_least32_t column() const noexcept { return column_; }
    constexpr const char* file_name() const noexcept { return file_; }
    constexpr const char* function_name() const noexcept { return function_; }

  private:
    const char* file_ = "";
    const char* function_ = "";
    std::uint_least32_t line_ = 0;
    std::uint_least32_t column_ = 0;
};

#endif

}  // namespace qor
