// The hardware suite's supervision of its runners, against the simulated
// runners: one runner at a time on the card, runners that never outlive the
// suite, a clean signal state, the runner time limit, and reports that stay
// well-formed while runners print.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "expected_output.hpp"
#include "hardware_names.hpp"
#include "run_process.hpp"
#include "test_paths.hpp"

namespace {

using namespace std::chrono_literals;
using qor_test::BackgroundProcess;
using qor_test::ProcessOptions;
using qor_test::ProcessResult;
using qor_test::run_process;
using Clock = std::chrono::steady_clock;

const std::vector<std::string>& hardware_tests = qor_test::hardware_test_names;
// The expected texts further down spell out this test's runner, as in `launch Q760 host exchange
// test runner` and `qor-host-e2e`, so index 1 has to stay the host exchange test. A reordered list
// would break those comparisons.
const std::string host_test = hardware_tests[1];

// One line of the simulator's trace.
struct TraceEvent {
    std::string event;  // start, end or signal
    long pid = 0;
    // Compared between runners in separate processes, so the values have to come from one clock
    // that the runners share.
    long long ns = 0;
    // 0 when the line has no `signal=` part.
    int signal = 0;
};

// Searches the whole text for matching lines instead of splitting it, so lines of another shape,
// such as `peer pid=...`, are passed over. `signal qor-host-e2e pid=42 ns=900 signal=15` becomes
// {"signal", 42, 900, 15}.
std::vector<TraceEvent> read_trace(const std::string& path) {
    // Static, so the pattern is compiled once although first_start() calls this every 10 ms. The
    // newline at its end makes a line count once it is wholly written: a poll that catches half a
    // line skips it, and a later poll reads it.
    static const std::regex line(
        R"((start|end|signal) qor-[a-z]+-e2e pid=([0-9]+) ns=([0-9]+)(?: signal=([0-9]+))?\n)");
    std::vector<TraceEvent> events;
    // The matches point into this string, so it must be a named variable that outlives the loop.
    const std::string text = qor_test::read_file(path);
    for (std::sregex_iterator at(text.begin(), text.end(), line), end; at != end; ++at) {
        const std::smatch& match = *at;
        // The number is converted only if the optional group took part in the match: std::stoi
        // throws on an empty string.
        events.push_back({match[1], std::stol(match[2]), std::stoll(match[3]),
                          match[4].matched ? std::stoi(match[4]) : 0});
    }
    return events;
}

// When each runner ran, by pid, from start to end.
struct RunSpan {
    long pid;
    // -1 until the matching event is seen; the same holds for `end`.
    long long start;
    long long end;
};

// Folds the events into one span per pid. Start 42 at 100, end 42 at 250 and start 43 at 300 give
// {42, 100, 250} and {43, 300, -1}. The -1 is kept, not dropped, so that expect_one_at_a_time()
// can report the runner that never ended.
std::vector<RunSpan> run_spans(const std::vector<TraceEvent>& events) {
    std::map<long, RunSpan> spans;
    for (const TraceEvent& event : events) {
        // try_emplace leaves an existing entry alone and returns it, so a pid's later events fill
        // in the span its first event created.
        RunSpan& span = spans.try_emplace(event.pid, RunSpan{event.pid, -1, -1}).first->second;
        if (event.event == "start")
            span.start = event.ns;
        if (event.event == "end")
            span.end = event.ns;
    }
    std::vector<RunSpan> ordered;
    for (const auto& [pid, span] : spans)
        ordered.push_back(span);
    // The map is ordered by pid, which need not be the order in which the runners started.
    // Comparing neighbours later depends on start order.
    std::sort(ordered.begin(), ordered.end(),
              [](const RunSpan& a, const RunSpan& b) { return a.start < b.start; });
    return ordered;
}

// Comparing neighbours is enough: if each span ends after it starts, and starts after the one
// before has ended, no two can overlap. It needs the order run_spans() gives. An empty list passes
// without a check, which is why the callers also compare the number of spans.
void expect_one_at_a_time(const std::vector<RunSpan>& spans) {
    for (std::size_t i = 0; i < spans.size(); ++i) {
        EXPECT_GE(spans[i].start, 0) << "runner " << spans[i].pid << " has no start";
        // An end that was never traced is -1, below any real start, so a runner that was cut off
        // fails here too.
        EXPECT_GT(spans[i].end, spans[i].start) << "runner " << spans[i].pid << " has no end";
        if (i > 0) {
            EXPECT_GT(spans[i].start, spans[i - 1].end)
                << "runner " << spans[i].pid << " started before runner " << spans[i - 1].pid
                << " ended";
        }
    }
}

// Whether process `pid` still runs: it exists and is not a zombie.
bool is_running(long pid) {
    const std::string stat = qor_test::read_file("/proc/" + std::to_string(pid) + "/stat");
    // The stat line reads like `42 (name) S 1 ...`, and the name may itself contain `) `.
    // Searching from the back finds the parenthesis that closes the name, since the fields after
    // it contain none.
    const std::size_t name_end = stat.rfind(") ");
    // No text in that form means there is no such process to read about, which counts as not
    // running.
    if (name_end == std::string::npos)
        return false;
    // Skips the `) ` to the state letter: in `42 (sim) Z 1` the parenthesis is at index 7 and the
    // state at index 9.
    const char state = stat[name_end + 2];
    return state != 'Z' && state != 'X';
}

// Waits until process `pid` no longer runs, up to a deadline far above any
// load's delay, and says whether it ended. The runners it watches would sleep
// for 300 s: only their supervision ends them within the deadline.
bool ends_soon(long pid) {
    // Polls because the runner is a child of the suite, not of this process, so waitpid() cannot
    // wait for it. The sleep is the loop's step, so a runner already gone is noticed without
    // delay.
    for (const Clock::time_point deadline = Clock::now() + 60s; Clock::now() < deadline;
         std::this_thread::sleep_for(10ms)) {
        if (!is_running(pid))
            return true;
    }
    return false;
}

// GoogleTest builds a new fixture for each test, so every test has its own directory, lock file
// and trace. The suites started within one test share them: they compete for the same lock, and
// their runners write to the same trace, where the spans can be compared.
class RunnerSupervision : public ::testing::Test {
  protected:
    // Must stay the first member: members are initialised in the order of their declaration, and
    // both paths are made from it.
    qor_test::TempDir temp;
    std::string lock_path = temp.file("card.lock");
    std::string trace_path = temp.file("trace");

