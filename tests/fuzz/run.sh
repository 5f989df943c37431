#!/usr/bin/env bash
# Runs every libFuzzer program built from tests/fuzz/<name>_fuzz.cpp (by the
# project's build, see tests/fuzz/CMakeLists.txt) for a bounded time on a fresh
# copy of its seed corpus tests/fuzz/corpus/<name>/. Any crash, sanitizer
# report or leak fails the run. The repository's corpus is never written to.
#
# Environment:
#   FUZZ_BUILD_DIR  the fuzz build folder (default: <repo>/build-test/fuzz)
#   FUZZ_SECONDS    seconds per target (default 20)
#   FUZZ_TARGETS    space-separated names to run (default: all), e.g. "session_text"
set -euo pipefail

ROOT="$(cd "$(dirname "$0")/../.." && pwd)"
BUILD="${FUZZ_BUILD_DIR:-$ROOT/build-test/fuzz}"
SECONDS_PER_TARGET="${FUZZ_SECONDS:-20}"

targets=()
for f in "$ROOT"/tests/fuzz/*_fuzz.cpp; do
  [[ -e "$f" ]] || continue
  name="$(basename "$f" _fuzz.cpp)"
  if [[ -n "${FUZZ_TARGETS:-}" && " $FUZZ_TARGETS " != *" $name "* ]]; then continue; fi
  targets+=("$name")
done
((${#targets[@]})) || { echo "fuzz: no targets" >&2; exit 1; }

failed=()
mkdir -p "$BUILD/artifacts"
for name in "${targets[@]}"; do
  bin="$BUILD/bin/${name}_fuzz"
  if [[ ! -x "$bin" ]]; then
    echo "fuzz: $bin is not built (cmake --build on the project builds it, with clang++-16)" >&2
    failed+=("$name")
    continue
  fi
  run="$BUILD/corpus-run/$name"
  rm -rf "$run"
  mkdir -p "$run"
  if [[ -d "$ROOT/tests/fuzz/corpus/$name" ]]; then
    cp -R "$ROOT/tests/fuzz/corpus/$name/." "$run/"
  fi
  echo "fuzz: running $name for ${SECONDS_PER_TARGET}s"
  if ! UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 ASAN_OPTIONS=detect_leaks=1 \
       "$bin" -max_total_time="$SECONDS_PER_TARGET" -timeout=10 -rss_limit_mb=2048 \
       -artifact_prefix="$BUILD/artifacts/${name}-" -print_final_stats=1 "$run" \
       >"$BUILD/$name.log" 2>&1; then
    echo "fuzz: $name FAILED (log: $BUILD/$name.log)" >&2
    tail -40 "$BUILD/$name.log" >&2
    failed+=("$name")
  else
    grep -E '^stat::number_of_executed_units|^Done ' "$BUILD/$name.log" | tr '\n' ' '
    echo
  fi
done

if ((${#failed[@]})); then
  echo "fuzz: failures: ${failed[*]}" >&2
  exit 1
fi
echo "fuzz: all targets passed"
