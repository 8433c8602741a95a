// The pure pieces behind fixture tests and tests over values and types: the
// order of set-up, body and tear-down and which failure leaves; the lists of
// values and their labels; instance names and the labels of types.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "qor/fixture.hpp"
#include "qor/test_instances.hpp"
#include "qor/type_test.hpp"
#include "qor/value_test.hpp"

namespace {

// --- set-up, body, tear-down ----------------------------------------------------

// What a fixture run did, in order; which stage throws is chosen per case.
struct Script {
    // The cases below fill these members by position, as {set-up, body, tear-down, events}, so
    // their order matters.
    bool set_up_throws = false;
    bool body_throws = false;
    bool tear_down_throws = false;
    std::vector<std::string> events;
};

// Refers to a Script owned by the caller, so the recorded events survive the fixture, even when
// its constructor throws and no object ever exists.
struct ScriptedFixture : qor::Fixture {
    Script& script;
    explicit ScriptedFixture(Script& s) : script(s) {
        // Each stage records itself before it may throw, so a failing stage still shows up in the
        // list.
        script.events.push_back("set-up");
        if (script.set_up_throws)
            throw std::runtime_error("set-up");
    }
    // May throw because the exception specification of an undeclared-noexcept destructor follows
    // its base, qor::Fixture. With a non-throwing base, the throw would end the process through
    // std::terminate. The destructor does not run when the constructor threw, which is why a
    // failed set-up records no tear-down.
    ~ScriptedFixture() {
        script.events.push_back("tear-down");
        if (script.tear_down_throws)
            throw std::runtime_error("tear-down");
    }
};

// The message of what left run_in_fixture, or "" when it returned.
std::string run_script(Script& script) {
    try {
        // The body is a lambda taking the fixture, and the fixture's constructor arguments come
        // after it. std::ref makes the fixture record into the caller's script and not into a
        // copy.
        qor::detail::run_in_fixture<ScriptedFixture>(
            [](ScriptedFixture& fixture) {
                fixture.script.events.push_back("body");
                if (fixture.script.body_throws)
                    throw std::runtime_error("body");
            },
            std::ref(script));
    } catch (const std::runtime_error& failure) {
        // Each stage throws its own name, so the returned text tells which failure got out.
        return failure.what();
    }
    return "";
}

// A tear-down failing after a failed body is recorded as a failed expectation
// of the test, which needs a running test: the end-to-end tests show it.
TEST(RunInFixture, RunsTearDownAfterEveryBodyAndKeepsTheFirstFailure) {
    struct Case {
        const char* what;
        Script script;
        std::vector<std::string> events;
        std::string failure;
    };
    const std::vector<std::string> all = {"set-up", "body", "tear-down"};
    // With set-up failing, neither body nor tear-down runs, leaving only "set-up" in the events. A
    // failing body still gets its tear-down, and the body's failure is the one that leaves.
    const std::vector<Case> cases = {
        {"all pass", {false, false, false, {}}, all, ""},
        {"set-up fails", {true, false, false, {}}, {"set-up"}, "set-up"},
        {"body fails", {false, true, false, {}}, all, "body"},
        {"tear-down fails", {false, false, true, {}}, all, "tear-down"},
    };
    // Taken by copy on purpose: running the script appends to its events, and the cases are const.
    for (Case c : cases) {
        EXPECT_EQ(run_script(c.script), c.failure) << c.what;
        EXPECT_EQ(c.script.events, c.events) << c.what;
    }
}

// The two destructors are written alike and differ only in the base class. A destructor without an
// exception specification takes it from its bases and members, so Derived may throw while Plain is
// noexcept.
TEST(RunInFixture, QorFixtureLetsATearDownPanicPass) {
    struct Derived : qor::Fixture {
        ~Derived() {}
    };
    struct Plain {
        ~Plain() {}
    };
    EXPECT_FALSE(std::is_nothrow_destructible_v<Derived>);
    EXPECT_TRUE(std::is_nothrow_destructible_v<Plain>);
}

// --- lists of values ----------------------------------------------------------

template <class T>
std::vector<std::pair<std::string, T>> entries_of(const qor::ValueList<T>& list) {
    // Flattens a list into label and value pairs, which the tests can compare with == in one step.
    std::vector<std::pair<std::string, T>> entries;
    for (const auto& entry : list.entries())
        entries.emplace_back(entry.label, entry.value);
    return entries;
}

using IntEntries = std::vector<std::pair<std::string, int>>;

TEST(ValueLists, LabelValuesByIndexUnlessTheyAreGivenLabels) {
    EXPECT_EQ(entries_of(qor::values(4, 2, 9)), (IntEntries{{"0", 4}, {"1", 2}, {"2", 9}}));
    EXPECT_EQ(entries_of(qor::values_in(std::vector<int>{7, 8})), (IntEntries{{"0", 7}, {"1", 8}}));
    EXPECT_EQ(entries_of(qor::table<int>({{"low", 1}, {"high", 9}})),
              (IntEntries{{"low", 1}, {"high", 9}}));
    // The function given to labelled_by receives the value, not the index: 1 becomes "v1".
    EXPECT_EQ(
        entries_of(qor::values(1, 2).labelled_by([](int v) { return "v" + std::to_string(v); })),
        (IntEntries{{"v1", 1}, {"v2", 2}}));
    EXPECT_EQ(entries_of(qor::bools()),
              (std::vector<std::pair<std::string, bool>>{{"false", false}, {"true", true}}));
    // The element type is spelled out so that the literals are stored as std::string and not as
    // pointers.
    const auto texts = qor::values<std::string>("a", "bc");
    EXPECT_EQ(texts.entries()[1].value, "bc");
}

// The end is excluded in both directions: range(0, 10, 4) stops at 8 because 12 is past 10, and
// range(3, 0, -1) stops at 1. A step of zero gives an empty list instead of an endless one.
TEST(ValueLists, RangesStopBeforeTheirEndAndBeforeWrappingAround) {
    const auto values_of = [](const auto& list) {
        std::vector<typename std::remove_cvref_t<decltype(list)>::value_type> values;
        for (const auto& entry : list.entries())
            values.push_back(entry.value);
        return values;
    };
    EXPECT_EQ(values_of(qor::range(0, 4)), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(values_of(qor::range(0, 10, 4)), (std::vector<int>{0, 4, 8}));
    EXPECT_EQ(values_of(qor::range(3, 0, -1)), (std::vector<int>{3, 2, 1}));
    EXPECT_EQ(values_of(qor::range(5, 5)), (std::vector<int>{}));
    EXPECT_EQ(values_of(qor::range(0, 3, 0)), (std::vector<int>{}));
    EXPECT_EQ(values_of(qor::range(0.0, 1.0, 0.5)), (std::vector<double>{0.0, 0.5}));
    using Byte = unsigned char;
    // After 253 the next step would be 256, which does not fit in a byte and would wrap to 0,
    // below the end again. The range has to stop there, or it would go round once more.
    EXPECT_EQ(values_of(qor::range<Byte>(250, 255, 3)), (std::vector<Byte>{250, 253}));
    // The start is already past the end for a positive step, so there is nothing to list.
    EXPECT_EQ(values_of(qor::range<Byte>(250, 0, 200)), (std::vector<Byte>{}));
}

TEST(ValueLists, CombineTakesEveryCombinationFirstListOutermost) {
    // The last list varies fastest, so a combination's place follows nested loops with the first
    // list outside. The counts multiply, 2 * 2 * 1 = 4, and the labels are joined with '/'.
    const auto combined =
        qor::combine(qor::range(0, 2), qor::bools(), qor::table<char>({{"x", 'x'}}));
    std::vector<std::pair<std::string, std::tuple<int, bool, char>>> expected = {
        {"0/false/x", {0, false, 'x'}},
        {"0/true/x", {0, true, 'x'}},
        {"1/false/x", {1, false, 'x'}},
        {"1/true/x", {1, true, 'x'}},
    };
    EXPECT_EQ(entries_of(combined), expected);
    // A plain vector is accepted next to a value list, and one empty list makes the whole
    // combination empty: 1 * 0 = 0.
    EXPECT_EQ(qor::combine(qor::values(1), std::vector<int>{}).size(), 0u);
}

TEST(ValueLists, InstancesCallTheBodyWithTheirOwnValue) {
    std::vector<int> seen;
    auto instances = qor::detail::value_instances(qor::table<int>({{"a", 3}, {"b", 5}}),
                                                  [&seen](int value) { seen.push_back(value); });
    ASSERT_EQ(instances.size(), 2u);
    EXPECT_EQ(instances[0].label, "a");
    EXPECT_EQ(instances[1].label, "b");
    // Called in reverse order, so the result 5, 3 shows that each body kept its own value and that
    // none ran while the instances were being made.
    instances[1].body();
    instances[0].body();
    EXPECT_EQ(seen, (std::vector<int>{5, 3}));
}

// --- names and labels ---------------------------------------------------------

TEST(InstanceNames, JoinTheTestsNameAndTheLabel) {
    EXPECT_EQ(qor::detail::instance_name("tiles::round_trips", "3"), "tiles::round_trips/3");
    EXPECT_EQ(qor::detail::instance_name("t", "0/false"), "t/0/false");
}

TEST(InstanceNames, RefuseLabelsThatMakePoorNames) {
    // The label with a NUL needs its length of 4 given, or the string would end before it. A tab
    // is a control character too, but is reported as white space, so that problem takes
    // precedence.
    const std::vector<std::pair<std::string, std::string>> refused = {
        {"", "is empty"},
        {"two words", "holds white space"},
        {"tab\there", "holds white space"},
        {std::string("nul\0", 4), "holds a control character"},
        {"bell\a", "holds a control character"},
        {"/lead", "has an empty part between '/'"},
        {"trail/", "has an empty part between '/'"},
        {"a//b", "has an empty part between '/'"},
    };
    for (const auto& [label, problem] : refused)
        EXPECT_EQ(qor::detail::label_problem(label), problem) << label;
    // A '/' is fine between non-empty parts, which labels of combined lists rely on. "é" shows
    // that bytes outside ASCII are accepted.
    for (const std::string label : {"0", "tile_id", "0/false", "std::vector<int>", "-1.5", "é"})
        EXPECT_EQ(qor::detail::label_problem(label), std::nullopt) << label;
}

TEST(InstanceNames, TypeLabelsKeepTheCompilersSpellingWithoutSpaces) {
    // GCC writes "[with T = ...]" and Clang "[T = ...]", and both must give the same label. A
    // space between two words becomes '_', while one next to punctuation is dropped: "const char
    // *" gives "const_char*". Only the outer closing bracket is removed, so "int [3]" keeps its
    // own and becomes "int[3]".
    const std::vector<std::pair<std::string, std::string>> probes = {
        {"const char* qor::detail::type_probe() [with T = int]", "int"},
        {"const char *qor::detail::type_probe() [T = int]", "int"},
        {"const char* qor::detail::type_probe() [with T = unsigned int]", "unsigned_int"},
        {"const char *qor::detail::type_probe() [T = const char *]", "const_char*"},
        {"const char* qor::detail::type_probe() [with T = std::pair<int, long long int>]",
         "std::pair<int,long_long_int>"},
        {"const char* qor::detail::type_probe() [with T = int [3]]", "int[3]"},
    };
    for (const auto& [probe, label] : probes)
        EXPECT_EQ(qor::detail::type_label_from_probe(probe), label) << probe;
    // This compiler's own spelling goes through the same path.
    EXPECT_EQ(qor::type_label<int>(), "int");
    EXPECT_EQ(qor::type_label<unsigned int>(), "unsigned_int");
}

}  // namespace
