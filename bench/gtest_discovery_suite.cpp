// The GoogleTest peer of discovery_suite.cpp: QOR_BENCH_DISCOVERY_TESTS tests
// (default 8,000) with empty bodies, for timing gtest_discover_tests' script
// on the same count.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

class EmptyTest : public testing::Test {
  public:
    void TestBody() override {}
};

}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    const char* count = std::getenv("QOR_BENCH_DISCOVERY_TESTS");
    const std::size_t tests = count ? std::stoul(count) : 8'000;
    for (std::size_t i = 0; i < tests; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "discovered_%05zu", i);
        testing::RegisterTest("tiles", name, nullptr, nullptr, __FILE__, __LINE__,
                              []() -> testing::Test* { return new EmptyTest; });
    }
    return RUN_ALL_TESTS();
}
