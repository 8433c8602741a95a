/*
 * Names the tests that one definition expands into: a label is checked, then joined to the test's
 * name with '/'. A label can also come from a type, cut out of the compiler's spelling of a
 * function signature. The functions share no state, and joining checks nothing, so label_problem
 * has to run before instance_name.
 */
#include <optional>
#include <string>
#include <string_view>

#include "qor/test_instances.hpp"

namespace qor::detail {
namespace {

bool is_word_character(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

bool is_white_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

bool is_control(char c) {
    // Where char is signed, bytes from 0x80 up would compare as negative and count as control
    // characters; the cast lets UTF-8 labels pass.
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7f;
}

}  // namespace

std::string instance_name(std::string_view test_name, std::string_view label) {
    std::string name(test_name);
    name += '/';
    name += label;
    return name;
}

std::optional<std::string> label_problem(std::string_view label) {
    if (label.empty())
        return "is empty";
    for (const char c : label) {
        // Tested before control characters because tab and newline are both, and white space is
        // the clearer message.
        if (is_white_space(c))
            return "holds white space";
        if (is_control(c))
            return "holds a control character";
    }
    if (label.starts_with('/') || label.ends_with('/') ||
        label.find("//") != std::string_view::npos)
        return "has an empty part between '/'";
    return std::nullopt;
}

std::string type_label_from_probe(std::string_view probe) {
    // g++: "const char* qor::detail::type_probe() [with T = unsigned int]";
    // clang: "const char *qor::detail::type_probe() [T = unsigned int]".
    constexpr std::string_view marker = "T = ";
    const std::size_t start = probe.find(marker);
    if (start == std::string_view::npos)
        return std::string(probe);
    std::string_view type = probe.substr(start + marker.size());
    if (type.ends_with(']'))
        type.remove_suffix(1);
    std::string label;
    for (std::size_t i = 0; i < type.size(); ++i) {
        // A space becomes '_' only between two word characters and is dropped elsewhere: "unsigned
        // int" gives "unsigned_int", "const char *" gives "const_char*".
        if (type[i] != ' ') {
            label += type[i];
        } else if (!label.empty() && is_word_character(label.back()) && i + 1 < type.size() &&
                   is_word_character(type[i + 1])) {
            label += '_';
        }
    }
    return label;
}

}  // namespace qor::detail
