// Value-parameterised tests over every generator, with and without a name
// generator. Values that make a test fail are chosen so that a different
// order or naming of the generated tests would change the outcomes.
#include <string>
#include <tuple>
#include <vector>

#include "gtest/gtest.h"

namespace {

class EvenNumbers : public testing::TestWithParam<int> {};

TEST_P(EvenNumbers, IsEven) {
    EXPECT_EQ(GetParam() % 2, 0) << "for " << GetParam();
}

TEST_P(EvenNumbers, IsSmall) {
    EXPECT_LT(GetParam(), 10);
}

// 3 and 12 fail: the first odd, the second large.
INSTANTIATE_TEST_SUITE_P(Listed, EvenNumbers, testing::Values(2, 3, 4, 12));
INSTANTIATE_TEST_SUITE_P(Stepped, EvenNumbers, testing::Range(0, 20, 6));

const std::vector<int> from_a_table = {8, 6, 5};
INSTANTIATE_TEST_SUITE_P(Table, EvenNumbers, testing::ValuesIn(from_a_table));

const int from_an_array[] = {0, 7};
INSTANTIATE_TEST_SUITE_P(Array, EvenNumbers, testing::ValuesIn(from_an_array));

class Switches : public testing::TestWithParam<bool> {};

TEST_P(Switches, OnlyOnPasses) {
    EXPECT_TRUE(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Both, Switches, testing::Bool());

class TileShapes : public testing::TestWithParam<std::tuple<int, bool, std::string>> {
  protected:
    void SetUp() override { area = testing::get<0>(GetParam()) * std::get<0>(GetParam()); }
    int area = 0;
};

TEST_P(TileShapes, WideTilesAreLarge) {
    const int side = std::get<0>(GetParam());
    const bool wide = std::get<1>(GetParam());
    const std::string& name = std::get<2>(GetParam());
    if (wide) {
        EXPECT_GE(area, 4) << name;
    }
    EXPECT_FALSE(name.empty());
    EXPECT_GT(side, 0);
}

INSTANTIATE_TEST_SUITE_P(Grid, TileShapes,
                         testing::Combine(testing::Values(1, 3), testing::Bool(),
                                          testing::Values(std::string("a"), std::string("b"))));

INSTANTIATE_TEST_SUITE_P(Named, TileShapes,
                         testing::Combine(testing::Range(1, 3), testing::Values(true),
                                          testing::Values("x")),
                         [](const testing::TestParamInfo<TileShapes::ParamType>& info) {
                             return "side" + std::to_string(std::get<0>(info.param)) + "_" +
                                    std::to_string(info.index);
                         });

class Words : public testing::TestWithParam<std::string> {};

TEST_P(Words, ShorterThanFive) {
    EXPECT_LT(GetParam().size(), 5u);
}

INSTANTIATE_TEST_SUITE_P(Themselves, Words, testing::Values("tile", "lanes", "row"),
                         [](const testing::TestParamInfo<std::string>& info) {
                             return info.param;
                         });

class Rows : public testing::TestWithParam<int> {};

TEST_P(Rows, DISABLED_Skipped) {
    FAIL();
}

TEST_P(Rows, Positive) {
    ASSERT_GT(GetParam(), 0);
}

INSTANTIATE_TEST_SUITE_P(, Rows, testing::Values(1, -1));
INSTANTIATE_TEST_SUITE_P(ByValue, Rows, testing::Values(5, 6), testing::PrintToStringParamName());

// No instantiation, and one over no values: each suite fails once, as a test
// of its own, instead of passing with none of its tests run.
class ForgottenLanes : public testing::TestWithParam<int> {};

TEST_P(ForgottenLanes, NeverRuns) {
    FAIL();
}

class CardFiles : public testing::TestWithParam<std::string> {};

TEST_P(CardFiles, NeverRunsEither) {
    FAIL();
}

INSTANTIATE_TEST_SUITE_P(Found, CardFiles, testing::ValuesIn(std::vector<std::string>{}));

// Said to be fine without values: no test of its own.
class OptionalLanes : public testing::TestWithParam<int> {};

TEST_P(OptionalLanes, NeverRunsQuietly) {
    FAIL();
}

GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(OptionalLanes);

}  // namespace
