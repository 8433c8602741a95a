// What the compatibility layer keeps about the test running on a thread.
#pragma once

#include <string>

namespace testing::detail {

//! The failures and skip of one running test, as recorded on its thread.
struct TestState {
    int fatal_failures = 0;
    int nonfatal_failures = 0;
    bool skipped = false;
    //! An environment's SetUp, not a test: a skip keeps its text here for
    //! the tests it skips, instead of printing it.
    bool keeps_skip_text = false;
    std::string skip_text;
};

//! The state of the test running on this thread; null outside a test.
TestState* current_test_state();

//! Makes `state` the calling thread's test state while it lives.
class CurrentTestScope {
  public:
    explicit CurrentTestScope(TestState& state);
    ~CurrentTestScope();
    CurrentTestScope(const CurrentTestScope&) = delete;
    CurrentTestScope& operator=(const CurrentTestScope&) = delete;

  private:
    TestState* previous_;
};

}  // namespace testing::detail
