#!/usr/bin/env bash
# Installs what is missing, builds, stages build/arena/ and starts the contest there.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"
./scripts/bootstrap.sh
cmake --preset default
cmake --build --preset default -j "$(nproc)"
cd build/arena
exec ./quarn_lander
