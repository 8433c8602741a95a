// The stack every test thread of the process gets, from QOR_TEST_STACK_SIZE.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "core/io_error.hpp"

namespace qor {

//! The stack a test thread gets when QOR_TEST_STACK_SIZE does not say: 2 MiB.
inline constexpr std::size_t default_test_stack_size = 2 * 1024 * 1024;

//! The least stack a test thread gets, whatever QOR_TEST_STACK_SIZE asks for:
//! room for the harness's own panic path on top of a small test body.
//!
//! That path (the catch, the report, a backtrace through libbacktrace whose
//! first use reads the debugging information, demangling, the report's
//! formatting) was measured by bisecting, in 4 KiB steps, the least
//! QOR_TEST_STACK_SIZE with which the fixture suite's first and only test
//! that panics (and one that throws a type that is not a std::exception)
//! still ends with its report and status 101 rather than a stack overflow:
//!   QOR_TEST_STACK_SIZE=N QOR_BACKTRACE=<0|1|full> fixture_suite --ignored --exact
//!   surroundings_panics
//! debug build: 32 KiB with a backtrace, 16 KiB (the system's least) without;
//! address-sanitizer build: 40 KiB with a backtrace, 20 KiB without.
//! The figure below is six times the largest, for test bodies' own frames,
//! longer symbol names and other builds.
inline constexpr std::size_t minimum_test_stack_size = 256 * 1024;

//! The stack size a QOR_TEST_STACK_SIZE value asks for: a decimal byte count
//! (optional "+", digits only); 2 MiB when absent or anything else.
std::size_t stack_size_from_setting(std::optional<std::string_view> value);

//! The stack size every test thread of the process gets: what
//! QOR_TEST_STACK_SIZE asks for, raised to `minimum_test_stack_size`. The
//! setting is read once per process.
std::size_t test_stack_size();

//! Starts and joins one thread with a stack of `test_stack_size()` bytes when
//! that is not the default size (for the default it starts nothing and
//! succeeds). Returns the system's error when such a thread cannot be started
//! although one with the default stack can; a system out of threads
//! altogether is no fault of the setting (test threads then run on the
//! calling thread).
IoStatus check_test_stack_size();

}  // namespace qor
