#!/usr/bin/env bash
# Installs what is missing, builds a normal and an address+undefined-sanitizer configuration
# (the presets "default" and "sanitize" of CMakePresets.json, warnings as errors), runs
# clang-tidy on the product code with the sanitizer build's compile commands, and runs every
# test of both through ctest. JOBS=N builds, checks and tests with N at a time (default: every
# core).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"
jobs="${JOBS:-$(nproc)}"
case "$jobs" in '' | *[!0-9]* | 0)
  echo "test.sh: JOBS must be a number of jobs above 0, not \"$jobs\"" >&2
  exit 2
  ;;
esac
./scripts/bootstrap.sh

for preset in default sanitize; do
  cmake --preset "$preset"
  cmake --build --preset "$preset" -j "$jobs"
  if [ "$preset" = sanitize ]; then
    JOBS="$jobs" ./scripts/clang-tidy.sh build-sanitize
  fi
  ctest --preset "$preset" -j "$jobs"
done
