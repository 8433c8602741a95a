// Paths of this build that the tests use: executables they start, directories
// they fill and read, and the tools and flags of the build itself. The values
// live in one generated source of the build tree (template:
// tests/support/test_paths.cpp.in), so the test files that use them compile
// to the same objects wherever the checkout lies, and a changed path rebuilds
// one file.
#pragma once

namespace test_paths {

// --- the workspace's executables ---------------------------------------------
//! The hardware suite.
extern const char* const hardware_e2e;
//! The simulated runners the hardware suite starts.
extern const char* const sim_host;
extern const char* const sim_hardware;
extern const char* const sim_randomized;

// --- copies of the hardware suite with runner directories the tests fill -----
//! The copy that starts its runners from `alt_runner_dir`.
extern const char* const hardware_e2e_alt_runners;
extern const char* const alt_runner_dir;
//! The copy that starts its runners from `fault_runner_dir`.
extern const char* const hardware_e2e_fault_runners;
extern const char* const fault_runner_dir;

// --- fixture programs of the tests -------------------------------------------
extern const char* const fixture_suite;
extern const char* const surroundings_suite;
extern const char* const misbehaving_suite;
extern const char* const check_suite;
extern const char* const run_actions_suite;
//! The compatibility layer's proof built against the layer: a suite in the GoogleTest API.
extern const char* const gtest_compat_suite;
extern const char* const capture_load_suite;
extern const char* const definition_forms_suite;
extern const char* const bad_definitions_suite;
extern const char* const panic_probe;
extern const char* const panic_probe_optimized;
extern const char* const with_signal_state;
//! Files the tests compare with or read (tests/fixtures).
extern const char* const fixtures_dir;

// --- the build ---------------------------------------------------------------
extern const char* const source_dir;
//! Where the debug information places the sources: `source_dir`, or `.` in a
//! build through the compiler cache, whose objects hold no absolute path.
extern const char* const debug_source_dir;
extern const char* const binary_dir;
extern const char* const cmake_command;
extern const char* const ctest_command;
//! The compiler and linker flags of this build, for projects the tests build.
extern const char* const build_cxx_flags;
extern const char* const build_linker_flags;

}  // namespace test_paths
