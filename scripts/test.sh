#!/usr/bin/env bash
# Installs what is missing, builds a test build into build-test/ (the product
# plus the WebDriver hook) and runs every test layer: the native tests (ctest),
# the native tests again under AddressSanitizer and UndefinedBehaviorSanitizer
# (build-asan/), the front end's tests (vitest) and type check (tsc), the
# linters (scripts/lint.sh), the fuzz runs and the end-to-end checks under
# Xvfb. Every layer runs even when an earlier one fails; the exit status
# says whether all passed.
set -uo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh || exit 1
cmake -S . -B build-test -G Ninja -DMORROWFELL_AUTOMATION=ON || exit 1

failed=()
layer() {
  local name=$1
  shift
  echo
  echo "==== $name"
  if "$@"; then
    echo "==== $name: passed"
  else
    echo "==== $name: FAILED"
    failed+=("$name")
  fi
}

# Keep going past a failed target so every layer still runs what was built.
layer "build" cmake --build build-test -- -k 0

jobs=$(nproc 2>/dev/null || echo 2)
# Under a private X server, for the tests that open GTK windows.
layer "native tests (ctest)" xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp" \
  ctest --test-dir build-test --output-on-failure -j "$jobs" -LE fuzz

# The test programs only, built again with AddressSanitizer and
# UndefinedBehaviorSanitizer; the front end they embed is the dist/ that the
# build above made. Any report fails its test.
sanitized_native_tests() {
  # -O1 and line tables only: the sanitizers' reports keep their file and line,
  # and the second build costs about half of what -O2 -g would on two cores.
  cmake -S . -B build-asan -G Ninja -DMORROWFELL_SANITIZE=ON -DMORROWFELL_UI_BUILD=OFF \
    -DMORROWFELL_BENCH=OFF -DMORROWFELL_AUTOMATION=OFF \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG" "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG" || return 1
  local built=0
  cmake --build build-asan --target native_tests -- -k 0 || built=1
  UBSAN_OPTIONS=print_stacktrace=1 xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp" \
    ctest --test-dir build-asan --output-on-failure -j "$jobs" || return 1
  return $built
}
layer "native tests under ASan and UBSan (ctest)" sanitized_native_tests

layer "front-end tests (vitest)" bash -c 'cd ui && npm test'
layer "front-end type check (tsc)" bash -c 'cd ui && npm run typecheck'
layer "lint" bash scripts/lint.sh build-test
layer "fuzz runs" ctest --test-dir build-test --output-on-failure --no-tests=error -L fuzz
layer "end-to-end checks (Xvfb + WebKitWebDriver)" node tests/e2e/run.mjs --binary build-test/morrowfell

echo
if ((${#failed[@]})); then
  echo "FAILED layers: ${failed[*]}"
  exit 1
fi
echo "all test layers passed"
