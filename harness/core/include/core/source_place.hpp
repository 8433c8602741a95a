// A place in a source file as reports name it: "file:line:column", or
// "file:line" when the column is not known (0), as when a compiler gives
// none to code built for an older standard.
#pragma once

#include <cstdint>
#include <string_view>

#include <fmt/format.h>

namespace qor {

struct SourcePlace {
    std::string_view file;
    std::uint_least32_t line = 0;
    std::uint_least32_t column = 0;
};

}  // namespace qor

template <>
struct fmt::formatter<qor::SourcePlace> : fmt::formatter<std::string_view> {
    template <typename Context>
    auto format(const qor::SourcePlace& place, Context& context) const {
        if (place.column == 0)
            return fmt::format_to(context.out(), "{}:{}", place.file, place.line);
        return fmt::format_to(context.out(), "{}:{}:{}", place.file, place.line, place.column);
    }
};