    // Builds a suite's environment from the simulator settings a test asks for, plus the fixture's
    // two paths. The paths are written last and replace entries of the same name in `extra`, so a
    // test that needs another lock has to change the returned options.
    ProcessOptions traced(std::map<std::string, std::optional<std::string>> extra = {}) {
        ProcessOptions options;
        options.environment = std::move(extra);
        options.environment["QOR_CARD_LOCK"] = lock_path;
        options.environment["QOR_SIM_TRACE"] = trace_path;
        return options;
    }

    // The first runner's start in the trace, waited for up to 60 s: under the
    // thread sanitizer, beside other tests, a start once took more than 10 s.
    std::optional<TraceEvent> first_start() const {
        // Reads the whole trace anew on each round and takes the first start it holds. A test that
        // starts suites in a loop therefore removes the trace first, or it would be handed the pid
        // of an earlier round's runner.
        for (const Clock::time_point deadline = Clock::now() + 60s; Clock::now() < deadline;
             std::this_thread::sleep_for(10ms)) {
            for (const TraceEvent& event : read_trace(trace_path)) {
                if (event.event == "start")
                    return event;
            }
        }
        // Empty means that no start appeared in time. The callers assert on it before they use the
        // pid.
        return std::nullopt;
    }
};

// --- one runner at a time ----------------------------------------------------

TEST_F(RunnerSupervision, RunnersNeverOverlapWithinOneProcessAtTwoThreads) {
    // Two test threads would launch two runners side by side if nothing held them back. The 150 ms
    // each runner takes make such an overlap visible in the trace.
    const ProcessResult result =
        run_process(test_paths::hardware_e2e, {"--ignored", "--test-threads", "2"},
                    traced({{"QOR_SIM_DELAY_MS", "150"}}));
    EXPECT_EQ(result.exit_code, 0) << result.out << result.err;
    const std::vector<RunSpan> spans = run_spans(read_trace(trace_path));
    // Five single launches and the sweep's three seeds.
    EXPECT_EQ(spans.size(), 8U) << qor_test::read_file(trace_path);
    expect_one_at_a_time(spans);
}

TEST_F(RunnerSupervision, RunnersNeverOverlapAcrossTwoProcesses) {
    // Leaving out the randomized sweep takes away its three launches, so each suite makes five.
    const std::vector<std::string> arguments = {"--ignored", "--test-threads", "2", "--skip",
                                                "randomized"};
    const ProcessOptions options = traced({{"QOR_SIM_DELAY_MS", "150"}});
    // Both suites get the same options, hence the same lock file. That file is what has to keep
    // them apart, since they share no memory.
    BackgroundProcess first(test_paths::hardware_e2e, arguments, options);
    BackgroundProcess second(test_paths::hardware_e2e, arguments, options);
    const ProcessResult first_result = first.wait();
    const ProcessResult second_result = second.wait();
    EXPECT_EQ(first_result.exit_code, 0) << first_result.out << first_result.err;
    EXPECT_EQ(second_result.exit_code, 0) << second_result.out << second_result.err;
    const std::vector<RunSpan> spans = run_spans(read_trace(trace_path));
    // Five launches from each of the two suites.
    EXPECT_EQ(spans.size(), 10U) << qor_test::read_file(trace_path);
    expect_one_at_a_time(spans);
}

TEST_F(RunnerSupervision, ALaunchWaitsWhileAnotherProcessHoldsTheCard) {
    // An flock() lock lasts until the last copy of its descriptor is closed. O_CLOEXEC keeps the
    // started suite from carrying a copy, which would hold the card even after the close() below.
    const int held = ::open(lock_path.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_NE(held, -1);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    BackgroundProcess suite(test_paths::hardware_e2e, {"--ignored", "--exact", host_test},
                            traced());
    // Time for the suite to reach the lock. On a slow machine it may not get that far, in which
    // case the check below passes without having tested the wait, but it does not fail wrongly.
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(qor_test::read_file(trace_path), "") << "the runner started on a held card";
    // Gives the card free: this was the only descriptor on the lock.
    ASSERT_EQ(::close(held), 0);
    const ProcessResult result = suite.wait();
    EXPECT_EQ(result.exit_code, 0) << result.out << result.err;
    // The launch was put off, not given up: one runner ran after the release.
    EXPECT_EQ(run_spans(read_trace(trace_path)).size(), 1U);
}

TEST_F(RunnerSupervision, TheCardStaysLockedUntilTheRunnerIsGoneWhicheverEndsFirst) {
    // The first suite ends while its runner runs, killed outright or after
    // its 2 s wait for a runner that ignores SIGTERM. That runner holds much
    // memory, so its own end takes a while after the suite's; the second
    // suite's runner, waiting for the card meanwhile, says at its start
    // whether the first runner still runs.
    const struct {
        int signal;
        std::map<std::string, std::optional<std::string>> first_runner;
    } cases[] = {
        {SIGKILL, {{"QOR_SIM_DELAY_MS", "30000"}, {"QOR_SIM_MEMORY_MB", "512"}}},
        {SIGTERM,
         {{"QOR_SIM_DELAY_MS", "30000"},
          {"QOR_SIM_MEMORY_MB", "512"},
          {"QOR_SIM_IGNORE_SIGTERM", "1"}}},
    };
    const std::vector<std::string> arguments = {"--ignored", "--exact", host_test};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.signal);
        // Without this, first_start() would return the previous case's runner, which is long gone.
        std::filesystem::remove(trace_path);
        BackgroundProcess first(test_paths::hardware_e2e, arguments, traced(c.first_runner));
        const std::optional<TraceEvent> start = first_start();
        ASSERT_TRUE(start) << "no runner started";
        const std::string first_runner = std::to_string(start->pid);
        // Started only now because its runner has to be told the pid of the first one, which is
        // known once that runner has traced its start.
        BackgroundProcess second(test_paths::hardware_e2e, arguments,
                                 traced({{"QOR_SIM_PEER_PID", first_runner}}));
        // Lets the second suite get as far as waiting for the card, so that it is ready to take it
        // the moment the lock goes.
        std::this_thread::sleep_for(500ms);
        // Sent to the suite's pid alone, so whatever happens to the runner comes from the suite's
        // end.
        ASSERT_EQ(::kill(first.pid(), c.signal), 0);
        EXPECT_EQ(first.wait().signal, c.signal);
        const ProcessResult result = second.wait();
        EXPECT_EQ(result.exit_code, 0) << result.out << result.err;
        const std::string trace = qor_test::read_file(trace_path);
        // `running=no` shows that the lock outlasted the suite and was held until its runner had
        // gone. Had the lock gone with the suite, the second runner could have started beside the
        // first.
        EXPECT_NE(trace.find("peer pid=" + first_runner + " running=no\n"), std::string::npos)
            << trace;
    }
}

