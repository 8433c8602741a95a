// Typed tests and type-parameterised tests, with and without a name
// generator. The fixture fails for one type, so the type each generated test
// runs with shows in the outcomes.
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "gtest/gtest.h"

namespace {

template <typename T>
class Buffers : public testing::Test {
  protected:
    std::vector<T> buffer{T{}, T{}};
    static constexpr std::size_t width = sizeof(T);
};

using BufferTypes = testing::Types<std::uint8_t, std::uint32_t, double>;
TYPED_TEST_SUITE(Buffers, BufferTypes);

TYPED_TEST(Buffers, StartsWithTwoZeroes) {
    ASSERT_EQ(this->buffer.size(), 2u);
    EXPECT_EQ(this->buffer[0], TypeParam{});
}

TYPED_TEST(Buffers, FailsForDoubleIsIntegral) {
    EXPECT_TRUE(std::is_integral<TypeParam>::value);
    // A copy: before C++17 the static member has no definition to bind to.
    const std::size_t width = TestFixture::width;
    EXPECT_GE(width, 1u);
}

class TypeNames {
  public:
    template <typename T>
    static std::string GetName(int index) {
        if (std::is_same<T, char>::value)
            return "character";
        return "type" + std::to_string(index);
    }
};

template <typename T>
class Named : public testing::Test {};

using NamedTypes = testing::Types<char, long>;
TYPED_TEST_SUITE(Named, NamedTypes, TypeNames);

TYPED_TEST(Named, FailsForCharIsWide) {
    EXPECT_GT(sizeof(TypeParam), 1u);
}

// A type-parameterised suite: the tests first, the types later.
template <typename T>
class Containers : public testing::Test {
  protected:
    T container;
};

TYPED_TEST_SUITE_P(Containers);

TYPED_TEST_P(Containers, StartsEmpty) {
    EXPECT_TRUE(this->container.empty());
}

TYPED_TEST_P(Containers, GrowsByOne) {
    this->container.push_back({});
    EXPECT_EQ(this->container.size(), 1u);
}

TYPED_TEST_P(Containers, FailsForStringsHoldsBytes) {
    EXPECT_NE(sizeof(typename TypeParam::value_type), 1u);
}

REGISTER_TYPED_TEST_SUITE_P(Containers, StartsEmpty, GrowsByOne, FailsForStringsHoldsBytes);

using ContainerTypes = testing::Types<std::vector<int>, std::string>;
INSTANTIATE_TYPED_TEST_SUITE_P(Standard, Containers, ContainerTypes);
INSTANTIATE_TYPED_TEST_SUITE_P(Single, Containers, std::vector<double>);
INSTANTIATE_TYPED_TEST_SUITE_P(Renamed, Containers, testing::Types<std::string>, TypeNames);

// Registered and never instantiated: it fails once, as a test of its own.
template <typename T>
class ForgottenBuffers : public testing::Test {};

TYPED_TEST_SUITE_P(ForgottenBuffers);

TYPED_TEST_P(ForgottenBuffers, NeverRuns) {
    FAIL();
}

REGISTER_TYPED_TEST_SUITE_P(ForgottenBuffers, NeverRuns);

}  // namespace
