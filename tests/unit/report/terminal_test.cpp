// Whether a run uses colour, by colour mode, capture and what standard output
// is; and when the terminal's description is looked up at all.
#include <pty.h>
#include <unistd.h>

#include <cstdlib>

#include <gtest/gtest.h>

#include "report/terminal.hpp"

namespace {

using qor::ColorMode;

//! Points descriptor 1 at a pseudo-terminal or a pipe while it lives.
class StandardOutputOn {
  public:
    explicit StandardOutputOn(bool terminal) {
        if (terminal ? ::openpty(&ends_[0], &ends_[1], nullptr, nullptr, nullptr) != 0
                     : ::pipe(ends_) != 0) {
            throw std::runtime_error("cannot open a terminal or pipe");
        }
        saved_ = ::dup(1);
        ::dup2(ends_[1], 1);
    }
    ~StandardOutputOn() {
        ::dup2(saved_, 1);
        ::close(saved_);
        ::close(ends_[0]);
        ::close(ends_[1]);
    }

  private:
    int ends_[2] = {-1, -1};
    int saved_ = -1;
};

TEST(ColourDecision, FollowsModeCaptureAndTerminal) {
    const struct {
        ColorMode mode;
        bool no_capture;
        bool terminal;
        bool expected;
    } cases[] = {
        {ColorMode::always, false, false, true},     {ColorMode::always, true, false, true},
        {ColorMode::never, false, true, false},      {ColorMode::auto_detect, false, true, true},
        {ColorMode::auto_detect, true, true, false}, {ColorMode::auto_detect, false, false, false},
    };
    for (const auto& c : cases) {
        bool decided = false;
        {
            StandardOutputOn output(c.terminal);
            decided = qor::use_colour(c.mode, c.no_capture);
        }
        EXPECT_EQ(decided, c.expected) << static_cast<int>(c.mode) << " no_capture=" << c.no_capture
                                       << " terminal=" << c.terminal;
    }
}

// The environment is set in a fresh child process, so the parent's
// environment and its other threads are never touched. MSYSCON makes a
// description appear for any TERM without a database entry.
TEST(ConsoleOutput, ReadsTheTerminalDescriptionOnlyForColour) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            ::setenv("TERM", "qor-no-such-terminal", 1);
            ::setenv("MSYSCON", "mintty.exe", 1);
            const bool coloured = qor::open_console_output(true)->supports_colour();
            const bool plain = !qor::open_console_output(false)->supports_colour();
            std::_Exit(coloured && plain ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

}  // namespace
