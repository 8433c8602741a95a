#include "panic/backtrace_names.hpp"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

#include "core/utf8.hpp"

namespace qor {
namespace {

constexpr std::string_view clone_prefix = " [clone ";
constexpr std::string_view operator_keyword = "operator";

struct FreeDeleter {
    void operator()(char* text) const { std::free(text); }
};

std::string_view without_clone_suffixes(std::string_view name) {
    while (name.ends_with(']')) {
        const std::size_t start = name.rfind(clone_prefix);
        if (start == std::string_view::npos)
            break;
        name = name.substr(0, start);
    }
    return name;
}

bool is_identifier_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Whether "operator" starts at `at` as a keyword of its own (not inside an identifier).
bool operator_keyword_at(std::string_view name, std::size_t at) {
    if (!name.substr(at).starts_with(operator_keyword))
        return false;
    if (at > 0 && is_identifier_char(name[at - 1]))
        return false;
    const std::size_t after = at + operator_keyword.size();
    return after >= name.size() || !is_identifier_char(name[after]);
}

// The position after an operator's name: "operator()" and "operator<<" hold
// characters that would otherwise look like brackets, and conversion
// operators ("operator char const*") hold spaces. The name runs up to the
// parameter list.
std::size_t skip_operator_name(std::string_view name, std::size_t at) {
    std::size_t position = at + operator_keyword.size();
    if (name.substr(position).starts_with("()"))
        return position + 2;
    while (position < name.size() && name[position] != '(')
        ++position;
    return position;
}

// One top-level scan of a demangled name: where its parameter list starts
// (the first top-level parenthesised group not followed by "::", which would
// make it an enclosing function's) and where its leading return type ends.
struct NameShape {
    std::size_t parameters = std::string_view::npos;
    std::size_t name_start = 0;
};

NameShape scan_name(std::string_view name) {
    NameShape shape;
    int depth = 0;
    std::size_t group_start = 0;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        if (depth == 0 && operator_keyword_at(name, i)) {
            i = skip_operator_name(name, i) - 1;
            continue;
        }
        if (c == '(' || c == '<' || c == '[' || c == '{') {
            if (depth == 0)
                group_start = i;
            ++depth;
        } else if ((c == ')' || c == '>' || c == ']' || c == '}') && depth > 0) {
            --depth;
            if (depth == 0 && c == ')' && !name.substr(i + 1).starts_with("::")) {
                shape.parameters = group_start;
                return shape;
            }
        } else if (c == ' ' && depth == 0) {
            shape.name_start = i + 1;
        }
    }
    return shape;
}

}  // namespace

std::string demangle_symbol(const char* symbol) {
    int status = 0;
    const std::unique_ptr<char, FreeDeleter> demangled(
        abi::__cxa_demangle(symbol, nullptr, nullptr, &status));
    if (status != 0 || !demangled)
        return symbol;
    return demangled.get();
}

std::string short_symbol_name(std::string_view name) {
    name = without_clone_suffixes(name);
    const NameShape shape = scan_name(name);
    const std::size_t end = std::min(shape.parameters, name.size());
    const std::size_t start = std::min(shape.name_start, end);
    return std::string(name.substr(start, end - start));
}

std::string displayed_source_path(std::string_view path, std::string_view working_directory,
                                  bool short_form) {
    if (short_form && !working_directory.empty() && path.starts_with('/')) {
        const bool root = working_directory == "/";
        const std::size_t prefix = working_directory.size() + (root ? 0 : 1);
        const bool inside = path.starts_with(working_directory) && path.size() > prefix &&
                            (root || path[working_directory.size()] == '/');
        if (inside && is_valid_utf8(path.substr(prefix))) {
            return "./" + std::string(path.substr(prefix));
        }
    }
    return lossy_utf8(path);
}

}  // namespace qor
