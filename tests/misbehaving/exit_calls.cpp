// Tests that end the process through exit() or quick_exit() while the run is in progress,
// from their own thread and from threads they start; those are ignored, and
// the end-to-end tests select them by exact name. A forked child's exit()
// ends only the child.
#include <pthread.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <thread>

#include "qor/check.hpp"
#include "qor/panic.hpp"
#include "qor/test.hpp"

namespace {

void* exit_with_seven(void* /*unused*/) {
    std::exit(7);
}

}  // namespace

QOR_TEST(exit_a_fails_first, .ignore = "fails on purpose") {
    QOR_PANIC("misbehaving: failed before the exit");
}

QOR_TEST(exit_zero, .ignore = "ends the process") {
    std::exit(0);
}

QOR_TEST(exit_three, .ignore = "ends the process") {
    std::exit(3);
}

QOR_TEST(exit_on_std_thread, .ignore = "ends the process") {
    std::thread exiting([] { std::exit(0); });
    exiting.join();
}

QOR_TEST(exit_on_pthread, .ignore = "ends the process") {
    pthread_t thread{};
    if (::pthread_create(&thread, nullptr, exit_with_seven, nullptr) != 0)
        QOR_PANIC("misbehaving: pthread_create failed");
    (void)::pthread_join(thread, nullptr);
}

QOR_TEST(quick_exit_zero, .ignore = "ends the process") {
    std::quick_exit(0);
}

QOR_TEST(quick_exit_on_std_thread, .ignore = "ends the process") {
    std::thread exiting([] { std::quick_exit(4); });
    exiting.join();
}

QOR_TEST(exit_in_forked_child) {
    const pid_t child = ::fork();
    if (child == -1)
        QOR_PANIC("misbehaving: fork failed");
    if (child == 0)
        std::exit(5);
    int status = 0;
    QOR_CHECK_EQ(::waitpid(child, &status, 0), child);
    QOR_CHECK(WIFEXITED(status));
    QOR_CHECK_EQ(WEXITSTATUS(status), 5);
}
