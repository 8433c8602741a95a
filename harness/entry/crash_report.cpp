#include "entry/crash_report.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>
#include <utility>

#include <fmt/format.h>

#include "core/fd_output.hpp"
#include "panic/backtrace_mode.hpp"
#include "panic/captured_view.hpp"
#include "supervision/supervised_process.hpp"

namespace qor {
namespace {

// How long the faulting thread waits for the report's thread to complete the
// report. Completing takes milliseconds; a report's thread that is not done
// by then is stuck on a lock the crashed thread holds (the heap's, most
// likely) and never will be.
constexpr int completion_time_limit_ms = 5000;

constexpr char wake_for_crash = 'c';
constexpr char wake_to_quit = 'q';
constexpr char report_completed = 'd';
constexpr char report_failed = 'f';

// Process-wide because a signal handler reaches nothing else: the guard of
// the run in progress, null when none is armed.
std::atomic<CrashReportGuard*> armed_guard{nullptr};

// Process-wide for the same reason: set by the first thread that reports a
// crash, never cleared. The process ends by that crash's signal.
std::atomic<bool> crash_claimed{false};

static_assert(std::atomic<CrashReportGuard*>::is_always_lock_free);
static_assert(std::atomic<const QueuedTest*>::is_always_lock_free);

long kernel_thread_id() {
    return ::syscall(SYS_gettid);
}

// A fault the kernel raised (SIGSEGV, SIGBUS, SIGFPE, SIGILL); SIGABRT that
// the process raised itself (abort(), assert, the C library's checks); or one
// of the fault signals a thread sent to itself (raise, tgkill), which is the
// crash of that thread. The same signals sent by another process, or to the
// process as a whole (kill, sigqueue), reach a thread that did not send
// them, and are not crashes of a test.
bool is_crash(int signal, const siginfo_t& info) {
    if (signal == SIGABRT)
        return info.si_pid == ::getpid();
    return raised_by_a_fault(info) || (info.si_code == SI_TKILL && info.si_pid == ::getpid());
}

bool has_fault_address(int signal, const siginfo_t& info) {
    return signal != SIGABRT && raised_by_a_fault(info);
}

[[noreturn]] void wait_for_the_process_to_end() {
    while (true)
        ::pause();
}

long milliseconds_since(const timespec& start) {
    timespec now{};
    (void)::clock_gettime(CLOCK_MONOTONIC, &now);
    return (now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1'000'000;
}

// Writes one byte; async-signal-safe.
bool send_byte(int fd, char byte) {
    while (true) {
        const ssize_t written = ::write(fd, &byte, 1);
        if (written == 1)
            return true;
        if (written < 0 && errno == EINTR)
            continue;
        return false;
    }
}

// Reads one byte, waiting for good; 0 at the end of the pipe.
char receive_byte(int fd) {
    char byte = 0;
    while (true) {
        const ssize_t read = ::read(fd, &byte, 1);
        if (read == 1)
            return byte;
        if (read < 0 && errno == EINTR)
            continue;
        return 0;
    }
}

class StandardErrorDestination final : public ReportDestination {
  public:
    IoStatus write(std::string_view bytes) override { return write_all_fd(2, bytes); }
};

}  // namespace

IoResult<std::unique_ptr<CrashReportGuard>> CrashReportGuard::arm(
    RunReporter& reporter, std::span<const QueuedTest> queue, std::size_t thread_count,
    std::optional<std::string> partial_report_file, std::chrono::steady_clock::time_point started) {
    std::unique_ptr<CrashReportGuard> guard(new CrashReportGuard(
        reporter, queue, thread_count, std::move(partial_report_file), started));
    QOR_TRY(guard->start());
    return guard;
}

CrashReportGuard::CrashReportGuard(RunReporter& reporter, std::span<const QueuedTest> queue,
                                   std::size_t thread_count,
                                   std::optional<std::string> partial_report_file,
                                   std::chrono::steady_clock::time_point started)
    : reporter_(reporter),
      queue_(queue.begin(), queue.end()),
      running_(new std::atomic<const QueuedTest*>[std::max<std::size_t>(thread_count, 1)]),
      running_slots_(std::max<std::size_t>(thread_count, 1)),
      partial_report_file_(std::move(partial_report_file)),
      started_(started),
      mode_asked_at_start_(backtrace_mode_asked_now()),
      process_(::getpid()) {
    for (const QueuedTest& test : queue_)
        by_name_.emplace(test.meta.name, &test);
    for (std::size_t slot = 0; slot < running_slots_; ++slot)
        running_[slot].store(nullptr);
}

IoStatus CrashReportGuard::start() {
    if (::pipe2(wake_pipe_, O_CLOEXEC) != 0 || ::pipe2(done_pipe_, O_CLOEXEC) != 0)
        return IoError::last_os_error();
    // The unwinder and the debugging information are loaded now, while the
    // heap can be trusted: the handler then walks the stack without either.
    if (mode_asked_at_start_ != BacktraceMode::off)
        prepare_backtrace_in_handler();
    try {
        report_thread_ = std::thread([this] { report_thread_main(); });
    } catch (const std::system_error& error) {
        return IoError::os(error.code().value());
    }
    handlers_.emplace();
    armed_guard.store(this);
    set_fatal_signal_hook(on_fatal_signal);
    return {};
}

CrashReportGuard::~CrashReportGuard() {
    // Paired with the handler, which claims the crash before it reads the
    // guard: either the handler sees no guard, or this thread sees the claim
    // (both are sequentially consistent).
    armed_guard.store(nullptr);
    if (crash_claimed.load())
        wait_for_the_process_to_end();
    set_fatal_signal_hook(nullptr);
    handlers_.reset();
    if (report_thread_.joinable()) {
        // A pipe that takes no byte is broken beyond use: closed, it ends
        // the report thread's read all the same.
        if (!send_byte(wake_pipe_[1], wake_to_quit)) {
            (void)::close(wake_pipe_[1]);
            wake_pipe_[1] = -1;
        }
        report_thread_.join();
    }
    for (int fd : {wake_pipe_[0], wake_pipe_[1], done_pipe_[0], done_pipe_[1]}) {
        if (fd != -1)
            (void)::close(fd);
    }
}

IoStatus CrashReportGuard::forward(RunEvent event) {
    const std::lock_guard lock(report_lock_);
    if (const auto* wait = std::get_if<RunEvent::Wait>(&event.value)) {
        const auto known = by_name_.find(wait->meta.name);
        for (std::size_t slot = 0; known != by_name_.end() && slot < running_slots_; ++slot) {
            if (running_[slot].load() == nullptr) {
                running_[slot].store(known->second);
                break;
            }
        }
    } else if (const auto* result = std::get_if<RunEvent::Result>(&event.value)) {
        for (std::size_t slot = 0; slot < running_slots_; ++slot) {
            const QueuedTest* running = running_[slot].load();
            if (running != nullptr && running->meta.name == result->completion.meta.name)
                running_[slot].store(nullptr);
        }
    }
    return reporter_.handle_run_event(std::move(event));
}

// --- on the faulting thread, inside the signal handler ---------------------
//
// Why this is safe. The handler runs on the thread that crashed, in whatever
// state the crash left: the heap's lock, the report lock or a capture's lock
// may be held by this very thread, and the heap may be damaged. So the
// handler itself only does async-signal-safe work: atomic loads and
// exchanges, write(2), poll(2), try-locking (never waiting for) a capture's
// mutex (the C library's trylock fails at once on a mutex that any thread
// holds, this one included), and a walk of the stack with the unwinder
// readied before the run (no allocation). Everything it writes is in memory the run prepared and
// keeps unchanged while tests run: the names of the queued tests and the
// slots of the running ones (pointers, stored atomically).
//
// Completing the report needs the heap and the report lock, which it cannot
// risk here. A thread started with the guard does that work, with ordinary
// code, and the handler waits for it for a bounded time only: if that thread
// blocks (on a lock the crashed thread holds) or crashes in turn (a damaged
// heap), the handler goes on after the time limit, or the second fault ends
// the process by the first one's signal. That thread takes the report lock
// and never releases it, so the main thread cannot write after the report's
// end. The report file's document is renamed into place only once complete;
// when completion fails or times out the partial file is removed, so a
// malformed document never stands at the final path. Finally the handler
// returns with the signal's default action restored, and the process ends by
// the same signal, core dump included.

void CrashReportGuard::on_fatal_signal(int signal, const siginfo_t& info) {
    if (!is_crash(signal, info))
        return;
    if (crash_claimed.exchange(true)) {
        if (CrashReportGuard* guard = armed_guard.load())
            guard->on_signal_during_report();
        return;
    }
    CrashReportGuard* guard = armed_guard.load();
    // A child process that a test forked shares the guard's memory, not its run.
    if (guard == nullptr || guard->process_ != ::getpid())
        return;
    guard->report_crash(signal, info);
}

void CrashReportGuard::on_signal_during_report() {
    const long thread = kernel_thread_id();
    if (thread == crashing_thread_id_.load() || thread == report_thread_id_.load())
        end_process_by_signal(crash_signal_.load());
    wait_for_the_process_to_end();
}

void CrashReportGuard::report_crash(int signal, const siginfo_t& info) {
    crash_signal_.store(signal);
    crashing_thread_id_.store(kernel_thread_id());
    const TestContext* context = current_test_context().get();
    write_crash_lines(signal, info, context);
    if (context != nullptr && context->capture())
        write_captured_output(*context);
    text_.flush();
    const BacktraceMode mode = backtrace_mode_chosen().value_or(mode_asked_at_start_);
    crash_backtrace_mode_.store(mode);
    if (mode != BacktraceMode::off)
        frame_count_.store(collect_frames_for_handler(frames_));
    crashed_context_.store(context);
    if (!completed_by_report_thread() && partial_report_file_)
        (void)::unlink(partial_report_file_->c_str());
}

void CrashReportGuard::write_crash_lines(int signal, const siginfo_t& info,
                                         const TestContext* context) {
    const std::string_view crashed =
        context != nullptr ? std::string_view(context->test().name) : std::string_view();
    if (context != nullptr && running_test_named(crashed) != nullptr) {
        text_.add("\nerror: test `");
        text_.add(crashed);
        text_.add("` crashed: signal ");
    } else if (context != nullptr) {
        text_.add("\nerror: a thread of test `");
        text_.add(crashed);
        text_.add("` crashed after the test had ended: signal ");
    } else {
        text_.add("\nerror: a thread outside any test crashed: signal ");
    }
    text_.add_decimal(static_cast<unsigned long>(signal));
    if (const char* name = ::sigabbrev_np(signal)) {
        text_.add(" (SIG");
        text_.add(name);
        text_.add(")");
    }
    if (has_fault_address(signal, info)) {
        text_.add(", fault address ");
        text_.add_hexadecimal(reinterpret_cast<unsigned long>(info.si_addr));
    }
    text_.add("\n");
    for (std::size_t slot = 0; slot < running_slots_; ++slot) {
        const QueuedTest* running = running_[slot].load();
        if (running == nullptr || (context != nullptr && running->meta.name == crashed))
            continue;
        text_.add("note: test `");
        text_.add(running->meta.name);
        text_.add(context != nullptr ? "` was running too\n" : "` was running\n");
    }
}

void CrashReportGuard::write_captured_output(const TestContext& context) {
    const CaptureBuffer::LockedView view = captured_view(context);
    if (!view) {
        text_.add("note: the test's output cannot be shown: its capture was in use\n");
        return;
    }
    if (view.bytes().empty())
        return;
    text_.add("---- ");
    text_.add(context.test().name);
    text_.add(" stdout ----\n");
    text_.add(view.bytes());
    if (!view.bytes().ends_with('\n'))
        text_.add("\n");
}

bool CrashReportGuard::completed_by_report_thread() {
    if (!send_byte(wake_pipe_[1], wake_for_crash))
        return false;
    timespec start{};
    (void)::clock_gettime(CLOCK_MONOTONIC, &start);
    while (true) {
        const long left = completion_time_limit_ms - milliseconds_since(start);
        if (left <= 0)
            return false;
        pollfd done{done_pipe_[0], POLLIN, 0};
        const int ready = ::poll(&done, 1, static_cast<int>(left));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return false;
        char byte = 0;
        const ssize_t read = ::read(done_pipe_[0], &byte, 1);
        if (read < 0 && errno == EINTR)
            continue;
        return read == 1 && byte == report_completed;
    }
}

void CrashReportGuard::HandlerText::add(std::string_view text) {
    while (!text.empty()) {
        if (used_ == buffer_.size())
            flush();
        const std::size_t taken = std::min(text.size(), buffer_.size() - used_);
        std::memcpy(buffer_.data() + used_, text.data(), taken);
        used_ += taken;
        text.remove_prefix(taken);
    }
}

void CrashReportGuard::HandlerText::add_decimal(unsigned long value) {
    char digits[24];
    std::size_t start = sizeof digits;
    do {
        digits[--start] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    add({digits + start, sizeof digits - start});
}

void CrashReportGuard::HandlerText::add_hexadecimal(unsigned long value) {
    char digits[24];
    std::size_t start = sizeof digits;
    do {
        digits[--start] = "0123456789abcdef"[value % 16];
        value /= 16;
    } while (value != 0);
    add("0x");
    add({digits + start, sizeof digits - start});
}

void CrashReportGuard::HandlerText::flush() {
    write_to_standard_error({buffer_.data(), used_});
    used_ = 0;
}

// --- on the report's thread -----------------------------------------------

void CrashReportGuard::report_thread_main() {
    report_thread_id_.store(kernel_thread_id());
    if (receive_byte(wake_pipe_[0]) != wake_for_crash)
        return;
    char outcome = report_completed;
    try {
        if (!complete_report())
            outcome = report_failed;
    } catch (...) {
        // Whatever failed, the faulting thread ends the process; what this
        // thread did not complete stays incomplete (the report file absent).
        outcome = report_failed;
    }
    (void)send_byte(done_pipe_[1], outcome);
    wait_for_the_process_to_end();
}

const QueuedTest* CrashReportGuard::running_test_named(std::string_view name) const {
    for (std::size_t slot = 0; slot < running_slots_; ++slot) {
        const QueuedTest* running = running_[slot].load();
        if (running != nullptr && running->meta.name == name)
            return running;
    }
    return nullptr;
}

bool CrashReportGuard::complete_report() {
    if (const BacktraceMode mode = crash_backtrace_mode_.load(); mode != BacktraceMode::off) {
        StandardErrorDestination destination;
        (void)write_collected_backtrace(destination, mode,
                                        std::span(frames_.data(), frame_count_.load()));
    }
    // Kept for good: the run's end is reported here, and nothing may follow it.
    report_lock_.lock();
    const int signal = crash_signal_.load();
    const TestContext* context = crashed_context_.load();
    const QueuedTest* test =
        context != nullptr ? running_test_named(context->test().name) : nullptr;
    if (test != nullptr) {
        TestCompletion crashed{
            .test_id = test->test_id,
            .meta = test->meta,
            .outcome = Outcome::failed_with_message(describe_killing_signal(signal)),
            .output =
                context->capture() ? std::string(captured_view(*context).bytes()) : std::string(),
        };
        // An error ends the report where it is; the summary is still tried.
        (void)reporter_.handle_run_event(RunEvent{RunEvent::Result{std::move(crashed)}});
    } else {
        // No running test can be charged: the run itself fails, saying where.
        (void)reporter_.handle_run_event(RunEvent{RunEvent::RunError{
            context != nullptr
                ? fmt::format("a thread of test `{}` crashed after the test had ended: {}",
                              context->test().name, describe_signal(signal))
                : fmt::format("a thread outside any test crashed: {}", describe_signal(signal))}});
    }
    reporter_.set_elapsed(std::chrono::steady_clock::now() - started_);
    return reporter_.end_run().ok();
}

}  // namespace qor
