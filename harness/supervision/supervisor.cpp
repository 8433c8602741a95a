#include "supervision/supervisor.hpp"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <fmt/format.h>

#include "core/fd_output.hpp"
#include "supervision/left_behind.hpp"
#include "supervision/supervised_process.hpp"
#include "supervision/supervision_messages.hpp"
#include "supervision/termination_forwarding.hpp"

namespace qor {
namespace {

using Clock = std::chrono::steady_clock;

// The channel is read in pieces this large: a child writes many events at once.
constexpr std::size_t read_size = 64 * 1024;

// After a small read the parent pauses before it reads again, so that the
// events of several tests arrive in one read: each time the parent wakes it
// takes a processor from the tests. 2,000 tests of 1 ms at 2 threads took
// 1.00 times as long as unsupervised with the pause, 1.08 times without. A
// large read means the child writes fast: the parent reads on at once, and
// the channel never waits for it.
constexpr auto gathering_pause = std::chrono::milliseconds(1);
constexpr std::size_t small_read = 4096;

// While the channel is quiet this long, what the child wrote to its output
// files meanwhile is copied: a test that writes as it runs is seen as it runs.
constexpr auto quiet_copy_interval = std::chrono::milliseconds(50);

// A child tells of a test past its time limit itself, with the test's stack;
// the parent ends the child on its own only this long after the limit, when
// the child could not tell (it is stuck as a whole).
constexpr auto child_answer_grace = std::chrono::seconds(5);

// What one child did with the tests it was handed.
struct ChildEnd {
    //! Tests the child never started, in the order they were handed over.
    std::vector<std::size_t> unstarted;
    //! Tests started and not reported when the child ended, in start order.
    std::vector<std::size_t> interrupted;
    //! The interrupted tests that ran past the time limit.
    std::vector<std::size_t> timed_out;
    //! When each test of this child started.
    std::unordered_map<std::size_t, Clock::time_point> started_at;
    //! Captured output sent by a test whose panic ended the process.
    std::unordered_map<std::size_t, std::string> crash_output;
    int wait_status = 0;
    //! Whether the child said it was done: ran its tests and their end actions.
    bool done = false;
};

IoStatus kill_process(pid_t pid) {
    if (::kill(pid, SIGKILL) == -1 && errno != ESRCH)
        return IoError::last_os_error();
    return {};
}

class Supervisor {
  public:
    Supervisor(const RunConfig& config, std::span<const TestCase> table,
               std::span<const QueuedTest> queue, const RunEventHandler& on_event,
               std::optional<std::chrono::seconds> time_limit, TerminationForwarding& forwarding)
        : config_(config), on_event_(on_event), time_limit_(time_limit), forwarding_(forwarding) {
        std::unordered_map<std::string_view, std::size_t> table_index;
        table_index.reserve(table.size());
        for (std::size_t i = 0; i < table.size(); ++i)
            table_index.emplace(table[i].meta.name, i);
        for (const QueuedTest& test : queue) {
            if (test.test_id >= tests_.size())
                tests_.resize(test.test_id + 1);
            tests_[test.test_id] = {&test, table_index.at(test.meta.name), false};
            order_.push_back(test.test_id);
        }
    }

    IoStatus run() { return run_tests(order_, config_.thread_count.value_or(1)); }

  private:
    struct KnownTest {
        const QueuedTest* test = nullptr;
        std::size_t table_index = 0;
        //! Its Wait has been sent; a test run again is not announced twice.
        bool announced = false;
    };

