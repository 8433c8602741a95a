// 600 tests that each hold a thread for 200 ms and count how many of them run
// at once; the most is printed when the run ends ("at once: K"), so that a
// run under a limit on threads can be set against K threads' ideal time.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "qor/test.hpp"

namespace {

std::atomic<int> running{0};
std::atomic<int> most_at_once{0};

void hold_a_thread() {
    const int now = running.fetch_add(1) + 1;
    int most = most_at_once.load();
    while (now > most && !most_at_once.compare_exchange_weak(most, now)) {
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    running.fetch_sub(1);
}

}  // namespace

int main(int argc, char** argv) {
    for (int test = 0; test < 600; ++test) {
        qor::TestMeta meta;
        meta.name = "holds_a_thread_" + std::to_string(test);
        meta.source_path = "bench/thread_limit_suite.cpp";
        qor::register_test({std::move(meta), hold_a_thread});
    }
    qor::at_run_end([] { std::printf("at once: %d\n", most_at_once.load()); });
    return qor::run_registered_tests(argc, argv);
}
