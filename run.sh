#!/usr/bin/env bash
# Installs what is missing, builds, stages build/arena/ and starts the contest there.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"
./scripts/bootstrap.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$(nproc)"
cd build/arena
exec ./quarn_lander
