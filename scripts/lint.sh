#!/usr/bin/env bash
# The style checks, each run even when an earlier one fails; the exit status
# says whether all passed:
#   ESLint on the front end (ui/lint/eslint.config.js);
#   the layers: no include or import from a layer above (README's tables);
#   clang-tidy (.clang-tidy) on every translation unit of src/ (the tests are
#   checked by the compiler's warnings and the sanitizer build instead:
#   checking them too doubles the layer's time on a two-core machine);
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

# clang-tidy reads the build's compile commands. libstdc++ 12 shows <expected>
# only to a compiler that claims C++20 concepts, which clang 16 does not yet.
tidy_check() {
  local build=${1:-build-test}
  if [ ! -f "$build/compile_commands.json" ]; then
    echo "no $build/compile_commands.json: configure the build first" >&2
    return 1
  fi
  local db
  db=$(mktemp -d)
  sed 's/-std=c++23/-std=c++2b -U__cpp_concepts -D__cpp_concepts=202002L -Wno-builtin-macro-redefined/g' \
    "$build/compile_commands.json" >"$db/compile_commands.json"
  local status=0
  run-clang-tidy-16 -p "$db" -j "$(nproc)" -quiet "$PWD/src/" >"$db/out" 2>&1 || status=1
  grep -E ': (error|warning): ' "$db/out" | sort -u
  ((status == 0)) || tail -20 "$db/out"
  rm -rf "$db"
  return $status
}
check "clang-tidy" tidy_check "${1:-build-test}"

# The folders whose C++ files must be laid out as .clang-format says.
format_folders=(src tests bench tools)
format_check() {
  find "${format_folders[@]}" \( -name '*.cpp' -o -name '*.hpp' -o -name '*.h' \) -print0 |
    xargs -0 -r -n 16 -P "$(nproc)" clang-format-16 --dry-run -Werror
}
check "clang-format" format_check

if ((${#failed[@]})); then
  echo "lint: findings in: ${failed[*]}" >&2
  exit 1
fi
echo "lint: clean"
