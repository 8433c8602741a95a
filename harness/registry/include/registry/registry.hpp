// The tests a program defines with QOR_TEST, kept in name order, and the
// checks that no two of them share a name and that no definition was refused.
#pragma once

#include <cstddef>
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

    //! The tests in ascending byte order of their names; tests of one name
    //! in the order they were added.
    std::span<const TestCase> tests() const;

  private:
    // Tests are appended as they come and put in order when next asked for,
    // so that a program's many registrations cost one sort, not an insertion
    // each (which moves every test behind it).
    mutable std::vector<TestCase> tests_;
    mutable std::size_t sorted_ = 0;
};

//! One "error: ..." line per name that more than one of `sorted_tests` (in
//! name order) uses, saying where each was defined; nothing when all are unique.
std::optional<std::string> duplicate_names_report(std::span<const TestCase> sorted_tests);

//! Writes `definition_errors` (one "error: ..." text each), then the
//! duplicate-name report, to standard error and ends the process with status
//! 101 when there is either; returns otherwise.
void exit_on_definition_errors(std::span<const std::string> definition_errors,
                               std::span<const TestCase> sorted_tests);

//! The mistakes in test definitions recorded while the program's tests
//! registered (detail::register_definition_error), in order of recording.
std::span<const std::string> registered_definition_errors();

}  // namespace qor
