// How a matched value shows in a failure or an explanation: printed, then
// its type when the type's name reads well ("4 (of type int)").
#pragma once

#include <string>

#include "gtest/gtest.h"

namespace testing {
namespace detail {

//! Whether a type's name reads well in a message: not a template. (The
//! compiler spells templates without their default arguments, so a short
//! name here may stand for a long one, as std::vector<int> does.)
inline bool is_readable_type_name(const std::string& name) {
    return name.find('<') == std::string::npos;
}

template <typename T>
std::string printed_with_type(const T& value) {
    std::string text = PrintToString(value);
    const std::string type = type_name_of<T>();
    if (is_readable_type_name(type))
        text += " (of type " + type + ")";
    return text;
}

}  // namespace detail
}  // namespace testing
