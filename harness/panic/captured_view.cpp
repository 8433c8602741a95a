/*
 * Polls for a test's captured output with a bounded wait, so a lock that stays held cannot block
 * the caller forever.
 */
#include "panic/captured_view.hpp"

#include <time.h>

namespace qor {
namespace {

constexpr int capture_attempts = 100;
constexpr timespec capture_retry_pause{0, 1'000'000};

}  // namespace

CaptureBuffer::LockedView captured_view(const TestContext& context) {
    for (int attempt = 1;; ++attempt) {
        CaptureBuffer::LockedView view = context.capture()->try_view();
        // The last attempt returns even a view without the lock, whose bytes are empty, after 99
        // pauses of 1 ms.
        if (view || attempt == capture_attempts)
            return view;
        (void)::nanosleep(&capture_retry_pause, nullptr);
    }
}

}  // namespace qor
