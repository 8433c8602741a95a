// Status texts of runner ends and descriptions of OS errors.
#include <sys/wait.h>

#include <cerrno>
#include <cstring>

#include <gtest/gtest.h>

#include "core/io_error.hpp"
#include "runner_launch.hpp"

namespace {

// Builds a wait status as Linux encodes it, with the exit code in the second byte: code 3 gives
// 768.
int exited(int code) {
    return code << 8;
}
// The low seven bits hold the signal and WCOREFLAG marks a core dump, so signal 11 with a core is
// 11 + 128 = 139.
int signalled(int signal, bool core = false) {
    return signal | (core ? WCOREFLAG : 0);
}

// The statuses are made up, so no process has to be started or killed. Signals 34 and 64 lie in
// the real-time range and have no fixed name, so only their number is shown.
TEST(RunnerStatusText, DescribesExitCodesAndSignals) {
    const struct {
        int wait_status;
        const char* text;
    } cases[] = {
        {exited(0), "exit status: 0"},
        {exited(3), "exit status: 3"},
        {exited(255), "exit status: 255"},
        {signalled(9), "signal: 9 (SIGKILL)"},
        {signalled(1), "signal: 1 (SIGHUP)"},
        {signalled(16), "signal: 16 (SIGSTKFLT)"},
        {signalled(31), "signal: 31 (SIGSYS)"},
        {signalled(11, true), "signal: 11 (SIGSEGV) (core dumped)"},
        {signalled(34), "signal: 34"},
        {signalled(64, true), "signal: 64 (core dumped)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(qor_runtime::status_text(c.wait_status), c.text);
}

// The codes are Linux errno numbers. Several can share a kind, as 1 and 13 do, and a code without
// a kind of its own, including 0, is Uncategorized.
TEST(IoErrorDescription, NamesKindAndLibraryMessage) {
    const struct {
        int code;
        const char* kind;
    } cases[] = {
        {1, "PermissionDenied"}, {2, "NotFound"},        {13, "PermissionDenied"},
        {28, "StorageFull"},     {32, "BrokenPipe"},     {38, "Unsupported"},
        {95, "Unsupported"},     {110, "TimedOut"},      {122, "QuotaExceeded"},
        {3, "Uncategorized"},    {123, "Uncategorized"}, {0, "Uncategorized"},
    };
    for (const auto& c : cases) {
        // The expected message comes from strerror at run time, so the test does not depend on the
        // C library's wording.
        EXPECT_EQ(qor::IoError::os(c.code).describe(),
                  std::string("Os { code: ") + std::to_string(c.code) + ", kind: " + c.kind +
                      ", message: \"" + std::strerror(c.code) + "\" }");
    }
}

TEST(IoErrorDescription, CustomErrorsQuoteTheirText) {
    EXPECT_EQ(qor::IoError::custom("InvalidData", "unrecognized format option z").describe(),
              "Custom { kind: InvalidData, error: \"unrecognized format option z\" }");
    // Quotes, tabs and line ends inside the text are escaped, which keeps the description on one
    // line.
    EXPECT_EQ(qor::IoError::custom("Other", "a \"quoted\"\tword\n").describe(),
              "Custom { kind: Other, error: \"a \\\"quoted\\\"\\tword\\n\" }");
}

}  // namespace
