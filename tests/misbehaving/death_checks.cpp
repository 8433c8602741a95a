// Death checks, passing and failing in each form. Ignored: the death check
// tests select them by exact name.
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "qor/death_check.hpp"
#include "qor/panic.hpp"
#include "qor/test.hpp"

namespace {

[[noreturn]] void report_and_abort() {
    std::fputs("misbehaving: card fault 7\n", stderr);
    std::abort();
}

[[noreturn]] void report_and_exit(int status) {
    std::fputs("misbehaving: leaving early\n", stderr);
    std::exit(status);
}

// Ends the process by a signal the sanitizer builds leave alone (they handle
// a segmentation fault themselves, even a sent one).
void terminate_by_signal() {
    std::raise(SIGTERM);
}

void do_nothing() {}

}  // namespace

QOR_TEST(death_checks_pass, .ignore = "run by the death check tests") {
    QOR_CHECK_EXIT(std::exit(3), 3);
    QOR_CHECK_EXIT(::_exit(0), 0);
    QOR_CHECK_SIGNAL(std::abort(), SIGABRT);
    QOR_CHECK_SIGNAL(terminate_by_signal(), SIGTERM);
    QOR_CHECK_DIES(report_and_abort(), "card fault 7");
    QOR_CHECK_DIES(QOR_PANIC("misbehaving: bad tile {}", 4), "bad tile 4");
    QOR_CHECK_EXIT(QOR_PANIC("misbehaving: panicked in the child"), 101);
    QOR_EXPECT_EXIT(report_and_exit(2), 2);
    QOR_EXPECT_SIGNAL(::raise(SIGTERM), SIGTERM);
    QOR_EXPECT_DIES(report_and_exit(0), "leaving early");
}

QOR_TEST(death_check_statement_returns, .ignore = "fails on purpose") {
    QOR_CHECK_EXIT(do_nothing(), 0);
}

QOR_TEST(death_check_wrong_status, .ignore = "fails on purpose") {
    QOR_CHECK_EXIT(report_and_exit(4), 3, "tile {}", 9);
}

QOR_TEST(death_check_wrong_signal, .ignore = "fails on purpose") {
    QOR_CHECK_SIGNAL(std::abort(), SIGSEGV);
}

QOR_TEST(death_check_expect_forms_go_on, .ignore = "fails on purpose") {
    QOR_EXPECT_DIES(report_and_abort(), "other text");
    QOR_EXPECT_EXIT(std::exit(1), 2);
}
