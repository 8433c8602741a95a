// The gate a new test thread waits at until the report is out.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "run/start_gate.hpp"

namespace {

using namespace std::chrono_literals;

// Held long past its short spin, the thread sleeps on the gate and wakes when
// it opens; an open gate holds nobody.
TEST(StartGate, HoldsTheThreadUntilItOpensAndNoLonger) {
    qor::StartGate gate;
    std::atomic<bool> through{false};
    std::thread waiter([&] {
        gate.wait_until_open();
        through = true;
    });
    std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(through);
    gate.open();
    waiter.join();
    EXPECT_TRUE(through);
    gate.wait_until_open();
}

}  // namespace
