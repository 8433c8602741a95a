#include "panic/check_record.hpp"

#include <string>

#include <fmt/format.h>

#include "panic/panic.hpp"
#include "panic/test_context.hpp"

namespace qor {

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

std::string failed_checks_message(std::size_t count) {
    return fmt::format("{} check(s) failed", count);
}

void panic_if_checks_failed() {
    const SharedTestContext& context = current_test_context();
    if (!context)
        return;
    const std::size_t count = context->checks().count();
    const std::optional<PanicLocation> first = context->checks().first();
    if (count == 0 || !first)
        return;
    raise_panic({FailurePayload::OwnedText{failed_checks_message(count)}}, *first);
}

}  // namespace qor
