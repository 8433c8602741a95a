// Mock objects against their expectations: MOCK_METHOD with its qualifiers,
// EXPECT_CALL and ON_CALL with their clauses, cardinalities, strictness,
// verification. Tests named Fails... fail on purpose (FailsTwice...: with two
// failures); the comparison requires the same outcome and count as GoogleTest.
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include "gmock/gmock.h"

namespace {

using ::testing::_;
using ::testing::AnyNumber;
using ::testing::AtLeast;
using ::testing::AtMost;
using ::testing::Between;
using ::testing::Gt;
using ::testing::Lt;
using ::testing::Return;

// Drives one mock class through small scenarios, each checking a rule about which expectation
// takes a call, how many calls it allows and what the call returns. Most tests build a MockReader
// on the stack, set expectations before the calls they judge, and leave the verdict to an explicit
// verification or to the mock's destructor. The cardinality tables go through one helper that
// makes the calls and returns the result of verification. The last tests share a static mock
// instead, so they hold a mutex and clear the mock before they let go.
class Reader {
  public:
    virtual ~Reader() = default;
    virtual int id() const = 0;
    virtual void put(int slot, const std::string& name) = 0;
    virtual int sum(int a, int b) noexcept = 0;
    virtual int moved() && = 0;
    virtual int borrowed() & = 0;
};

#define MOCK_TEST_CALLTYPE
class MockReader : public Reader {
  public:
    MOCK_METHOD(int, id, (), (const, override));
    MOCK_METHOD(void, put, (int slot, const std::string& name), (override));
    MOCK_METHOD(int, sum, (int a, int b), (noexcept, override));
    // The ref-qualifier is part of the signature: without ref(&&) this would not override the pure
    // virtual method, and override would not compile.
    MOCK_METHOD(int, moved, (), (ref(&&), override));
    MOCK_METHOD(int, borrowed, (), (ref(&), override));
    // Reader has no such method, hence no override. The call type macro expands to nothing, so the
    // clause is exercised without a platform's calling convention.
    MOCK_METHOD(int, plain, (int), (Calltype(MOCK_TEST_CALLTYPE)));
};

struct CardinalityCase {
    const char* name;
    ::testing::Cardinality times;
    // How often id() is called before verification; it may lie outside the range on purpose.
    int calls;
};

// Sets the expectation, makes the calls and verifies: whether it was
// satisfied (a range not met fails the test once).
bool satisfied_after_calls(const CardinalityCase& each) {
    // A new mock for each case, so no count or expectation carries over.
    MockReader reader;
    EXPECT_CALL(reader, id()).Times(each.times);
    for (int call = 0; call < each.calls; ++call)
        reader.id();
    // Clearing also keeps the destructor from reporting the same shortfall again. Too many calls
    // have already failed at the call, so verification then only returns false.
    return ::testing::Mock::VerifyAndClearExpectations(&reader);
}

TEST(MockCardinality, EachRangeTakesTheCountsInIt) {
    const CardinalityCase cases[] = {
        {"once", ::testing::Exactly(1), 1},
        {"at least 2", AtLeast(2), 5},
        {"at most 1", AtMost(1), 0},
        {"at most 1", AtMost(1), 1},
        {"between 2 and 3", Between(2, 3), 3},
        {"any", AnyNumber(), 0},
        {"exactly 3", ::testing::Exactly(3), 3},
    };
    for (const CardinalityCase& each : cases)
        EXPECT_TRUE(satisfied_after_calls(each)) << each.name << " after " << each.calls;
}

TEST(MockCardinality, FailsThriceOnCountsOutsideTheRanges) {
    // One failure for each case: the first two fall short and fail at verification, the third
    // fails on its fourth call.
    const CardinalityCase cases[] = {
        {"once", ::testing::Exactly(1), 0},
        {"at least 2", AtLeast(2), 1},
        {"between 2 and 3", Between(2, 3), 4},
    };
    for (const CardinalityCase& each : cases)
        EXPECT_FALSE(satisfied_after_calls(each)) << each.name << " after " << each.calls;
}

TEST(MockCardinality, FailsTooManyCalls) {
    MockReader reader;
    // One WillOnce without Times means exactly one call.
    EXPECT_CALL(reader, id()).WillOnce(Return(1));
    EXPECT_EQ(1, reader.id());
    // The excess call is the single failure. With no action left it returns the built-in default
    // 0, so the comparison itself passes.
    EXPECT_EQ(0, reader.id());
}

TEST(MockCardinality, FailsTooFewCallsAtTheMocksEnd) {
    MockReader reader;
    // With one call made of two, the shortfall is known only when reader is destroyed at the end
    // of the body.
    EXPECT_CALL(reader, id()).Times(2);
    reader.id();
}

TEST(MockCardinality, FailsTwiceNeverCalledTwice) {
    MockReader reader;
    // Each call past zero fails on its own, which makes two failures; the destructor adds none.
    EXPECT_CALL(reader, id()).Times(0);
    reader.id();
    reader.id();
}

TEST(MockCardinality, WillOnceCountsSetTheDefault) {
    MockReader reader;
    // Two WillOnce clauses imply exactly two calls.
    EXPECT_CALL(reader, id()).WillOnce(Return(1)).WillOnce(Return(2));
    // Adding WillRepeatedly implies at least one call, with no upper bound: the first returns 3
    // and later ones 4.
    EXPECT_CALL(reader, sum(_, _)).WillOnce(Return(3)).WillRepeatedly(Return(4));
    EXPECT_EQ(1, reader.id());
    EXPECT_EQ(2, reader.id());
    EXPECT_EQ(3, reader.sum(1, 2));
    EXPECT_EQ(4, reader.sum(1, 2));
    EXPECT_EQ(4, reader.sum(1, 2));
}

TEST(MockCardinality, FailsWillOnceCountsSetTheDefault) {
    MockReader reader;
    // The two actions ask for two calls, so the single call leaves the expectation unmet at
    // destruction.
    EXPECT_CALL(reader, id()).WillOnce(Return(1)).WillOnce(Return(2));
    reader.id();
}

TEST(MockMatching, NewestMatchingExpectationWins) {
    MockReader reader;
    EXPECT_CALL(reader, sum(_, _)).WillRepeatedly(Return(1));
    // Expectations are searched from the newest back, so the narrow one has to be set after the
    // catch-all. In the other order sum(11, 0) would return 1.
    EXPECT_CALL(reader, sum(Gt(10), _)).WillRepeatedly(Return(2));
    EXPECT_EQ(2, reader.sum(11, 0));
    EXPECT_EQ(1, reader.sum(1, 0));
}

TEST(MockMatching, FailsTwiceUnexpectedArguments) {
    MockReader reader;
    // The call below matches nothing and fails at once; this expectation, still uncalled, fails
    // again when the mock is destroyed.
    EXPECT_CALL(reader, put(1, "a"));
    reader.put(2, "b");
}

TEST(MockMatching, WithRestrictsTheArgumentsTogether) {
    MockReader reader;
    // Lt() without an operand compares the two arguments with each other: 1 < 2 matches.
    EXPECT_CALL(reader, sum(_, _)).With(Lt()).WillOnce(Return(7));
    EXPECT_EQ(7, reader.sum(1, 2));
}

TEST(MockMatching, FailsTwiceWithRejectsTheArguments) {
    MockReader reader;
    // 2 < 1 does not hold, so the call is unexpected, and the expectation also stays unmet: two
    // failures.
    EXPECT_CALL(reader, sum(_, _)).With(Lt());
    reader.sum(2, 1);
}

TEST(MockMatching, WithoutArgumentListMatchesAnyArguments) {
    MockReader reader;
    // The bare method name works because sum is not overloaded. Times(2) replaces the any number
    // that WillRepeatedly alone would imply.
    EXPECT_CALL(reader, sum).Times(2).WillRepeatedly(Return(5));
    EXPECT_EQ(5, reader.sum(1, 2));
    EXPECT_EQ(5, reader.sum(3, 4));
}

TEST(MockMatching, RetiresOnSaturationLetsTheOlderOneTakeOver) {
    MockReader reader;
    EXPECT_CALL(reader, id()).WillRepeatedly(Return(1));
    // Takes the first call and then retires, so the second reaches the older expectation. Without
    // the clause it would stay active, and the second call would fail as one too many.
    EXPECT_CALL(reader, id()).WillOnce(Return(2)).RetiresOnSaturation();
    EXPECT_EQ(2, reader.id());
    EXPECT_EQ(1, reader.id());
}

TEST(MockMatching, FailsRetiredExpectationDoesNotTakeCalls) {
    MockReader reader;
    // Satisfied by the first call, so nothing is reported at the end; the second call finds no
    // active expectation and is the one failure.
    EXPECT_CALL(reader, id()).WillOnce(Return(2)).RetiresOnSaturation();
    reader.id();
    reader.id();
}

TEST(CallPatterns, RefQualifiedNoexceptAndCalltypeMethodsAreMocked) {
    MockReader reader;
    // An rvalue-qualified method needs an rvalue in both the expectation and the call. std::move
    // is only a cast here, so reader stays usable below.
    EXPECT_CALL(std::move(reader), moved()).WillOnce(Return(1));
    EXPECT_CALL(reader, borrowed()).WillOnce(Return(2));
    EXPECT_CALL(reader, plain(3)).WillOnce(Return(4));
    EXPECT_CALL(reader, sum(1, 1)).WillOnce(Return(5));
    EXPECT_EQ(1, std::move(reader).moved());
    EXPECT_EQ(2, reader.borrowed());
    EXPECT_EQ(4, reader.plain(3));
    EXPECT_EQ(5, reader.sum(1, 1));
    // Calling through the base class shows that the const mock method really overrides the virtual
    // one.
    const Reader& as_interface = reader;
    EXPECT_CALL(reader, id()).WillOnce(Return(6));
    EXPECT_EQ(6, as_interface.id());
}

TEST(MockDefaults, OnCallSetsWhatCallsDoWithoutAnAction) {
    MockReader reader;
    ON_CALL(reader, sum(_, _)).WillByDefault(Return(9));
    // Defaults are also searched newest first: sum(1, 0) gets 8 here, while sum(2, 0) falls back
    // to 9.
    ON_CALL(reader, sum(1, _)).WillByDefault(Return(8));
    // Has no action of its own, so its calls take theirs from ON_CALL.
    EXPECT_CALL(reader, sum(_, _)).Times(AnyNumber());
    EXPECT_EQ(8, reader.sum(1, 0));
    EXPECT_EQ(9, reader.sum(2, 0));
}

TEST(MockDefaults, BuiltInAndDefaultConstructibleTypesReturnTheirDefault) {
    ::testing::NiceMock<MockReader> reader;
    EXPECT_EQ(0, reader.id());
    ::testing::DefaultValue<int>::Set(42);
    // The default is global to mock functions returning int, not tied to this mock, so it has to
    // be cleared before the test ends.
    EXPECT_EQ(42, reader.id());
    ::testing::DefaultValue<int>::Clear();
    EXPECT_EQ(0, reader.id());
}

TEST(MockStrictness, NaggyAndNiceMocksPassUninterestingCalls) {
    // A plain mock acts as a naggy one: a call to a method without expectations may warn but does
    // not fail.
    MockReader naggy;
    ::testing::NaggyMock<MockReader> explicitly_naggy;
    ::testing::NiceMock<MockReader> nice;
    naggy.put(1, "naggy");
    explicitly_naggy.put(1, "naggy");
    nice.put(1, "nice");
}

TEST(MockStrictness, FailsStrictMockRefusesUninterestingCalls) {
    ::testing::StrictMock<MockReader> strict;
    strict.put(1, "strict");
}

TEST(MockStrictness, StrictMockTakesExpectedCalls) {
    ::testing::StrictMock<MockReader> strict;
    EXPECT_CALL(strict, put(1, _));
    strict.put(1, "strict");
}

TEST(MockVerification, VerifyAndClearReportsAndForgets) {
    MockReader reader;
    // VerifyAndClear removes this default as well, so the last call returns 0.
    // VerifyAndClearExpectations would have kept the 3.
    ON_CALL(reader, id()).WillByDefault(Return(3));
    EXPECT_CALL(reader, id());
    reader.id();
    EXPECT_TRUE(::testing::Mock::VerifyAndClear(&reader));
    EXPECT_EQ(0, reader.id());
}

TEST(MockVerification, FailsVerifyReportsUnsatisfiedExpectations) {
    MockReader reader;
    EXPECT_CALL(reader, id());
    // The shortfall is reported here, once. The later call then meets no expectation and passes,
    // and the destructor has nothing left to report.
    EXPECT_FALSE(::testing::Mock::VerifyAndClearExpectations(&reader));
    reader.id();
}

TEST(MockVerification, AllowedLeakIsNotReported) {
    // Never deleted on purpose. Without AllowLeak, a mock still alive at program exit is reported
    // as an error.
    auto* leaked = new MockReader;
    EXPECT_CALL(*leaked, id()).Times(AnyNumber());
    ::testing::Mock::AllowLeak(leaked);
}

TEST(MockThreads, FailsCallFromAStartedThread) {
    MockReader reader;
    EXPECT_CALL(reader, id()).Times(0);
    // The failure arises on the worker but has to count for this test, so the thread is joined
    // while the test is still running and reader is alive.
    std::thread worker([&reader] { reader.id(); });
    worker.join();
}

MockReader& shared_reader() {
    // Outlives the tests that use it, so its destructor cannot verify for them; each has to verify
    // and clear it itself.
    static MockReader reader;
    return reader;
}

// Held for the whole of each test that uses the shared mock: tests may run
// at the same time, and each sets its own expectations on the one mock.
std::mutex& shared_reader_turn() {
    static std::mutex turn;
    return turn;
}

TEST(MockShared, FailsTheTestThatMakesTheUnexpectedCall) {
    const std::lock_guard<std::mutex> turn(shared_reader_turn());
    // Has to be cleared before the lock is released. Left in place after its excess call, it would
    // make the next test's verification return false.
    EXPECT_CALL(shared_reader(), sum(_, _)).Times(0);
    shared_reader().sum(1, 2);
    ::testing::Mock::VerifyAndClearExpectations(&shared_reader());
}

TEST(MockShared, TheNextTestIsNotFailed) {
    const std::lock_guard<std::mutex> turn(shared_reader_turn());
    EXPECT_CALL(shared_reader(), sum(_, _)).WillOnce(Return(3));
    EXPECT_EQ(3, shared_reader().sum(1, 2));
    EXPECT_TRUE(::testing::Mock::VerifyAndClearExpectations(&shared_reader()));
}

}  // namespace
