// Which test the calling thread works for: the test thread itself, a body run
// on the main thread when no test thread could be created, and every thread
// that test code starts (they inherit it). Reports use it to name the test a
// thread belongs to and to place what happened at the test's definition.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "panic/panic_report.hpp"

namespace qor {

//! The test a thread works for: its name and where it is defined.
struct CurrentTest {
    std::string name;
    std::string source_path;
    std::uint32_t line = 0;
    std::uint32_t column = 0;

    //! The test's definition as a report location; valid while this record lives.
    PanicLocation location() const { return {source_path, line, column}; }
};

using SharedCurrentTest = std::shared_ptr<const CurrentTest>;

//! Records `test` (or nothing) for the calling thread; returns the record replaced.
SharedCurrentTest set_current_test(SharedCurrentTest test);

//! The calling thread's test, if it works for one.
const SharedCurrentTest& current_test();

}  // namespace qor
