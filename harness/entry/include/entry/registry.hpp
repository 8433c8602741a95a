// The tests a program defines with QOR_TEST, kept in name order, and the
// check that no two of them share a name.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "qor/test_case.hpp"

namespace qor {

class TestRegistry {
  public:
    //! Adds `test` behind every test whose name sorts before or equal to its own.
    void add(TestCase test);

    //! The tests in ascending byte order of their names.
    std::span<const TestCase> tests() const { return tests_; }

  private:
    std::vector<TestCase> tests_;
};

//! One "error: ..." line per name that more than one of `sorted_tests` (in
//! name order) uses, saying where each was defined; nothing when all are unique.
std::optional<std::string> duplicate_names_report(std::span<const TestCase> sorted_tests);

//! Writes the duplicate-name report to standard error and ends the process
//! with status 101 when two tests share a name; returns otherwise.
void exit_on_duplicate_names(std::span<const TestCase> sorted_tests);

}  // namespace qor
