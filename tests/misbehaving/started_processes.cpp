// A test that starts a process of its own: in a supervised run the process
// must not find the channel of the supervised child in its environment, or a
// suite it starts would take itself for that child.
#include <cstdlib>

#include "qor/check.hpp"
#include "qor/test.hpp"

QOR_TEST(started_process_sees_no_supervision_channel,
         .ignore = "run by name in the supervised-run tests") {
    const int status = std::system("test -z \"${QOR_TEST_SUPERVISED_CHANNEL+set}\"");
    QOR_CHECK_EQ(status, 0, "the started process found QOR_TEST_SUPERVISED_CHANNEL");
}
