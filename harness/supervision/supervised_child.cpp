#include "supervision/supervised_child.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/fd_output.hpp"
#include "core/process_exit.hpp"
#include "core/settings.hpp"
#include "panic/capture.hpp"
#include "panic/panic_report.hpp"
#include "panic/test_context.hpp"
#include "registry/run_actions.hpp"
#include "run/run_loop.hpp"
#include "supervision/supervision_messages.hpp"
#include "supervision/supervision_settings.hpp"
#include "supervision/time_limit_watch.hpp"

namespace qor {
namespace {

// Messages are gathered and written in one piece when the run loop flushes
// (before a body runs and before it waits), or when this much has gathered.
constexpr std::size_t write_out_size = 64 * 1024;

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
//
// Each batch of messages starts with how far the output files had grown, when
// they grew since the last batch: the bytes before that were written before
// the batch's events happened. At one thread no body runs between a batch's
// first event and its flush, so a test's own writes fall between the reports
// of its start and of its result, as in an unsupervised run.
class ChildChannel {
  public:
    explicit ChildChannel(SupervisionChannel ends) : ends_(ends) {}

    IoStatus send(const ChildMessage& message) {
        const std::lock_guard lock(mutex_);
        QOR_TRY(append(message));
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
        QOR_TRY(append(message));
        return write_out();
    }

    //! Sends a Flush and writes out everything gathered; nothing when
    //! nothing new is to be reported, since each write wakes the parent,
    //! which the tests' processors would pay for.
    IoStatus flush() {
        if (!unflushed_)
            return {};
        unflushed_ = false;
        return send_now({ChildMessage::Flush{}});
    }

  private:
    IoStatus append(const ChildMessage& message) {
        if (buffer_.empty()) {
            IoResult<OutputSizes> sizes =
                output_sizes(ends_.standard_output_file, ends_.standard_error_file);
            if (!sizes)
                return sizes.error();
            if (*sizes != reported_sizes_) {
                append_message(buffer_, {ChildMessage::Output{*sizes}});
                reported_sizes_ = *sizes;
            }
        }
        append_message(buffer_, message);
        return {};
    }

    IoStatus write_out() {
        const IoStatus written = write_all_fd(ends_.events_fd, buffer_);
        buffer_.clear();
        return written;
    }

    SupervisionChannel ends_;
    pid_t owner_ = ::getpid();
    std::mutex mutex_;
    std::string buffer_;
    OutputSizes reported_sizes_;
    // The main thread's alone: messages were sent since the last Flush.
    bool unflushed_ = false;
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
        if (std::holds_alternative<RunEvent::Flush>(event.value))
            return channel_.flush();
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
    // Read once, before any test runs: the processes the tests start must not
    // take themselves for this process. unsetenv fails only for a name that
    // is empty or holds '=', which this one does not.
    (void)::unsetenv(std::string(settings::supervised_channel.name).c_str());
    int fds[4];
    std::string_view rest = *text;
    for (std::size_t i = 0; i < std::size(fds); ++i) {
        const bool last = i + 1 == std::size(fds);
        const std::size_t comma = last ? rest.size() : rest.find(',');
        if (comma == std::string_view::npos)
            return std::nullopt;
        const std::optional<int> read = descriptor(rest.substr(0, comma));
        if (!read)
            return std::nullopt;
        fds[i] = *read;
        rest.remove_prefix(last ? comma : comma + 1);
    }
    return SupervisionChannel{fds[0], fds[1], fds[2], fds[3]};
}

void run_supervised_child(RunConfig config, std::span<const TestCase> table,
                          SupervisionChannel ends) {
    // The processes the tests start must not hold the channel open: the
    // parent learns of this process's end from the channel's end. They get
    // the output files as their standard output and error alone.
    for (const int fd :
         {ends.commands_fd, ends.events_fd, ends.standard_output_file, ends.standard_error_file}) {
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

    ChildChannel channel(ends);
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
    if (!ran || !channel.flush() || !run_end_actions() || !channel.send_now({ChildMessage::Done{}}))
        exit_process(101);
    exit_process(0);
}

}  // namespace qor
