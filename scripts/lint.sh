#!/usr/bin/env bash
# The style checks, each run even when an earlier one fails; the exit status
# says whether all passed:
#   ESLint on the front end (ui/lint/eslint.config.js);
#   the layers: no include or import from a layer above (README's tables).
# Usage: bash scripts/lint.sh [build folder with compile_commands.json, default build-test]
set -uo pipefail
cd "$(dirname "$0")/.."

failed=()
check() {
  local name=$1
  shift
  echo "-- $name"
  "$@" || failed+=("$name")
}

check "ESLint" bash -c 'cd ui && npm run --silent lint'
check "layers" node scripts/check_layers.mjs

if ((${#failed[@]})); then
  echo "lint: findings in: ${failed[*]}" >&2
  exit 1
fi
echo "lint: clean"
