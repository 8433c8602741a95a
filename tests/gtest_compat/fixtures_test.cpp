// Fixtures (TEST_F), suite-wide set-up and tear-down, a global environment,
// disabled tests, and how failures in SetUp and TearDown count.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "gtest/gtest_prod.h"

namespace {

// Shared by the environment below and the EnvironmentIsSetUp test, both of which need it to be
// exactly 1. Nothing resets it, so a second set-up in the same process would break both checks.
std::atomic<int> environments_set_up{0};

class CardEnvironment : public testing::Environment {
  public:
    void SetUp() override { ++environments_set_up; }
    void TearDown() override {
        // This runs after the last test, so a wrong count ends the whole process instead of
        // failing a single test.
        if (environments_set_up.load() != 1)
            std::abort();
    }
};

// Added while the program starts, as suites do; an object with a constructor
// rather than an unused pointer, which C++14 has no attribute to allow.
struct AddCardEnvironment {
    // The framework takes ownership of the environment and deletes it, so nothing here may free
    // it.
    AddCardEnvironment() { testing::AddGlobalTestEnvironment(new CardEnvironment); }
} const card_environment;

class TileGrid : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        ++suite_set_ups;
        // One vector serves every test of the suite, so a test that changed it would affect those
        // after it.
        shared_names = new std::vector<std::string>{"north", "south"};
    }
    static void TearDownTestSuite() {
        delete shared_names;
        shared_names = nullptr;
    }

    // Each test has its own fixture object, so the 4 that one test appends is not seen by another;
    // the sum starts at 6 every time.
    void SetUp() override { tiles = {1, 2, 3}; }
    void TearDown() override { tiles.clear(); }

    int sum() const {
        int total = 0;
        for (int tile : tiles)
            total += tile;
        return total;
    }

    static std::atomic<int> suite_set_ups;
    static std::vector<std::string>* shared_names;
    std::vector<int> tiles;
};

std::atomic<int> TileGrid::suite_set_ups{0};
std::vector<std::string>* TileGrid::shared_names = nullptr;

TEST_F(TileGrid, SetUpRanBeforeTheBody) {
    ASSERT_EQ(tiles.size(), 3u);
    EXPECT_EQ(sum(), 6);
}

TEST_F(TileGrid, SuiteSetUpRanOnce) {
    EXPECT_EQ(suite_set_ups.load(), 1);
    // Fatal on purpose of order: the next line dereferences the pointer.
    ASSERT_NE(shared_names, nullptr);
    EXPECT_EQ(shared_names->size(), 2u);
}

TEST_F(TileGrid, EnvironmentIsSetUp) {
    EXPECT_EQ(environments_set_up.load(), 1);
}

TEST_F(TileGrid, EachTestGetsAFreshFixture) {
    tiles.push_back(4);
    EXPECT_EQ(sum(), 10);
}

TEST_F(TileGrid, FailsTwice) {
    // The sum is 6 and the vector holds three tiles, so both checks fail, and the non-fatal form
    // lets both be counted.
    EXPECT_EQ(sum(), 7);
    EXPECT_TRUE(tiles.empty());
}

TEST_F(TileGrid, DISABLED_NotRunByDefault) {
    FAIL() << "runs only with the disabled tests";
}

TEST(DISABLED_WholeSuite, NotRunByDefault) {
    EXPECT_EQ(1, 1);
}

class FatalSetUp : public testing::Test {
  protected:
    // A fatal failure here skips the body but not TearDown, which gives two failures: this one and
    // the one TearDown adds.
    void SetUp() override { ASSERT_TRUE(false) << "set-up failed"; }
    void TearDown() override { ADD_FAILURE() << "tear-down still runs"; }
};

TEST_F(FatalSetUp, FailsTwiceBodySkipped) {
    ADD_FAILURE() << "the body does not run";
}

// The proof is also built without exceptions, where this test is left out.
#ifdef __cpp_exceptions
class ThrowingTearDown : public testing::Test {
  protected:
    // The framework catches the exception and records it as the test's one failure, since the body
    // itself passes.
    void TearDown() override { throw std::runtime_error("tear-down threw"); }
};

TEST_F(ThrowingTearDown, FailsOnce) {
    EXPECT_EQ(2, 2);
}
#endif

class SkippingSetUp : public testing::Test {
  protected:
    // Skipping in SetUp keeps the body from running, so its FAIL is not reached and the test
    // counts as skipped.
    void SetUp() override { GTEST_SKIP() << "no card"; }
};

TEST_F(SkippingSetUp, BodySkipped) {
    FAIL() << "the body does not run";
}

class LegacyNames : public testing::Test {
  protected:
    // The older name of SetUpTestSuite; the flag turns true only if the framework still calls it.
    static void SetUpTestCase() { legacy_set_up = true; }
    static bool legacy_set_up;
};

bool LegacyNames::legacy_set_up = false;

TEST_F(LegacyNames, SetUpTestCaseRuns) {
    EXPECT_TRUE(legacy_set_up);
}

class Counter {
  public:
    void add() { ++count_; }

  private:
    // Befriends the class that TEST generates, so suite name, test name and namespace must match
    // those of the test below.
    FRIEND_TEST(CounterInternals, CountsEachAdd);
    int count_ = 0;
};

TEST(CounterInternals, CountsEachAdd) {
    Counter counter;
    counter.add();
    EXPECT_EQ(counter.count_, 1);
}

TEST(TempDirectory, EndsWithASlash) {
    const std::string directory = testing::TempDir();
    // Calling back() on an empty string is undefined, so this check has to stop the test first.
    ASSERT_FALSE(directory.empty());
    EXPECT_EQ(directory.back(), '/');
}

}  // namespace
