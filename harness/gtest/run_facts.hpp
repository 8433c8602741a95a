// What the layer knows of the run for UnitTest: the counts fixed when the
// run is set up, the outcomes counted as tests record them, and the test on
// each thread.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "gtest/compat/test.hpp"
#include "gtest/compat/unit_test.hpp"

namespace testing::detail {

//! The tests of one suite name.
struct SuiteFacts {
    std::string name;
    std::string type_param;
    int total = 0;
    int to_run = 0;
};

//! Fixes the run's counts and seed, and starts its clock: `all` is every
//! test of the program, `to_run` those the run runs.
void set_run_facts(std::span<const RegisteredTest> all,
                   const std::vector<const RegisteredTest*>& to_run, int seed);

//! The running test's first failure, or its skip: counted once per test.
void count_failed_test();
void count_skipped_test();
//! A skipped test that then failed counts as failed alone.
void uncount_skipped_test();

//! Makes `test` the calling thread's current test while it lives.
class CurrentTestInfoScope {
  public:
    explicit CurrentTestInfoScope(const RegisteredTest& test);
    ~CurrentTestInfoScope();
    CurrentTestInfoScope(const CurrentTestInfoScope&) = delete;
    CurrentTestInfoScope& operator=(const CurrentTestInfoScope&) = delete;

  private:
    TestInfo info_;
    const TestInfo* previous_info_;
    const TestSuite* previous_suite_;
};

}  // namespace testing::detail
