#!/usr/bin/env bash
# Compiles every ```cpp block of a Markdown file, each as a translation unit of
# its own, with each compiler given, so that the examples stay as written.
# A block inside a list item may be indented: the indentation of its opening
# fence is removed from its lines.
#
# Usage: compile_readme_snippets.sh <markdown file> <work dir> <compiler>... -- <flag>...
set -euo pipefail

markdown=$1
work=$2
shift 2
compilers=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
  compilers+=("$1")
  shift
done
[ $# -gt 0 ] && shift
flags=("$@")

rm -rf "$work"
mkdir -p "$work"
# Each block goes to snippet_<first line of its code>.cpp.
awk -v dir="$work" '
  !inside && /^ *```cpp *$/ {
    inside = 1
    match($0, /^ */)
    indent = RLENGTH
    file = sprintf("%s/snippet_%d.cpp", dir, NR + 1)
    printf "" > file
    next
  }
  inside && /^ *``` *$/ { inside = 0; close(file); next }
  inside { print substr($0, indent + 1) > file }
' "$markdown"

snippets=("$work"/snippet_*.cpp)
if [ ! -e "${snippets[0]}" ]; then
  echo "no \`\`\`cpp blocks found in $markdown"
  exit 1
fi

status=0
for compiler in "${compilers[@]}"; do
  for snippet in "${snippets[@]}"; do
    line=${snippet##*_}
    line=${line%.cpp}
    if "$compiler" "${flags[@]}" -c "$snippet" -o "${snippet%.cpp}.o"; then
      echo "ok: $compiler, the block at $markdown:$line"
    else
      echo "FAILED: $compiler, the block at $markdown:$line"
      status=1
    fi
  done
done
exit "$status"
