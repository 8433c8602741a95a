// Tests that write to descriptors 1 and 2 themselves, past any capture: the
// end-to-end tests compare where those bytes land with and without a
// supervising process. Ignored, and selected by exact name.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <string_view>
#include <thread>

#include "qor/panic.hpp"
#include "qor/test.hpp"

namespace {

void write_to(int fd, std::string_view text) {
    if (::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
        QOR_PANIC("misbehaving: a write of the test's own output failed");
}

}  // namespace

QOR_TEST(own_output_alternates_between_descriptors, .ignore = "writes past the capture") {
    for (int line = 1; line <= 4; ++line)
        write_to(line % 2 == 1 ? 1 : 2, "own output: line " + std::to_string(line) + "\n");
}

// Several MiB, more than the parent copies or keeps at once.
QOR_TEST(own_output_is_large, .ignore = "writes past the capture") {
    std::string block;
    for (int line = 0; line < 300'000; ++line)
        block += "own output: " + std::to_string(1'000'000 + line) + "\n";
    write_to(1, block);
}

// Writes a line, then waits until the file named by QOR_SEEN_FILE exists:
// the end-to-end test makes it once the line has reached the run's output.
QOR_TEST(own_output_waits_to_be_seen, .ignore = "waits for the end-to-end test") {
    const char* seen = std::getenv("QOR_SEEN_FILE");
    if (seen == nullptr)
        QOR_PANIC("misbehaving: QOR_SEEN_FILE is not set");
    write_to(1, "own output: waiting to be seen\n");
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    struct stat status {};
    while (::stat(seen, &status) != 0) {
        if (std::chrono::steady_clock::now() > give_up)
            QOR_PANIC("misbehaving: the line was not seen while the test ran");
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

QOR_TEST(own_output_then_aborts, .ignore = "ends the process") {
    write_to(2, "own output: before the abort\n");
    std::abort();
}
