// The whole public interface of the harness in one include:
//
//   #include "qor/qor.hpp"
//
//   QOR_TEST(grid_counts_every_tile) { QOR_CHECK_EQ(TileGrid(4, 368).tile_count(), 1472); }
//
// Tests and their attributes (test.hpp, test_case.hpp), fixtures and shared
// objects (fixture.hpp), tests over values and types (value_test.hpp,
// type_test.hpp, test_instances.hpp), checks (check.hpp),
// panics (panic.hpp), printing (print.hpp), threads (thread.hpp), OS error
// texts (os_error.hpp), whether the report owns standard output
// (report_output.hpp) and the suite entry for a table of tests (run_suite.hpp).
#pragma once

#include "qor/check.hpp"
#include "qor/death_check.hpp"
#include "qor/fixture.hpp"
#include "qor/os_error.hpp"
#include "qor/panic.hpp"
#include "qor/print.hpp"
#include "qor/regular_file.hpp"
#include "qor/report_output.hpp"
#include "qor/run_suite.hpp"
#include "qor/source_location.hpp"
#include "qor/test.hpp"
#include "qor/test_case.hpp"
#include "qor/test_instances.hpp"
#include "qor/thread.hpp"
#include "qor/type_test.hpp"
#include "qor/value_test.hpp"
