// Tests that leave processes behind: a forked helper never waited for, and a
// death check whose child outlives its test. Ignored: the supervised-run
// tests select them by exact name. A process left behind that lives out its
// 60 s writes to the file LEFT_BEHIND_MARK names, so a run can tell whether
// it was ended; it names itself there first.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "qor/check.hpp"
#include "qor/death_check.hpp"
#include "qor/test.hpp"

namespace {

void mark(const std::string& line) {
    if (const char* path = std::getenv("LEFT_BEHIND_MARK")) {
        const int fd = ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (fd != -1) {
            (void)!::write(fd, line.data(), line.size());
            (void)::close(fd);
        }
    }
}

// Says which process it is, then whether it lived out its time.
void sleep_then_mark() {
    mark("pid " + std::to_string(::getpid()) + "\n");
    ::sleep(60);
    mark("lived\n");
}

// Returns once the helper has named itself, so that the test cannot end
// (and the helper be ended) before there is a helper to look for.
void fork_sleeping_helper() {
    int named[2];
    QOR_CHECK(::pipe(named) == 0);
    const pid_t helper = ::fork();
    QOR_CHECK(helper != -1);
    if (helper == 0) {
        (void)::close(named[0]);
        mark("pid " + std::to_string(::getpid()) + "\n");
        (void)::close(named[1]);
        ::sleep(60);
        mark("lived\n");
        ::_exit(0);
    }
    (void)::close(named[1]);
    char byte = 0;
    // The helper's end closes once it has named itself: read then returns 0.
    while (::read(named[0], &byte, 1) == -1 && errno == EINTR) {
    }
    (void)::close(named[0]);
}

}  // namespace

QOR_TEST(left_behind_by_a_passing_test, .ignore = "leaves a process behind") {
    fork_sleeping_helper();
}

QOR_TEST(left_behind_by_a_hanging_test, .ignore = "leaves a process behind, then hangs") {
    fork_sleeping_helper();
    for (;;)
        ::pause();
}

QOR_TEST(left_behind_by_a_death_check, .ignore = "hangs in a death check") {
    QOR_CHECK_EXIT((sleep_then_mark(), std::exit(0)), 0);
}
