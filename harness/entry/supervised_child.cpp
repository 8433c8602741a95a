#include "entry/supervised_child.hpp"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/fd_output.hpp"
#include "core/settings.hpp"
#include "entry/process_exit.hpp"
#include "entry/run_actions.hpp"
#include "entry/supervision_messages.hpp"
#include "entry/supervision_settings.hpp"
#include "entry/time_limit_watch.hpp"
#include "panic/capture.hpp"
#include "panic/panic_report.hpp"
#include "panic/test_context.hpp"
#include "run/run_loop.hpp"

namespace qor {
namespace {

// Messages are gathered and written in one piece when the run loop flushes
// (before a body runs and before it waits), or when this much has gathered.
constexpr std::size_t write_out_size = 64 * 1024;

// How long a child that runs one test at a time looks for the parent's
// acknowledgement before it sleeps until it comes. The parent answers within
// tens of microseconds when it gets a processor at once; woken from sleep,
// the child would take as long again. 10,000 trivial tests took 0.82 times
// as long as with sleeping at once. With more threads the tests keep the
// processors busy, and a looking child takes one from them or from the
// reader of the report: 2,000 tests of 1 ms at 2 threads took 1.16 times as
// long, so such a child sleeps at once.
constexpr auto acknowledgement_spin = std::chrono::microseconds(100);

std::optional<int> descriptor(std::string_view text) {
    int fd = -1;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), fd);
    if (error != std::errc() || end != text.data() + text.size() || fd < 0)
        return std::nullopt;
    return fd;
}

IoStatus read_exactly(int fd, char* into, std::size_t size) {
    while (size > 0) {
        const ssize_t got = ::read(fd, into, size);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return IoError::last_os_error();
        if (got == 0)
            return IoError::custom("UnexpectedEof", "the supervising process closed the channel");
        into += got;
        size -= static_cast<std::size_t>(got);
    }
    return {};
}

IoResult<RunPlan> read_plan(int fd) {
    std::size_t size = 0;
    QOR_TRY(read_exactly(fd, reinterpret_cast<char*>(&size), sizeof size));
    std::string record(size, '\0');
    QOR_TRY(read_exactly(fd, record.data(), size));
    std::optional<RunPlan> plan = decode_plan(record);
    if (!plan)
        return IoError::custom("InvalidData", "the supervising process sent no valid plan");
    return std::move(*plan);
}

// The child's end of the channel. The main thread sends the run's events; a
// test thread whose panic ends the process sends its captured output, so
// sends are serialised.
class ChildChannel {
  public:
    ChildChannel(SupervisionChannel ends, bool one_at_a_time)
        : ends_(ends), one_at_a_time_(one_at_a_time) {}

    IoStatus send(const ChildMessage& message) {
        const std::lock_guard lock(mutex_);
        append_message(buffer_, message);
        unflushed_ = true;
        if (buffer_.size() >= write_out_size)
            return write_out();
        return {};
    }

    //! Sends `message` and writes out everything gathered.
    IoStatus send_now(const ChildMessage& message) {
        // A process a test forked shares the channel but is not the child
        // the parent follows: it must send nothing.
        if (::getpid() != owner_)
            return {};
        const std::lock_guard lock(mutex_);
        append_message(buffer_, message);
        return write_out();
    }

    //! Sends a Flush and writes out everything gathered. With
    //! `before_bodies`, waits until the parent has reported it: what the
    //! next body writes to the terminal itself (uncaptured output, direct
    //! writes) follows the report there. A flush with nothing new to report
    //! sends nothing: each one wakes the parent, which the tests' processors
    //! would pay for.
    IoStatus flush(bool before_bodies) {
        const bool acknowledge = before_bodies && (unflushed_ || unacknowledged_);
        if (!unflushed_ && !acknowledge)
            return {};
        QOR_TRY(send_now({ChildMessage::Flush{acknowledge}}));
        unflushed_ = false;
        unacknowledged_ = !acknowledge;
        if (!acknowledge)
            return {};
        return read_acknowledgement();
    }

  private:
    IoStatus read_acknowledgement() {
        if (one_at_a_time_) {
            const auto give_up = std::chrono::steady_clock::now() + acknowledgement_spin;
            pollfd ready{ends_.commands_fd, POLLIN, 0};
            while (::poll(&ready, 1, 0) == 0 && std::chrono::steady_clock::now() < give_up) {
            }
        }
        char acknowledgement = 0;
        return read_exactly(ends_.commands_fd, &acknowledgement, 1);
    }

    IoStatus write_out() {
        const IoStatus written = write_all_fd(ends_.events_fd, buffer_);
        buffer_.clear();
        return written;
    }

    SupervisionChannel ends_;
    bool one_at_a_time_;
    pid_t owner_ = ::getpid();
    std::mutex mutex_;
    std::string buffer_;
    // The main thread's alone: messages sent since the last Flush, and
    // whether the parent may not have reported everything flushed so far.
    bool unflushed_ = false;
    bool unacknowledged_ = false;
};

// Turns the run loop's events into messages; a test is known by its id.
class EventSender {
  public:
    EventSender(ChildChannel& channel, std::span<const QueuedTest> queue) : channel_(channel) {
        ids_.reserve(queue.size());
        for (const QueuedTest& test : queue)
            ids_.emplace(test.meta.name, test.test_id);
    }