// Removing the file splits the lock in two: the second suite waits on the old file, which no
// longer has a name, while a newcomer creates a new one at the same path. A suite content with its
// lock on the old file would not shut the third out, and their runners would overlap.
TEST_F(RunnerSupervision, ALockFileRemovedWhileHeldLetsNoRunnersOverlap) {
    // The second suite waits on the lock file when it is removed; the third
    // comes once the first is done, while the second's runner runs.
    const std::vector<std::string> arguments = {"--ignored", "--exact", host_test};
    // Each runner takes 1.5 s, so the first still runs when the lock file is removed about 0.5 s
    // after its start.
    const ProcessOptions options = traced({{"QOR_SIM_DELAY_MS", "1500"}});
    BackgroundProcess first(test_paths::hardware_e2e, arguments, options);
    // A runner that has started shows that the first suite has the lock, so the second has to
    // wait.
    ASSERT_TRUE(first_start()) << "no runner started";
    BackgroundProcess second(test_paths::hardware_e2e, arguments, options);
    std::this_thread::sleep_for(500ms);
    // remove() returns false if there was nothing to remove, so this also checks that the suite
    // uses the file at this path.
    ASSERT_TRUE(std::filesystem::remove(lock_path));
    const ProcessResult first_result = first.wait();
    EXPECT_EQ(first_result.exit_code, 0) << first_result.out << first_result.err;
    BackgroundProcess third(test_paths::hardware_e2e, arguments, options);
    const ProcessResult second_result = second.wait();
    const ProcessResult third_result = third.wait();
    EXPECT_EQ(second_result.exit_code, 0) << second_result.out << second_result.err;
    EXPECT_EQ(third_result.exit_code, 0) << third_result.out << third_result.err;
    const std::vector<RunSpan> spans = run_spans(read_trace(trace_path));
    // One launch from each of the three suites.
    EXPECT_EQ(spans.size(), 3U) << qor_test::read_file(trace_path);
    expect_one_at_a_time(spans);
}

