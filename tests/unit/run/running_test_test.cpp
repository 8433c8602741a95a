// Test threads: their names and stacks, the join rule, and the thread facility for test code.
#include <gtest/gtest.h>
#include <pthread.h>

#include <cstdlib>

#include "panic/thread_identity.hpp"
#include "qor/panic.hpp"
#include "qor/thread.hpp"
#include "run/running_test.hpp"
#include "run/stack_size_setting.hpp"
#include "run_event_log.hpp"

namespace {

using qor::Outcome;
using qor_test::EventLog;
using qor_test::table_entry;

// A completion sent first, then a panic on the same harness thread.
struct JoinCase {
    // Becomes part of the generated test name, so it may hold only letters, digits and
    // underscores.
    const char* label;
    // The outcome the thread reports before it ends, and so what the receiver holds until the
    // join.
    Outcome sent;
    bool panics_after_sending;
    // The outcome once `join_test` has seen how the thread ended.
    Outcome expected;
};

class JoinTest : public testing::TestWithParam<JoinCase> {};

TEST_P(JoinTest, TurnsALatePanicAfterSuccessIntoAFailure) {
    const JoinCase& c = GetParam();
    // Shared with the thread by copy, so the channel lives until both sides are done with it. The
    // case itself is captured by reference, which holds because the thread is joined before the
    // test ends.
    const auto channel = std::make_shared<qor::CompletionChannel>();
    auto spawned = qor::HarnessThread::spawn({.name = "late"}, [&c, channel] {
        channel->send(qor::TestCompletion{.outcome = c.sent});
        if (c.panics_after_sending)
            QOR_PANIC("panicked after its completion");
    });
    ASSERT_TRUE(spawned.ok());
    qor::TestThreadHandle handle = std::move(spawned.value());
    // The completion was sent before the panic, so it cannot tell of it. Only the join can, which
    // is why `join_test` gets the completion to amend.
    qor::TestCompletion completion = channel->receive();
    qor::join_test(handle, completion);
    EXPECT_EQ(completion.outcome, c.expected);
}

// A late panic replaces a success but leaves an earlier failure as it was, so the first reason for
// failing is not overwritten.
INSTANTIATE_TEST_SUITE_P(
    Table, JoinTest,
    testing::Values(JoinCase{"ok_then_panic", Outcome::ok(), true,
                             Outcome::failed_with_message("panicked after reporting success")},
                    JoinCase{"failed_then_panic", Outcome::failed(), true, Outcome::failed()},
                    JoinCase{"ok_and_no_panic", Outcome::ok(), false, Outcome::ok()}),
    [](const testing::TestParamInfo<JoinCase>& info) { return std::string(info.param.label); });

TEST(StackSizeSetting, DecimalByteCountsOnly) {
    constexpr std::size_t default_size = 2 * 1024 * 1024;
    EXPECT_EQ(qor::stack_size_from_setting(std::nullopt), default_size);
    // A leading plus sign is accepted, and a value as small as 1 comes back unchanged: raising it
    // to a usable size is not done at this step.
    EXPECT_EQ(qor::stack_size_from_setting("+65536"), 65536u);
    EXPECT_EQ(qor::stack_size_from_setting("1"), 1u);
    // Whatever does not parse falls back to the default instead of failing. The last value is 2 to
    // the power of 64, one more than a 64-bit size can hold, so overflow counts as unparsable too.
    for (const char* other : {"", "-1", "2M", " 4096", "18446744073709551616"}) {
        EXPECT_EQ(qor::stack_size_from_setting(other), default_size) << '"' << other << '"';
    }
}

// What a thread finds out about itself; a field keeps its empty or zero value when the system call
// behind it fails.
struct ThreadFacts {
    std::string recorded_name;
    std::string os_name;
    std::size_t stack_size = 0;
};
// Written by the test body and read after the run has returned. In the exit tests below it is
// filled in the child process only.
ThreadFacts observed;

void observes_its_thread() {
    observed.recorded_name = std::string(qor::thread_display_name());
    // Linux limits a thread name to 15 characters and a terminating nul.
    char os_name[16] = {};
    pthread_attr_t attributes;
    if (::pthread_getname_np(::pthread_self(), os_name, sizeof os_name) == 0)
        observed.os_name = os_name;
    // A successful call initialises `attributes`, so they are destroyed in this branch and nowhere
    // else.
    if (::pthread_getattr_np(::pthread_self(), &attributes) == 0) {
        (void)::pthread_attr_getstacksize(&attributes, &observed.stack_size);
        (void)::pthread_attr_destroy(&attributes);
    }
}

TEST(TestThread, IsNamedAfterTheTestWithATwoMebibyteStack) {
    EventLog log;
    qor::RunConfig config;
    config.thread_count = 1;
    ASSERT_TRUE(qor::run_selected_tests(
                    config,
                    std::vector{table_entry("a_rather_long_test_name", observes_its_thread)},
                    log.handler())
                    .ok());
    EXPECT_EQ(observed.recorded_name, "a_rather_long_test_name");
    // The system's name is cut to the first 15 of the test name's 23 characters, while the
    // recorded name stays whole.
    EXPECT_EQ(observed.os_name, "a_rather_long_t");
    EXPECT_GE(observed.stack_size, 2u * 1024 * 1024);
}

TEST(TestThread, RunsOnTheCallingThreadWhenNoThreadCanBeCreated) {
    // In this style the child starts the test binary afresh instead of only forking, so it
    // inherits no threads of earlier tests. The environment variable is set in the child and does
    // not reach later tests.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child exits with 0 only if the run succeeded, the test passed and its body saw the name
    // "main", which shows that it ran on the calling thread.
    EXPECT_EXIT(
        {
            // A stack larger than the address space: creating the thread fails for lack of
            // resources.
            ::setenv("QOR_TEST_STACK_SIZE", "1152921504606846976", 1);
            EventLog log;
            qor::RunConfig config;
            config.thread_count = 1;
            const bool ran =
                qor::run_selected_tests(config, std::vector{table_entry("t", observes_its_thread)},
                                        log.handler())
                    .ok();
            std::_Exit(ran && log.result("t").outcome == Outcome::ok() &&
                               observed.recorded_name == "main"
                           ? 0
                           : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST(TestThread, GetsAtLeastTheStackThePanicPathNeeds) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Each size gets its own child, where `observed.stack_size` starts at 0; a body that never ran
    // therefore fails the check as well.
    for (const char* size : {"0", "16384"}) {
        EXPECT_EXIT(
            {
                ::setenv("QOR_TEST_STACK_SIZE", size, 1);
                EventLog log;
                qor::RunConfig config;
                config.thread_count = 1;
                const bool ran =
                    qor::run_selected_tests(
                        config, std::vector{table_entry("t", observes_its_thread)}, log.handler())
                        .ok();
                std::_Exit(ran && observed.stack_size >= qor::minimum_test_stack_size ? 0 : 1);
            },
            testing::ExitedWithCode(0), "")
            << size;
    }
}

TEST(HarnessThread, TinyStackSizesAreRaisedToTheMinimum) {
    // The first size is far below what pthreads accept. The second is just above their minimum but
    // no multiple of the page size, so it needs rounding as well.
    for (const std::size_t size :
         {std::size_t{1}, static_cast<std::size_t>(PTHREAD_STACK_MIN) + 1}) {
        bool ran = false;
        auto spawned = qor::HarnessThread::spawn({.stack_size = size}, [&ran] { ran = true; });
        ASSERT_TRUE(spawned.ok()) << spawned.error().describe();
        // False means that the thread ended without a panic. The join also makes it sound to read
        // the plain `ran` flag afterwards.
        EXPECT_FALSE(spawned.value().join());
        EXPECT_TRUE(ran);
    }
}

TEST(QorThread, JoinTellsWhetherItPanicked) {
    qor::Thread quiet([] {});
    qor::Thread panicking("panicking", [] { QOR_PANIC("worker failed"); });
    EXPECT_FALSE(quiet.join());
    EXPECT_TRUE(panicking.join());
    // A thread can be joined once; after that it no longer counts as joinable.
    EXPECT_FALSE(panicking.joinable());
}

TEST(QorThread, UnnamedAndNamedThreadsShowTheirNames) {
    std::string unnamed;
    std::string named;
    // Joined within the same expression, so the captured locals outlive the thread and can be read
    // right after.
    qor::Thread([&] { unnamed = std::string(qor::thread_display_name()); }).join();
    qor::Thread("worker", [&] { named = std::string(qor::thread_display_name()); }).join();
    EXPECT_EQ(unnamed, "<unnamed>");
    EXPECT_EQ(named, "worker");
}

}  // namespace
