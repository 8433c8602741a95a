// Captured output: what a test and the threads it starts print lands in its result.
#include <gtest/gtest.h>

#include <iostream>
#include <thread>

#include "panic/test_context.hpp"
#include "qor/panic.hpp"
#include "qor/print.hpp"
#include "qor/thread.hpp"
#include "run_event_log.hpp"

namespace {

using qor_test::EventLog;
using qor_test::table_entry;

// Mixes the library's routines with the standard streams. The single expected text holds only if
// all of them write to the same buffer in call order.
void prints_through_every_routine() {
    qor::println("println {}", 1);
    std::cout << "cout " << 2 << '\n';
    std::cerr << "cerr " << 3 << std::endl;
    qor::eprint("eprint {}", 4);
    // Supplies the newline that eprint() leaves out, so "eprint 4" ends its line before the clog
    // text begins.
    qor::eprintln("");
    std::clog << "clog 5\n";
    qor::print("print 6\n");
}

// Prints from three threads, one nested in the next. Each is joined before its starter prints
// again, which makes the order of the lines certain.
void prints_from_an_inherited_thread() {
    qor::println("parent before");
    qor::Thread child("child", [] {
        qor::println("child");
        // Started from the child, not from the test's own thread, so the capture has to be passed
        // on a second time.
        qor::Thread grandchild([] { std::cout << "grandchild\n"; });
        grandchild.join();
    });
    // The result of join() tests false here because the child returned without panicking.
    EXPECT_FALSE(child.join());
    qor::println("parent after");
}

void prints_then_panics() {
    // Printed first so the test can tell that the panic report is added after earlier output and
    // does not replace it.
    qor::println("before the panic");
    QOR_PANIC("tile {} did not answer", 7);
}

// The body runs as a test of its own inside the case, and its captured output must equal
// expected_output exactly.
struct CaptureCase {
    const char* label;
    qor::TestBody body;
    std::string expected_output;
};

class CapturedOutput : public testing::TestWithParam<CaptureCase> {};

TEST_P(CapturedOutput, HoldsEverythingPrintedInOrder) {
    // Runs the body with one thread and with two, because the captured text must not depend on how
    // the runner schedules tests.
    for (const std::size_t threads : {1u, 2u}) {
        // A new log for each pass, since the result is looked up by the name "t", which both
        // passes use.
        EventLog log;
        qor::RunConfig config;
        config.thread_count = threads;
        ASSERT_TRUE(qor::run_selected_tests(config, std::vector{table_entry("t", GetParam().body)},
                                            log.handler())
                        .ok());
        EXPECT_EQ(log.result("t").output, GetParam().expected_output) << threads << " threads";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, CapturedOutput,
    testing::Values(CaptureCase{"every_print_routine", prints_through_every_routine,
                                "println 1\ncout 2\ncerr 3\neprint 4\nclog 5\nprint 6\n"},
                    CaptureCase{"inherited_threads", prints_from_an_inherited_thread,
                                "parent before\nchild\ngrandchild\nparent after\n"}),
    [](const testing::TestParamInfo<CaptureCase>& info) { return std::string(info.param.label); });

TEST(CapturedOutput, EndsWithThePanicReport) {
    EventLog log;
    qor::RunConfig config;
    config.thread_count = 1;
    ASSERT_TRUE(qor::run_selected_tests(
                    config, std::vector{table_entry("panics", prints_then_panics)}, log.handler())
                    .ok());
    const std::string_view output = log.result("panics").output;
    // A blank line separates the test's own output from the report, and the thread goes by the
    // test's name even with one thread. The match stops at the parenthesis because what follows is
    // not fixed.
    EXPECT_TRUE(output.starts_with("before the panic\n\nthread 'panics' (")) << output;
    EXPECT_NE(output.find(" panicked at "), std::string_view::npos) << output;
    // The message stands on its own line after the place, with the argument 7 filled in. The place
    // itself is not checked, since it moves when this file is edited.
    EXPECT_NE(output.find(":\ntile 7 did not answer\n"), std::string_view::npos) << output;
}

// Prints through the library, while prints_b uses std::cout, so the concurrent test covers both
// routes at once.
void prints_a() {
    for (int i = 0; i < 200; ++i)
        qor::println("a");
}
void prints_b() {
    for (int i = 0; i < 200; ++i)
        std::cout << "b\n";
}

TEST(CapturedOutput, ConcurrentTestsKeepTheirOwnOutput) {
    EventLog log;
    qor::RunConfig config;
    // Two threads let both bodies run at the same time; with one they would run in turn and could
    // not mix.
    config.thread_count = 2;
    ASSERT_TRUE(qor::run_selected_tests(
                    config, std::vector{table_entry("a", prints_a), table_entry("b", prints_b)},
                    log.handler())
                    .ok());
    std::string all_a;
    std::string all_b;
    for (int i = 0; i < 200; ++i) {
        all_a += "a\n";
        all_b += "b\n";
    }
    // Exact equality catches a line that was lost as well as one that landed in the other test's
    // result.
    EXPECT_EQ(log.result("a").output, all_a);
    EXPECT_EQ(log.result("b").output, all_b);
}

TEST(CapturedOutput, NothingIsCapturedWithNoCapture) {
    EventLog log;
    qor::RunConfig config;
    config.thread_count = 2;
    // Printing goes to the real streams instead, so the results carry no text, not even from the
    // inherited threads.
    config.no_capture = true;
    ASSERT_TRUE(qor::run_selected_tests(
                    config,
                    std::vector{table_entry("every_print_routine", prints_through_every_routine),
                                table_entry("inherited_threads", prints_from_an_inherited_thread)},
                    log.handler())
                    .ok());
    for (const auto& completion : log.results())
        EXPECT_EQ(completion.output, "") << completion.meta.name;
}

TEST(CaptureBuffer, TakingTheContentsStartsOverEmpty) {
    qor::CaptureBuffer buffer;
    buffer.append("one ");
    buffer.append("two");
    EXPECT_EQ(buffer.contents(), "one two");
    // Moves the text out and leaves the buffer empty but usable: the later "three" comes back
    // without "one two" in front of it.
    const qor::TakenCapture taken = buffer.take_contents();
    EXPECT_EQ(taken.kept, "one two");
    // Nothing was left out of this short text, so kept is all of it.
    EXPECT_EQ(taken.dropped, 0u);
    EXPECT_EQ(buffer.contents(), "");
    buffer.append("three");
    EXPECT_EQ(buffer.take_contents().kept, "three");
}

// The view a crash report reads from a signal handler: the bytes when the
// lock is free, nothing (and no wait) while another holder has it, and the
// lock given back when the view goes.
TEST(CaptureBuffer, ATryViewReadsOnlyWhileTheLockIsFree) {
    qor::CaptureBuffer buffer;
    buffer.append("tile 7 answered\n");
    {
        const qor::CaptureBuffer::LockedView held = buffer.try_view();
        ASSERT_TRUE(held);
        EXPECT_EQ(held.bytes(), "tile 7 answered\n");
        // The second attempt comes from another thread because this one holds the lock. Joining
        // inside the block makes sure the attempt happens while `held` still exists.
        std::thread([&buffer] {
            const qor::CaptureBuffer::LockedView refused = buffer.try_view();
            EXPECT_FALSE(refused);
            EXPECT_EQ(refused.bytes(), "");
        }).join();
    }
    // Appending needs the lock, so this also shows that `held` gave it back at the end of the
    // block.
    buffer.append("tile 8 answered\n");
    EXPECT_EQ(buffer.contents(), "tile 7 answered\ntile 8 answered\n");
}

TEST(CaptureBuffer, KeepsEveryByteWhileGrowingPastSeveralMegabytes) {
    // Past 64 KiB the bytes move from the heap to a mapping, which then
    // doubles; each step must carry over everything appended before it, in
    // order.
    qor::CaptureBuffer buffer;
    std::string expected;
    for (int piece = 0; piece < 300; ++piece) {
        // Each piece is 65543 bytes, so the first one already passes 64 KiB and all 300 come to
        // about 19.7 million. The extra 7 bytes keep the ends of the pieces off round boundaries,
        // and the changing letter makes a misplaced piece visible.
        const std::string text(64 * 1024 + 7, static_cast<char>('a' + piece % 26));
        buffer.append(text);
        expected += text;
    }
    EXPECT_EQ(buffer.take_contents().kept, expected);
}

TEST(CaptureBuffer, KeepsEveryAppendOfManyThreads) {
    const auto buffer = std::make_shared<qor::CaptureBuffer>();
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t) {
        // Each thread holds its own shared pointer to the buffer. Together they make 4 x 1000
        // appends, the 4000 pairs expected below.
        writers.emplace_back([buffer] {
            for (int i = 0; i < 1000; ++i)
                buffer->append("xy");
        });
    }
    // Every writer must have finished before the contents are compared.
    for (std::thread& writer : writers)
        writer.join();
    // Each append lands whole: the pairs never split.
    std::string pairs;
    for (int i = 0; i < 4000; ++i)
        pairs += "xy";
    EXPECT_EQ(buffer->contents(), pairs);
}

TEST(ThreadCapture, AScopeInstallsItsContextAndPutsBackThePreviousOne) {
    const auto first = std::make_shared<qor::CaptureBuffer>();
    const auto second = std::make_shared<qor::CaptureBuffer>();
    const auto outer =
        std::make_shared<qor::TestContext>(qor::TestIdentity{.name = "outer"}, first);
    const auto inner =
        std::make_shared<qor::TestContext>(qor::TestIdentity{.name = "inner"}, second);
    // The test's own thread starts without a context, so what it finds at the end can be compared
    // with this.
    EXPECT_EQ(qor::current_test_context(), nullptr);
    {
        const qor::TestContextScope outer_scope(outer);
        // True means the text went into the current context's buffer; false means it was not
        // captured and is left to the stream.
        EXPECT_TRUE(qor::capture_print("to first"));
        {
            const qor::TestContextScope inner_scope(inner);
            EXPECT_EQ(qor::current_test_context(), inner);
            EXPECT_TRUE(qor::capture_print("to second"));
            // A null context switches capturing off even though an outer one exists. At the end of
            // the block the scopes go in reverse order, this one first and then inner_scope, which
            // brings `outer` back.
            const qor::TestContextScope without(nullptr);
            EXPECT_FALSE(qor::capture_print("to the stream"));
        }
        EXPECT_EQ(qor::current_test_context(), outer);
        EXPECT_TRUE(qor::capture_print(" again"));
    }
    EXPECT_EQ(qor::current_test_context(), nullptr);
    EXPECT_FALSE(qor::capture_print("to the stream"));
    // Only the two prints made directly under `outer` are here; nothing from the inner or the null
    // scope leaked in.
    EXPECT_EQ(first->contents(), "to first again");
    EXPECT_EQ(second->contents(), "to second");
}

}  // namespace
