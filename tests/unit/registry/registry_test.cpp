// Test definitions: what QOR_TEST records, the name order of the registry,
// and the start-up check for names used twice.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "qor/test.hpp"
#include "registry/registry.hpp"

namespace {

// Registered into this executable's process-wide registry; never run here.
constexpr std::uint32_t defined_line = __LINE__ + 1;
QOR_TEST(api_registry_sample, .ignore = "needs the card", .kind = qor::TestKind::integration) {}

// Shared body for the hand-made tests. The attribute test compares the address stored in a
// TestCase with this function's address.
void no_body() {}

// Builds a TestCase directly instead of through make_test_case, so the name and path reach the
// registry exactly as given. File and line matter only to the tests that check addition order or
// the duplicate report; the ordering tests leave them at their defaults.
qor::TestCase named(const std::string& name, const std::string& file = "a.cpp",
                    std::uint32_t line = 1) {
    return {qor::TestMeta{.name = name, .source_path = file, .start_line = line}, &no_body};
}

// Copies the names out in the order of the span, so the result can be compared with a plain vector
// of strings.
std::vector<std::string> names_of(std::span<const qor::TestCase> tests) {
    std::vector<std::string> names;
    for (const auto& test : tests)
        names.push_back(test.meta.name);
    return names;
}

TEST(TestRegistry, KeepsTestsInByteOrderOfTheirNames) {
    // The last row tells byte order from alphabetical order: 'B' is 0x42, '_' is 0x5f and 'a' is
    // 0x61, so the expected result is B, _, a. A comparison that ignored case would put a before
    // B.
    const std::vector<std::vector<std::string>> insertion_orders = {
        {"b", "a", "c"}, {"c", "b", "a"}, {"a", "b", "c"}, {"B", "a", "_"}};
    for (const auto& order : insertion_orders) {
        qor::TestRegistry registry;
        for (const auto& name : order)
            registry.add(named(name));
        // The expectation is sorted with std::string's own operator<, which compares bytes as
        // unsigned values and takes no account of the locale.
        auto expected = order;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(names_of(registry.tests()), expected);
    }
}

TEST(TestRegistry, KeepsTestsOfOneNameInOrderOfAdditionAcrossReads) {
    qor::TestRegistry registry;
    registry.add(named("b", "first.cpp"));
    registry.add(named("a", "first.cpp"));
    // This read comes between additions on purpose. If the registry puts its tests in order when
    // it is read, the later additions must still land behind the earlier tests of the same name.
    EXPECT_EQ(names_of(registry.tests()), (std::vector<std::string>{"a", "b"}));
    registry.add(named("a", "second.cpp"));
    registry.add(named("0", "second.cpp"));
    registry.add(named("b", "second.cpp"));
    registry.add(named("a", "third.cpp"));
    std::vector<std::string> order;
    // Joining name and path makes tests of one name distinguishable. The three tests named a must
    // come out as first, second, third, which an unstable sort could break.
    for (const auto& test : registry.tests())
        order.push_back(test.meta.name + "@" + test.meta.source_path);
    EXPECT_EQ(order, (std::vector<std::string>{"0@second.cpp", "a@first.cpp", "a@second.cpp",
                                               "a@third.cpp", "b@first.cpp", "b@second.cpp"}));
}

TEST(TestRegistry, QorTestRegistersItsDefinitionWithThePathFromTheSourceRoot) {
    // The registry is shared by the whole executable, so the sample is searched for by name and
    // not expected at a fixed index.
    const auto tests = qor::registered_tests();
    const auto found = std::find_if(tests.begin(), tests.end(), [](const qor::TestCase& test) {
        return test.meta.name == "api_registry_sample";
    });
    // Stops the test here when nothing was found, because the iterator is dereferenced below.
    ASSERT_NE(found, tests.end());
    // Compares the whole record at once. QOR_TEST( fills columns 1 to 9, so the name starts at
    // column 10; its 19 characters put the exclusive end at 29. The line matches only while the
    // macro stands directly below defined_line, so nothing, not even a comment, may be inserted
    // between the two.
    const qor::TestMeta expected{
        .name = "api_registry_sample",
        .ignored = true,
        .ignore_message = "needs the card",
        .source_path = "tests/unit/registry/registry_test.cpp",
        .start_line = defined_line,
        .start_col = 10,
        .end_line = defined_line,
        .end_col = 10 + 19,
        .panic_expectation = qor::PanicExpectation::none(),
        .kind = qor::TestKind::integration,
    };
    EXPECT_EQ(found->meta, expected);
    // Checks neighbours with the same name order the registry must keep. Tests of equal name would
    // pass here; they are the business of the duplicate report.
    EXPECT_TRUE(std::is_sorted(tests.begin(), tests.end(), [](const auto& a, const auto& b) {
        return a.meta.name < b.meta.name;
    }));
}

TEST(MakeTestCase, TurnsAttributesIntoTheTestsFields) {
    struct Case {
        const char* what;
        // ignore takes a flag or a reason, and should_panic a flag, a text or a ready
        // PanicExpectation. The rows below go through these forms.
        qor::TestAttributes attributes;
        bool ignored;
        std::optional<std::string> ignore_message;
        qor::PanicExpectation panic_expectation;
        qor::TestKind kind;
    };
    // An ignored test without a reason must have no message at all, not an empty one. Rows that
    // leave the panic expectation as {} rely on a default PanicExpectation being equal to none().
    const std::vector<Case> cases = {
        {"defaults", {}, false, {}, qor::PanicExpectation::none(), qor::TestKind::unit},
        {"ignored with a reason", {.ignore = "slow"}, true, "slow", {}, qor::TestKind::unit},
        {"ignored without a reason", {.ignore = true}, true, {}, {}, qor::TestKind::unit},
        {"explicitly not ignored", {.ignore = false}, false, {}, {}, qor::TestKind::unit},
        {"should panic",
         {.should_panic = true},
         false,
         {},
         qor::PanicExpectation::any(),
         qor::TestKind::unit},
        {"should panic with a text",
         {.should_panic = "bad tile"},
         false,
         {},
         qor::PanicExpectation::with_substring("bad tile"),
         qor::TestKind::unit},
        {"should panic as an expectation",
         {.should_panic = qor::PanicExpectation::any()},
         false,
         {},
         qor::PanicExpectation::any(),
         qor::TestKind::unit},
        {"kind", {.kind = qor::TestKind::doc}, false, {}, {}, qor::TestKind::doc},
        {"all together",
         {.ignore = "card", .should_panic = "x", .kind = qor::TestKind::other},
         true,
         "card",
         qor::PanicExpectation::with_substring("x"),
         qor::TestKind::other},
    };
    for (const auto& c : cases) {
        const auto test =
            qor::detail::make_test_case("t", &no_body, {"/r/t.cpp", 3, 5, "/r"}, c.attributes);
        EXPECT_EQ(test.meta.ignored, c.ignored) << c.what;
        EXPECT_EQ(test.meta.ignore_message, c.ignore_message) << c.what;
        EXPECT_EQ(test.meta.panic_expectation, c.panic_expectation) << c.what;
        EXPECT_EQ(test.meta.kind, c.kind) << c.what;
        // As with std::function, target gives null unless the stored callable has exactly the
        // requested type, so this also shows that the function pointer was stored unwrapped. The
        // pointee is const because test is const.
        void (*const* body)() = test.body.target<void (*)()>();
        ASSERT_NE(body, nullptr) << c.what;
        EXPECT_EQ(*body, &no_body) << c.what;
    }
}

TEST(MakeTestCase, RecordsTheNamesSpanAfterTheMacrosOpeningParenthesis) {
    // The location holds file, line, column of the macro and source root. From column 5, the 9
    // characters of QOR_TEST( put the name at 14, and its 20 characters end the span at 34, one
    // past the last character.
    const auto test = qor::detail::make_test_case("tile_map_round_trips", &no_body,
                                                  {"/r/t.cpp", 12, 5, "/r"}, {});
    EXPECT_EQ(test.meta.start_line, 12u);
    EXPECT_EQ(test.meta.end_line, 12u);
    EXPECT_EQ(test.meta.start_col, 5u + 9u);
    EXPECT_EQ(test.meta.end_col, 5u + 9u + 20u);
}

TEST(MakeTestCase, NamesATestInANamespaceWithItsPathAndSpansTheNameAlone) {
    // The fifth location value is the namespace path. It is joined to the name with ::, but the
    // span still covers 20 characters and not the 34 of the full name, since only the short name
    // stands in the source.
    const auto scoped = qor::detail::make_test_case("corners_are_numbered", &no_body,
                                                    {"/r/t.cpp", 12, 5, "/r", "tiles::edges"}, {});
    EXPECT_EQ(scoped.meta.name, "tiles::edges::corners_are_numbered");
    EXPECT_EQ(scoped.meta.start_col, 5u + 9u);
    EXPECT_EQ(scoped.meta.end_col, 5u + 9u + 20u);
    // Without a namespace path the name must stay bare, with no leading ::.
    const auto global =
        qor::detail::make_test_case("corners_are_numbered", &no_body, {"/r/t.cpp", 1, 1, "/r"}, {});
    EXPECT_EQ(global.meta.name, "corners_are_numbered");
}

TEST(TestScope, ReadsTheNamespacePathFromEitherCompilersSpelling) {
    struct Case {
        const char* probe;
        const char* expected;
    };
    // The spellings differ in where the star stands and in how an unnamed namespace is written.
    // The form with parentheses contains a space, so the path can't be found by cutting at the
    // last space. Unnamed parts drop out wherever they stand: tiles::{anonymous}::edges gives
    // tiles::edges.
    const std::vector<Case> cases = {
        {"const char* qor_test_t::scope_probe()", ""},
        {"const char *qor_test_t::scope_probe()", ""},
        {"const char* tiles::qor_test_t::scope_probe()", "tiles"},
        {"const char *tiles::edges::qor_test_t::scope_probe()", "tiles::edges"},
        {"const char* {anonymous}::qor_test_t::scope_probe()", ""},
        {"const char *(anonymous namespace)::qor_test_t::scope_probe()", ""},
        {"const char* tiles::{anonymous}::edges::qor_test_t::scope_probe()", "tiles::edges"},
        {"const char *tiles::(anonymous namespace)::qor_test_t::scope_probe()", "tiles"},
        // A namespace that happens to carry the test's namespace name stays.
        {"const char* qor_test_t::qor_test_t::scope_probe()", "qor_test_t"},
        {"const char* qor_test_tt::qor_test_t::scope_probe()", "qor_test_tt"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(qor::detail::test_scope(c.probe, "qor_test_t"), c.expected) << c.probe;
}

TEST(MakeTestCase, RecordsTheSourcePathRelativeToTheRootWhenInsideIt) {
    struct Case {
        const char* file;
        const char* root;
        const char* expected;
    };
    // The root counts only as a whole directory: /srcx/a.cpp isn't inside /src and keeps its full
    // path. A trailing slash on the root changes nothing, an empty root leaves the path alone, and
    // a file path equal to the root isn't shortened to nothing.
    const std::vector<Case> cases = {
        {"/src/tests/a.cpp", "/src", "tests/a.cpp"},
        {"/src/tests/a.cpp", "/src/", "tests/a.cpp"},
        {"/src/a.cpp", "/src", "a.cpp"},
        {"/srcx/a.cpp", "/src", "/srcx/a.cpp"},
        {"/build/gen/a.cpp", "/src", "/build/gen/a.cpp"},
        {"/src/a.cpp", "", "/src/a.cpp"},
        {"/a.cpp", "/", "a.cpp"},
        {"/src", "/src", "/src"},
    };
    for (const auto& c : cases) {
        const auto test = qor::detail::make_test_case("t", &no_body, {c.file, 1, 1, c.root}, {});
        EXPECT_EQ(test.meta.source_path, c.expected) << c.file << " under " << c.root;
    }
}

TEST(DuplicateNames, ReportEveryRepeatedNameWithWhereEachIsDefined) {
    // The names are added out of order and interleaved. The report must follow name order, so
    // alpha comes before beta, while the places within a line follow the order of addition: b.cpp,
    // c.cpp, e.cpp. The single gamma must not appear.
    qor::TestRegistry registry;
    registry.add(named("beta", "b.cpp", 7));
    registry.add(named("alpha", "a.cpp", 3));
    registry.add(named("gamma", "g.cpp", 1));
    registry.add(named("beta", "c.cpp", 9));
    registry.add(named("alpha", "d.cpp", 4));
    registry.add(named("beta", "e.cpp", 2));
    EXPECT_EQ(qor::duplicate_names_report(registry.tests()),
              "error: test name `alpha` is defined more than once: at a.cpp:3, at d.cpp:4\n"
              "error: test name `beta` is defined more than once: at b.cpp:7, at c.cpp:9, at "
              "e.cpp:2\n");
}

TEST(DuplicateNames, UniqueNamesGiveNoReport) {
    qor::TestRegistry registry;
    // a and ab are neighbours where one is a prefix of the other, so names must be compared in
    // full.
    for (const char* name : {"a", "ab", "b"})
        registry.add(named(name));
    EXPECT_EQ(qor::duplicate_names_report(registry.tests()), std::nullopt);
    // An empty list gives no report either; the result is nullopt and not an empty string.
    EXPECT_EQ(qor::duplicate_names_report({}), std::nullopt);
}

TEST(DuplicateNamesDeathTest, EndTheProcessWithStatus101BeforeAnythingRuns) {
    qor::TestRegistry registry;
    registry.add(named("twice", "a.cpp", 1));
    registry.add(named("twice", "b.cpp", 2));
    // EXPECT_EXIT runs the call in a child process, so its exit doesn't end this test program, and
    // matches the pattern against the child's standard error. The anchors at both ends mean that
    // nothing else may be printed there.
    EXPECT_EXIT(qor::exit_on_definition_errors({}, registry.tests()), testing::ExitedWithCode(101),
                "^error: test name `twice` is defined more than once: at a.cpp:1, at b.cpp:2\n$");
}

TEST(DefinitionErrorsDeathTest, ComeFirstOneALineThenTheDuplicateNames) {
    qor::TestRegistry registry;
    registry.add(named("twice", "a.cpp", 1));
    registry.add(named("twice", "b.cpp", 2));
    // The messages carry no line end; the call under test has to add one after each.
    const std::vector<std::string> errors = {"error: first", "error: second"};
    EXPECT_EXIT(qor::exit_on_definition_errors(errors, registry.tests()),
                testing::ExitedWithCode(101),
                "^error: first\nerror: second\nerror: test name `twice` is defined more than once");
    // Definition errors alone are enough to end the process, even with no tests to look at for
    // duplicates.
    EXPECT_EXIT(qor::exit_on_definition_errors(errors, {}), testing::ExitedWithCode(101),
                "^error: first\nerror: second\n$");
}

}  // namespace
