// What a crash of the process leaves behind in the default run, where the
// tests run on threads of the run's own process. When a thread of the run
// gets a fatal signal (a segmentation or bus fault that is not a stack
// overflow, a floating-point or illegal-instruction fault, SIGABRT from
// abort(), a failed assert or a double free the C library catches), then
// before the process ends by that same signal standard error gets
//   "\nerror: test `NAME` crashed: signal 11 (SIGSEGV), fault address 0x0\n"
//     (", fault address ..." only where the kernel gives one)
//   "note: test `OTHER` was running too\n" for each other test running,
//   "---- NAME stdout ----\n" and what the test printed so far, when its
//     output is captured and not empty,
//   a backtrace of the faulting thread when QOR_BACKTRACE asks for one;
// then the report is completed as at the end of a run: the crashed test
// fails with "the test process was killed by signal 11 (SIGSEGV)" and its
// captured output, and the summary follows (the json stream's suite event,
// the end of the JUnit document, the report file written and put in place).
// Results reported before the crash stay. A crash on a thread that works for
// no test says "error: a thread outside any test crashed: ..." and names
// every running test with "note: test `X` was running\n"; no test fails.
// A fatal signal that another process sent, and the harness's own aborts
// (which report on their own), end the process as before, without this.
// When the report cannot be completed in time (the heap or a lock it needs
// is held by the crashed thread), what was written stays, the report file's
// partial document is removed, and the process ends by the signal all the same.
#pragma once

#include <sys/types.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include "core/io_error.hpp"
#include "core/run_event.hpp"
#include "panic/backtrace.hpp"
#include "panic/fatal_signal.hpp"
#include "panic/test_context.hpp"
#include "report/run_reporter.hpp"
#include "run/run_loop.hpp"

namespace qor {

class CrashReportGuard {
  public:
    //! Arms the crash report for a run of `queue`, at most `thread_count` tests
    //! at once, whose events reach `reporter` (which must outlive the guard)
    //! through forward(). `partial_report_file` is the report file's partial
    //! document, if the run writes one; `started` is when the run started.
    //! The error when the report's thread or its pipes cannot be set up.
    static IoResult<std::unique_ptr<CrashReportGuard>> arm(
        RunReporter& reporter, std::span<const QueuedTest> queue, std::size_t thread_count,
        std::optional<std::string> partial_report_file,
        std::chrono::steady_clock::time_point started);
    //! Disarms; a crash being reported keeps the calling thread here until
    //! the process ends by its signal.
    ~CrashReportGuard();
    CrashReportGuard(const CrashReportGuard&) = delete;
    CrashReportGuard& operator=(const CrashReportGuard&) = delete;

    //! Hands `event` to the reporter under the report lock and keeps the list
    //! of tests started and not yet reported.
    IoStatus forward(RunEvent event);

  private:
    //! Text written from the signal handler: gathered in a buffer prepared in
    //! advance and written to standard error whenever it fills, and at the end.
    class HandlerText {
      public:
        void add(std::string_view text);
        void add_decimal(unsigned long value);
        void add_hexadecimal(unsigned long value);
        void flush();

      private:
        std::array<char, 4096> buffer_{};
        std::size_t used_ = 0;
    };

    CrashReportGuard(RunReporter& reporter, std::span<const QueuedTest> queue,
                     std::size_t thread_count, std::optional<std::string> partial_report_file,
                     std::chrono::steady_clock::time_point started);
    IoStatus start();

    static void on_fatal_signal(int signal, const siginfo_t& info);
    //! The report on the faulting thread: async-signal-safe.
    void report_crash(int signal, const siginfo_t& info);
    //! A fatal signal while a crash is reported: inside the report it ends the
    //! process by the first crash's signal; on another thread it waits for that end.
    void on_signal_during_report();
    void write_crash_lines(int signal, const siginfo_t& info, const TestContext* context);
    void write_captured_output(const TestContext& context);
    //! Wakes the report's thread and waits, for a bounded time, until it has
    //! completed the report; false when it has not (it failed, or ran out of time).
    bool completed_by_report_thread();

    void report_thread_main();
    //! On the report's thread: the backtrace, then the report's completion;
    //! false when the report could not be ended.
    bool complete_report();
    const QueuedTest* running_test_named(std::string_view name) const;

    RunReporter& reporter_;
    //! Held by whoever writes the report; the report's thread keeps it for good.
    std::mutex report_lock_;
    const std::vector<QueuedTest> queue_;
    std::unordered_map<std::string_view, const QueuedTest*> by_name_;
    //! The tests started and not yet reported, read by the signal handler.
    std::unique_ptr<std::atomic<const QueuedTest*>[]> running_;
    std::size_t running_slots_;
    const std::optional<std::string> partial_report_file_;
    const std::chrono::steady_clock::time_point started_;
    //! What the setting asked for when the guard was armed: the debugging
    //! information is loaded for it. A panic report written before the crash
    //! chooses the process's mode, which then holds for the crash too.
    const BacktraceMode mode_asked_at_start_;
    const pid_t process_;

    int wake_pipe_[2] = {-1,
                         -1};  //!< the faulting thread (or the guard's end) to the report's thread
    int done_pipe_[2] = {-1, -1};  //!< the report's thread to the faulting thread
    std::thread report_thread_;
    std::atomic<long> report_thread_id_{0};

    // The crash, written by the faulting thread before it wakes the report's thread.
    std::atomic<int> crash_signal_{0};
    std::atomic<long> crashing_thread_id_{0};
    std::atomic<const TestContext*> crashed_context_{nullptr};
    std::atomic<BacktraceMode> crash_backtrace_mode_{BacktraceMode::off};
    std::array<BacktraceFrame, 256> frames_{};
    std::atomic<std::size_t> frame_count_{0};
    HandlerText text_;

    std::optional<FatalSignalHandlers> handlers_;
};

}  // namespace qor
