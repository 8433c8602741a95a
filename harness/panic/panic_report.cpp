#include "panic/panic_report.hpp"

#include <array>
#include <atomic>
#include <cstdio>
#include <iterator>
#include <mutex>
#include <optional>
#include <string>

#include <fmt/format.h>

#include "core/fd_output.hpp"
#include "core/settings.hpp"
#include "core/source_place.hpp"
#include "panic/backtrace.hpp"
#include "panic/backtrace_mode.hpp"
#include "panic/panic.hpp"
#include "panic/stack_room.hpp"
#include "panic/test_context.hpp"
#include "panic/thread_identity.hpp"

namespace qor {
namespace {

constexpr std::size_t message_buffer_size = 512;

// Collecting and naming a backtrace's frames reads debug information, which
// takes far more stack than the rest of the report; a thread with less room
// than this left gets the report without it. A test thread of the smallest
// size the harness gives (256 KiB) still has more than this left when its
// body panics, in every build (122 KiB under the thread sanitizer).
constexpr std::size_t backtrace_stack_room = std::size_t{64} << 10;

// Process-wide: only the first report of the process shows the backtrace note.
std::atomic<bool> note_shown{false};

// Process-wide: serialises whole reports, so reports of panics on different
// threads never mix on standard error.
std::mutex report_lock;

// Process-wide: the routine every panic reports through; null selects the standard one.
std::atomic<std::shared_ptr<const PanicReportRoutine>> installed_routine;

// Where a report went into a capture buffer, and its text.
struct CapturedReport {
    std::weak_ptr<CaptureBuffer> buffer;
    std::size_t offset = 0;
    std::string text;
};

// Per-thread by nature: this thread's latest report that went into a capture,
// so that a panic which turns out unable to unwind can take it back out.
thread_local CapturedReport last_captured_report;

// Held until the process ends, so no other thread's printing follows what a
// dying thread writes last.
void lock_standard_streams_for_good() {
    ::flockfile(stdout);
    ::flockfile(stderr);
}

// The process is about to abort; a failed write has no one to report to.
void flush_to_standard_output(std::string_view captured) {
    (void)std::fflush(stdout);
    (void)write_all_fd(1, captured);
}

class StandardErrorDestination final : public ReportDestination {
  public:
    IoStatus write(std::string_view bytes) override { return write_all_fd(2, bytes); }
};

// An output iterator for {fmt} that passes text to a destination in chunks,
// for a message part too long for the one-write buffer.
class ChunkedWriter {
  public:
    explicit ChunkedWriter(ReportDestination& destination) : destination_(destination) {}

    struct Iterator {
        using iterator_category = std::output_iterator_tag;
        using value_type = void;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = void;
        ChunkedWriter* writer;
        Iterator& operator*() { return *this; }
        Iterator& operator++() { return *this; }
        Iterator operator++(int) { return *this; }
        Iterator& operator=(char c) {
            writer->put(c);
            return *this;
        }
    };

    Iterator iterator() { return Iterator{this}; }

    void put(char c) {
        if (used_ == chunk_.size())
            send_chunk();
        chunk_[used_++] = c;
    }

    //! Sends what is left; returns the first write error, if any.
    IoStatus finish() {
        send_chunk();
        return status_;
    }

  private:
    // After a failed write the rest is dropped; `finish` reports the failure.
    void send_chunk() {
        if (used_ != 0 && status_.ok())
            status_ = destination_.write({chunk_.data(), used_});
        used_ = 0;
    }

