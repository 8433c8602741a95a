#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/settings.hpp"
#include "gtest/compat/failure.hpp"
#include "gtest/compat/test.hpp"
#include "qor/check.hpp"
#include "qor/print.hpp"
#include "qor/test.hpp"
#include "run_facts.hpp"
#include "test_state.hpp"

namespace testing {
namespace detail {

class TestAccess {
  public:
    static void set_up(Test& test) { test.SetUp(); }
    static void body(Test& test) { test.TestBody(); }
    static void tear_down(Test& test) { test.TearDown(); }
};

namespace {

// Set at the run's start, before any test runs, when an environment's SetUp
// skipped: every test of the run is then skipped with its text. Global
// because the environment's skip holds for the whole run, whose tests read
// it on their own threads.
std::optional<std::string> environment_skip;

// Runs one phase of a test; an exception that escapes it is a failure of the
// test, located at the test's definition, and the test goes on to its next
// phase as after any non-fatal failure. Panics and thread cancellation go on
// unwinding.
void guarded(const char* phase, const TestSite& site, const std::function<void()>& action) {
    try {
        action();
    } catch (...) {
        qor::detail::rethrow_if_unwinding_harness();
        if (TestState* state = current_test_state())
            ++state->nonfatal_failures;
        qor::detail::record_failed_check(std::string("uncaught exception in ") + phase + ": " +
                                             qor::detail::caught_exception_text(),
                                         site.location);
    }
}

}  // namespace

void run_test_object(const std::function<std::unique_ptr<Test>()>& make, const TestSite& site) {
    if (environment_skip) {
        count_skipped_test();
        qor::println("{}", *environment_skip);
        return;
    }
    TestState state;
    const CurrentTestScope scope(state);
    std::unique_ptr<Test> test;
    guarded("the fixture's constructor", site, [&] { test = make(); });
    if (!test)
        return;
    guarded("SetUp()", site, [&] { TestAccess::set_up(*test); });
    if (state.fatal_failures == 0 && !state.skipped)
        guarded("the test body", site, [&] { TestAccess::body(*test); });
    guarded("TearDown()", site, [&] { TestAccess::tear_down(*test); });
    guarded("the fixture's destructor", site, [&] { test.reset(); });
}

void set_up_suite(void (*set_up_case)(), void (*set_up_suite)(), void (*tear_down_suite)(),
                  void (*tear_down_case)(), const TestSite& site) {
    guarded("SetUpTestSuite()", site, [&] {
        set_up_case();
        set_up_suite();
    });
    qor::at_run_end([tear_down_suite, tear_down_case] {
        tear_down_suite();
        tear_down_case();
    });
}

}  // namespace detail

Environment* AddGlobalTestEnvironment(Environment* environment) {
    // Shared by the two actions: the last one to run deletes it.
    const std::shared_ptr<Environment> owned(environment);
    qor::at_run_start([owned] {
        detail::TestState state;
        state.keeps_skip_text = true;
        const detail::CurrentTestScope scope(state);
        owned->SetUp();
        if (state.skipped && !detail::environment_skip)
            detail::environment_skip = state.skip_text;
    });
    qor::at_run_end([owned] { owned->TearDown(); });
    return environment;
}

std::string TempDir() {
    std::optional<std::string> directory = qor::read_setting(qor::settings::test_tmpdir).text;
    if (!directory || directory->empty())
        return "/tmp/";
    std::string path = std::move(*directory);
    if (!path.ends_with('/'))
        path += '/';
    return path;
}

}  // namespace testing
