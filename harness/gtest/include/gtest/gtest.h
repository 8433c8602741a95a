// The compatibility layer's whole interface: a test file written for the
// GoogleTest API compiles against it unchanged and runs on the harness (each
// test on its own thread, output captured, the harness's reports).
//
// Each construct is described where it is declared: assertions in
// compat/assertions.hpp, test classes and TEST/TEST_F in compat/test.hpp,
// TEST_P and generators in compat/param.hpp, typed tests in
// compat/typed.hpp, death tests in compat/death.hpp. What is left out fails
// to compile with a message that names it (compat/unsupported.hpp).
#pragma once

//! Tells a build which gtest/gtest.h it sees.
#define QOR_GTEST_COMPAT_LAYER 1

#include "gtest/compat/assertions.hpp"
#include "gtest/compat/death.hpp"
#include "gtest/compat/failure.hpp"
#include "gtest/compat/message.hpp"
#include "gtest/compat/param.hpp"
#include "gtest/compat/test.hpp"
#include "gtest/compat/typed.hpp"
#include "gtest/compat/unit_test.hpp"
#include "gtest/compat/unsupported.hpp"

// Test files use std::cout and the tuple helpers through gtest/gtest.h alone.
#include <iostream>
#include <tuple>

namespace testing {

// Names test files reach through `testing::`, as with parameters that are tuples.
using std::get;
using std::make_tuple;
using std::tuple;
using std::tuple_element;
using std::tuple_size;

//! Takes the command line: keeps it for RUN_ALL_TESTS and removes the
//! --gtest_ flags from it, leaving the rest for the caller's main.
void InitGoogleTest(int* argc, char** argv);
//! Without a command line: RUN_ALL_TESTS runs with no arguments.
void InitGoogleTest();

//! Fails to compile unless T1 and T2 are the same type.
template <typename T1, typename T2>
constexpr bool StaticAssertTypeEq() noexcept {
    static_assert(std::is_same<T1, T2>::value, "StaticAssertTypeEq: the types differ");
    return true;
}

namespace detail {
//! Translates the command line kept by InitGoogleTest and runs the tests.
int run_all_tests();
}  // namespace detail

}  // namespace testing

//! Runs every test: returns 0 when the run passed (or a listing was
//! printed); a run with a failure ends the process with status 101.
inline int RUN_ALL_TESTS() {
    return ::testing::detail::run_all_tests();
}

// The names of older releases.
#define INSTANTIATE_TEST_CASE_P INSTANTIATE_TEST_SUITE_P
#define TYPED_TEST_CASE TYPED_TEST_SUITE
#define TYPED_TEST_CASE_P TYPED_TEST_SUITE_P
#define REGISTER_TYPED_TEST_CASE_P REGISTER_TYPED_TEST_SUITE_P
#define INSTANTIATE_TYPED_TEST_CASE_P INSTANTIATE_TYPED_TEST_SUITE_P
