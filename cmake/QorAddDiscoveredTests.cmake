# Build-time half of qor_discover_tests(): lists the tests of TEST_EXECUTABLE
# and writes CTEST_FILE with one add_test() per discovered test. Run with
# `cmake -D ... -P`; the variables are those qor_discover_tests() passes.
#
# The work is linear in the number of tests: the listing is split into lines
# once, each line is read on its own, and the CTest lines are written in
# batches, so no step copies all that came before it.
cmake_minimum_required(VERSION 3.19)

# Bytes a listing line never holds raw (JSON escapes control characters),
# standing for the characters that would split or join CMake list elements.
string(ASCII 1 semicolon_mark)
string(ASCII 2 open_bracket_mark)
string(ASCII 3 close_bracket_mark)
string(ASCII 4 backslash_mark)

# `text` with the list-splitting characters replaced by their marks.
function(qor_mark_list_characters out_var text)
  string(REPLACE "\\" "${backslash_mark}" text "${text}")
  string(REPLACE ";" "${semicolon_mark}" text "${text}")
  string(REPLACE "[" "${open_bracket_mark}" text "${text}")
  string(REPLACE "]" "${close_bracket_mark}" text "${text}")
  set(${out_var} "${text}" PARENT_SCOPE)
endfunction()

# `text` with the marks turned back into the characters they stand for.
function(qor_unmark_list_characters out_var text)
  string(REPLACE "${semicolon_mark}" ";" text "${text}")
  string(REPLACE "${open_bracket_mark}" "[" text "${text}")
  string(REPLACE "${close_bracket_mark}" "]" text "${text}")
  string(REPLACE "${backslash_mark}" "\\" text "${text}")
  set(${out_var} "${text}" PARENT_SCOPE)
endfunction()

# `text` (real characters) as a CMake bracket argument, with enough `=` that
# it cannot end early.
function(qor_bracket_quote out_var text)
  set(equals "=")
  while("${text}]" MATCHES "\\]${equals}\\]")
    string(APPEND equals "=")
  endwhile()
  set(${out_var} "[${equals}[${text}]${equals}]" PARENT_SCOPE)
endfunction()

# `marked` (text with marks) as a bracket argument that is right once the
# marks are turned back.
function(qor_bracket_quote_marked out_var marked)
  set(equals "=")
  if(marked MATCHES "${close_bracket_mark}")
    while("${marked}${close_bracket_mark}" MATCHES
          "${close_bracket_mark}${equals}${close_bracket_mark}")
      string(APPEND equals "=")
    endwhile()
  endif()
  set(${out_var} "[${equals}[${marked}]${equals}]" PARENT_SCOPE)
endfunction()

function(qor_bracket_quote_list out_var)
  set(quoted "")
  foreach(item IN LISTS ARGN)
    qor_bracket_quote(item "${item}")
    string(APPEND quoted " ${item}")
  endforeach()
  set(${out_var} "${quoted}" PARENT_SCOPE)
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

# What every test's lines share, quoted once.
qor_bracket_quote(executable "${TEST_EXECUTABLE}")
qor_bracket_quote(working_dir "${TEST_WORKING_DIR}")
qor_bracket_quote_list(extra_args ${TEST_EXTRA_ARGS})
qor_bracket_quote_list(properties ${TEST_PROPERTIES})
qor_mark_list_characters(marked_prefix "${TEST_PREFIX}")
qor_mark_list_characters(output "${output}")

# The bracket that quotes every name: enough `=` that no `]` of a name or
# the prefix followed by them ends it early.
set(equals "=")
while("${marked_prefix}${output}" MATCHES "${close_bracket_mark}${equals}")
  string(APPEND equals "=")
endwhile()
set(open "[${equals}[")
set(close "]${equals}]")

# Placeholders of the text every CTest entry repeats, put in after the one
# regular-expression pass that writes the entries (its replacement text would
# read backslashes in paths as escapes).
string(ASCII 5 entry_mark)
string(ASCII 6 ignore_mark)
string(ASCII 7 name_open_mark)
string(ASCII 16 name_close_mark)
string(ASCII 17 run_mark)
string(ASCII 18 filter_open_mark)
string(ASCII 19 properties_mark)
string(ASCII 20 line_feed_mark)

# The suite's JSON writer puts these keys first, in this order: each such
# line becomes one CTest entry in a single pass over the whole listing. A
# name with escapes, or a line in another shape, goes through the JSON
# parser below.
string(REGEX REPLACE
  "{ \"type\": \"test\", \"event\": \"discovered\", \"name\": \"([^\"${backslash_mark}\n]*)\", \"ignore\": (true|false),[^\n]*"
  "${entry_mark}add_test(${name_open_mark}\\1${name_close_mark}${run_mark}${filter_open_mark}\\1${name_close_mark})${line_feed_mark}set_tests_properties(${name_open_mark}\\1${name_close_mark}${properties_mark}${ignore_mark}\\2)"
  output "${output}")
string(REGEX MATCHALL "${entry_mark}[^\n]*" entries "${output}")
list(JOIN entries "\n" content)
string(APPEND content "\n")

# Lines of other shapes that may be events; a suite may also print lines that
# are not events at start-up, which are skipped. The listing ends with the
# suite's `completed` event.
set(completed FALSE)
string(REGEX MATCHALL "(^|\n){[^\n]*" other_lines "${output}")
foreach(line IN LISTS other_lines)
  string(STRIP "${line}" line)
  qor_unmark_list_characters(line "${line}")
  string(JSON type ERROR_VARIABLE not_an_event GET "${line}" type)
  if(not_an_event)
    continue()
  endif()
  string(JSON event ERROR_VARIABLE no_event GET "${line}" event)
  if(type STREQUAL "suite" AND event STREQUAL "completed")
    set(completed TRUE)
  endif()
  if(NOT (type STREQUAL "test" AND event STREQUAL "discovered"))
    continue()
  endif()
  string(JSON name GET "${line}" name)
  string(JSON ignore GET "${line}" ignore)
  if(ignore)
    set(ignored true)
  else()
    set(ignored false)
  endif()
  qor_mark_list_characters(name "${name}")
  qor_bracket_quote_marked(test_name "${marked_prefix}${name}")
  qor_bracket_quote_marked(filter "${name}")
  string(APPEND content
    "add_test(${test_name}${run_mark}${filter})${line_feed_mark}"
    "set_tests_properties(${test_name}${properties_mark}${ignore_mark}${ignored})\n")
endforeach()
if(NOT completed)
  message(FATAL_ERROR "${TEST_TARGET} did not list its tests as a qor suite does:\n"
                      "  ${shown_command}\n${errors}")
endif()

string(REPLACE "${entry_mark}" "" content "${content}")
string(REPLACE "${line_feed_mark}" "\n" content "${content}")
string(REPLACE "${name_open_mark}" "${open}${marked_prefix}" content "${content}")
string(REPLACE "${filter_open_mark}" "${open}" content "${content}")
string(REPLACE "${name_close_mark}" "${close}" content "${content}")
string(REPLACE "${run_mark}" " ${executable}${extra_args} --exact -- " content "${content}")
string(REPLACE "${properties_mark}" " PROPERTIES WORKING_DIRECTORY ${working_dir}${properties}"
       content "${content}")
string(REPLACE "${ignore_mark}true" " DISABLED TRUE" content "${content}")
string(REPLACE "${ignore_mark}false" "" content "${content}")
qor_unmark_list_characters(content "${content}")
file(WRITE "${CTEST_FILE}"
     "# Tests of ${TEST_TARGET}, written by qor_discover_tests; do not edit.\n${content}")
