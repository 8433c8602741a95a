// A fixture for tests that crash suites on purpose: their core files would
// only fill the disk, so the soft limit is zero while the test runs.
#pragma once

#include <sys/resource.h>

#include <gtest/gtest.h>

namespace qor_test {

class WithoutCoreFiles : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(::getrlimit(RLIMIT_CORE, &saved_), 0);
        const rlimit none{0, saved_.rlim_max};
        ASSERT_EQ(::setrlimit(RLIMIT_CORE, &none), 0);
    }
    void TearDown() override { EXPECT_EQ(::setrlimit(RLIMIT_CORE, &saved_), 0); }

  private:
    rlimit saved_{};
};

}  // namespace qor_test