TEST_F(RunnerSupervision, TheLockFileIsCreatedWithMode0666LessTheUmask) {
    // A started process inherits the umask, which is how it reaches the suite. It applies to this
    // whole process as well, so it is put back before anything is checked.
    const mode_t previous = ::umask(027);
    const ProcessResult result =
        run_process(test_paths::hardware_e2e, {"--ignored", "--exact", host_test}, traced());
    ::umask(previous);
    EXPECT_EQ(result.exit_code, 0) << result.out << result.err;
    struct stat status {};
    ASSERT_EQ(::stat(lock_path.c_str(), &status), 0);
    EXPECT_TRUE(S_ISREG(status.st_mode));
    // 0666 without the bits of 027 is 0640: the group loses write, others lose everything. The
    // mask 07777 also takes in the setuid, setgid and sticky bits, which must be clear.
    EXPECT_EQ(status.st_mode & 07777, 0640U);
}

TEST_F(RunnerSupervision, ALockFileThatCannotBeOpenedFailsTheTestWithTheLaunchMessage) {
    const std::string link = temp.file("link.lock");
    // The link's target does not exist. An open that followed the link with O_CREAT would create
    // it, and the last check of this test would find it.
    std::filesystem::create_symlink(temp.file("target.lock"), link);
    const struct {
        std::string lock;
        std::string error;
    } cases[] = {
        {temp.file("missing/card.lock"),
         R"(Os { code: 2, kind: NotFound, message: "No such file or directory" })"},
        {link,
         R"(Os { code: 40, kind: FilesystemLoop, message: "Too many levels of symbolic links" })"},
    };
    // The first path fails because its directory is missing, the second because it is a link,
    // which must be refused and not followed.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lock);
        ProcessOptions options = traced();
        options.environment["QOR_CARD_LOCK"] = c.lock;
        const ProcessResult result =
            run_process(test_paths::hardware_e2e, {"--ignored", "--exact", host_test}, options);
        // 101 is the suite's exit code for a failed test: the launch error ends the test, and the
        // suite still finishes its report.
        EXPECT_EQ(result.exit_code, 101) << result.out << result.err;
        EXPECT_NE(result.out.find("\nlaunch Q760 host exchange test runner: " + c.error + "\n"),
                  std::string::npos)
            << result.out;
        // No runner may start without the lock. The trace is not removed between the cases, so it
        // has to stay empty through both.
        EXPECT_EQ(qor_test::read_file(trace_path), "");
    }
    EXPECT_FALSE(std::filesystem::exists(temp.file("target.lock")));
}

