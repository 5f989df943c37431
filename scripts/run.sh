#!/usr/bin/env bash
# Installs what is missing, builds the product into build/ and starts Morrowfell.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh -DMORROWFELL_AUTOMATION=OFF
exec build/morrowfell