    // Runs `ids` in children on `threads` threads until each is reported.
    IoStatus run_tests(std::vector<std::size_t> ids, std::size_t threads) {
        while (!ids.empty() && !stopped_ && !forwarding_.received()) {
            IoResult<ChildEnd> ended = run_child(ids, threads);
            if (!ended)
                return ended.error();
            ChildEnd& end = *ended;
            // A termination signal ends the run as it ends the child: nothing more is reported.
            if (stopped_ || forwarding_.received())
                return {};
            if (end.unstarted.empty() && end.interrupted.empty()) {
                if (end.done)
                    return {};
                // Every result has arrived and stays: what ended the process
                // afterwards (an end action, a destructor) fails the run itself.
                return on_event_(RunEvent{RunEvent::RunError{
                    fmt::format("the test process ended after its last test: {}",
                                describe_process_end_between_tests(end.wait_status))}});
            }
            if (!end.timed_out.empty()) {
                QOR_TRY(report_timeouts(end));
                ids = std::move(end.interrupted);
                ids.insert(ids.end(), end.unstarted.begin(), end.unstarted.end());
                continue;
            }
            if (end.interrupted.size() == 1) {
                ++process_ends_reported_;
                QOR_TRY(report_failure(end.interrupted.front(),
                                       describe_process_end(end.wait_status), end));
            } else if (end.interrupted.empty() && end.unstarted.size() == ids.size()) {
                return IoError::custom(
                    "Other", fmt::format("the test process ended before it ran a test: {}",
                                         describe_process_end_between_tests(end.wait_status)));
            } else if (!end.interrupted.empty()) {
                QOR_TRY(run_again_alone(std::move(end.interrupted),
                                        describe_process_end(end.wait_status)));
            } else {
                // No test was running (a thread a finished test left behind
                // crashed, say): the rest still run, and the run fails.
                QOR_TRY(on_event_(RunEvent{RunEvent::RunError{
                    fmt::format("the test process ended between its tests: {}",
                                describe_process_end_between_tests(end.wait_status))}}));
            }
            ids = std::move(end.unstarted);
        }
        return {};
    }

    // Any of the tests that ran when the process ended may have ended it:
    // each runs again alone, and the one that ends it is then known. Their
    // results wait until all have run: when none ends the process alone, the
    // tests ended it together, and each that passed alone fails, saying so.
    // A crash never ends in a passing run.
    IoStatus run_again_alone(std::vector<std::size_t> ids, const std::string& process_end) {
        const std::size_t process_ends_before = process_ends_reported_;
        held_results_.emplace();
        const IoStatus ran = run_tests(std::move(ids), 1);
        std::vector<TestCompletion> held = std::move(*held_results_);
        held_results_.reset();
        QOR_TRY(ran);
        const bool reproduced = process_ends_reported_ != process_ends_before;
        for (TestCompletion& completion : held) {
            if (!reproduced && completion.outcome == Outcome::ok()) {
                completion.outcome = Outcome::failed_with_message(
                    fmt::format("{} while this test ran beside other tests; run again alone, it "
                                "passed",
                                process_end));
            }
            QOR_TRY(send_result(std::move(completion)));
        }
        return {};
    }

    IoStatus report_timeouts(ChildEnd& end) {
        for (const std::size_t id : end.timed_out) {
            QOR_TRY(
                report_failure(id, fmt::format("timed out after {} s", time_limit_->count()), end));
        }
        std::erase_if(end.interrupted, [&end](std::size_t id) {
            return std::find(end.timed_out.begin(), end.timed_out.end(), id) != end.timed_out.end();
        });
        return {};
    }

    IoStatus report_failure(std::size_t id, std::string message, ChildEnd& end) {
        TestCompletion completion;
        completion.test_id = id;
        completion.meta = tests_[id].test->meta;
        completion.outcome = Outcome::failed_with_message(std::move(message));
        if (config_.time_thresholds)
            completion.duration = Clock::now() - end.started_at[id];
        completion.output = std::move(end.crash_output[id]);
        return send_result(std::move(completion));
    }

    IoStatus send_result(TestCompletion completion) {
        if (held_results_) {
            held_results_->push_back(std::move(completion));
            return {};
        }
        if (config_.fail_fast && completion.outcome.is_failure())
            stopped_ = true;
        return on_event_(RunEvent{RunEvent::Result{std::move(completion)}});
    }

