// Test classes and fixtures, global environments, and how TEST and TEST_F
// register their tests with the harness.
//
// Each test is its own harness test, named `Suite::Name`, run on its own
// thread, possibly beside others: the fixture object is made, SetUp runs,
// the body runs unless SetUp recorded a fatal failure or skipped, TearDown
// runs, the object is destroyed. An exception that escapes any of these is a
// failure of the test. A suite's SetUpTestSuite runs once, before its first
// test starts (tests of the suite that start meanwhile wait for it); its
// TearDownTestSuite runs when the run ends. A suite or test named DISABLED_...
// is an ignored test.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "gtest/compat/failure.hpp"
#include "qor/source_location.hpp"

// The directory test files' paths are recorded relative to: the build that
// links qor::gtest defines QOR_TEST_SOURCE_ROOT as its top-level source
// directory.
#ifdef QOR_TEST_SOURCE_ROOT
#define GTEST_QOR_SOURCE_ROOT_ QOR_TEST_SOURCE_ROOT
#else
#define GTEST_QOR_SOURCE_ROOT_ ""
#endif

// A registration variable that nothing reads, under every standard.
#define GTEST_QOR_UNUSED_ __attribute__((unused))

namespace testing {

namespace detail {
class TestAccess;
}  // namespace detail

//! The base of every test and fixture.
class Test {
  public:
    virtual ~Test() = default;
    Test(const Test&) = delete;
    Test& operator=(const Test&) = delete;

    //! Hooks a fixture may hide: once before the suite's first test, once
    //! when the run ends. Both spellings are called.
    static void SetUpTestSuite() {}
    static void TearDownTestSuite() {}
    static void SetUpTestCase() {}
    static void TearDownTestCase() {}

    //! Whether the running test has recorded a fatal failure (on this thread).
    static bool HasFatalFailure();
    //! Whether the running test has recorded a non-fatal failure (on this thread).
    static bool HasNonfatalFailure();
    //! Whether the running test has recorded any failure (on this thread).
    static bool HasFailure();
    //! Whether the running test has been skipped.
    static bool IsSkipped();
    //! Writes `key=value` into the test's output.
    static void RecordProperty(const std::string& key, const std::string& value);
    static void RecordProperty(const std::string& key, long long value);

  protected:
    Test() = default;
    //! Before each test's body.
    virtual void SetUp() {}
    //! After each test's body, also after a failure.
    virtual void TearDown() {}

  private:
    friend class detail::TestAccess;
    virtual void TestBody() = 0;
};

//! Set up at the start of the run, torn down at its end.
class Environment {
  public:
    virtual ~Environment() = default;
    virtual void SetUp() {}
    virtual void TearDown() {}
};

//! Sets `environment` up when the run starts and tears it down when it
//! ends (environments added later are torn down first); takes ownership.
Environment* AddGlobalTestEnvironment(Environment* environment);

//! A directory for temporary files: TEST_TMPDIR when set, else /tmp/.
std::string TempDir();

namespace detail {

//! Where a test is defined, as its macro recorded it.
struct TestSite {
    qor::SourceLocation location;
    const char* source_root;
};

//! One test of the compatibility layer.
struct RegisteredTest {
    std::string suite;
    std::string name;
    //! For a typed test, the type's name; for a value-parameterised one, the value.
    std::string type_param;
    std::string value_param;
    TestSite site;
    std::function<void()> body;
};

//! Adds a test to those RUN_ALL_TESTS hands to the harness.
void add_test(RegisteredTest test);

//! Adds an action RUN_ALL_TESTS runs before it hands over the tests (to
//! make the tests of parameterised suites, whose parts register in any order).
void add_deferred_registration(std::function<void()> action);

//! A parameterised suite: `typed` for one of REGISTER_TYPED_TEST_SUITE_P,
//! else one of TEST_P. A suite that no instantiation gives a test (and that
//! GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST does not name) gets a
//! failing test of its own, so that a forgotten or empty instantiation does
//! not pass unnoticed.
bool note_parameterised_suite(const char* suite, bool typed, const TestSite& site);
//! An instantiation of `suite` made tests.
void note_instantiated(const std::string& suite);
//! `suite` may stay without tests.
bool allow_uninstantiated(const char* suite);

//! Runs one test's phases on the calling thread: makes the object, SetUp,
//! body, TearDown, destroys it; failures and exceptions are the test's.
void run_test_object(const std::function<std::unique_ptr<Test>()>& make, const TestSite& site);

//! Runs `set_up` hooks, then registers `tear_down` hooks for the run's end.
void set_up_suite(void (*set_up_case)(), void (*set_up_suite)(), void (*tear_down_suite)(),
                  void (*tear_down_case)(), const TestSite& site);

//! Reaches a fixture's static hooks, which it may declare protected.
template <typename Fixture>
struct SuiteHooks : Fixture {
    //! Runs the fixture's suite set-up once per process, whichever thread asks first.
    static void set_up_once(const TestSite& site) {
        static std::once_flag once;
        std::call_once(once, [&] {
            set_up_suite(&SuiteHooks::SetUpTestCase, &SuiteHooks::SetUpTestSuite,
                         &SuiteHooks::TearDownTestSuite, &SuiteHooks::TearDownTestCase, site);
        });
    }
};

//! The body of a test of fixture `Fixture` whose test class is `TestClass`.
template <typename Fixture, typename TestClass>
void run_test(const TestSite& site) {
    SuiteHooks<Fixture>::set_up_once(site);
    run_test_object([]() -> std::unique_ptr<Test> { return std::make_unique<TestClass>(); }, site);
}

//! Registers the test `suite.name` of fixture `Fixture` and class `TestClass`.
template <typename Fixture, typename TestClass>
bool register_test(const char* suite, const char* name, const TestSite& site) {
    add_test({suite, name, {}, {}, site, [site] { run_test<Fixture, TestClass>(site); }});
    return true;
}

}  // namespace detail
}  // namespace testing

#define GTEST_QOR_SITE_                                          \
    ::testing::detail::TestSite {                                \
        ::qor::SourceLocation::current(), GTEST_QOR_SOURCE_ROOT_ \
    }

// The test class of `suite.name`, derived from `fixture`, its registration,
// and the head of its body's definition.
#define GTEST_QOR_TEST_(suite, name, fixture)                                              \
    class suite##_##name##_Test : public fixture {                                         \
      private:                                                                             \
        void TestBody() override;                                                          \
    };                                                                                     \
    GTEST_QOR_UNUSED_ static const bool gtest_qor_registered_##suite##_##name =            \
        ::testing::detail::register_test<fixture, suite##_##name##_Test>(#suite, #name,    \
                                                                         GTEST_QOR_SITE_); \
    void suite##_##name##_Test::TestBody()

#define TEST(suite, name) GTEST_QOR_TEST_(suite, name, ::testing::Test)
#define GTEST_TEST(suite, name) TEST(suite, name)
#define TEST_F(fixture, name) GTEST_QOR_TEST_(fixture, name, fixture)
