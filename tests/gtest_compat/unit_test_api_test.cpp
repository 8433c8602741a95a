// What a test learns from testing::UnitTest: itself (TestInfo), its suite,
// the run's counts, seed and time, and the capture of what it prints.
// UNIT_TEST_API_COUNTS, when set, holds "TOTAL:TO_RUN:DISABLED" as the run
// that sets it expects them (the filter keeps this file's UnitTestApi suite
// alone), and UNIT_TEST_API_SEED the seed it gives.
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>

#include "gtest/gtest.h"

namespace {

// Compares what testing::UnitTest reports about a run with facts the source fixes, such as names,
// file, line and parameters. An environment registered during static initialisation checks that
// nothing is current before the tests begin; inside tests, this helper fetches the current
// TestInfo. It aborts when there is none, so callers use the reference without a check. Counts are
// mostly tested as bounds, because they depend on the filter and on tests running at the same
// time; exact counts and the seed come from environment variables.
const testing::TestInfo& current_test() {
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    if (info == nullptr)
        std::abort();
    return *info;
}

// The length test has to come first, or the pointer would start before text. For
// "a/unit_test_api_test.cpp", 24 characters, and an end of 22, the comparison starts at offset 2.
bool ends_with(const char* text, const char* end) {
    const std::size_t length = std::strlen(text);
    const std::size_t end_length = std::strlen(end);
    return length >= end_length && std::strcmp(text + length - end_length, end) == 0;
}

// Outside every test there is no current test; an environment asks before
// any test starts.
class NoTestOutsideTests : public testing::Environment {
  public:
    void SetUp() override {
        const testing::UnitTest& run = *testing::UnitTest::GetInstance();
        // Abort ends the whole program, so a wrong answer here cannot pass as the outcome of some
        // test.
        if (run.current_test_info() != nullptr || run.current_test_suite() != nullptr)
            std::abort();
    }
};

// Added while the program starts, as suites do; an object with a constructor
// rather than an unused pointer, which C++14 has no attribute to allow.
struct AddNoTestOutsideTests {
    // The framework takes ownership of the environment, so it is not deleted here. Registration
    // has to happen before RUN_ALL_TESTS for SetUp to run.
    AddNoTestOutsideTests() { testing::AddGlobalTestEnvironment(new NoTestOutsideTests); }
} const no_test_outside_tests;

// Has to stay directly above the TEST it measures. The macro records its own line, so anything put
// between the two, even a comment, would break the comparison with info.line().
const int definition_line = __LINE__ + 1;
TEST(UnitTestApi, CurrentTestInfoNamesThisTest) {
    const testing::TestInfo& info = current_test();
    EXPECT_STREQ(info.name(), "CurrentTestInfoNamesThisTest");
    EXPECT_STREQ(info.test_suite_name(), "UnitTestApi");
    // The older name for the suite's name; both have to agree.
    EXPECT_STREQ(info.test_case_name(), "UnitTestApi");
    // A plain TEST has neither parameter, and that is reported as null, not as an empty string.
    EXPECT_EQ(info.type_param(), nullptr);
    EXPECT_EQ(info.value_param(), nullptr);
    EXPECT_TRUE(ends_with(info.file(), "unit_test_api_test.cpp")) << info.file();
    EXPECT_EQ(info.line(), definition_line);
    const testing::TestSuite* suite = testing::UnitTest::GetInstance()->current_test_suite();
    ASSERT_NE(suite, nullptr);
    EXPECT_STREQ(suite->name(), "UnitTestApi");
    EXPECT_EQ(suite->type_param(), nullptr);
}

TEST(UnitTestApi, FailureIsCountedAtOnce) {
    const testing::UnitTest& run = *testing::UnitTest::GetInstance();
    // Read before the deliberate failure, so the check below measures only the increase. That
    // failure means this test is always reported as failed.
    const int failed_before = run.failed_test_count();
    ADD_FAILURE() << "the failure this test counts";
    // Tests running beside this one may fail meanwhile.
    EXPECT_GE(run.failed_test_count(), failed_before + 1);
    // Both answers concern the whole run, which one failed test is enough to turn.
    EXPECT_TRUE(run.Failed());
    EXPECT_FALSE(run.Passed());
}

TEST(UnitTestApi, CountsAddUp) {
    const testing::UnitTest& run = *testing::UnitTest::GetInstance();
    EXPECT_GE(run.total_test_count(), run.test_to_run_count());
    // DISABLED_CountedAsDisabled in this suite supplies the one.
    EXPECT_GE(run.disabled_test_count(), 1);
    EXPECT_LE(run.successful_test_count(), run.test_to_run_count());
    EXPECT_GE(run.elapsed_time(), 0);
    const testing::TestSuite& suite = *run.current_test_suite();
    EXPECT_GE(suite.total_test_count(), suite.test_to_run_count());
    // The test now running is itself one of those to run.
    EXPECT_GE(suite.test_to_run_count(), 1);
}

TEST(UnitTestApi, CountsAreTheRunsWhenTheRunSaysSo) {
    const char* expected = std::getenv("UNIT_TEST_API_COUNTS");
    if (expected == nullptr)
        GTEST_SKIP() << "UNIT_TEST_API_COUNTS is not set";
    std::istringstream fields(expected);
    int total = 0;
    int to_run = 0;
    int disabled = 0;
    char colon = ':';
    // "12:10:1" gives total 12, to_run 10 and disabled 1. A missing or non-numeric count sets the
    // stream's fail state, and the ASSERT below then stops the test before anything is compared.
    fields >> total >> colon >> to_run >> colon >> disabled;
    ASSERT_FALSE(fields.fail()) << expected;
    const testing::UnitTest& run = *testing::UnitTest::GetInstance();
    EXPECT_EQ(run.total_test_count(), total);
    EXPECT_EQ(run.test_to_run_count(), to_run);
    EXPECT_EQ(run.disabled_test_count(), disabled);
    // Suite and run have the same count only because the filter leaves this suite alone.
    EXPECT_EQ(run.current_test_suite()->test_to_run_count(), to_run);
}

TEST(UnitTestApi, SeedIsTheOneGivenOrInItsRange) {
    const int seed = testing::UnitTest::GetInstance()->random_seed();
    if (const char* given = std::getenv("UNIT_TEST_API_SEED")) {
        EXPECT_EQ(seed, std::atoi(given));
    }
    // The range applies to a given seed too, so UNIT_TEST_API_SEED has to lie from 1 to 99999.
    EXPECT_GE(seed, 1);
    EXPECT_LE(seed, 99999);
}

// Empty because only its registration matters: CountsAddUp needs at least one disabled test.
TEST(UnitTestApi, DISABLED_CountedAsDisabled) {}

TEST(UnitTestApi, CapturesWhatTheTestPrints) {
    // Each capture is ended by its matching GetCaptured call, which also returns the text; the two
    // streams are captured one after the other.
    testing::internal::CaptureStdout();
    std::cout << "to standard output " << 42;
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_EQ(output, "to standard output 42");
    testing::internal::CaptureStderr();
    std::cerr << "to standard error";
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "to standard error");
}

