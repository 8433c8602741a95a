#include "panic/check_record.hpp"

#include <string>
#include <utility>

#include <fmt/format.h>

#include "panic/panic.hpp"

namespace qor {
namespace {

// Per-thread by nature: the record of the test this thread works for.
thread_local SharedCheckRecord installed_record;

}  // namespace

void CheckRecord::add(const PanicLocation& location) {
    const std::lock_guard lock(mutex_);
    ++count_;
    if (!first_)
        first_ = location;
}

std::size_t CheckRecord::count() const {
    const std::lock_guard lock(mutex_);
    return count_;
}

std::optional<PanicLocation> CheckRecord::first() const {
    const std::lock_guard lock(mutex_);
    return first_;
}

SharedCheckRecord set_thread_check_record(SharedCheckRecord record) {
    std::swap(record, installed_record);
    return record;
}

const SharedCheckRecord& thread_check_record() {
    return installed_record;
}

std::string failed_checks_message(std::size_t count) {
    return fmt::format("{} check(s) failed", count);
}

void panic_if_checks_failed() {
    if (!installed_record)
        return;
    const std::size_t count = installed_record->count();
    const std::optional<PanicLocation> first = installed_record->first();
    if (count == 0 || !first)
        return;
    raise_panic({FailurePayload::OwnedText{failed_checks_message(count)}}, *first);
}

}  // namespace qor
