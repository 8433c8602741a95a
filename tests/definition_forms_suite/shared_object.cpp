// One object shared by many tests: built once, however many threads ask at
// the same time, and destroyed at the end of the run. Its destructor writes
// straight to standard output, after the run's report.
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include <fmt/format.h>

#include "qor/check.hpp"
#include "qor/fixture.hpp"
#include "qor/value_test.hpp"

namespace shared_state {
namespace {

std::atomic<int> builds{0};

struct Counter : qor::Fixture {
    std::atomic<int> uses{0};

    Counter() {
        ++builds;
        // Wide enough for the other test threads to ask while this one builds.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ~Counter() {
        const std::string text =
            fmt::format("shared counter built {} time(s), destroyed after {} use(s)\n",
                        builds.load(), uses.load());
        QOR_CHECK(::write(1, text.data(), text.size()) == static_cast<ssize_t>(text.size()));
    }
};

// Each test reaches the shared counter through its fixture.
struct UsesTheCounter {
    Counter& counter = qor::shared<Counter>();
};

}  // namespace

// Sixteen tests; the value only tells them apart, so the body leaves it unused.
QOR_FIXTURE_VALUE_TEST(UsesTheCounter, uses_the_one_counter, use, qor::range(0, 16)) {
    ++counter.uses;
}

}  // namespace shared_state
