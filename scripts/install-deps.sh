#!/usr/bin/env bash
# Installs the Debian 12 packages the workspace needs, skipping those already
# present. As root it installs them; otherwise it prints the command to run.
set -euo pipefail

packages=(
  g++ cmake ninja-build pkg-config     # toolchain
  libfmt-dev                           # formatting
  libgcc-12-dev                        # libbacktrace shipped with g++
  libgtest-dev                         # unit tests
  libbenchmark-dev                     # micro-benchmarks
  ncurses-bin                          # tic, for terminfo fixtures
  libxml2-utils jq                     # validating JUnit and JSON output in tests
  python3-junitparser                  # reading merged JUnit documents as build servers do
  clang-14 libclang-rt-14-dev          # fuzz targets, the lint stage's clang 14 build
  clang-format                         # the lint stage's format check
  ccache                               # compiler cache shared by every checkout
)

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi
if [ "$(id -u)" -ne 0 ]; then
  echo "Missing packages: ${missing[*]}" >&2
  echo "Run: sudo apt-get update && sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq "${missing[@]}"
