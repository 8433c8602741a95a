// A test program with its own main: InitGoogleTest takes the --gtest_ flags
// off the command line, an environment is added in main, RUN_ALL_TESTS runs.
// With CARD_LAB=absent the environment skips every test.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "gtest/gtest.h"

namespace {

int environment_set_ups = 0;

class CountingEnvironment : public testing::Environment {
  public:
    void SetUp() override {
        ++environment_set_ups;
        const char* lab = std::getenv("CARD_LAB");
        if (lab != nullptr && std::string(lab) == "absent")
            GTEST_SKIP() << "no card lab here";
    }
};

TEST(OwnMain, EnvironmentFromMainIsSetUp) {
    EXPECT_EQ(environment_set_ups, 1);
}

TEST(OwnMain, FailsOnce) {
    EXPECT_EQ(environment_set_ups, 2);
}

}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]).rfind("--gtest_", 0) == 0) {
            std::fprintf(stderr, "InitGoogleTest left %s on the command line\n", argv[i]);
            return 2;
        }
    }
    testing::AddGlobalTestEnvironment(new CountingEnvironment);
    return RUN_ALL_TESTS();
}
