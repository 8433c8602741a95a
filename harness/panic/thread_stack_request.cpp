#include "panic/thread_stack_request.hpp"

#include <signal.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <mutex>
#include <thread>

namespace qor {
namespace {

// The request a handler answers. Process-wide because a signal handler can
// reach nothing else; `request_mutex` lets one request use it at a time.
enum class RequestState : int { idle, asked, walking, answered };
std::atomic<RequestState> request_state{RequestState::idle};
std::atomic<pthread_t> requested_thread{};
std::array<BacktraceFrame, 256> answered_frames{};
std::atomic<std::size_t> answered_count{0};
std::mutex request_mutex;

// How often the requester looks for the answer.
constexpr auto answer_poll_interval = std::chrono::milliseconds(1);

// Async-signal-safe: atomics and a stack walk by an unwinder readied in advance.
void answer_request(int /*signal*/) {
    const int saved_errno = errno;
    RequestState asked = RequestState::asked;
    if (pthread_equal(::pthread_self(), requested_thread.load()) != 0 &&
        request_state.compare_exchange_strong(asked, RequestState::walking)) {
        answered_count.store(collect_frames_for_handler(answered_frames));
        request_state.store(RequestState::answered);
    }
    errno = saved_errno;
}

}  // namespace

int thread_stack_signal() {
    return SIGRTMIN + 3;
}

IoStatus prepare_thread_stack_requests() {
    // One walk readies the unwinder for walks inside the handler. The names
    // of the frames are looked up later, by ordinary code, and only when a
    // stack is asked for: loading them up front would cost every process.
    BacktraceFrame frames[4];
    (void)collect_frames_for_handler(frames);
    struct sigaction action {};
    action.sa_handler = answer_request;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    if (::sigaction(thread_stack_signal(), &action, nullptr) == -1)
        return IoError::last_os_error();
    return {};
}

std::optional<std::vector<BacktraceFrame>> request_thread_stack(pthread_t thread,
                                                                std::chrono::milliseconds wait) {
    const std::lock_guard lock(request_mutex);
    requested_thread.store(thread);
    request_state.store(RequestState::asked);
    if (::pthread_kill(thread, thread_stack_signal()) != 0) {
        request_state.store(RequestState::idle);
        return std::nullopt;
    }
    const auto give_up_at = std::chrono::steady_clock::now() + wait;
    while (std::chrono::steady_clock::now() < give_up_at) {
        if (request_state.load() == RequestState::answered)
            break;
        std::this_thread::sleep_for(answer_poll_interval);
    }
    // A handler that has begun its walk finishes it in a moment; one that has
    // not begun finds the request withdrawn.
    RequestState asked = RequestState::asked;
    if (request_state.compare_exchange_strong(asked, RequestState::idle))
        return std::nullopt;
    while (request_state.load() != RequestState::answered)
        std::this_thread::yield();
    std::vector<BacktraceFrame> frames(answered_frames.begin(),
                                       answered_frames.begin() + answered_count.load());
    request_state.store(RequestState::idle);
    return frames;
}

}  // namespace qor
