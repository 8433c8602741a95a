// Two tests that crash the process only when they run at the same time: the
// first takes a shared tile away for a while, and the second, seeing it gone,
// reads through it. Alone, each passes. Ignored: run by name, side by side.
#include <atomic>
#include <chrono>
#include <thread>

#include "qor/check.hpp"
#include "qor/test.hpp"

namespace {

int tile = 7;
std::atomic<int*> shared_tile{&tile};

// Waits up to `limit` for `done`; whether it came.
template <typename Done>
bool wait_for(Done done, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace

QOR_TEST(together_takes_the_tile_away, .ignore = "crashes the process beside its partner") {
    shared_tile.store(nullptr);
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    shared_tile.store(&tile);
}

QOR_TEST(together_reads_the_tile, .ignore = "crashes the process beside its partner") {
    // Beside its partner, the tile is gone within a moment of the start.
    (void)wait_for([] { return shared_tile.load() == nullptr; }, std::chrono::milliseconds(2000));
    int* volatile seen = shared_tile.load();
    QOR_CHECK_EQ(*seen, 7);
}