// Opens `fifo` for writing once a reader has it open, trying for up to 10 s:
// a suite blocked in opening it for reading then goes on instead of hanging.
std::jthread unblock_fifo_reader(const std::string& fifo) {
    // The path is captured by copy because the thread goes on after this function has returned.
    // Destroying the jthread requests a stop and joins it, so a caller that no longer needs it
    // does not wait out the 10 s.
    return std::jthread([fifo](const std::stop_token& stop) {
        for (const Clock::time_point deadline = Clock::now() + 10s;
             !stop.stop_requested() && Clock::now() < deadline; std::this_thread::sleep_for(10ms)) {
            // With O_NONBLOCK, opening a FIFO for writing fails at once while it has no reader.
            // Without it this open would itself block, and neither the stop request nor the
            // deadline would be looked at.
            const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            // Having opened it is enough: a blocked open for reading returns once there is a
            // writer, and nothing needs to be written.
            if (writer != -1) {
                ::close(writer);
                return;
            }
        }
    });
}

TEST_F(RunnerSupervision, ALockPathThatIsNoRegularFileFailsTheTestWithoutWaiting) {
    const std::string fifo = temp.file("fifo.lock");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
    const struct {
        std::string lock;
        std::string kind;
    } cases[] = {
        {fifo, "a FIFO"},
        {"/dev/null", "a character device"},
        {temp.path(), "a directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lock);
        // Started for the other two cases as well, where the FIFO has no reader. It then retries
        // until the end of the round destroys it.
        const std::jthread writer = unblock_fifo_reader(fifo);
        ProcessOptions options = traced();
        options.environment["QOR_CARD_LOCK"] = c.lock;
        const ProcessResult result =
            run_process(test_paths::hardware_e2e, {"--ignored", "--exact", host_test}, options);
        EXPECT_EQ(result.exit_code, 101) << result.out << result.err;
        // The message quotes the path as it was set and names what was found there, so the user
        // can see which setting to change.
        EXPECT_NE(result.out.find("\nlaunch Q760 host exchange test runner: Custom { kind: "
                                  "InvalidInput, error: \"QOR_CARD_LOCK `" +
                                  c.lock + "` is " + c.kind + ", not a regular file\" }\n"),
                  std::string::npos)
            << result.out;
        EXPECT_EQ(qor_test::read_file(trace_path), "") << "a runner started";
    }
}

// --- runners never outlive the suite ----------------------------------------

TEST_F(RunnerSupervision, SigkillOfTheSuiteLeavesNoRunner) {
    BackgroundProcess suite(test_paths::hardware_e2e,
                            {"--ignored", "--test-threads", "2", "--exact", host_test},
                            traced({{"QOR_SIM_DELAY_MS", "300000"}}));
    const std::optional<TraceEvent> start = first_start();
    ASSERT_TRUE(start) << "no runner started";
    // SIGKILL cannot be caught, so the suite has no chance to end its runner at this point.
    // Whatever ends the runner must have been arranged before.
    ASSERT_EQ(::kill(suite.pid(), SIGKILL), 0);
    EXPECT_EQ(suite.wait().signal, SIGKILL);
    EXPECT_TRUE(ends_soon(start->pid)) << "runner " << start->pid << " outlived the suite";
}

TEST_F(RunnerSupervision, TerminationSignalsArePassedOnAndEndTheSuiteBySameSignal) {
    // The three signals take the same path through the suite, so one loop covers them. Each round
    // has its own suite and an empty trace.
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        std::filesystem::remove(trace_path);
        BackgroundProcess suite(test_paths::hardware_e2e, {"--ignored", "--exact", host_test},
                                traced({{"QOR_SIM_DELAY_MS", "300000"}}));
        const std::optional<TraceEvent> start = first_start();
        ASSERT_TRUE(start) << "no runner started";
        const Clock::time_point sent = Clock::now();
        ASSERT_EQ(::kill(suite.pid(), signal), 0);
        // The suite must die by the signal itself and not exit with a code, so that whoever
        // started it can tell that it was interrupted.
        EXPECT_EQ(suite.wait().signal, signal);
        // The runner would sleep 300 s: the suite ends once its runner has.
        EXPECT_LT(Clock::now() - sent, 20s) << "the suite did not end once its runner had";
        const std::vector<TraceEvent> events = read_trace(trace_path);
        // Only the suite was sent the signal, so a signal event with the runner's pid and the same
        // number shows that the suite passed it on.
        EXPECT_TRUE(std::any_of(events.begin(), events.end(), [&](const TraceEvent& event) {
            return event.event == "signal" && event.pid == start->pid && event.signal == signal;
        })) << qor_test::read_file(trace_path);
        EXPECT_TRUE(ends_soon(start->pid)) << "runner " << start->pid << " outlived the suite";
    }
}

