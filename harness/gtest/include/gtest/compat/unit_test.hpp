// What a test asks about the run it is part of: UnitTest::GetInstance()
// answers with the run's counts, its seed and time, and the test running on
// the calling thread (TestInfo) and its suite (TestSuite). Tests run on
// several threads at once: the current test is the calling thread's, the
// counts are those of the whole run so far.
#pragma once

#include <cstdint>
#include <string>

namespace testing {

namespace detail {
struct RegisteredTest;
struct SuiteFacts;
}  // namespace detail

//! One test, as the running test sees itself.
class TestInfo {
  public:
    explicit TestInfo(const detail::RegisteredTest& test) : test_(&test) {}

    const char* test_suite_name() const;
    const char* test_case_name() const { return test_suite_name(); }
    const char* name() const;
    //! The type's name for a typed test, else null.
    const char* type_param() const;
    //! The printed value for a value-parameterised test, else null.
    const char* value_param() const;
    //! The file and line of the test's definition.
    const char* file() const;
    int line() const;

  private:
    const detail::RegisteredTest* test_;
};

//! The tests that share a suite name.
class TestSuite {
  public:
    explicit TestSuite(const detail::SuiteFacts& facts) : facts_(&facts) {}

    const char* name() const;
    //! The type's name for a suite of a typed test, else null.
    const char* type_param() const;
    //! Its tests in the program, and those of them this run runs.
    int total_test_count() const;
    int test_to_run_count() const;

  private:
    const detail::SuiteFacts* facts_;
};

//! The run, reached through GetInstance().
class UnitTest {
  public:
    static UnitTest* GetInstance();

    //! The seed of the run's shuffle: --gtest_random_seed when given, else
    //! one drawn from the clock when the run starts (1 to 99999).
    int random_seed() const;
    //! The test running on the calling thread, null outside a test.
    const TestInfo* current_test_info() const;
    //! The suite of the test running on the calling thread, null outside a test.
    const TestSuite* current_test_suite() const;

    //! Every test of the program, the filter's and the disabled ones too.
    int total_test_count() const;
    //! The tests this run runs: those the filter keeps, not disabled
    //! (unless disabled tests run too).
    int test_to_run_count() const;
    //! The tests to run that have not failed or been skipped so far.
    int successful_test_count() const;
    int failed_test_count() const;
    int skipped_test_count() const;
    //! The program's disabled tests, whatever the filter.
    int disabled_test_count() const;
    //! Milliseconds since the run started.
    std::int64_t elapsed_time() const;
    //! Whether no test has failed so far.
    bool Passed() const;
    bool Failed() const { return !Passed(); }

  private:
    UnitTest() = default;
};

//! The directory of the test's data files: TEST_SRCDIR when set, else the
//! working directory; ends with '/'.
std::string SrcDir();

namespace internal {
//! Collects what the calling thread prints to standard output (std::cout,
//! the harness's prints) until GetCapturedStdout, instead of showing it.
//! Text written to the descriptor itself (printf, write) is not collected:
//! other tests' threads share the descriptor.
void CaptureStdout();
//! The same for standard error (std::cerr, std::clog).
void CaptureStderr();
//! Ends the capture and returns what it collected.
std::string GetCapturedStdout();
std::string GetCapturedStderr();
}  // namespace internal

}  // namespace testing
