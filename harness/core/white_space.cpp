/*
 * Strips ASCII white space from both ends without copying: the result views the caller's bytes,
 * which must outlive it.
 */
#include "core/white_space.hpp"

namespace qor {

std::string_view trim_white_space(std::string_view text) {
    constexpr std::string_view white_space = " \t\n\r\f\v";
    const std::size_t first = text.find_first_not_of(white_space);
    if (first == std::string_view::npos)
        return {};
    const std::size_t last = text.find_last_not_of(white_space);
    return text.substr(first, last - first + 1);
}

}  // namespace qor
