// How reports name a place in a source file, with and without a column.
#include <string>

#include <gtest/gtest.h>

#include "core/source_place.hpp"

namespace {

TEST(SourcePlace, NamesTheColumnOnlyWhenItIsKnown) {
    const struct {
        qor::SourcePlace place;
        std::string shown;
    } cases[] = {
        {{"tests/tiles.cpp", 29, 5}, "tests/tiles.cpp:29:5"},
        {{"tests/tiles.cpp", 29, 0}, "tests/tiles.cpp:29"},
        {{"", 0, 0}, ":0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fmt::format("at {}:", c.place), "at " + c.shown + ":");
}

}  // namespace
