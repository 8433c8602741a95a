# qor_discover_tests(<target>
#                    [EXTRA_ARGS <arg>...]
#                    [WORKING_DIRECTORY <dir>]
#                    [TEST_PREFIX <prefix>]
#                    [PROPERTIES <name> <value>...]
#                    [DISCOVERY_TIMEOUT <seconds>])
#
# Registers every test of a suite executable built on the qor harness as a
# CTest test of its own. Each time <target> is built, a step after the build
# runs it with `--list --format json -Z unstable-options` (with
# QOR_TEST_UNSTABLE set for that call only), reads the `discovered` events and
# writes a CTest file with one test per name:
#
#   <prefix><name>  runs  <target> <EXTRA_ARGS> --exact -- <name>
#
# A test marked ignored gets the DISABLED property: CTest lists it as
# "Not Run (Disabled)" and does not count it as a failure. To run ignored tests
# through CTest, pass `--include-ignored` or `--ignored` in EXTRA_ARGS: the
# listing then reports them as runnable and they are registered as usual.
#
# EXTRA_ARGS are options of the suite's command line (such as
# `--include-ignored` or `--test-threads 1`); they are passed to the listing as
# well, so what is discovered is what runs. Filters do not belong here.
# WORKING_DIRECTORY defaults to the current binary directory, and
# DISCOVERY_TIMEOUT (how long the listing may take) to 60 seconds. A listing
# that fails or times out fails the build, with the suite's output.
# Until the executable has been built once, CTest shows a failing test
# `<target>_NOT_BUILT` in place of the suite's tests.
function(qor_discover_tests target)
  cmake_parse_arguments(PARSE_ARGV 1 arg ""
    "WORKING_DIRECTORY;TEST_PREFIX;DISCOVERY_TIMEOUT" "EXTRA_ARGS;PROPERTIES")
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "qor_discover_tests: unknown arguments: ${arg_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT TARGET ${target})
    message(FATAL_ERROR "qor_discover_tests: ${target} is not a target")
  endif()
  if(NOT arg_WORKING_DIRECTORY)
    set(arg_WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}")
  endif()
  if(NOT arg_DISCOVERY_TIMEOUT)
    set(arg_DISCOVERY_TIMEOUT 60)
  endif()

  set(tests_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_qor_tests.cmake")
  set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_qor_include.cmake")
  add_custom_command(TARGET ${target} POST_BUILD
    BYPRODUCTS "${tests_file}"
    COMMAND "${CMAKE_COMMAND}"
            -D "TEST_TARGET=${target}"
            -D "TEST_EXECUTABLE=$<TARGET_FILE:${target}>"
            -D "TEST_WORKING_DIR=${arg_WORKING_DIRECTORY}"
            -D "TEST_EXTRA_ARGS=${arg_EXTRA_ARGS}"
            -D "TEST_PREFIX=${arg_TEST_PREFIX}"
            -D "TEST_PROPERTIES=${arg_PROPERTIES}"
            -D "TEST_DISCOVERY_TIMEOUT=${arg_DISCOVERY_TIMEOUT}"
            -D "CTEST_FILE=${tests_file}"
            -P "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/QorAddDiscoveredTests.cmake"
    COMMENT "Discovering the tests of ${target}"
    VERBATIM)

  file(WRITE "${include_file}"
    "if(EXISTS \"${tests_file}\")\n"
    "  include(\"${tests_file}\")\n"
    "else()\n"
    "  add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()
