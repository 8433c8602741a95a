#include "panic/backtrace_markers.hpp"

// The markers must appear as frames of their own: no inlining, cloning,
// identical-code folding or tail call may remove them. GCC's noipa covers the
// first three; clang needs noinline and disabled tail calls. The volatile
// store after each call keeps the call from being a tail call and makes the
// two bodies differ, so they cannot be folded into one.
#if defined(__clang__)
#define QOR_BACKTRACE_MARKER __attribute__((noinline, disable_tail_calls))
#else
#define QOR_BACKTRACE_MARKER __attribute__((noipa))
#endif

namespace qor {

QOR_BACKTRACE_MARKER void begin_short_backtrace(MarkedCall call, void* context) {
    call(context);
    volatile int keep_frame = 1;
    (void)keep_frame;
}

void call_body_through_marker(const std::function<void()>& body) {
    if (void (*const* plain)() = body.target<void (*)()>()) {
        begin_short_backtrace(*plain);
    } else {
        begin_short_backtrace(body);
    }
}

QOR_BACKTRACE_MARKER void end_short_backtrace(MarkedCall call, void* context) {
    call(context);
    volatile int keep_frame = 2;
    (void)keep_frame;
}

}  // namespace qor
