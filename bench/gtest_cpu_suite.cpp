// The same 2,000 tests as cpu_suite, as GoogleTest tests (run one after another).
#include <gtest/gtest.h>

#include <cstdio>

#include "cpu_burn.hpp"

namespace {

class BurnTest : public testing::Test {
  public:
    void TestBody() override { qor_bench::burn_one_millisecond(); }
};

}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    for (int i = 0; i < 2'000; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "burn_%05d", i);
        testing::RegisterTest("Burn", name, nullptr, nullptr, __FILE__, __LINE__,
                              []() -> testing::Test* { return new BurnTest; });
    }
    return RUN_ALL_TESTS();
}
