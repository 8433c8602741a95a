#!/bin/bash
# What the compatibility layer leaves out must fail to compile with a message
# that names it. Each case is a small test file; the compiler must refuse it
# and say the expected text.
# usage: unsupported_constructs.sh WORKDIR COMPILER [FLAGS...]
set -u
work=$1
compiler=$2
shift 2
mkdir -p "$work"
failures=0

# expect_refused NAME EXPECTED-TEXT: compiles the file on standard input.
expect_refused() {
    local name=$1 expected=$2
    local source="$work/$name.cpp"
    cat > "$source"
    if "$compiler" -std=c++20 "${flags[@]}" -fsyntax-only "$source" > "$work/$name.out" 2>&1; then
        echo "FAIL $name: compiled"
        failures=$((failures + 1))
    elif ! grep -qF -- "$expected" "$work/$name.out"; then
        echo "FAIL $name: the compiler did not say \"$expected\":"
        cat "$work/$name.out"
        failures=$((failures + 1))
    else
        echo "ok   $name"
    fi
}
flags=("$@")

expect_refused expect_that "EXPECT_THAT and matchers (gMock) are not provided by qor::gtest" <<'CPP'
#include "gtest/gtest.h"
TEST(Tiles, Match) { EXPECT_THAT(1, 1); }
CPP

expect_refused listener "testing::EmptyTestEventListener (event listeners are out of scope) is not provided by qor::gtest" <<'CPP'
#include "gtest/gtest.h"
class Printer : public testing::EmptyTestEventListener {};
CPP

expect_refused test_result "testing::TestResult (a test's recorded results are out of scope) is not provided by qor::gtest" <<'CPP'
#include "gtest/gtest.h"
void show(const testing::TestResult& result) { (void)sizeof(result); }
CPP

# The failure-checking header would otherwise be found in a system install.
expect_refused spi "EXPECT_FATAL_FAILURE, EXPECT_NONFATAL_FAILURE and the test-part API are not provided by qor::gtest" <<'CPP'
#include "gtest/gtest-spi.h"
CPP

# A flag other than the death-test style, set from code, is named.
expect_refused flag_from_code "FLAGS_gtest_catch_exceptions" <<'CPP'
#include "gtest/gtest.h"
int main() { GTEST_FLAG_SET(catch_exceptions, false); }
CPP

# The same constructs in the forms that are provided compile.
source="$work/provided.cpp"
cat > "$source" <<'CPP'
#include "gtest/gtest-death-test.h"
#include "gtest/gtest-message.h"
#include "gtest/gtest-param-test.h"
#include "gtest/gtest-printers.h"
#include "gtest/gtest-typed-test.h"
#include "gtest/gtest.h"
TEST(Tiles, Provided) { EXPECT_EQ(1, 1) << "message"; }
CPP
if ! "$compiler" -std=c++20 "${flags[@]}" -fsyntax-only "$source"; then
    echo "FAIL provided: did not compile"
    failures=$((failures + 1))
fi

# Mock objects compile in every standard a suite may use, without RTTI and
# exceptions.
source="$work/mocks_provided.cpp"
cat > "$source" <<'CPP'
#include "gmock/gmock.h"
class Card {
  public:
    virtual ~Card() = default;
    virtual int id() const = 0;
};
class MockCard : public Card {
  public:
    MOCK_METHOD(int, id, (), (const, override));
    MOCK_METHOD1(put, void(int));
};
TEST(Cards, Called) {
    testing::StrictMock<MockCard> card;
    EXPECT_CALL(card, id()).WillOnce(testing::Return(1));
    ON_CALL(card, put(testing::_)).WillByDefault(testing::Return());
    EXPECT_EQ(1, card.id());
}
CPP
for standard in c++14 c++17 c++20; do
    if ! "$compiler" -std=$standard -fno-rtti -fno-exceptions "${flags[@]}" -fsyntax-only "$source"; then
        echo "FAIL mocks_provided: did not compile as $standard"
        failures=$((failures + 1))
    fi
done

# The matchers compile in every standard a suite may use, without RTTI and
# exceptions.
source="$work/matchers_provided.cpp"
cat > "$source" <<'CPP'
#include "gmock/gmock.h"
MATCHER(IsEven, "") { return arg % 2 == 0; }
TEST(Tiles, Matched) {
    EXPECT_THAT(4, testing::AllOf(IsEven(), testing::Gt(2)));
    ASSERT_THAT("tile", testing::StartsWith("ti"));
}
CPP
for standard in c++14 c++17 c++20; do
    if ! "$compiler" -std=$standard -fno-rtti -fno-exceptions "${flags[@]}" -fsyntax-only "$source"; then
        echo "FAIL matchers_provided: did not compile as $standard"
        failures=$((failures + 1))
    fi
done
exit $((failures > 0))
