// Reading environment settings: a value that is not valid UTF-8 counts as absent.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qor {

//! The value of the variable `name`, or nothing when it is unset or not valid UTF-8.
std::optional<std::string> environment_text(std::string_view name);

//! Whether the on/off variable `name` is on: present with any value but "0"
//! (the empty value is on).
bool environment_switch_on(std::string_view name);

}  // namespace qor
