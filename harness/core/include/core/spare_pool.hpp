// A few spare resources kept between their users, so that the next user
// takes one instead of making it anew.
#pragma once

#include <array>
#include <cstddef>
#include <mutex>
#include <optional>

namespace qor {

//! At most `Limit` spare items, usable from any thread. Constant-initialisable
//! and trivially destroyed when `T` is, so a pool at namespace scope is
//! usable by threads that start before main or end after static destruction
//! began. The lock is held for a few instructions.
template <typename T, std::size_t Limit>
class SparePool {
  public:
    //! Takes out a kept item for which `fits(item)` holds, if there is one.
    template <typename Fits>
    std::optional<T> take(Fits fits) {
        const std::lock_guard lock(mutex_);
        for (std::size_t i = 0; i < count_; ++i) {
            if (fits(items_[i])) {
                const T item = items_[i];
                items_[i] = items_[--count_];
                return item;
            }
        }
        return std::nullopt;
    }

    //! Keeps `item` for a later user; false when the pool is full and the
    //! caller must release the item itself.
    bool keep(const T& item) {
        const std::lock_guard lock(mutex_);
        if (count_ == Limit)
            return false;
        items_[count_++] = item;
        return true;
    }

  private:
    std::mutex mutex_;
    std::array<T, Limit> items_{};
    std::size_t count_ = 0;
};

}  // namespace qor
