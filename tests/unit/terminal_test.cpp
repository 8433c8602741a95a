// Whether a run uses colour, by colour mode, capture and what standard output is.
#include <pty.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "report/terminal.hpp"

namespace {

using qor::ColorMode;

//! Points descriptor 1 at a pseudo-terminal or a pipe while it lives.
class StandardOutputOn {
  public:
    // Both calls fill ends_ so that ends_[1] is the end to write to: the terminal side of the
    // pseudo-terminal, or the write end of the pipe.
    explicit StandardOutputOn(bool terminal) {
        if (terminal ? ::openpty(&ends_[0], &ends_[1], nullptr, nullptr, nullptr) != 0
                     : ::pipe(ends_) != 0) {
            throw std::runtime_error("cannot open a terminal or pipe");
        }
        // The duplicate must be taken first, since dup2 closes the old descriptor 1 and nothing
        // else here refers to it.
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

// The modes always and never decide alone. With auto_detect, colour needs a terminal and
// no_capture unset, so a terminal with no_capture gives false.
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
            // The inner scope puts standard output back before the check below, so a failure
            // message reaches the real output and not the pipe or pseudo-terminal.
            StandardOutputOn output(c.terminal);
            decided = qor::use_colour(c.mode, c.no_capture);
        }
        EXPECT_EQ(decided, c.expected) << static_cast<int>(c.mode) << " no_capture=" << c.no_capture
                                       << " terminal=" << c.terminal;
    }
}

}  // namespace
