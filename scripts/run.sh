#!/usr/bin/env bash
# Installs what is missing, builds the product into build/ and starts Morrowfell.
# Only the program and its embedded assets are built: no tests, no benchmarks.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build -G Ninja -DMORROWFELL_AUTOMATION=OFF -DMORROWFELL_TESTS=OFF -DMORROWFELL_BENCH=OFF
cmake --build build --target morrowfell
exec build/morrowfell
