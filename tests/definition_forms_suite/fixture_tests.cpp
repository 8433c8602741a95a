// Fixture tests: a fresh fixture around each body, and what a panic in its
// constructor, the body or its destructor does to the test. Set-up and
// tear-down print what they do, so a run with --show-output shows the order.
#include <string>

#include "qor/check.hpp"
#include "qor/fixture.hpp"
#include "qor/panic.hpp"
#include "qor/print.hpp"

namespace fixtures {
namespace {

struct Counting : qor::Fixture {
    int uses = 0;
    std::string name = "counting";
    Counting() { qor::println("set-up"); }
    ~Counting() { qor::println("tear-down after {} use(s)", uses); }
};

struct PanicsInSetUp {
    PanicsInSetUp() { QOR_PANIC("the set-up failed"); }
};

struct PanicsInTearDown : qor::Fixture {
    ~PanicsInTearDown() {
        qor::println("tear-down ran");
        QOR_CHECK(false, "the tear-down failed");
    }
};

struct PanicsPlainlyInTearDown : qor::Fixture {
    ~PanicsPlainlyInTearDown() { QOR_PANIC("the tear-down failed"); }
};

// Without qor::Fixture as its base: a destructor declared to let panics pass.
struct DeclaresItsTearDown {
    bool body_passed = false;
    ~DeclaresItsTearDown() noexcept(false) { QOR_CHECK(body_passed, "the body did not finish"); }
};

}  // namespace

QOR_FIXTURE_TEST(Counting, body_reaches_the_fixtures_members) {
    ++uses;
    QOR_CHECK_EQ(name, "counting");
}

// Run in any order with the test above: each gets an object of its own.
QOR_FIXTURE_TEST(Counting, each_test_gets_a_fresh_fixture) {
    QOR_CHECK_EQ(uses, 0);
    ++uses;
}

QOR_FIXTURE_TEST(Counting, tear_down_runs_after_a_failed_body, .should_panic = "the body failed") {
    ++uses;
    QOR_PANIC("the body failed");
}

QOR_FIXTURE_TEST(DeclaresItsTearDown, tear_down_sees_what_the_body_did) {
    body_passed = true;
}

QOR_FIXTURE_TEST(PanicsInSetUp, set_up_panic_fails_the_test,
                 .ignore = "fails on purpose: its fixture's constructor panics") {
    qor::println("the body ran");
}

QOR_FIXTURE_TEST(PanicsInTearDown, tear_down_panic_fails_a_passing_body,
                 .ignore = "fails on purpose: its fixture's destructor panics") {
    qor::println("the body passed");
}

QOR_FIXTURE_TEST(PanicsInTearDown, body_and_tear_down_panic,
                 .ignore = "fails on purpose: its body and its fixture's destructor panic") {
    QOR_PANIC("the body failed");
}

QOR_FIXTURE_TEST(PanicsPlainlyInTearDown, expected_panic_then_tear_down_panic,
                 .ignore = "fails on purpose: its fixture's destructor panics",
                 .should_panic = "the body failed") {
    QOR_PANIC("the body failed");
}

}  // namespace fixtures
