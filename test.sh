#!/usr/bin/env bash
# Installs what is missing, builds a normal and an address+undefined-sanitizer configuration
# (the presets "default" and "sanitize" of CMakePresets.json, warnings as errors), and runs
# every test of both through ctest, then clang-tidy on the product code.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"
./scripts/bootstrap.sh
jobs="$(nproc)"

for preset in default sanitize; do
  cmake --preset "$preset"
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs"
done

# Static checks of the product code on the clang build's compile commands.
JOBS="$jobs" ./scripts/clang-tidy.sh build-sanitize
