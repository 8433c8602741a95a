// Colour sequences chosen from a description and written through a terminal handle.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "report/terminal_handle.hpp"
#include "terminfo/colour_sequences.hpp"

namespace {

using qor::Colour;
using qor::TerminalDescription;

//! A terminal handle writing into a pipe, with what it wrote.
class HandleOnPipe {
  public:
    explicit HandleOnPipe(TerminalDescription description) {
        // With O_NONBLOCK, reading an empty pipe returns at once. Otherwise in_pipe() would wait
        // forever, because this object keeps the write end open itself.
        if (::pipe2(fds_, O_NONBLOCK) != 0)
            throw std::runtime_error("pipe");
        handle_ =
            std::make_unique<qor::TerminalHandle>(qor::colour_sequences(description), fds_[1]);
    }
    ~HandleOnPipe() {
        ::close(fds_[0]);
        ::close(fds_[1]);
    }
    qor::TerminalHandle& handle() { return *handle_; }
    //! What reached the pipe, without flushing the handle first.
    std::string in_pipe() {
        std::string out;
        char buffer[256];
        ssize_t got = 0;
        // Stops at the -1 that an empty pipe gives. An end of file cannot come while the write end
        // is open.
        while ((got = ::read(fds_[0], buffer, sizeof buffer)) > 0)
            out.append(buffer, static_cast<std::size_t>(got));
        return out;
    }
    //! What the handle wrote, once flushed.
    std::string written() {
        // Throws because a function that returns a string cannot use ASSERT.
        if (!handle_->flush().ok())
            throw std::runtime_error("flush");
        return in_pipe();
    }

