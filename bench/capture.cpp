// Capture of large output: one test writing 64 MiB through std::cout in
// 64 KiB pieces, and 1,000 tests writing 64 KiB each, run by the run loop
// with capture on. The candidate is the time the bodies spend writing; the
// floor is memcpy of the same pieces into memory touched beforehand.
// A third line measures what no capture can avoid: the same copies into
// memory mapped fresh for them (offered huge pages, as the capture buffer's
// large storage is), against the same floor. Output must land in memory the
// process has not touched before, which the kernel faults in and zeroes.
// Prints "result <workload> <candidate seconds> <floor seconds>".
#include <sys/mman.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "entry/run_tests.hpp"
#include "generated_table.hpp"
#include "run/print_capture.hpp"

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t piece_size = 64 * 1024;
constexpr std::size_t big_bytes = std::size_t{64} << 20;
constexpr std::size_t small_tests = 1'000;

// Filled by the test bodies, read after the run: the bodies are plain
// functions, so their measurements can only leave through process-wide state.
std::atomic<long> body_nanoseconds{0};
std::atomic<std::size_t> captured_bytes{0};
const std::string piece(piece_size, 'x');

void write_pieces(std::size_t total) {
    const Clock::time_point start = Clock::now();
    for (std::size_t written = 0; written < total; written += piece_size) {
        std::cout.write(piece.data(), static_cast<std::streamsize>(piece_size));
    }
    body_nanoseconds += std::chrono::nanoseconds(Clock::now() - start).count();
}

void write_big() {
    write_pieces(big_bytes);
}
void write_small() {
    write_pieces(piece_size);
}

double run_tests(const std::vector<qor::TestCase>& tests, std::size_t expected_bytes) {
    qor::RunConfig config;
    config.thread_count = 1;
    body_nanoseconds = 0;
    captured_bytes = 0;
    const qor::IoStatus status = qor::run_selected_tests(config, tests, [](qor::RunEvent event) {
        if (const auto* result = std::get_if<qor::RunEvent::Result>(&event.value))
            captured_bytes += result->completion.output.size();
        return qor::IoStatus{};
    });
    if (!status || captured_bytes != expected_bytes) {
        std::fprintf(stderr, "captured %zu of %zu bytes\n", captured_bytes.load(), expected_bytes);
        return -1;
    }
    return static_cast<double>(body_nanoseconds.load()) / 1e9;
}

double memcpy_floor(std::size_t total) {
    std::vector<char> target(total);
    std::memset(target.data(), 1, total);
    const Clock::time_point start = Clock::now();
    for (std::size_t at = 0; at < total; at += piece_size) {
        std::memcpy(target.data() + at, piece.data(), piece_size);
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    // Keeps the copies from being optimised away.
    return target[total / 2] == 'x' ? seconds : -1;
}

// The copies into a fresh mapping, huge-page aligned and advised; -1 when
// the system gives no such mapping.
double fresh_memory_copy(std::size_t total) {
    constexpr std::size_t huge_page = std::size_t{2} << 20;
    const std::size_t mapped = total + huge_page;
    void* mapping =
        ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping == MAP_FAILED) {
        std::perror("mmap");
        return -1;
    }
    char* target = reinterpret_cast<char*>(
        (reinterpret_cast<std::uintptr_t>(mapping) + huge_page - 1) & ~(huge_page - 1));
    // Only advice: without huge pages the copies take small pages.
    (void)::madvise(target, total, MADV_HUGEPAGE);
    const Clock::time_point start = Clock::now();
    for (std::size_t at = 0; at < total; at += piece_size) {
        std::memcpy(target + at, piece.data(), piece_size);
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const bool copied = target[total / 2] == 'x';
    if (::munmap(mapping, mapped) != 0) {
        std::perror("munmap");
        return -1;
    }
    return copied ? seconds : -1;
}

}  // namespace

int main() {
    qor::install_capturing_streams();
    const auto big = qor_bench::generated_table("capture_big_", 1, write_big);
    const auto small = qor_bench::generated_table("capture_small_", small_tests, write_small);
    std::printf("result P5_capture_1x64MiB %.9f %.9f\n", run_tests(big, big_bytes),
                memcpy_floor(big_bytes));
    std::printf("result P5_capture_1000x64KiB %.9f %.9f\n",
                run_tests(small, small_tests * piece_size), memcpy_floor(small_tests * piece_size));
    std::printf("result P5_fresh_memory_64MiB %.9f %.9f\n", fresh_memory_copy(big_bytes),
                memcpy_floor(big_bytes));
    return 0;
}
