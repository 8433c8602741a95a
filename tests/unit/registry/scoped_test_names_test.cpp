// Tests defined inside namespaces: named with their namespace path (anonymous
// namespaces left out), spanning the short name, and hiding nothing of the
// scope they stand in.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "qor/check.hpp"
#include "qor/test.hpp"
#include "registry/registry.hpp"

namespace tiles {

class Counter {
  public:
    int next() { return ++count_; }

  private:
    int count_ = 0;
};

// Registered into this executable's process-wide registry; run by hand below.
// The test shares its name with the class above, which stays a type both in
// the body and after the definition.
QOR_TEST(Counter) {
    Counter counter;
    QOR_CHECK_EQ(counter.next(), 1);
}

int counted_twice() {
    Counter counter;
    counter.next();
    return counter.next();
}

constexpr std::uint32_t corners_line = __LINE__ + 1;
QOR_TEST(corners_are_numbered) {}

namespace {
QOR_TEST(edges_are_shared) {}
}  // namespace

namespace edges {
QOR_TEST(corners_are_numbered) {}
}  // namespace edges

}  // namespace tiles

namespace {

const qor::TestCase* registered(const std::string& name) {
    const auto tests = qor::registered_tests();
    const auto found = std::find_if(tests.begin(), tests.end(), [&](const qor::TestCase& test) {
        return test.meta.name == name;
    });
    return found == tests.end() ? nullptr : &*found;
}

TEST(ScopedTestNames, CarryTheNamespacePathWithoutAnonymousNamespaces) {
    for (const char* name : {"tiles::Counter", "tiles::corners_are_numbered",
                             "tiles::edges_are_shared", "tiles::edges::corners_are_numbered"}) {
        EXPECT_NE(registered(name), nullptr) << name;
    }
    for (const char* name : {"Counter", "corners_are_numbered", "edges_are_shared"})
        EXPECT_EQ(registered(name), nullptr) << name;
    // One short name in two namespaces is two tests.
    EXPECT_EQ(qor::duplicate_names_report(qor::registered_tests()), std::nullopt);
}

TEST(ScopedTestNames, SpanTheShortNameAfterTheMacrosOpeningParenthesis) {
    const qor::TestCase* test = registered("tiles::corners_are_numbered");
    ASSERT_NE(test, nullptr);
    EXPECT_EQ(test->meta.start_line, tiles::corners_line);
    EXPECT_EQ(test->meta.start_col, 10u);
    EXPECT_EQ(test->meta.end_col, 10u + 20u);
}

TEST(ScopedTestNames, LeaveATypeOfTheTestsNameUsable) {
    EXPECT_EQ(tiles::counted_twice(), 2);
    const qor::TestCase* test = registered("tiles::Counter");
    ASSERT_NE(test, nullptr);
    test->body();
}

}  // namespace
