// Writes a header of name spans for the tests of a suite source file, so the
// table of the suite records where each test's name stands in its own source.
//
// Usage: test_name_spans SOURCE OUTPUT MACRO
// The tests are the entries "MACRO(NAME)" of the suite's table in SOURCE (the
// macro's own #define is not an entry), so their names are written only in
// the suite. For each NAME, finds its definition "void NAME(" and writes
// `inline constexpr qor_spans::Span NAME{line, start_col, line, end_col};`
// with 1-based lines and byte columns, end_col just after the name.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Span {
    std::size_t line = 0;
    std::size_t start_col = 0;
    std::size_t end_col = 0;
};

bool find_definition(const std::vector<std::string>& lines, const std::string& name, Span& span) {
    const std::string marker = "void " + name + "(";
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::size_t at = lines[i].find(marker);
        if (at == std::string::npos)
            continue;
        span.line = i + 1;
        span.start_col = at + 5 + 1;
        span.end_col = span.start_col + name.size();
        return true;
    }
    return false;
}

//! The names in the table entries "MACRO(NAME)", in table order.
std::vector<std::string> table_entries(const std::vector<std::string>& lines,
                                       const std::string& macro) {
    const std::string opener = macro + "(";
    std::vector<std::string> names;
    for (const std::string& line : lines) {
        if (line.rfind("#define", 0) == 0)
            continue;
        const std::size_t at = line.find(opener);
        if (at == std::string::npos)
            continue;
        const std::size_t start = at + opener.size();
        const std::size_t end = line.find(')', start);
        if (end != std::string::npos && end > start)
            names.push_back(line.substr(start, end - start));
    }
    return names;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: test_name_spans SOURCE OUTPUT MACRO\n";
        return 2;
    }
    std::ifstream source(argv[1]);
    if (!source) {
        std::cerr << "test_name_spans: cannot read " << argv[1] << "\n";
        return 1;
    }
    std::vector<std::string> lines;
    for (std::string line; std::getline(source, line);)
        lines.push_back(line);

    std::ostringstream header;
    header << "// Generated from " << argv[1] << " by test_name_spans; do not edit.\n"
           << "#pragma once\n#include <cstdint>\nnamespace qor_spans {\n"
           << "struct Span { std::uint32_t start_line, start_col, end_line, end_col; };\n";
    const std::vector<std::string> names = table_entries(lines, argv[3]);
    if (names.empty()) {
        std::cerr << "test_name_spans: no " << argv[3] << "(...) entries in " << argv[1] << "\n";
        return 1;
    }
    for (const std::string& name : names) {
        Span span;
        if (!find_definition(lines, name, span)) {
            std::cerr << "test_name_spans: no definition of " << name << " in " << argv[1] << "\n";
            return 1;
        }
        header << "inline constexpr Span " << name << "{" << span.line << ", " << span.start_col
               << ", " << span.line << ", " << span.end_col << "};\n";
    }
    header << "}  // namespace qor_spans\n";

    std::ofstream output(argv[2]);
    output << header.str();
    if (!output.flush()) {
        std::cerr << "test_name_spans: cannot write " << argv[2] << "\n";
        return 1;
    }
    return 0;
}
