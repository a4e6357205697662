#!/usr/bin/env bash
# Installs what is missing, builds what a contest needs (the programs, the shipped pilots and
# the media set: no test programs), stages build/arena/ and starts the contest there.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"
./scripts/bootstrap.sh
cmake --preset default
cmake --build --preset default -j "$(nproc)" --target run_directory
cd build/arena
exec ./quarn_lander
