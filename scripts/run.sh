#!/bin/bash
# Installs what is missing, builds, and starts the program on the embedded database.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
bash scripts/build.sh
exec build/bin/qmanager "$@"
