// A test whose printed output outgrows the memory the process may use: it
// limits its own address space to what is in use plus 16 MiB, prints 64 MiB,
// then lifts the limit again so that the rest of the run has memory to
// report with, and prints one more line.
#include <sys/resource.h>
#include <unistd.h>

#include <cstddef>
#include <fstream>
#include <iostream>
#include <string>

#include "qor/panic.hpp"
#include "qor/test.hpp"

namespace {

constexpr std::size_t headroom = std::size_t{16} << 20;
constexpr std::size_t piece_size = std::size_t{64} << 10;
constexpr std::size_t printed = std::size_t{64} << 20;

// The process's mapped address space, from the first field of /proc/self/statm.
std::size_t address_space_in_use() {
    std::ifstream statm("/proc/self/statm");
    std::size_t pages = 0;
    if (!(statm >> pages))
        QOR_PANIC("misbehaving: cannot read /proc/self/statm");
    return pages * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

}  // namespace

QOR_TEST(capture_outgrows_the_address_space, .ignore = "runs out of memory on purpose") {
    std::cout << "misbehaving: before the limit\n";
    const std::string piece(piece_size, 'x');
    rlimit saved{};
    if (::getrlimit(RLIMIT_AS, &saved) != 0)
        QOR_PANIC("misbehaving: getrlimit failed");
    rlimit tight = saved;
    tight.rlim_cur = address_space_in_use() + headroom;
    if (::setrlimit(RLIMIT_AS, &tight) != 0)
        QOR_PANIC("misbehaving: setrlimit failed");
    for (std::size_t written = 0; written < printed; written += piece_size)
        std::cout.write(piece.data(), static_cast<std::streamsize>(piece.size()));
    if (::setrlimit(RLIMIT_AS, &saved) != 0)
        QOR_PANIC("misbehaving: lifting the limit failed");
    std::cout << "misbehaving: after the limit\n";
}

QOR_TEST(capture_outgrows_the_address_space_then_another_prints,
         .ignore = "runs after the test that runs out of memory") {
    std::cout << "misbehaving: printed by the next test\n";
}
