// A test that points descriptor 1 at another file and leaves it there: the
// run's report must still reach the standard output the run started with.
// Ignored; the end-to-end tests select it by exact name.
#include <fcntl.h>
#include <unistd.h>

#include "qor/panic.hpp"
#include "qor/test.hpp"

QOR_TEST(standard_output_replaced_by_dev_null, .ignore = "replaces descriptor 1") {
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null < 0)
        QOR_PANIC("misbehaving: cannot open /dev/null");
    if (::dup2(null, 1) != 1)
        QOR_PANIC("misbehaving: dup2 onto descriptor 1 failed");
    ::close(null);
}

QOR_TEST(standard_output_closed_and_reopened, .ignore = "replaces descriptor 1") {
    ::close(1);
    // The lowest free descriptor: 1 again, now /dev/null.
    const int reopened = ::open("/dev/null", O_WRONLY);
    if (reopened != 1)
        QOR_PANIC("misbehaving: /dev/null did not take descriptor 1");
}
