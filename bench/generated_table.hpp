// A generated test table: `count` tests with one body, named by prefix and index.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "qor/test_case.hpp"

namespace qor_bench {

inline std::vector<qor::TestCase> generated_table(std::string_view prefix, std::size_t count,
                                                  qor::TestBody body) {
    std::vector<qor::TestCase> tests;
    tests.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        char index[24];
        std::snprintf(index, sizeof index, "%05zu", i);
        tests.push_back({qor::TestMeta{.name = std::string(prefix) + index}, body});
    }
    return tests;
}

}  // namespace qor_bench