    IoResult<ChildEnd> run_child(const std::vector<std::size_t>& ids, std::size_t threads) {
        IoResult<SupervisedProcess> started = start_supervised_process();
        if (!started)
            return started.error();
        SupervisedProcess& child = *started;
        forwarding_.set_child(child.pid);
        RunPlan plan{threads, {}};
        plan.tests.reserve(ids.size());
        for (const std::size_t id : ids)
            plan.tests.push_back({tests_[id].table_index, id});
        std::string plan_record;
        append_plan(plan_record, plan);
        // A child that cannot take its plan has ended; its status tells how.
        (void)write_all_fd(child.commands_fd, plan_record);

        ChildRun run(*this, child);
        const IoStatus followed = run.follow();
        if (!followed) {
            // The parent cannot go on with this child: it must not outlive the run.
            (void)kill_process(child.pid);
            (void)finish_supervised_process(child);
            forwarding_.set_child(-1);
            (void)end_left_behind_processes();
            return followed.error();
        }
        IoResult<int> status = finish_supervised_process(child);
        forwarding_.set_child(-1);
        if (!status)
            return status.error();
        // Nothing a test started outlives the process that ran it.
        QOR_TRY(end_left_behind_processes());
        // What the child (or a process it started) wrote last comes before
        // the report of how it ended.
        QOR_TRY(run.copy_rest_of_output());
        return run.end(ids, *status);
    }

    // Follows one child: passes its events on, watches its tests' time.
    class ChildRun {
      public:
        ChildRun(Supervisor& supervisor, SupervisedProcess& child)
            : supervisor_(supervisor), child_(child) {}

        //! Reads the child's messages until the child has ended (and what it
        //! sent before has been read) or its end of the channel closes.
        IoStatus follow() {
            std::string chunk(read_size, '\0');
            while (true) {
                IoResult<bool> input = wait_for_input();
                if (!input)
                    return input.error();
                if (child_ended_) {
                    // A process the child left behind may hold the channel
                    // open: what the child sent is read, no more is waited for.
                    IoResult<bool> open = read_what_has_arrived(chunk);
                    return open ? IoStatus() : IoStatus(open.error());
                }
                if (!*input) {
                    IoResult<bool> open = copy_while_quiet(chunk);
                    if (!open)
                        return open.error();
                    if (!*open)
                        return {};
                    continue;
                }
                IoResult<std::size_t> got = read_messages(chunk);
                if (!got)
                    return got.error();
                if (*got == 0)
                    return {};
                if (*got < small_read)
                    std::this_thread::sleep_for(gathering_pause);
            }
        }

        //! Copies everything the child's output files hold now.
        IoStatus copy_rest_of_output() {
            IoResult<OutputSizes> sizes = child_.output.sizes();
            if (!sizes)
                return sizes.error();
            return copy_output_up_to(*sizes);
        }

        ChildEnd end(const std::vector<std::size_t>& ids, int wait_status) {
            ChildEnd end;
            end.wait_status = wait_status;
            for (const std::size_t id : ids) {
                if (!started_at_.contains(id))
                    end.unstarted.push_back(id);
            }
            for (const std::size_t id : start_order_) {
                if (!running(id))
                    continue;
                end.interrupted.push_back(id);
                if (timed_out(id))
                    end.timed_out.push_back(id);
            }
            end.started_at = std::move(started_at_);
            end.crash_output = std::move(crash_output_);
            end.done = done_;
            return end;
        }

      private:
        bool running(std::size_t id) const {
            return started_at_.contains(id) && !finished_.contains(id);
        }

        // The child's word when it told which tests ran out (it times each
        // from its body's start): a test ended with them before its own
        // limit runs again. Without it, the parent's clock decides.
        bool timed_out(std::size_t id) const {
            if (!killed_ || !supervisor_.time_limit_)
                return false;
            if (!told_timed_out_.empty())
                return told_timed_out_.contains(id);
            return started_at_.at(id) + *supervisor_.time_limit_ <= killed_at_;
        }

        IoStatus end_child() {
            killed_ = true;
            killed_at_ = Clock::now();
            return kill_process(child_.pid);
        }

