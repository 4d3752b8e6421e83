#!/bin/bash
# Configures and builds into build/; the program folder is build/bin.
#   scripts/build.sh [target...]   only these targets (and what they need); default: every
#                                  target (the program, the tests, the benchmarks)
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
targets=()
(($#)) && targets=(--target "$@")
cmake --build build -j"${JOBS:-$(nproc)}" "${targets[@]}"
