#!/usr/bin/env bash
# Writes the golden files in tests/golden/ anew from the fixture suite of the
# Debug build: builds the suite, then records every case that has a golden
# file. Review the difference (git diff tests/golden) before committing it.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset debug >/dev/null
cmake --build --preset debug --target fixture_suite
for golden in tests/golden/*.golden; do
  case_name=$(basename "$golden" .golden)
  tests/golden/golden_record.sh build/debug/tests/fixture_suite "$case_name" >"$golden"
  echo "wrote $golden"
done