        // Waits until the channel has bytes or has closed, or the child has
        // ended (true), or until it has been quiet for the copy interval
        // (false); past the time limit of a running test, ends the child first.
        IoResult<bool> wait_for_input() {
            while (true) {
                auto wait = std::chrono::milliseconds(quiet_copy_interval);
                if (const std::optional<Clock::time_point> deadline = next_deadline()) {
                    const auto left = *deadline - Clock::now();
                    if (left <= Clock::duration::zero()) {
                        QOR_TRY(end_child());
                        continue;
                    }
                    wait = std::min(wait, std::chrono::ceil<std::chrono::milliseconds>(left));
                }
                pollfd watched[2] = {{child_.events_fd, POLLIN, 0}, {child_.pidfd, POLLIN, 0}};
                const int ready = ::poll(watched, 2, static_cast<int>(wait.count()));
                if (ready > 0) {
                    child_ended_ = (watched[1].revents & POLLIN) != 0;
                    return true;
                }
                if (ready == 0)
                    return false;
                if (errno != EINTR)
                    return IoError::last_os_error();
            }
        }

        // Reads what the channel holds and handles the messages it
        // completes; how many bytes were read, 0 once the channel has closed.
        IoResult<std::size_t> read_messages(std::string& chunk) {
            while (true) {
                const ssize_t got = ::read(child_.events_fd, chunk.data(), chunk.size());
                if (got < 0 && errno == EINTR)
                    continue;
                if (got < 0)
                    return IoError::last_os_error();
                if (got == 0)
                    return std::size_t{0};
                decoder_.feed(std::string_view(chunk.data(), static_cast<std::size_t>(got)));
                QOR_TRY(handle_messages());
                return static_cast<std::size_t>(got);
            }
        }

        // Copies what the child wrote while the channel was quiet. The files
        // are measured first: the messages about events before those bytes
        // were written are then in the channel, and are reported before them.
        IoResult<bool> copy_while_quiet(std::string& chunk) {
            IoResult<OutputSizes> sizes = child_.output.sizes();
            if (!sizes)
                return sizes.error();
            IoResult<bool> open = read_what_has_arrived(chunk);
            if (!open || !*open)
                return open;
            QOR_TRY(copy_output_up_to(*sizes));
            return true;
        }

        // Reads and handles what the channel holds now, without waiting for
        // more; false once the channel has closed.
        IoResult<bool> read_what_has_arrived(std::string& chunk) {
            while (true) {
                pollfd watched{child_.events_fd, POLLIN, 0};
                const int ready = ::poll(&watched, 1, 0);
                if (ready < 0 && errno == EINTR)
                    continue;
                if (ready < 0)
                    return IoError::last_os_error();
                if (ready == 0)
                    break;
                IoResult<std::size_t> got = read_messages(chunk);
                if (!got)
                    return got.error();
                if (*got == 0)
                    return false;
            }
            return true;
        }

        // What the report holds goes out first: the bytes copied follow it.
        IoStatus copy_output_up_to(OutputSizes sizes) {
            QOR_TRY(supervisor_.on_event_(RunEvent{RunEvent::Flush{}}));
            return child_.output.copy_up_to(sizes);
        }

        std::optional<Clock::time_point> next_deadline() const {
            if (!supervisor_.time_limit_ || killed_)
                return std::nullopt;
            std::optional<Clock::time_point> earliest;
            for (const std::size_t id : start_order_) {
                if (!running(id))
                    continue;
                const Clock::time_point deadline =
                    started_at_.at(id) + *supervisor_.time_limit_ + child_answer_grace;
                if (!earliest || deadline < *earliest)
                    earliest = deadline;
            }
            return earliest;
        }

        IoStatus handle_messages() {
            while (true) {
                bool corrupt = false;
                std::optional<ChildMessage> message = decoder_.next(corrupt);
                if (corrupt)
                    return IoError::custom("InvalidData", "the test process sent no valid message");
                if (!message)
                    return {};
                QOR_TRY(std::visit([this](auto& value) { return handle(value); }, message->value));
            }
        }

        IoResult<const QueuedTest*> test(std::size_t id) const {
            if (id >= supervisor_.tests_.size() || !supervisor_.tests_[id].test)
                return IoError::custom("InvalidData", "the test process named an unknown test");
            return supervisor_.tests_[id].test;
        }

