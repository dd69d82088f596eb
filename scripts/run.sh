#!/usr/bin/env bash
# Installs what Dorv needs, builds the release build and starts the program.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset release
cmake --build --preset release
exec build/release/bin/Dorv "$@"
