// Records what the run loop reports, for tests that drive it with a table of tests.
#pragma once

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "entry/run_tests.hpp"

namespace qor_test {

//! A test table entry with a name, a body and the rest of its fields defaulted.
inline qor::TestCase table_entry(std::string name, qor::TestBody body, bool ignored = false) {
    return {qor::TestMeta{.name = std::move(name), .ignored = ignored}, body};
}

//! The events as short texts ("W name", "T name", "R name") plus the full
//! completions; flushes are counted apart, with the count each Wait saw.
class EventLog {
  public:
    qor::RunEventHandler handler() {
        return [this](qor::RunEvent event) { return record(std::move(event)); };
    }
    const std::vector<std::string>& entries() const { return entries_; }
    const std::vector<qor::TestCompletion>& results() const { return results_; }
    //! The completion reported for `name`; fails the test when there is none.
    const qor::TestCompletion& result(const std::string& name) const;
    //! Flushes so far; safe to read from test bodies while the loop runs.
    std::size_t flushes() const { return flushes_.load(); }
    //! Flushes that came before the Wait of `name`.
    std::size_t flushes_before_wait(const std::string& name) const {
        return flushes_before_wait_.at(name);
    }

  private:
    qor::IoStatus record(qor::RunEvent event);

    std::vector<std::string> entries_;
    std::vector<qor::TestCompletion> results_;
    std::atomic<std::size_t> flushes_{0};
    std::map<std::string, std::size_t> flushes_before_wait_;
};

inline const qor::TestCompletion& EventLog::result(const std::string& name) const {
    for (const qor::TestCompletion& completion : results_) {
        if (completion.meta.name == name)
            return completion;
    }
    throw std::out_of_range("no result for " + name);
}

inline qor::IoStatus EventLog::record(qor::RunEvent event) {
    if (const auto* filtered_out = std::get_if<qor::RunEvent::FilteredOut>(&event.value)) {
        entries_.push_back("filtered_out " + std::to_string(filtered_out->count));
    } else if (const auto* filtered = std::get_if<qor::RunEvent::Filtered>(&event.value)) {
        entries_.push_back("filtered " + std::to_string(filtered->count));
    } else if (const auto* wait = std::get_if<qor::RunEvent::Wait>(&event.value)) {
        entries_.push_back("W " + wait->meta.name);
        flushes_before_wait_[wait->meta.name] = flushes_.load();
    } else if (std::holds_alternative<qor::RunEvent::Flush>(event.value)) {
        ++flushes_;
    } else if (const auto* timeout = std::get_if<qor::RunEvent::Timeout>(&event.value)) {
        entries_.push_back("T " + timeout->meta.name);
    } else {
        auto& result = std::get<qor::RunEvent::Result>(event.value);
        entries_.push_back("R " + result.completion.meta.name);
        results_.push_back(std::move(result.completion));
    }
    return {};
}

//! A door bodies wait at until a test opens it; closed again at the start of each test.
class Gate {
  public:
    void close() {
        const std::lock_guard lock(mutex_);
        open_ = false;
    }
    void open() {
        {
            const std::lock_guard lock(mutex_);
            open_ = true;
        }
        opened_.notify_all();
    }
    void wait() {
        std::unique_lock lock(mutex_);
        opened_.wait(lock, [this] { return open_; });
    }

  private:
    std::mutex mutex_;
    std::condition_variable opened_;
    bool open_ = false;
};

}  // namespace qor_test