        IoStatus handle(ChildMessage::Started& started) {
            IoResult<const QueuedTest*> known = test(started.test_id);
            if (!known)
                return known.error();
            started_at_[started.test_id] = Clock::now();
            start_order_.push_back(started.test_id);
            bool& announced = supervisor_.tests_[started.test_id].announced;
            if (announced)
                return {};
            announced = true;
            return supervisor_.on_event_(RunEvent{RunEvent::Wait{(*known)->meta}});
        }

        IoStatus handle(ChildMessage::LongRunning& long_running) {
            IoResult<const QueuedTest*> known = test(long_running.test_id);
            if (!known)
                return known.error();
            return supervisor_.on_event_(RunEvent{RunEvent::Timeout{(*known)->meta}});
        }

        IoStatus handle(ChildMessage::Result& result) {
            IoResult<const QueuedTest*> known = test(result.completion.test_id);
            if (!known)
                return known.error();
            finished_.emplace(result.completion.test_id);
            result.completion.meta = (*known)->meta;
            return supervisor_.send_result(std::move(result.completion));
        }

        IoStatus handle(ChildMessage::Flush& /*flush*/) {
            return supervisor_.on_event_(RunEvent{RunEvent::Flush{}});
        }

        IoStatus handle(ChildMessage::Output& output) { return copy_output_up_to(output.sizes); }

        IoStatus handle(ChildMessage::CrashOutput& crash) {
            QOR_TRY(test(crash.test_id));
            crash_output_[crash.test_id] = std::move(crash.output);
            return {};
        }

        IoStatus handle(ChildMessage::Done& /*done*/) {
            done_ = true;
            return {};
        }

        IoStatus handle(ChildMessage::TimedOut& timed_out) {
            QOR_TRY(test(timed_out.test_id));
            // The test may have ended just as the child looked.
            if (!running(timed_out.test_id))
                return {};
            told_timed_out_.emplace(timed_out.test_id);
            crash_output_[timed_out.test_id] = std::move(timed_out.output);
            // Tests that ran out together are told one after the other.
            return killed_ ? IoStatus() : end_child();
        }

        Supervisor& supervisor_;
        SupervisedProcess& child_;
        ChildMessageDecoder decoder_;
        std::unordered_map<std::size_t, Clock::time_point> started_at_;
        std::vector<std::size_t> start_order_;
        std::unordered_set<std::size_t> finished_;
        std::unordered_map<std::size_t, std::string> crash_output_;
        //! Tests the child said ran past the limit.
        std::unordered_set<std::size_t> told_timed_out_;
        bool killed_ = false;
        bool done_ = false;
        //! The child's pidfd said it has ended.
        bool child_ended_ = false;
        Clock::time_point killed_at_;
    };

    const RunConfig& config_;
    const RunEventHandler& on_event_;
    std::optional<std::chrono::seconds> time_limit_;
    TerminationForwarding& forwarding_;
    std::vector<KnownTest> tests_;
    std::vector<std::size_t> order_;
    //! A failure ended a fail-fast run.
    bool stopped_ = false;
    //! How many tests failed because the process ended while they ran alone.
    std::size_t process_ends_reported_ = 0;
    //! Results of tests run again alone, held until all of them have run.
    std::optional<std::vector<TestCompletion>> held_results_;
};

}  // namespace

IoStatus run_supervised(const RunConfig& config, std::span<const TestCase> table,
                        std::span<const QueuedTest> queue, const RunEventHandler& on_event,
                        std::optional<std::chrono::seconds> time_limit) {
    // Processes the tests leave behind come to this process, which ends them.
    QOR_TRY(adopt_orphaned_descendants());
    IoResult<TerminationForwarding> installed = TerminationForwarding::install();
    if (!installed)
        return installed.error();
    TerminationForwarding& forwarding = *installed;
    const IoStatus ran = Supervisor(config, table, queue, on_event, time_limit, forwarding).run();
    if (forwarding.received())
        forwarding.end_by_received_signal();
    return ran;
}

}  // namespace qor