    ReportDestination& destination_;
    std::array<char, message_buffer_size> chunk_{};
    std::size_t used_ = 0;
    IoStatus status_;
};

constexpr std::string_view message_part_format = "\nthread '{}' ({}) panicked at {}:\n{}\n";

std::string_view report_message(const FailurePayload& payload) {
    return payload.text().value_or(non_text_payload_message);
}

// The message part goes out in one write when it fits the stack buffer, so a
// short report reaches standard error whole even while other threads print.
IoStatus write_message_part(ReportDestination& destination, const PanicRecord& record) {
    const auto& location = record.location;
    const std::string_view name = thread_display_name();
    const long tid = current_thread_id();
    const std::string_view message = report_message(record.payload);
    std::array<char, message_buffer_size> buffer;
    const auto formatted =
        fmt::format_to_n(buffer.data(), buffer.size(), message_part_format, name, tid,
                         SourcePlace{location.file, location.line, location.column}, message);
    if (formatted.size <= buffer.size())
        return destination.write({buffer.data(), formatted.size});
    ChunkedWriter writer(destination);
    fmt::format_to(writer.iterator(), message_part_format, name, tid,
                   SourcePlace{location.file, location.line, location.column}, message);
    return writer.finish();
}

std::optional<BacktraceMode> chosen_mode(const PanicRecord& record) {
    if (record.no_backtrace)
        return std::nullopt;
    // A panic during another panic's clean-up is rare and confusing: show all of it.
    if (panic_depth() >= 2)
        return BacktraceMode::full;
    return backtrace_mode();
}

void write_report(ReportDestination& destination, const PanicRecord& record,
                  std::optional<BacktraceMode> mode) {
    const std::lock_guard lock(report_lock);
    // A report that cannot be written has nowhere else to go; the panic proceeds regardless.
    if (!write_message_part(destination, record).ok())
        return;
    if (!mode)
        return;
    if (*mode != BacktraceMode::off) {
        const std::optional<std::size_t> room = stack_room_left();
        if (room && *room < backtrace_stack_room) {
            (void)destination.write(fmt::format(
                "note: no backtrace: only {} KiB of this thread's stack are left, too little to "
                "collect one\n",
                *room >> 10));
        } else {
            (void)write_backtrace(destination, *mode);
        }
    } else if (!note_shown.exchange(true)) {
        (void)destination.write(
            fmt::format("note: run with `{}=1` environment variable to display a backtrace\n",
                        settings::backtrace.name));
    }
}

}  // namespace

void report_panic(const PanicRecord& record) {
    const std::optional<BacktraceMode> mode = chosen_mode(record);
    const SharedTestContext context = current_test_context();
    if (context && context->capture()) {
        const SharedCapture& capture = context->capture();
        // The context is set aside while the report is written, so that
        // nothing the report does can print into the capture twice; the
        // report lands in it as one piece.
        const TestContextScope set_aside(nullptr);
        TextDestination text;
        write_report(text, record, mode);
        const std::size_t offset = capture->append(text.text);
        last_captured_report = {capture, offset, std::move(text.text)};
        return;
    }
    StandardErrorDestination standard_error;
    write_report(standard_error, record, mode);
}

void call_report_routine(const PanicRecord& record) {
    if (const auto routine = installed_routine.load()) {
        (*routine)(record);
    } else {
        report_panic(record);
    }
}

std::shared_ptr<const PanicReportRoutine> install_report_routine(
    std::shared_ptr<const PanicReportRoutine> routine) {
    return installed_routine.exchange(std::move(routine));
}

void move_captured_report_to_standard_error() {
    lock_standard_streams_for_good();
    const SharedTestContext context = current_test_context();
    if (!context || !context->capture())
        return;
    const SharedCapture& capture = context->capture();
    // Set aside while the bytes go out, so nothing lands in the capture any more.
    const TestContextScope set_aside(nullptr);
    // Read in place: at the end of a large capture there may be no memory
    // for a copy of it.
    const CapturedReport& report = last_captured_report;
    const bool same_buffer = report.buffer.lock() == capture;
    capture->read_contents([&report, same_buffer](std::string_view captured) {
        const bool report_in_place = same_buffer && report.offset <= captured.size() &&
                                     captured.substr(report.offset).starts_with(report.text);
        if (!report_in_place) {
            flush_to_standard_output(captured);
            return;
        }
        flush_to_standard_output(captured.substr(0, report.offset));
        (void)write_all_fd(1, captured.substr(report.offset + report.text.size()));
        (void)write_all_fd(2, report.text);
    });
}

void flush_captured_output_for_good() {
    lock_standard_streams_for_good();
    const SharedTestContext context = current_test_context();
    forget_test_context();
    if (context && context->capture())
        context->capture()->read_contents(flush_to_standard_output);
}

CaptureFlushOnAbort::CaptureFlushOnAbort() {
    auto wrapper = std::make_shared<const PanicReportRoutine>(
        [previous = installed_routine.load()](const PanicRecord& record) {
            // Set aside while the report is written when the process ends
            // next, so that the report goes to standard error.
            std::optional<TestContextScope> set_aside;
            if (!record.can_unwind) {
                lock_standard_streams_for_good();
                const SharedTestContext context = current_test_context();
                set_aside.emplace(nullptr);
                if (context && context->capture())
                    context->capture()->read_contents(flush_to_standard_output);
            }
            if (previous) {
                (*previous)(record);
            } else {
                report_panic(record);
            }
        });
    wrapped_ = install_report_routine(std::move(wrapper));
}

CaptureFlushOnAbort::~CaptureFlushOnAbort() {
    install_report_routine(std::move(wrapped_));
}

}  // namespace qor
