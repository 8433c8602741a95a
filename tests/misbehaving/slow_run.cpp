// A test that says it has started, straight to standard output, and then
// takes far longer than any end-to-end test waits: the end-to-end tests kill
// the run while it sleeps. Ignored, and selected by exact name.
#include <unistd.h>

#include <chrono>
#include <thread>

#include "qor/test.hpp"

QOR_TEST(slow_announces_then_sleeps, .ignore = "sleeps for minutes on purpose") {
    constexpr char announcement[] = "slow test started\n";
    if (::write(1, announcement, sizeof announcement - 1) < 0)
        return;
    std::this_thread::sleep_for(std::chrono::minutes(5));
}