TEST_F(RunnerSupervision, ARunnerThatIgnoresSigtermIsWaitedForBrieflyThenEnded) {
    BackgroundProcess suite(
        test_paths::hardware_e2e, {"--ignored", "--exact", host_test},
        traced({{"QOR_SIM_DELAY_MS", "300000"}, {"QOR_SIM_IGNORE_SIGTERM", "1"}}));
    const std::optional<TraceEvent> start = first_start();
    ASSERT_TRUE(start) << "no runner started";
    const Clock::time_point sent = Clock::now();
    ASSERT_EQ(::kill(suite.pid(), SIGTERM), 0);
    EXPECT_EQ(suite.wait().signal, SIGTERM);
    // The suite gives the runner its 2 s, then ends it rather than wait out
    // the runner's 300 s.
    const auto waited = Clock::now() - sent;
    // 100 ms below the 2 s wait, to leave room for small timing differences. An earlier end would
    // mean that the runner was not given its time.
    EXPECT_GE(waited, 1900ms);
    EXPECT_LT(waited, 20s);
    EXPECT_TRUE(ends_soon(start->pid)) << "runner " << start->pid << " outlived the suite";
}

// In a supervised run the runner belongs to the child process that runs the
// tests; the child ends with the suite, and the runner with the child. A
// termination signal reaches the runner as it was sent.
TEST_F(RunnerSupervision, ASupervisedSuiteLeavesNoRunnerHoweverItEnds) {
    // SIGKILL tests the chain of processes without help from a handler; the other three can be
    // caught and passed on.
    for (const int signal : {SIGKILL, SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal);
        std::filesystem::remove(trace_path);
        BackgroundProcess suite(
            test_paths::hardware_e2e, {"--ignored", "--exact", host_test},
            traced({{"QOR_SIM_DELAY_MS", "300000"}, {"QOR_TEST_ISOLATION", "process"}}));
        const std::optional<TraceEvent> start = first_start();
        ASSERT_TRUE(start) << "no runner started";
        ASSERT_EQ(::kill(suite.pid(), signal), 0);
        EXPECT_EQ(suite.wait().signal, signal);
        EXPECT_TRUE(ends_soon(start->pid)) << "runner " << start->pid << " outlived the suite";
        // Nothing can catch SIGKILL and pass it on, so there is no signal event to look for in
        // this round.
        if (signal == SIGKILL)
            continue;
        const std::vector<TraceEvent> events = read_trace(trace_path);
        EXPECT_TRUE(std::any_of(events.begin(), events.end(), [&](const TraceEvent& event) {
            return event.event == "signal" && event.pid == start->pid && event.signal == signal;
        })) << qor_test::read_file(trace_path);
    }
}

// --- the runner time limit ----------------------------------------------------

// The failure section of a serial run of the host test that timed out.
void expect_timed_out(const ProcessResult& result, const std::string& status) {
    EXPECT_EQ(result.exit_code, 101) << result.out << result.err;
    EXPECT_NE(
        result.out.find(qor_test::captured_output_header(host_test) + "timed out after 1 s\n"),
        std::string::npos)
        << result.out;
    EXPECT_NE(result.out.find(":\nlaunch Q760 host exchange test runner: " + status + "\n"),
              std::string::npos)
        << result.out;
}