    IoStatus operator()(RunEvent event) {
        if (const auto* wait = std::get_if<RunEvent::Wait>(&event.value))
            return channel_.send({ChildMessage::Started{id_of(wait->meta)}});
        if (const auto* timeout = std::get_if<RunEvent::Timeout>(&event.value))
            return channel_.send({ChildMessage::LongRunning{id_of(timeout->meta)}});
        if (auto* result = std::get_if<RunEvent::Result>(&event.value)) {
            // The parent knows the test from its id; the meta need not travel.
            result->completion.meta = {};
            return channel_.send({ChildMessage::Result{std::move(result->completion)}});
        }
        if (const auto* flush = std::get_if<RunEvent::Flush>(&event.value))
            return channel_.flush(flush->before_bodies);
        // The parent sends the selection's counts itself.
        return {};
    }

    //! The id of the test named `name`; nothing for a name the plan lacks.
    std::optional<std::size_t> find(const std::string& name) const {
        const auto found = ids_.find(name);
        if (found == ids_.end())
            return std::nullopt;
        return found->second;
    }

  private:
    std::size_t id_of(const TestMeta& meta) const { return find(meta.name).value_or(0); }

    ChildChannel& channel_;
    std::unordered_map<std::string, std::size_t> ids_;
};

// A panic that ends the process reports into the test's capture as usual;
// the captured bytes, report included, are then sent to the parent, which
// shows them with the test's failure.
std::shared_ptr<const PanicReportRoutine> crash_output_routine(ChildChannel& channel,
                                                               const EventSender& sender) {
    return std::make_shared<const PanicReportRoutine>(
        [&channel, &sender](const PanicRecord& record) {
            report_panic(record);
            if (record.can_unwind)
                return;
            const SharedTestContext context = current_test_context();
            forget_test_context();
            if (!context || !context->capture())
                return;
            const SharedCapture& capture = context->capture();
            const std::optional<std::size_t> id = sender.find(context->test().name);
            if (!id)
                return;
            const std::string output(capture->take_contents().kept.text());
            // The process is about to end; a failed send leaves only the parent's message.
            (void)channel.send_now({ChildMessage::CrashOutput{*id, output}});
        });
}

// The parent checked the settings before it started this process.
std::optional<std::chrono::seconds> time_limit() {
    const auto settings = read_supervision_settings();
    if (const auto* read = std::get_if<SupervisionSettings>(&settings))
        return read->time_limit;
    return std::nullopt;
}

// Under a time limit each body runs watched; a test past the limit is told
// to the parent, with its stack, and the parent ends this process. Nothing
// without a limit. A watch that cannot start leaves the parent's own
// deadline, which ends such a test all the same, without its stack.
std::unique_ptr<TimeLimitWatch> watch_time_limit(ChildChannel& channel,
                                                 std::vector<QueuedTest>& queue) {
    const std::optional<std::chrono::seconds> limit = time_limit();
    if (!limit)
        return nullptr;
    IoResult<std::unique_ptr<TimeLimitWatch>> watch =
        TimeLimitWatch::start(*limit, [&channel](std::size_t test_id, std::string output) {
            // A failed send leaves the parent's own deadline to end the test.
            (void)channel.send_now({ChildMessage::TimedOut{test_id, std::move(output)}});
        });
    if (!watch)
        return nullptr;
    for (QueuedTest& test : queue)
        test.body = (*watch)->watched(test.test_id, std::move(test.body));
    return std::move(*watch);
}

}  // namespace

std::optional<SupervisionChannel> inherited_supervision_channel() {
    const std::optional<std::string> text = read_setting(settings::supervised_channel).value;
    if (!text)
        return std::nullopt;
    const std::size_t comma = text->find(',');
    if (comma == std::string::npos)
        return std::nullopt;
    const std::optional<int> commands = descriptor(std::string_view(*text).substr(0, comma));
    const std::optional<int> events = descriptor(std::string_view(*text).substr(comma + 1));
    if (!commands || !events)
        return std::nullopt;
    return SupervisionChannel{*commands, *events};
}

void run_supervised_child(RunConfig config, std::span<const TestCase> table,
                          SupervisionChannel ends) {
    // The processes the tests start must not hold the channel open: the
    // parent learns of this process's end from the channel's end.
    for (const int fd : {ends.commands_fd, ends.events_fd}) {
        if (::fcntl(fd, F_SETFD, FD_CLOEXEC) == -1)
            exit_process(101);
    }
    IoResult<RunPlan> plan = read_plan(ends.commands_fd);
    if (!plan)
        exit_process(101);
    std::vector<QueuedTest> queue;
    queue.reserve(plan.value().tests.size());
    for (const PlannedTest& planned : plan.value().tests) {
        if (planned.table_index >= table.size())
            exit_process(101);
        queue.push_back({table[planned.table_index], planned.test_id});
        // As the selection does: a run that includes ignored tests runs them.
        if (config.ignored_mode != IgnoredMode::skip)
            queue.back().meta.ignored = false;
    }
    config.thread_count = plan.value().thread_count;

    ChildChannel channel(ends, config.thread_count == 1);
    EventSender sender(channel, queue);
    if (!config.no_capture)
        install_report_routine(crash_output_routine(channel, sender));
    // A child that ends before its first test, or after its last one without
    // saying it is done, fails the run in the parent.
    const std::unique_ptr<TimeLimitWatch> watch = watch_time_limit(channel, queue);
    if (!run_start_actions())
        exit_process(101);
    const IoStatus ran =
        run_loop(config, queue, [&sender](RunEvent event) { return sender(std::move(event)); });
    // The last results are reported before the end actions run: an end
    // action that ends the process must not take them with it, and what one
    // writes to the terminal itself follows them, as a body's writes do.
    if (!ran || !channel.flush(true) || !run_end_actions() ||
        !channel.send_now({ChildMessage::Done{}}))
        exit_process(101);
    exit_process(0);
}

}  // namespace qor