  private:
    int fds_[2] = {-1, -1};
    std::unique_ptr<qor::TerminalHandle> handle_;
};

// The templates print their first parameter in decimal, so colour 2 becomes "<2>" in the
// foreground. The background form uses square brackets, so a mix-up of the two would show in the
// text.
TerminalDescription ansi(std::uint32_t colours) {
    return {.numbers = {{"colors", colours}},
            .strings = {{"setaf", "<%p1%d>"}, {"setab", "[%p1%d]"}, {"sgr0", "<0>"}}};
}

TEST(TerminalHandle, MinttyFallbackColoursAWord) {
    HandleOnPipe pipe(qor::mintty_fallback_description());
    EXPECT_TRUE(pipe.handle().supports_colour());

    // The result holds true when a sequence was written and false when the terminal has none to
    // offer.
    EXPECT_TRUE(*pipe.handle().set_foreground(Colour::green));
    ASSERT_TRUE(pipe.handle().append("ok").ok());
    EXPECT_TRUE(*pipe.handle().reset_colour());
    // Green is colour 2, which gives 32 in the foreground sequence.
    EXPECT_EQ(pipe.written(), "\x1b[32mok\x1b[0m");
}

TEST(TerminalHandle, HoldsTextAndColoursUntilFlushed) {
    HandleOnPipe pipe(ansi(8));
    ASSERT_TRUE(pipe.handle().append("test t ... ").ok());
    EXPECT_TRUE(*pipe.handle().set_foreground(Colour::green));
    ASSERT_TRUE(pipe.handle().append("ok").ok());
    EXPECT_TRUE(*pipe.handle().reset_colour());
    ASSERT_TRUE(pipe.handle().append("\n").ok());
    // An empty pipe here proves that neither the text nor the colour sequences went out early, so
    // the whole line can arrive in one piece.
    EXPECT_EQ(pipe.in_pipe(), "");

    ASSERT_TRUE(pipe.handle().flush().ok());
    EXPECT_EQ(pipe.in_pipe(), "test t ... <2>ok<0>\n");
    // Nothing is held twice.
    ASSERT_TRUE(pipe.handle().flush().ok());
    EXPECT_EQ(pipe.in_pipe(), "");
}

TEST(TerminalHandle, SetsOnlyColoursTheTerminalHas) {
    // Without setab even a foreground colour is refused, as the "no setab" case shows, although
    // setaf is still present.
    TerminalDescription no_setab = ansi(8);
    no_setab.strings.erase("setab");
    TerminalDescription no_colors = ansi(8);
    no_colors.numbers.clear();
    const struct {
        const char* what;
        TerminalDescription description;
        int colour;
        std::string expected;
    } cases[] = {
        {"basic colour", ansi(8), 3, "<3>"},
        {"bright colour folded to basic", ansi(8), 9, "<1>"},
        {"bright colour kept", ansi(16), 9, "<9>"},
        {"bright colour at the edge", ansi(15), 15, "<7>"},
        {"too few colours", ansi(4), 6, ""},
        {"bright folded but still too many", ansi(2), 11, ""},
        {"beyond the bright colours", ansi(8), 16, ""},
        {"no colours", ansi(0), 1, ""},
        {"no setab", no_setab, 1, ""},
        {"no colors number", no_colors, 1, ""},
    };
    // Colours 8 to 15 lose 8 when the terminal has fewer than 16: with 8 colours 9 becomes 1, and
    // with 15 colours 15 becomes 7. The result must still fit, so 11 becomes 3 and is refused with
    // 2 colours. Colour 16 is not folded at all.
    for (const auto& c : cases) {
        HandleOnPipe pipe(c.description);
        const qor::IoResult<bool> wrote =
            pipe.handle().set_foreground(static_cast<Colour>(c.colour));
        ASSERT_TRUE(wrote.ok()) << c.what;
        // A colour the terminal lacks is no error: the call succeeds, returns false and writes
        // nothing.
        EXPECT_EQ(*wrote, !c.expected.empty()) << c.what;
        EXPECT_EQ(pipe.written(), c.expected) << c.what;
    }
}

TEST(TerminalHandle, ResetsWithTheFirstResetCapability) {
    // The order of preference is sgr0, then sgr, then op. The second case expects "<sgr0>" as
    // well, but there it is sgr expanded with parameter 0. With none of the three, reset writes
    // nothing and returns false.
    const struct {
        std::map<std::string, std::string, std::less<>> strings;
        std::string expected;
    } cases[] = {
        {{{"sgr0", "<sgr0>"}, {"sgr", "<sgr%p1%d>"}, {"op", "<op>"}}, "<sgr0>"},
        {{{"sgr", "<sgr%p1%d>"}, {"op", "<op>"}}, "<sgr0>"},
        {{{"op", "<op>"}}, "<op>"},
        {{{"setaf", "<%p1%d>"}}, ""},
    };
    for (const auto& c : cases) {
        HandleOnPipe pipe({.strings = c.strings});
        const qor::IoResult<bool> wrote = pipe.handle().reset_colour();
        ASSERT_TRUE(wrote.ok());
        EXPECT_EQ(*wrote, !c.expected.empty());
        EXPECT_EQ(pipe.written(), c.expected);
    }
}

TEST(TerminalHandle, FailedExpansionIsInvalidData) {
    // The setaf template has valid text before the format that fails, so a partly expanded
    // sequence would show up in the pipe.
    HandleOnPipe pipe({.numbers = {{"colors", 8}},
                       .strings = {{"setaf", "\x1b[3%p1%zm"}, {"setab", ""}, {"sgr0", "%p1%s"}}});

    const qor::IoResult<bool> set = pipe.handle().set_foreground(Colour::red);
    const qor::IoResult<bool> reset = pipe.handle().reset_colour();

    ASSERT_FALSE(set.ok());
    EXPECT_EQ(set.error().describe(),
              "Custom { kind: InvalidData, error: \"unrecognized format option z\" }");
    ASSERT_FALSE(reset.ok());
    EXPECT_EQ(reset.error().describe(),
              "Custom { kind: InvalidData, error: \"non-number on stack with %s\" }");
    // A failed expansion leaves nothing behind, not even the characters ahead of the bad format.
    EXPECT_EQ(pipe.written(), "");
}

TEST(TerminalHandle, ReturnsWriteErrors) {
    // Writing to a descriptor opened only for reading fails with EBADF, whatever the file is.
    const int read_only = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(read_only, 0);
    qor::TerminalHandle handle(qor::colour_sequences(ansi(8)), read_only);

    // All three results are collected first, so the descriptor is closed even if one of the
    // assertions below ends the test.
    const qor::IoResult<bool> set = handle.set_foreground(Colour::red);
    const qor::IoStatus written = handle.append("text");
    const qor::IoStatus flushed = handle.flush();
    ::close(read_only);

    // The bytes are held until the flush, which meets the error.
    ASSERT_TRUE(set.ok());
    ASSERT_TRUE(written.ok());
    ASSERT_FALSE(flushed.ok());
    EXPECT_EQ(flushed.error().os_code(), EBADF);
}

}  // namespace
