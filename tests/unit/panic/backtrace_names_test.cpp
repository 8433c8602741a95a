// How backtrace entries name functions and show source paths.
#include <string>

#include <gtest/gtest.h>

#include "panic/backtrace_names.hpp"

namespace {

// A symbol as the demangler prints it, and the part of it a backtrace entry should show.
struct NameCase {
    const char* demangled;
    const char* expected;
};

class ShortSymbolName : public testing::TestWithParam<NameCase> {};

TEST_P(ShortSymbolName, KeepsTheQualifiedNameOnly) {
    EXPECT_EQ(qor::short_symbol_name(GetParam().demangled), GetParam().expected);
}

// Cutting at the first '(' or the last space would break several of these. The parentheses in
// "(anonymous namespace)", "run(int)::{lambda()#1}" and "<void (), void (*)()>" belong to the
// name, as do the spaces inside template arguments and after "operator". What goes is the return
// type in front, the final parameter list, and anything after it: "const", "&&" or one or more
// "[clone ...]" marks.
INSTANTIATE_TEST_SUITE_P(
    Cases, ShortSymbolName,
    testing::Values(
        NameCase{"main", "main"},
        NameCase{"qor::raise_panic(qor::FailurePayload, qor::PanicLocation, bool, bool)",
                 "qor::raise_panic"},
        NameCase{"qor::Runner::status() const", "qor::Runner::status"},
        NameCase{"qor::Runner::take() &&", "qor::Runner::take"},
        NameCase{"qor::launch(int) [clone .cold]", "qor::launch"},
        NameCase{"qor::launch(int) [clone .isra.0] [clone .cold]", "qor::launch"},
        NameCase{"void qor::detail::panic_at<int>(std::source_location const&, int&&)",
                 "qor::detail::panic_at<int>"},
        NameCase{"unsigned long qor::count<std::pair<int, int> >(int)",
                 "qor::count<std::pair<int, int> >"},
        NameCase{"(anonymous namespace)::probe_failing_body()",
                 "(anonymous namespace)::probe_failing_body"},
        NameCase{"qor::run(int)::{lambda()#1}::operator()() const",
                 "qor::run(int)::{lambda()#1}::operator()"},
        NameCase{"std::_Function_handler<void (), void (*)()>::_M_invoke(std::_Any_data const&)",
                 "std::_Function_handler<void (), void (*)()>::_M_invoke"},
        NameCase{"qor::Tile::operator<(qor::Tile const&) const", "qor::Tile::operator<"},
        NameCase{"std::ostream& std::operator<< <std::char_traits<char> >(std::ostream&, char "
                 "const*)",
                 "std::operator<< <std::char_traits<char> >"},
        NameCase{"qor::Tile::operator bool() const", "qor::Tile::operator bool"},
        NameCase{"operator new(unsigned long)", "operator new"}));

// The working directory matters only when short_form is true; the long form shows the path in
// full.
struct PathCase {
    const char* path;
    const char* working_directory;
    bool short_form;
    const char* expected;
};

class DisplayedSourcePath : public testing::TestWithParam<PathCase> {};

TEST_P(DisplayedSourcePath, FollowsTheForm) {
    const PathCase& c = GetParam();
    EXPECT_EQ(qor::displayed_source_path(c.path, c.working_directory, c.short_form), c.expected);
}

// The directory must match up to a separator: "/workshop/a.cpp" is not under "/work", while "/" as
// the directory turns "/etc/a.cpp" into "./etc/a.cpp". A path equal to the directory, a relative
// path and an empty directory leave the path as it is. A byte that is not UTF-8 becomes U+FFFD (ef
// bf bd) in both forms, and such a path stays unshortened even under "/work".
INSTANTIATE_TEST_SUITE_P(
    Cases, DisplayedSourcePath,
    testing::Values(PathCase{"/work/src/a.cpp", "/work", true, "./src/a.cpp"},
                    PathCase{"/work/src/a.cpp", "/work", false, "/work/src/a.cpp"},
                    PathCase{"/workshop/a.cpp", "/work", true, "/workshop/a.cpp"},
                    PathCase{"/work", "/work", true, "/work"},
                    PathCase{"/usr/include/c++/12/bits/invoke.h", "/work", true,
                             "/usr/include/c++/12/bits/invoke.h"},
                    PathCase{"./nptl/pthread_create.c", "/work", true, "./nptl/pthread_create.c"},
                    PathCase{"/work/a.cpp", "", true, "/work/a.cpp"},
                    PathCase{"/etc/a.cpp", "/", true, "./etc/a.cpp"},
                    PathCase{"/work/bad\xff.cpp", "/work", true, "/work/bad\xef\xbf\xbd.cpp"},
                    PathCase{"/other/bad\xff.cpp", "/work", false, "/other/bad\xef\xbf\xbd.cpp"}));

// A lone "i" is the Itanium ABI's code for the type int, so it reads as a mangled name.
// "start_thread" is not valid mangling and comes back unchanged.
TEST(DemangleSymbol, ReadsMangledNamesAndKeepsOthers) {
    EXPECT_EQ(qor::demangle_symbol("_ZN3qor11raise_panicEv"), "qor::raise_panic()");
    EXPECT_EQ(qor::demangle_symbol("i"), "int");
    EXPECT_EQ(qor::demangle_symbol("start_thread"), "start_thread");
}

}  // namespace
