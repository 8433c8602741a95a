// Report writers' standard output kept in memory, for tests of the writers.
#pragma once

#include <algorithm>
#include <cerrno>
#include <memory>
#include <optional>
#include <string>

#include "core/console_output.hpp"
#include "core/run_event.hpp"

namespace report_test {

//! What a writer wrote. Colour changes show as "{red}", "{green}",
//! "{yellow}" and "{reset}" when the output claims to support colour.
struct RecordedOutput {
    std::string text;
    bool supports_colour = false;
    //! Bytes were appended since the last flush.
    bool unflushed = false;
    std::size_t writes = 0;
    //! Bytes appended since the last flush, and the most there ever were:
    //! what the output would have held at once.
    std::size_t unflushed_bytes = 0;
    std::size_t most_unflushed_bytes = 0;
    //! The append call (counted from 1) that fails with a broken pipe.
    std::optional<std::size_t> failing_write;
};

class MemoryOutput : public qor::ConsoleOutput {
  public:
    explicit MemoryOutput(RecordedOutput& recorded) : recorded_(recorded) {}

    qor::IoStatus append(std::string_view bytes) override {
        if (++recorded_.writes == recorded_.failing_write)
            return qor::IoError::os(EPIPE);
        recorded_.text += bytes;
        recorded_.unflushed = true;
        recorded_.unflushed_bytes += bytes.size();
        recorded_.most_unflushed_bytes =
            std::max(recorded_.most_unflushed_bytes, recorded_.unflushed_bytes);
        return {};
    }
    qor::IoStatus flush() override {
        recorded_.unflushed = false;
        recorded_.unflushed_bytes = 0;
        return {};
    }
    bool supports_colour() const override { return recorded_.supports_colour; }
    qor::IoResult<bool> set_foreground(qor::Colour colour) override {
        switch (colour) {
            case qor::Colour::red:
                return write_marker("{red}");
            case qor::Colour::green:
                return write_marker("{green}");
            case qor::Colour::yellow:
                return write_marker("{yellow}");
            case qor::Colour::cyan:
                break;
        }
        return write_marker("{cyan}");
    }
    qor::IoResult<bool> reset_colour() override { return write_marker("{reset}"); }

  private:
    qor::IoResult<bool> write_marker(std::string_view marker) {
        QOR_TRY(append(marker));
        return true;
    }

    RecordedOutput& recorded_;
};

inline std::unique_ptr<qor::ConsoleOutput> memory_output(RecordedOutput& recorded) {
    return std::make_unique<MemoryOutput>(recorded);
}

inline qor::TestMeta test_meta(std::string name, qor::TestKind kind = qor::TestKind::integration) {
    qor::TestMeta meta;
    meta.name = std::move(name);
    meta.kind = kind;
    return meta;
}

inline qor::TestMeta ignored_meta(std::string name, std::optional<std::string> reason) {
    qor::TestMeta meta = test_meta(std::move(name));
    meta.ignored = true;
    meta.ignore_message = std::move(reason);
    return meta;
}

inline qor::TestCompletion completion(qor::TestMeta meta, qor::Outcome outcome,
                                      std::string output = {},
                                      std::optional<std::chrono::nanoseconds> duration = {}) {
    return qor::TestCompletion{.test_id = 0,
                               .meta = std::move(meta),
                               .outcome = std::move(outcome),
                               .duration = duration,
                               .output = std::move(output)};
}

}  // namespace report_test
