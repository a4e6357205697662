#!/usr/bin/env bash
# Fails (and lists the files) when a C or C++ file of the tree differs from what clang-format
# makes of it with the tree's .clang-format. In a git checkout the tracked files are checked,
# otherwise every such file outside the build directories.
# Usage: scripts/check-format.sh [clang-format program]
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
format="${1:-${CLANG_FORMAT:-clang-format}}"
command -v "$format" >/dev/null || { echo "check-format: $format not found" >&2; exit 2; }

files=()
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  while IFS= read -r -d '' f; do
    [ -f "$f" ] && files+=("$f")
  done < <(git ls-files -z -- '*.c' '*.cc' '*.cpp' '*.h' '*.hpp')
else
  while IFS= read -r -d '' f; do
    files+=("$f")
  done < <(find . \( -path './build*' -o -path './.git' \) -prune -o -type f \
             \( -name '*.c' -o -name '*.cc' -o -name '*.cpp' -o -name '*.h' -o -name '*.hpp' \) \
             -print0)
fi

# Each file is formatted to a pipe and compared with itself; four at a time.
mapfile -t unformatted < <(printf '%s\0' "${files[@]}" | xargs -0 -P 4 -n 16 sh -c '
  for f; do "$0" --style=file "$f" | cmp -s - "$f" || echo "$f"; done' "$format" | sort)

if [ ${#unformatted[@]} -ne 0 ]; then
  echo "check-format: these files differ from clang-format's output (run clang-format -i on them):"
  printf '  %s\n' "${unformatted[@]}"
  exit 1
fi
echo "check-format: ${#files[@]} files formatted"
