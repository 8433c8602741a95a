/*
 * Records a test's failed checks under one mutex and turns those still counted into a single panic
 * once the body has returned. Both kinds of failure draw numbers from one counter, which lets
 * their order be compared later.
 */
#include "panic/check_record.hpp"

#include <string>

#include <fmt/format.h>

#include "panic/panic.hpp"
#include "panic/test_context.hpp"

namespace qor {

void CheckRecord::add(const PanicLocation& location) {
    const std::lock_guard lock(mutex_);
    ++went_on_count_;
    const std::uint64_t number = next_number_++;
    if (!first_went_on_)
        first_went_on_ = Failure{number, location};
}

std::uint64_t CheckRecord::add_panicking(const PanicLocation& location) {
    const std::lock_guard lock(mutex_);
    const std::uint64_t number = next_number_++;
    panicking_.push_back({number, location});
    return number;
}

void CheckRecord::withdraw_panicking(std::uint64_t number) {
    const std::lock_guard lock(mutex_);
    // Erasing keeps the remaining entries in number order, so the front stays the oldest.
    std::erase_if(panicking_,
                  [number](const Failure& failure) { return failure.number == number; });
}

std::size_t CheckRecord::count() const {
    const std::lock_guard lock(mutex_);
    return went_on_count_ + panicking_.size();
}

std::optional<PanicLocation> CheckRecord::first() const {
    const std::lock_guard lock(mutex_);
    // With a went-on failure numbered 2 and panicking ones 1 and 3, 1 is chosen; once 1 is
    // withdrawn, 2 is.
    if (panicking_.empty() ||
        (first_went_on_ && first_went_on_->number < panicking_.front().number))
        return first_went_on_ ? std::optional(first_went_on_->location) : std::nullopt;
    return panicking_.front().location;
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
    // The two calls lock separately, so another thread may withdraw the last failure between them,
    // leaving a nonzero count but no location.
    if (count == 0 || !first)
        return;
    raise_panic({FailurePayload::OwnedText{failed_checks_message(count)}}, *first);
}

}  // namespace qor