TEST(UnitTestApi, TempDirEndsWithASlash) {
    const std::string directory = testing::TempDir();
    // ASSERT, because back() on an empty string is undefined.
    ASSERT_FALSE(directory.empty());
    EXPECT_EQ(directory.back(), '/');
}

class UnitTestApiFixture : public testing::Test {
  protected:
    // Copies the name while SetUp runs, so the body can show that the test was already current by
    // then.
    void SetUp() override { name_in_set_up = current_test().name(); }
    std::string name_in_set_up;
};

TEST_F(UnitTestApiFixture, SetUpSeesTheTest) {
    EXPECT_EQ(name_in_set_up, "SetUpSeesTheTest");
    EXPECT_STREQ(current_test().test_suite_name(), "UnitTestApiFixture");
}

class UnitTestApiValues : public testing::TestWithParam<int> {};

TEST_P(UnitTestApiValues, ValueParamIsThePrintedValue) {
    const testing::TestInfo& info = current_test();
    ASSERT_NE(info.value_param(), nullptr);
    // Runs once for 3 and once for 17, and the text has to be the plain number, such as "17".
    EXPECT_EQ(std::string(info.value_param()), std::to_string(GetParam()));
    EXPECT_EQ(info.type_param(), nullptr);
    // The instantiation's prefix and a slash come before the fixture's name.
    EXPECT_STREQ(info.test_suite_name(), "Small/UnitTestApiValues");
    EXPECT_STREQ(testing::UnitTest::GetInstance()->current_test_suite()->name(),
                 "Small/UnitTestApiValues");
}

INSTANTIATE_TEST_SUITE_P(Small, UnitTestApiValues, testing::Values(3, 17));

template <typename T>
class UnitTestApiTypes : public testing::Test {};

using UnitTestApiTypeList = testing::Types<int>;
TYPED_TEST_SUITE(UnitTestApiTypes, UnitTestApiTypeList);

TYPED_TEST(UnitTestApiTypes, TypeParamNamesTheType) {
    const testing::TestInfo& info = current_test();
    ASSERT_NE(info.type_param(), nullptr);
    // Without RTTI the reference has no name for the type.
#ifdef __cpp_rtti
    EXPECT_STREQ(info.type_param(), "int");
#endif
    EXPECT_EQ(info.value_param(), nullptr);
    // The suffix is the type's position in the list; int is the only one, so 0.
    EXPECT_STREQ(info.test_suite_name(), "UnitTestApiTypes/0");
    // Compared with the test's own text instead of a literal, so the check does not depend on
    // RTTI.
    EXPECT_STREQ(testing::UnitTest::GetInstance()->current_test_suite()->type_param(),
                 info.type_param());
}

}  // namespace
