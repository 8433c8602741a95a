// A test whose forked child panics: the child must end with the status of a
// process whose main thread panicked, its report on its standard error, and
// the test (which checks that status) passes.
#include <sys/wait.h>
#include <unistd.h>

#include "qor/check.hpp"
#include "qor/panic.hpp"
#include "qor/test.hpp"

QOR_TEST(panic_in_forked_child) {
    const pid_t child = ::fork();
    if (child == -1)
        QOR_PANIC("misbehaving: fork failed");
    if (child == 0)
        QOR_PANIC("misbehaving: panic in the forked child");
    int status = 0;
    QOR_CHECK_EQ(::waitpid(child, &status, 0), child);
    QOR_CHECK(WIFEXITED(status));
    QOR_CHECK_EQ(WEXITSTATUS(status), 101);
}
