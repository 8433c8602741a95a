// Terminal descriptions for the colour tests: sources compiled with tic, and
// hand-made compiled files for what tic never writes.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "run_process.hpp"
#include "test_paths.hpp"

namespace qor_test {

//! Compiles tests/fixtures/terminfo/<source> with tic into `database`.
inline void compile_terminfo(const std::string& source, const std::string& database) {
    const ProcessResult result = run_process(
        "/usr/bin/tic",
        {"-o", database, std::string(test_paths::fixtures_dir) + "/terminfo/" + source});
    if (result.exit_code != 0)
        throw std::runtime_error("tic failed: " + result.err);
}

//! A compiled description built field by field; the header sizes follow the
//! sections unless a test sets them.
struct CompiledEntry {
    std::uint16_t magic = 0432;
    std::string names = "hand|hand-made entry";
    std::vector<std::uint8_t> booleans;
    std::vector<std::int64_t> numbers;  //!< written in 2 bytes (0432) or 4 bytes (01036)
    std::vector<std::uint16_t> offsets;
    std::string table;
    std::optional<std::int16_t> names_size, boolean_count, number_count, string_count, table_size;

    std::string bytes() const {
        std::string out;
        const auto put16 = [&out](std::int64_t v) {
            out += static_cast<char>(v & 0xff);
            out += static_cast<char>((v >> 8) & 0xff);
        };
        const auto size = [](std::optional<std::int16_t> set, std::size_t natural) {
            return set ? *set : static_cast<std::int64_t>(natural);
        };
        put16(magic);
        put16(size(names_size, names.size() + 1));
        put16(size(boolean_count, booleans.size()));
        put16(size(number_count, numbers.size()));
        put16(size(string_count, offsets.size()));
        put16(size(table_size, table.size()));
        out += names;
        out += '\0';
        for (std::uint8_t b : booleans)
            out += static_cast<char>(b);
        if ((names.size() + 1 + booleans.size()) % 2 != 0)
            out += '\0';
        for (std::int64_t n : numbers) {
            put16(n);
            if (magic == 01036)
                put16(n >> 16);
        }
        for (std::uint16_t offset : offsets)
            put16(offset);
        out += table;
        return out;
    }
};

}  // namespace qor_test
