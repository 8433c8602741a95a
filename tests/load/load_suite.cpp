// A suite of 300 tests for the load test (scripts/load-test.sh): 30 groups of
// ten, each group with seven passing tests (two of them print, one expects its
// panic), two that fail and one ignored. A test's outcome can be read from its name.
#include "qor/panic.hpp"
#include "qor/print.hpp"
#include "qor/test.hpp"

#define LOAD_GROUP(group)                                         \
    QOR_TEST(load_##group##_pass_1) {}                            \
    QOR_TEST(load_##group##_pass_2) {}                            \
    QOR_TEST(load_##group##_pass_3) {}                            \
    QOR_TEST(load_##group##_pass_4) {}                            \
    QOR_TEST(load_##group##_pass_5, .should_panic = "expected") { \
        QOR_PANIC("expected");                                    \
    }                                                             \
    QOR_TEST(load_##group##_pass_6) {                             \
        qor::println("load group " #group " printing");           \
    }                                                             \
    QOR_TEST(load_##group##_pass_7) {                             \
        qor::eprintln("load group " #group " printing");          \
    }                                                             \
    QOR_TEST(load_##group##_fail_1) {                             \
        QOR_PANIC("load group " #group " fails");                 \
    }                                                             \
    QOR_TEST(load_##group##_fail_2, .should_panic = true) {}      \
    QOR_TEST(load_##group##_ignored, .ignore = "ignored in every run") {}

LOAD_GROUP(g00)
LOAD_GROUP(g01)
LOAD_GROUP(g02)
LOAD_GROUP(g03)
LOAD_GROUP(g04)
LOAD_GROUP(g05)
LOAD_GROUP(g06)
LOAD_GROUP(g07)
LOAD_GROUP(g08)
LOAD_GROUP(g09)
LOAD_GROUP(g10)
LOAD_GROUP(g11)
LOAD_GROUP(g12)
LOAD_GROUP(g13)
LOAD_GROUP(g14)
LOAD_GROUP(g15)
LOAD_GROUP(g16)
LOAD_GROUP(g17)
LOAD_GROUP(g18)
LOAD_GROUP(g19)
LOAD_GROUP(g20)
LOAD_GROUP(g21)
LOAD_GROUP(g22)
LOAD_GROUP(g23)
LOAD_GROUP(g24)
LOAD_GROUP(g25)
LOAD_GROUP(g26)
LOAD_GROUP(g27)
LOAD_GROUP(g28)
LOAD_GROUP(g29)
