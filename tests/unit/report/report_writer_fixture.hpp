// What the unit tests of the report writers share: the names they use, the
// reason their ignored tests give, and a fixture that keeps a writer's output
// in memory. A test file opens with `using namespace report_test;`.
#pragma once

#include <chrono>

#include <gtest/gtest.h>

#include "core/run_event.hpp"
#include "hardware_names.hpp"
#include "report_memory_output.hpp"

namespace report_test {

using namespace std::chrono_literals;
using qor::Outcome;
using qor::RunEvent;

//! The reason the tests' ignored tests give, as the hardware suite's do.
inline constexpr const char* reason = qor_test::hardware_ignore_reason;

//! A test of one writer: `recorded` receives what the writer writes to its output.
class WriterTest : public ::testing::Test {
  protected:
    RecordedOutput recorded;
};

}  // namespace report_test
