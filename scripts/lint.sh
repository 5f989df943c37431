#!/usr/bin/env bash
# The style checks, each run even when an earlier one fails; the exit status
# says whether all passed:
#   ESLint on the front end (ui/lint/eslint.config.js);
#   the layers: no include or import from a layer above (README's tables);
#   clang-format (.clang-format) on the C++ files of the folders in format_folders.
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

# The folders whose C++ files must be laid out as .clang-format says. Empty
# until the tree has been reformatted once; then: (src tests bench tools).
format_folders=()
format_check() {
  ((${#format_folders[@]})) || return 0
  find "${format_folders[@]}" \( -name '*.cpp' -o -name '*.hpp' -o -name '*.h' \) -print0 |
    xargs -0 -r -n 16 -P "$(nproc)" clang-format-16 --dry-run -Werror
}
check "clang-format" format_check

if ((${#failed[@]})); then
  echo "lint: findings in: ${failed[*]}" >&2
  exit 1
fi
echo "lint: clean"