TEST_F(RunnerSupervision, ARunnerPastTheTimeLimitGetsSigterm) {
    // A stopped process does not act on SIGTERM until it is continued. The second case expects the
    // same ending by SIGTERM, so the suite has to get a stopped runner going again and not just
    // send the signal.
    const struct {
        const char* name;
        std::map<std::string, std::optional<std::string>> knobs;
    } cases[] = {
        {"sleeping", {{"QOR_SIM_DELAY_MS", "30000"}}},
        {"stopped", {{"QOR_SIM_STOP", "1"}, {"QOR_SIM_DELAY_MS", "30000"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ProcessOptions options = traced(c.knobs);
        // In seconds, while the simulator's delay is in milliseconds: 1 s against 30 s.
        options.environment["QOR_RUNNER_TIMEOUT"] = "1";
        const Clock::time_point started = Clock::now();
        const ProcessResult result =
            run_process(test_paths::hardware_e2e,
                        {"--ignored", "--test-threads", "1", "--exact", host_test}, options);
        // Ended by the limit, not by the runner's own 30 s.
        EXPECT_LT(Clock::now() - started, 20s);
        expect_timed_out(result, "signal: 15 (SIGTERM)");
    }
}

TEST_F(RunnerSupervision, ARunnerThatIgnoresSigtermIsKilledFiveSecondsLater) {
    // Taken before the suite starts, so its start-up counts as well. The lower bound of 6 s
    // therefore holds strictly, and the upper one leaves 19 s for a slow machine.
    const Clock::time_point started = Clock::now();
    const ProcessResult result = run_process(
        test_paths::hardware_e2e, {"--ignored", "--test-threads", "1", "--exact", host_test},
        traced({{"QOR_RUNNER_TIMEOUT", "1"},
                {"QOR_SIM_DELAY_MS", "30000"},
                {"QOR_SIM_IGNORE_SIGTERM", "1"}}));
    // 1 s to the limit and 5 s of grace after SIGTERM, then SIGKILL, well
    // before the runner's own 30 s.
    const auto took = Clock::now() - started;
    EXPECT_GE(took, 6s);
    EXPECT_LT(took, 25s);
    expect_timed_out(result, "signal: 9 (SIGKILL)");
}

TEST_F(RunnerSupervision, AMalformedTimeLimitFailsTheTestNamingTheVariable) {
    // Empty text, no number, a fraction, signs, a leading space, a unit, and 0, which is below the
    // least value. 99999999999 consists of digits alone and is refused for its size.
    for (const char* text : {"", "abc", "1.5", "-1", "+1", " 1", "1s", "0", "99999999999"}) {
        SCOPED_TRACE(text);
        std::filesystem::remove(trace_path);
        const ProcessResult result =
            run_process(test_paths::hardware_e2e, {"--ignored", "--exact", host_test},
                        traced({{"QOR_RUNNER_TIMEOUT", text}}));
        EXPECT_EQ(result.exit_code, 101) << result.out << result.err;
        // The value is quoted as it was given, so an empty one shows as `""` and a leading space
        // can be seen.
        EXPECT_NE(result.out.find(":\nQOR_RUNNER_TIMEOUT must be a whole number of seconds (at "
                                  "least 1), not \"" +
                                  std::string(text) + "\"\n"),
                  std::string::npos)
            << result.out;
        EXPECT_EQ(qor_test::read_file(trace_path), "") << "a runner started";
    }
    // The counterpart to the refused values: a proper limit that the runner stays within changes
    // nothing.
    const ProcessResult within =
        run_process(test_paths::hardware_e2e, {"--ignored", "--exact", host_test},
                    traced({{"QOR_RUNNER_TIMEOUT", "30"}}));
    EXPECT_EQ(within.exit_code, 0) << within.out << within.err;
}

// --- the runner's signal state -----------------------------------------------

// Handlers the runner installs itself, before it reports: a sanitizer's
// runtime takes SIGBUS, SIGFPE and SIGSEGV (AddressSanitizer) or SIGFPE
// (ThreadSanitizer, with its fault handling off) in a runner built with it.
#if defined(__SANITIZE_ADDRESS__)
constexpr const char* runner_own_handlers = "7,8,11";
#elif defined(__SANITIZE_THREAD__)
// Linux signal numbers, as the runner reports them: 8 is SIGFPE, and in the list above 7 is SIGBUS
// and 11 is SIGSEGV.
constexpr const char* runner_own_handlers = "8";
#else
constexpr const char* runner_own_handlers = "none";
#endif

TEST_F(RunnerSupervision, TheRunnerKeepsOnlyTheSignalsTheSuiteWasStartedWithIgnored) {
    // Ignored at the start (nohup, a background job) stays ignored; SIGCHLD,
    // which only changes how children are waited for, and anything blocked
    // or handled start at the default.
    const std::string state_path = temp.file("signals");
    // `parent` holds the options for the program that sets up the signal state before the suite
    // runs; `ignored` is what the runner should then report. The report lists numbers in ascending
    // order: SIGQUIT (3) and SIGINT (2) give `2,3` although SIGQUIT is named first.
    const struct {
        std::vector<std::string> parent;
        std::string ignored;
    } cases[] = {
        {{"--ignore", std::to_string(SIGCHLD)}, "none"},
        {{"--block", std::to_string(SIGTERM)}, "none"},
        {{"--ignore", std::to_string(SIGINT), "--ignore", std::to_string(SIGHUP)}, "1,2"},
        {{"--ignore", std::to_string(SIGQUIT), "--ignore", std::to_string(SIGINT)}, "2,3"},
        {{"--block", std::to_string(SIGCHLD), "--block", std::to_string(SIGUSR1)}, "none"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.parent[0] + " " + c.parent[1]);
        // A report left by the previous case could otherwise pass for this one's if the runner
        // wrote none.
        std::filesystem::remove(state_path);
        std::vector<std::string> command = c.parent;
        // The `--` ends the options of the outer program. What follows is the suite's own command
        // line.
        command.insert(command.end(),
                       {"--", test_paths::hardware_e2e, "--ignored", "--exact", host_test});
        const ProcessResult result = run_process(test_paths::with_signal_state, command,
                                                 traced({{"QOR_SIM_SIGNAL_STATE", state_path}}));
        EXPECT_EQ(result.exit_code, 0) << result.out << result.err;
        // Compares the whole file, so a second runner's report or an additional line would fail as
        // well.
        EXPECT_EQ(qor_test::read_file(state_path),
                  "qor-host-e2e blocked=none ignored=" + c.ignored +
                      " handled=" + runner_own_handlers + "\n");
    }
}

TEST_F(RunnerSupervision, AHangupUnderNohupEndsNeitherTheSuiteNorItsRunner) {
    BackgroundProcess suite(test_paths::with_signal_state,
                            {"--ignore", std::to_string(SIGHUP), "--", test_paths::hardware_e2e,
                             "--ignored", "--exact", host_test},
                            traced({{"QOR_SIM_DELAY_MS", "1000"}}));
    const std::optional<TraceEvent> start = first_start();
    ASSERT_TRUE(start) << "no runner started";
    // A hangup reaches every process of the terminal's foreground group.
    ASSERT_EQ(::kill(suite.pid(), SIGHUP), 0);
    // The runner is sent its own hangup, as a terminal would do, because it has to ignore the
    // signal itself and not merely be spared by the suite.
    ASSERT_EQ(::kill(static_cast<pid_t>(start->pid), SIGHUP), 0);
    const ProcessResult result = suite.wait();
    EXPECT_EQ(result.exit_code, 0) << result.out << result.err;
    const std::vector<TraceEvent> events = read_trace(trace_path);
    // No signal event at all: the runner acted neither on its own hangup nor on one passed on by
    // the suite.
    EXPECT_TRUE(std::none_of(events.begin(), events.end(), [](const TraceEvent& event) {
        return event.event == "signal";
    })) << qor_test::read_file(trace_path);
    EXPECT_EQ(run_spans(events).size(), 1U) << qor_test::read_file(trace_path);
}

// --- machine-readable reports ------------------------------------------------

TEST_F(RunnerSupervision, JsonAndJunitReportsStayWellFormedWhileRunnersPrint) {
    if (::access("/usr/bin/jq", X_OK) != 0 || ::access("/usr/bin/xmllint", X_OK) != 0)
        GTEST_SKIP() << "jq or xmllint is not installed";
    const std::string report_path = temp.file("report");
    // Runs every combination of format, thread count, outcome and isolation: 2 x 2 x 2 x 2 = 16
    // suites, each followed by a parser.
    for (const std::string format : {"json", "junit"}) {
        for (const std::string threads : {"1", "2"}) {
            for (const bool failing : {false, true}) {
                for (const std::string isolation : {"thread", "process"}) {
                    SCOPED_TRACE(format + " at " + threads + " threads" +
                                 (failing ? ", failing" : "") + ", isolation " + isolation);
                    // The json and junit formats are unstable options.
                    ProcessOptions options =
                        traced({{"QOR_TEST_UNSTABLE", "1"}, {"QOR_TEST_ISOLATION", isolation}});
                    // Makes the simulated runners exit with 1, so the reports also have to carry
                    // failures, for which the suite returns 101.
                    if (failing)
                        options.environment["QOR_SIM_EXIT"] = "1";
                    const ProcessResult result =
                        run_process(test_paths::hardware_e2e,
                                    {"-Z", "unstable-options", "--format", format, "--ignored",
                                     "--test-threads", threads},
                                    options);
                    EXPECT_EQ(result.exit_code, failing ? 101 : 0) << result.err;
                    // The lines the runners print start with their name, such as `qor-host-e2e: `.
                    // One of them in standard output would break the document, so they must turn
                    // up in standard error, which the next check confirms.
                    EXPECT_FALSE(std::regex_search(result.out, std::regex("qor-[a-z]+-e2e: ")))
                        << result.out;
                    EXPECT_NE(result.err.find("qor-host-e2e: "), std::string::npos) << result.err;
                    { std::ofstream(report_path) << result.out; }
                    // The file is complete by now: the stream that wrote it was a temporary,
                    // closed at the end of its statement. With -e, jq also fails when the last
                    // value it prints is null or false, so a report whose last object lacks `type`
                    // does not pass.
                    const ProcessResult parsed =
                        format == "json"
                            ? run_process("/usr/bin/jq", {"-e", ".type", report_path})
                            : run_process("/usr/bin/xmllint", {"--noout", report_path});
                    EXPECT_EQ(parsed.exit_code, 0) << parsed.err << result.out;
                }
            }
        }
    }
}

}  // namespace
