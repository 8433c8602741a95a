#!/usr/bin/env bash
# Adopts the harness as a new user would: installs it alone with the README's
# command (the `install` preset) on a machine where GoogleTest cannot be found,
# into a fresh prefix; builds examples/tile_checks against that package with
# each compiler given, warnings as errors, and runs its tests through CTest;
# builds it once more with each compiler and pkg-config alone (no CMake); runs
# the shell lines of the README and the guides against the package.
# Then builds the example once more with the harness added as a subdirectory
# from outside the project (with the first compiler).
#
# Usage: build_example_project.sh <source dir> <work dir> <C++ compiler>...
# The work directory keeps the build trees between runs (so a rerun builds
# only what changed); the install prefix is made anew every time.
set -euo pipefail

source_dir=$1
work=$2
shift 2
compilers=("$@")
hidden=(-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON)
flags="-Wall -Wextra -Wpedantic -Wconversion -Werror"
prefix="$work/prefix"
mkdir -p "$work"
for compiler in "${compilers[@]}"; do
  command -v "$compiler" >/dev/null || { echo "C++ compiler not found: $compiler"; exit 1; }
done

step() { echo "== $*"; }

# Runs the example's tests and checks that every test ran and passed.
run_example_tests() {
  local build=$1
  local summary
  summary=$(cd "$build" && ctest --output-on-failure) || { echo "$summary"; return 1; }
  echo "$summary" | tail -n 4
  grep -q "100% tests passed, 0 tests failed out of 9" <<<"$summary" || {
    echo "$summary"
    echo "expected 9 passing tests"
    return 1
  }
}

step "install the harness alone into $prefix"
rm -rf "$prefix"
# Through the compiler cache where the machine has one: its objects are those
# a plain build makes, and a rerun on the same sources compiles nothing.
(cd "$source_dir" && cmake --fresh --preset install -B "$work/harness" "${hidden[@]}" \
  -DCMAKE_CXX_COMPILER="${compilers[0]}" -DQOR_COMPILER_CACHE=ON >/dev/null)
cmake --build "$work/harness"
cmake --install "$work/harness" --prefix "$prefix" >/dev/null

for compiler in "${compilers[@]}"; do
  build="$work/installed-$(basename "$compiler")"
  step "build the example with $compiler against the installed package"
  cmake --fresh -S "$source_dir/examples/tile_checks" -B "$build" -G Ninja \
    -DCMAKE_CXX_COMPILER="$compiler" -DCMAKE_PREFIX_PATH="$prefix" "${hidden[@]}" \
    -DCMAKE_CXX_FLAGS="$flags" >/dev/null
  cmake --build "$build"
  run_example_tests "$build"
done

step "the shell lines of the README and the guides, against the installed package"
/usr/bin/python3 "$source_dir/tests/readme/doc_examples.py" shell "$prefix" "$work/documents" \
  "$source_dir/README.md" "$source_dir"/docs/guide-*.md

pc_dir=$(dirname "$(find "$prefix" -name qor_harness.pc)")
step "the package carries its version: pkg-config and find_package check it"
version=$(PKG_CONFIG_PATH="$pc_dir" pkg-config --modversion qor_harness)
[ "$version" = 1.0.0 ] || { echo "pkg-config --modversion: $version, expected 1.0.0"; exit 1; }
PKG_CONFIG_PATH="$pc_dir" pkg-config --atleast-version=1.0 qor_harness
if PKG_CONFIG_PATH="$pc_dir" pkg-config --atleast-version=1.1 qor_harness; then
  echo "pkg-config took version 1.0.0 for a request of 1.1"
  exit 1
fi
for request in 2.0 1.1; do
  refused="$work/refused-$request"
  mkdir -p "$refused"
  printf 'cmake_minimum_required(VERSION 3.25)\nproject(refused LANGUAGES CXX)\nfind_package(qor_harness %s REQUIRED)\n' \
    "$request" >"$refused/CMakeLists.txt"
  if output=$(cmake --fresh -S "$refused" -B "$refused/build" -DCMAKE_PREFIX_PATH="$prefix" 2>&1); then
    echo "find_package(qor_harness $request) took version 1.0.0"
    exit 1
  fi
  grep -q "qor_harnessConfig.cmake, version: 1.0.0" <<<"$output" || {
    echo "$output"
    echo "find_package(qor_harness $request) failed for another reason than the version"
    exit 1
  }
done
for compiler in "${compilers[@]}"; do
  build="$work/pkg-config-$(basename "$compiler")"
  step "build the example with $compiler and pkg-config, without CMake"
  mkdir -p "$build"
  # shellcheck disable=SC2046,SC2086 # pkg-config's flags and ours split into words
  "$compiler" $flags "$source_dir"/examples/tile_checks/tests/*.cpp \
    -I "$source_dir/examples/tile_checks/include" \
    $(PKG_CONFIG_PATH="$pc_dir" pkg-config --cflags --libs qor_harness) \
    -o "$build/tile_checks"
  summary=$("$build/tile_checks") || { echo "$summary"; exit 1; }
  grep -q "test result: ok. 9 passed; 0 failed; 1 ignored" <<<"$summary" || {
    echo "$summary"
    echo "expected 9 passing tests and 1 ignored"
    exit 1
  }
  echo "$summary" | tail -n 2
done

build="$work/subdirectory-$(basename "${compilers[0]}")"
step "build the example with ${compilers[0]} and the harness as a subdirectory"
cmake --fresh -S "$source_dir/examples/tile_checks" -B "$build" -G Ninja \
  -DCMAKE_CXX_COMPILER="${compilers[0]}" -DTILE_CHECKS_HARNESS_SOURCE="$source_dir" \
  "${hidden[@]}" -DCMAKE_CXX_FLAGS="$flags" >/dev/null
cmake --build "$build"
run_example_tests "$build"
