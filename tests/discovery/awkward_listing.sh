#!/bin/sh
# Stands in for a suite's JSON listing: names with the characters that CMake
# lists and bracket arguments treat specially, a name with JSON escapes, an
# event in another key order, and a line that is not an event.
echo 'start-up noise ending in a backslash \'
echo '{ "type": "suite", "event": "discovery" }'
echo '{ "type": "test", "event": "discovered", "name": "a;b[c]]==d", "ignore": true, "ignore_message": "", "source_path": "", "start_line": 0, "start_col": 0, "end_line": 0, "end_col": 0 }'
echo '{ "type": "test", "event": "discovered", "name": "say \"hi\"", "ignore": false, "ignore_message": "", "source_path": "", "start_line": 0, "start_col": 0, "end_line": 0, "end_col": 0 }'
echo '{"event": "discovered", "type": "test", "name": "reordered", "ignore": false}'
echo '{ "type": "test", "event": "discovered", "name": "tiles::ends_in]=", "ignore": false, "ignore_message": "", "source_path": "", "start_line": 0, "start_col": 0, "end_line": 0, "end_col": 0 }'
echo '{ "type": "suite", "event": "completed", "tests": 4, "benchmarks": 0, "total": 4, "ignored": 1 }'
