/*
 * Holds the facts of the current run and answers the UnitTest, TestSuite and TestInfo queries from
 * them. set_run_facts fills the counts and the suite maps before tests start; after that, test
 * threads change just the atomic outcome counters and their own thread's current-test pointers,
 * which CurrentTestInfoScope sets and restores. The maps can therefore be read without a lock,
 * provided nothing rebuilds them while tests run.
 */
#include <atomic>
#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "compat_registry.hpp"
#include "core/settings.hpp"
#include "run_facts.hpp"

namespace testing {
namespace detail {
namespace {

// The run's facts, global as the run they describe: set on the main thread
// before any test starts, counted by the tests' threads while they run.
struct RunFacts {
    int total = 0;
    int to_run = 0;
    int disabled = 0;
    int seed = 0;
    // The initial value lets elapsed_time work before set_run_facts; it then measures from the
    // first use of facts().
    std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
    // Atomic because tests on several threads may record outcomes at once; the plain counts above
    // are written by set_run_facts alone.
    std::atomic<int> failed{0};
    std::atomic<int> skipped{0};
    //! By suite name; maps, so that the suites' addresses stay put.
    std::map<std::string, SuiteFacts> suites;
    // Each view reads its counts through a reference into suites, so the two maps must be cleared
    // and rebuilt together.
    std::map<std::string, TestSuite> suite_views;
};

RunFacts& facts() {
    static RunFacts instance;
    return instance;
}

// Per thread by nature: each thread runs its own test.
thread_local const TestInfo* current_info = nullptr;
thread_local const TestSuite* current_suite = nullptr;

// Creates the suite with zero counts on first sight. It can insert into the map, so it belongs to
// set_run_facts and not to running tests. When tests of one suite differ in type_param, the last
// one passed in decides.
SuiteFacts& suite_of(const RegisteredTest& test) {
    SuiteFacts& suite = facts().suites[test.suite];
    suite.name = test.suite;
    suite.type_param = test.type_param;
    return suite;
}

}  // namespace

// Starts from nothing each time, so a repeated call does not add to old counts. Clearing the maps
// invalidates TestSuite pointers handed out earlier, so no CurrentTestInfoScope may be alive
// during the call.
void set_run_facts(std::span<const RegisteredTest> all,
                   const std::vector<const RegisteredTest*>& to_run, int seed) {
    RunFacts& run = facts();
    run.total = static_cast<int>(all.size());
    run.to_run = static_cast<int>(to_run.size());
    run.disabled = 0;
    run.seed = seed;
    run.started = std::chrono::steady_clock::now();
    run.failed = 0;
    run.skipped = 0;
    run.suites.clear();
    run.suite_views.clear();
    for (const RegisteredTest& test : all) {
        // Counts disabled tests over the whole program, whether or not the filter selected them or
        // the run includes them.
        run.disabled += is_disabled(test) ? 1 : 0;
        ++suite_of(test).total;
    }
    for (const RegisteredTest* test : to_run)
        ++suite_of(*test).to_run;
    // Done last, when the suites are complete. The binding refers to the map's own element, not a
    // copy, so the view stays valid. A suite with three tests, two of them to run, shows 3 and 2.
    for (const auto& [name, suite] : run.suites)
        run.suite_views.emplace(name, TestSuite(suite));
}

void count_failed_test() {
    ++facts().failed;
}

void count_skipped_test() {
    ++facts().skipped;
}

// Must follow a count_skipped_test for the same test; otherwise the count falls below zero and
// successful_test_count comes out too high.
void uncount_skipped_test() {
    --facts().skipped;
}

// Saves the thread's previous pointers before replacing them, so scopes can nest. The published
// TestInfo is a member of the scope and is gone when the scope ends.
CurrentTestInfoScope::CurrentTestInfoScope(const RegisteredTest& test)
    : info_(test), previous_info_(current_info), previous_suite_(current_suite) {
    current_info = &info_;
    // Uses find rather than operator[], which could insert and race with lookups on other threads.
    // A suite unknown to set_run_facts gives a null current suite.
    const auto suite = facts().suite_views.find(test.suite);
    current_suite = suite == facts().suite_views.end() ? nullptr : &suite->second;
}

// The pointers are thread-local, so a scope must end on the thread that made it, and nested scopes
// in reverse order.
CurrentTestInfoScope::~CurrentTestInfoScope() {
    current_info = previous_info_;
    current_suite = previous_suite_;
}

}  // namespace detail

const char* TestInfo::test_suite_name() const {
    return test_->suite.c_str();
}

const char* TestInfo::name() const {
    return test_->name.c_str();
}

const char* TestInfo::type_param() const {
    // Null, not an empty string, tells the caller that the test has no type parameter; value_param
    // and TestSuite::type_param do the same.
    return test_->type_param.empty() ? nullptr : test_->type_param.c_str();
}

const char* TestInfo::value_param() const {
    return test_->value_param.empty() ? nullptr : test_->value_param.c_str();
}

const char* TestInfo::file() const {
    return test_->site.location.file_name();
}

int TestInfo::line() const {
    return static_cast<int>(test_->site.location.line());
}

const char* TestSuite::name() const {
    return facts_->name.c_str();
}

const char* TestSuite::type_param() const {
    return facts_->type_param.empty() ? nullptr : facts_->type_param.c_str();
}

int TestSuite::total_test_count() const {
    return facts_->total;
}

int TestSuite::test_to_run_count() const {
    return facts_->to_run;
}

UnitTest* UnitTest::GetInstance() {
    static UnitTest instance;
    return &instance;
}

int UnitTest::random_seed() const {
    return detail::facts().seed;
}

// Null on a thread with no live scope, which includes a thread that a test starts itself.
const TestInfo* UnitTest::current_test_info() const {
    return detail::current_info;
}

const TestSuite* UnitTest::current_test_suite() const {
    return detail::current_suite;
}

int UnitTest::total_test_count() const {
    return detail::facts().total;
}

int UnitTest::test_to_run_count() const {
    return detail::facts().to_run;
}

int UnitTest::successful_test_count() const {
    // Worked out by subtraction: 10 to run with 1 failed and 2 skipped gives 7. During a run,
    // tests that have not finished are part of the result.
    return test_to_run_count() - failed_test_count() - skipped_test_count();
}

int UnitTest::failed_test_count() const {
    return detail::facts().failed.load();
}

int UnitTest::skipped_test_count() const {
    return detail::facts().skipped.load();
}

int UnitTest::disabled_test_count() const {
    return detail::facts().disabled;
}

std::int64_t UnitTest::elapsed_time() const {
    // The steady clock keeps the result free of changes to the system time; the cast drops
    // fractions, so 1.9 ms gives 1.
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 detail::facts().started)
        .count();
}

bool UnitTest::Passed() const {
    return failed_test_count() == 0;
}

std::string SrcDir() {
    std::optional<std::string> directory =
        qor::environment_text("TEST_SRCDIR", qor::SettingBytes::any);
    // An unset and an empty TEST_SRCDIR both mean the working directory. The result ends in a
    // slash, so a file name can be appended directly: "/src" becomes "/src/", and the fallback
    // "./".
    std::string path = directory && !directory->empty() ? std::move(*directory) : std::string(".");
    if (!path.ends_with('/'))
        path += '/';
    return path;
}

}  // namespace testing
