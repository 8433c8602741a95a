// The descriptor write loop: every byte arrives, also through a full non-blocking pipe.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "core/fd_output.hpp"

namespace {

// Four times what a pipe holds by default, so the writer meets a full pipe.
std::string large_text() {
    std::string text;
    for (int i = 0; text.size() < 256 * 1024; ++i)
        text += "line " + std::to_string(i) + "\n";
    return text;
}

TEST(FdOutput, WaitsOutAFullNonBlockingPipe) {
    std::array<int, 2> pipe_fds{};
    ASSERT_EQ(::pipe(pipe_fds.data()), 0);
    ASSERT_EQ(::fcntl(pipe_fds[1], F_SETFL, O_NONBLOCK), 0);
    std::string received;
    std::thread slow_reader([&] {
        std::array<char, 4096> buffer{};
        for (;;) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            const ssize_t got = ::read(pipe_fds[0], buffer.data(), buffer.size());
            if (got <= 0)
                break;
            received.append(buffer.data(), static_cast<std::size_t>(got));
        }
    });
    const std::string text = large_text();
    const qor::IoStatus written = qor::write_all_fd(pipe_fds[1], text);
    ::close(pipe_fds[1]);
    slow_reader.join();
    ::close(pipe_fds[0]);
    ASSERT_TRUE(written.ok()) << written.error().describe();
    EXPECT_EQ(received, text);
}

TEST(FdOutput, AClosedPipeIsAnErrorNotAWait) {
    std::array<int, 2> pipe_fds{};
    ASSERT_EQ(::pipe(pipe_fds.data()), 0);
    ASSERT_EQ(::fcntl(pipe_fds[1], F_SETFL, O_NONBLOCK), 0);
    ::close(pipe_fds[0]);
    // The unit tests, like the harness, see a closed pipe as EPIPE.
    const auto previous = ::signal(SIGPIPE, SIG_IGN);
    const qor::IoStatus written = qor::write_all_fd(pipe_fds[1], large_text());
    ::signal(SIGPIPE, previous);
    ::close(pipe_fds[1]);
    ASSERT_FALSE(written.ok());
    EXPECT_EQ(written.error().os_code(), EPIPE);
}

}  // namespace
