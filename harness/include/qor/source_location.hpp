// Where a panic, a failed check or a test definition sits in the source.
//
// `qor::SourceLocation` offers the interface of `std::source_location`. It is
// the harness's own type under every compiler, so that the functions that
// take a location have one signature: a harness installed by g++ links into a
// program that clang 14 builds. Only `current()` differs: it takes the place
// from `std::source_location` where the library provides it (g++ 12, so
// locations are the same as before), else from the per-field builtins (clang 14
// with libstdc++ 12 lacks the builtin that libstdc++ builds
// `std::source_location` on, so `<source_location>` declares nothing there).
// Take a location with `qor::SourceLocation::current()`, as a default argument
// or inside a macro.
#pragma once

#include <cstdint>
#include <version>

#ifdef __cpp_lib_source_location
#include <source_location>
#endif

// g++ has no column builtin: what it compiles without std::source_location
// (the GoogleTest layer's headers under C++14 and C++17) gets column 0.
#if defined(__has_builtin)
#if __has_builtin(__builtin_COLUMN)
#define QOR_DETAIL_CURRENT_COLUMN __builtin_COLUMN()
#endif
#endif
#ifndef QOR_DETAIL_CURRENT_COLUMN
#define QOR_DETAIL_CURRENT_COLUMN 0
#endif

namespace qor {

class SourceLocation {
  public:
    //! The place of the call, or of the expression that uses this as a default argument.
#ifdef __cpp_lib_source_location
    static constexpr SourceLocation current(
        std::source_location here = std::source_location::current()) noexcept {
        return SourceLocation(here.file_name(), here.function_name(), here.line(), here.column());
    }
#else
    static constexpr SourceLocation current(
        const char* file = __builtin_FILE(), const char* function = __builtin_FUNCTION(),
        std::uint_least32_t line = __builtin_LINE(),
        std::uint_least32_t column = QOR_DETAIL_CURRENT_COLUMN) noexcept {
        return SourceLocation(file, function, line, column);
    }
#endif

    constexpr SourceLocation() noexcept = default;

    constexpr std::uint_least32_t line() const noexcept {
        return line_;
    }
    constexpr std::uint_least32_t column() const noexcept {
        return column_;
    }
    constexpr const char* file_name() const noexcept {
        return file_;
    }
    constexpr const char* function_name() const noexcept {
        return function_;
    }

  private:
    constexpr SourceLocation(const char* file, const char* function, std::uint_least32_t line,
                             std::uint_least32_t column) noexcept
        : file_(file), function_(function), line_(line), column_(column) {}

    const char* file_ = "";
    const char* function_ = "";
    std::uint_least32_t line_ = 0;
    std::uint_least32_t column_ = 0;
};

}  // namespace qor
