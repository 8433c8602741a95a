// The floor of per-test overhead: for each of 10,000 tests, create a named
// thread with a 2 MiB stack that hands a completion to the main thread through
// a mutex and condition-variable queue; the main thread joins it. Up to
// `threads` (the argument, 1 or more) run at once, as the harness does.
#include <pthread.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

namespace {

constexpr std::size_t test_count = 10'000;
constexpr std::size_t stack_size = 2 * 1024 * 1024;

struct Queue {
    std::mutex mutex;
    std::condition_variable arrived;
    std::deque<std::size_t> done;
};

struct Start {
    Queue* queue;
    std::size_t id;
    std::string name;
};

void* test_main(void* argument) {
    Start* start = static_cast<Start*>(argument);
    (void)::pthread_setname_np(::pthread_self(), start->name.substr(0, 15).c_str());
    {
        const std::lock_guard lock(start->queue->mutex);
        start->queue->done.push_back(start->id);
    }
    start->queue->arrived.notify_one();
    return nullptr;
}

bool run(std::size_t threads) {
    pthread_attr_t attributes;
    if (::pthread_attr_init(&attributes) != 0 ||
        ::pthread_attr_setstacksize(&attributes, stack_size) != 0) {
        return false;
    }
    Queue queue;
    std::vector<Start> starts(test_count);
    std::vector<pthread_t> handles(test_count);
    std::size_t next = 0;
    std::size_t pending = 0;
    while (next < test_count || pending > 0) {
        while (pending < threads && next < test_count) {
            starts[next] = Start{&queue, next, "trivial_" + std::to_string(next)};
            if (const int error =
                    ::pthread_create(&handles[next], &attributes, test_main, &starts[next])) {
                std::fprintf(stderr, "pthread_create: %s\n", std::strerror(error));
                return false;
            }
            ++next;
            ++pending;
        }
        std::unique_lock lock(queue.mutex);
        queue.arrived.wait(lock, [&] { return !queue.done.empty(); });
        const std::size_t id = queue.done.front();
        queue.done.pop_front();
        lock.unlock();
        if (const int error = ::pthread_join(handles[id], nullptr)) {
            std::fprintf(stderr, "pthread_join: %s\n", std::strerror(error));
            return false;
        }
        --pending;
    }
    (void)::pthread_attr_destroy(&attributes);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const long threads = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 1;
    if (threads < 1) {
        std::fprintf(stderr, "usage: thread_floor <threads>\n");
        return 2;
    }
    return run(static_cast<std::size_t>(threads)) ? 0 : 1;
}
