#!/bin/bash
# Installs what is missing, builds the program and its folder (not the tests and benchmarks:
# the test command builds those), and starts it on the embedded database.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
bash scripts/build.sh qmanager program_folder
exec build/bin/qmanager "$@"
