#include "core/settings.hpp"

#include <cstdlib>

#include "core/utf8.hpp"

namespace qor {

std::optional<std::string> environment_text(std::string_view name) {
    const std::string terminated(name);
    const char* value = std::getenv(terminated.c_str());
    if (value == nullptr || !is_valid_utf8(value))
        return std::nullopt;
    return std::string(value);
}

bool environment_switch_on(std::string_view name) {
    const std::optional<std::string> value = environment_text(name);
    return value && *value != "0";
}

}  // namespace qor
