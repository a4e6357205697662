#!/usr/bin/env bash
# Installs what is missing, builds what a contest needs (the programs, the shipped pilots and
# the media set: no test programs), stages build/arena/ and starts the contest there.
# JOBS=N builds with N jobs at a time (default: every core).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"
jobs="${JOBS:-$(nproc)}"
case "$jobs" in '' | *[!0-9]* | 0)
  echo "run.sh: JOBS must be a number of jobs above 0, not \"$jobs\"" >&2
  exit 2
  ;;
esac
./scripts/bootstrap.sh
cmake --preset default
cmake --build --preset default -j "$jobs" --target run_directory
cd build/arena
exec ./quarn_lander
