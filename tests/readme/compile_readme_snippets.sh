#!/usr/bin/env bash
# Compiles every ```cpp block of the Markdown files given, each as a
# translation unit of its own, with each compiler given, so that the examples
# stay as written. Fragments (```cpp) and complete programs (```cpp program=...,
# which doc_examples.py also builds and runs) alike: this is where they meet
# the second compiler. A block inside a list item may be indented: the
# indentation of its opening fence is removed from its lines.
#
# Usage: compile_readme_snippets.sh <work dir> <compiler>... -- <flag>... -- <markdown file>...
set -euo pipefail

work=$1
shift
compilers=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
  compilers+=("$1")
  shift
done
[ $# -gt 0 ] && shift
flags=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
  flags+=("$1")
  shift
done
[ $# -gt 0 ] && shift
markdowns=("$@")
if [ ${#compilers[@]} -eq 0 ] || [ ${#markdowns[@]} -eq 0 ]; then
  echo "usage: $0 <work dir> <compiler>... -- <flag>... -- <markdown file>..."
  exit 2
fi

rm -rf "$work"
mkdir -p "$work"
# Each block goes to <markdown file's name>_<line of its first code line>.cpp.
for markdown in "${markdowns[@]}"; do
  awk -v dir="$work" -v stem="$(basename "$markdown" .md)" '
    !inside && /^ *```cpp( .*)? *$/ {
      inside = 1
      match($0, /^ */)
      indent = RLENGTH
      file = sprintf("%s/%s_%d.cpp", dir, stem, NR + 1)
      printf "" > file
      next
    }
    inside && /^ *``` *$/ { inside = 0; close(file); next }
    inside { print substr($0, indent + 1) > file }
  ' "$markdown"
done

snippets=("$work"/*.cpp)
if [ ! -e "${snippets[0]}" ]; then
  echo "no \`\`\`cpp blocks found in ${markdowns[*]}"
  exit 1
fi

status=0
for compiler in "${compilers[@]}"; do
  for snippet in "${snippets[@]}"; do
    name=$(basename "$snippet" .cpp)
    where="${name%_*}.md:${name##*_}"
    if "$compiler" "${flags[@]}" -c "$snippet" -o "${snippet%.cpp}.o"; then
      echo "ok: $compiler, the block at $where"
    else
      echo "FAILED: $compiler, the block at $where"
      status=1
    fi
  done
done
exit "$status"
