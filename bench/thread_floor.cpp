// The floor of per-test overhead: for each test, create a named thread with a
// 2 MiB stack that hands a completion to the main thread through a mutex and
// condition-variable queue; the main thread joins it. Up to `threads` run at
// once, as the harness does.
//
//   bench_thread_floor <threads> [--tests N] [--burn] [--lines]
//
// --tests: how many tests (10,000 by default). --burn: each test spins for
// 1 ms of CPU, as the P3 suites do. --lines: the main thread writes each
// test's result line ("test NAME ... ok") to standard output in one write:
// what any report that says each result as it comes must at least do. With
// one thread the line goes before the next test starts, with more after the
// tests that take free places have started, as the harness does.
#include <pthread.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "cpu_burn.hpp"

namespace {

constexpr std::size_t stack_size = 2 * 1024 * 1024;

struct Options {
    std::size_t threads = 1;
    std::size_t tests = 10'000;
    bool burn = false;
    bool lines = false;
};

struct Queue {
    std::mutex mutex;
    std::condition_variable arrived;
    std::deque<std::size_t> done;
};

struct Start {
    Queue* queue;
    std::size_t id;
    std::string name;
    bool burn;
};

void* test_main(void* argument) {
    Start* start = static_cast<Start*>(argument);
    (void)::pthread_setname_np(::pthread_self(), start->name.substr(0, 15).c_str());
    if (start->burn)
        qor_bench::burn_one_millisecond();
    {
        const std::lock_guard lock(start->queue->mutex);
        start->queue->done.push_back(start->id);
    }
    start->queue->arrived.notify_one();
    return nullptr;
}

bool write_line(const std::string& line) {
    std::string_view rest = line;
    while (!rest.empty()) {
        const ssize_t written = ::write(1, rest.data(), rest.size());
        if (written <= 0)
            return false;
        rest.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

bool run(const Options& options) {
    pthread_attr_t attributes;
    if (::pthread_attr_init(&attributes) != 0 ||
        ::pthread_attr_setstacksize(&attributes, stack_size) != 0) {
        return false;
    }
    Queue queue;
    std::vector<Start> starts(options.tests);
    std::vector<pthread_t> handles(options.tests);
    std::string line;
    std::size_t next = 0;
    std::size_t pending = 0;
    while (next < options.tests || pending > 0) {
        if (options.threads == 1 && !line.empty()) {
            if (!write_line(line))
                return false;
            line.clear();
        }
        while (pending < options.threads && next < options.tests) {
            starts[next] = Start{&queue, next, "trivial_" + std::to_string(next), options.burn};
            if (const int error =
                    ::pthread_create(&handles[next], &attributes, test_main, &starts[next])) {
                std::fprintf(stderr, "pthread_create: %s\n", std::strerror(error));
                return false;
            }
            ++next;
            ++pending;
        }
        if (!line.empty() && !write_line(line))
            return false;
        line.clear();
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
        if (options.lines)
            line = "test " + starts[id].name + " ... ok\n";
    }
    (void)::pthread_attr_destroy(&attributes);
    return line.empty() || write_line(line);
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    const long threads = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 1;
    bool usable = threads >= 1;
    options.threads = static_cast<std::size_t>(threads);
    for (int i = 2; usable && i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--burn") {
            options.burn = true;
        } else if (argument == "--lines") {
            options.lines = true;
        } else if (argument == "--tests" && i + 1 < argc) {
            const long tests = std::strtol(argv[++i], nullptr, 10);
            usable = tests >= 1;
            options.tests = static_cast<std::size_t>(tests);
        } else {
            usable = false;
        }
    }
    if (!usable) {
        std::fprintf(stderr,
                     "usage: bench_thread_floor <threads> [--tests N] [--burn] [--lines]\n");
        return 2;
    }
    return run(options) ? 0 : 1;
}
