# Build-time half of qor_discover_tests(): lists the tests of TEST_EXECUTABLE
# and writes CTEST_FILE with one add_test() per discovered test. Run with
# `cmake -D ... -P`; the variables are those qor_discover_tests() passes.
cmake_minimum_required(VERSION 3.19)

# `text` as a CMake bracket argument, with enough `=` that it cannot end early.
function(qor_bracket_quote out_var text)
  set(equals "=")
  while(text MATCHES "\\]${equals}\\]")
    string(APPEND equals "=")
  endwhile()
  set(${out_var} "[${equals}[${text}]${equals}]" PARENT_SCOPE)
endfunction()

function(qor_bracket_quote_list out_var)
  set(quoted "")
  foreach(item IN LISTS ARGN)
    qor_bracket_quote(item "${item}")
    string(APPEND quoted " ${item}")
  endforeach()
  set(${out_var} "${quoted}" PARENT_SCOPE)
endfunction()

# Appends the CTest lines of one discovered test to `content`.
function(qor_append_test content_var name ignored)
  qor_bracket_quote(test_name "${TEST_PREFIX}${name}")
  qor_bracket_quote(executable "${TEST_EXECUTABLE}")
  qor_bracket_quote(filter "${name}")
  qor_bracket_quote(working_dir "${TEST_WORKING_DIR}")
  qor_bracket_quote_list(extra_args ${TEST_EXTRA_ARGS})
  qor_bracket_quote_list(properties ${TEST_PROPERTIES})
  if(ignored)
    string(APPEND properties " DISABLED TRUE")
  endif()
  set(content "${${content_var}}")
  string(APPEND content
    "add_test(${test_name} ${executable}${extra_args} --exact -- ${filter})\n"
    "set_tests_properties(${test_name} PROPERTIES WORKING_DIRECTORY ${working_dir}${properties})\n")
  set(${content_var} "${content}" PARENT_SCOPE)
endfunction()

file(REMOVE "${CTEST_FILE}")
set(list_command "${TEST_EXECUTABLE}" ${TEST_EXTRA_ARGS} --list --format json -Z unstable-options)
set(ENV{QOR_TEST_UNSTABLE} 1)
execute_process(COMMAND ${list_command}
  WORKING_DIRECTORY "${TEST_WORKING_DIR}"
  TIMEOUT "${TEST_DISCOVERY_TIMEOUT}"
  OUTPUT_VARIABLE output
  ERROR_VARIABLE errors
  RESULT_VARIABLE result)
list(JOIN list_command " " shown_command)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "Listing the tests of ${TEST_TARGET} failed (${result}):\n"
                      "  ${shown_command}\n${errors}${output}")
endif()

# One JSON object per line; lines that are not events (a suite may print at
# start-up) are skipped. The listing ends with the suite's `completed` event.
set(content "# Tests of ${TEST_TARGET}, written by qor_discover_tests; do not edit.\n")
set(completed FALSE)
while(NOT output STREQUAL "")
  string(FIND "${output}" "\n" line_end)
  if(line_end EQUAL -1)
    set(line "${output}")
    set(output "")
  else()
    string(SUBSTRING "${output}" 0 ${line_end} line)
    math(EXPR rest_start "${line_end} + 1")
    string(SUBSTRING "${output}" ${rest_start} -1 output)
  endif()
  string(JSON type ERROR_VARIABLE not_an_event GET "${line}" type)
  if(not_an_event)
    continue()
  endif()
  string(JSON event ERROR_VARIABLE no_event GET "${line}" event)
  if(type STREQUAL "test" AND event STREQUAL "discovered")
    string(JSON name GET "${line}" name)
    string(JSON ignored GET "${line}" ignore)
    qor_append_test(content "${name}" ${ignored})
  elseif(type STREQUAL "suite" AND event STREQUAL "completed")
    set(completed TRUE)
  endif()
endwhile()
if(NOT completed)
  message(FATAL_ERROR "${TEST_TARGET} did not list its tests as a qor suite does:\n"
                      "  ${shown_command}\n${errors}")
endif()
file(WRITE "${CTEST_FILE}" "${content}")
