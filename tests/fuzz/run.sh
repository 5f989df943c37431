#!/usr/bin/env bash
# Builds every tests/fuzz/<name>_fuzz.cpp as a libFuzzer program (clang++-16,
# -fsanitize=fuzzer,address,undefined) and runs each for a bounded time on a
# fresh copy of its seed corpus tests/fuzz/corpus/<name>/. Any crash, sanitizer
# report or leak fails the run. The repository's corpus is never written to.
#
# Sources: a target names the core sources it needs in a comment line near
# its top, paths relative to the repository root:
#     // fuzz-sources: src/base/json_write.cpp src/base/json_describe.cpp
# so a half-finished file elsewhere cannot break its build. A target without
# that line is linked with every source of src/base, src/app, src/photos, src/xmp and
# src/framework/*.cpp. Objects are compiled once per source into the build
# folder and reused while the source and the headers under src/ are older.
#
# Environment:
#   FUZZ_SECONDS    seconds per target (default 20)
#   FUZZ_TARGETS    space-separated names to run (default: all), e.g. "session_text"
#   FUZZ_BUILD_DIR  build folder (default: <repo>/build-fuzz)
#   FUZZ_BUILD_ONLY set to 1 to build without running
set -euo pipefail

ROOT="$(cd "$(dirname "$0")/../.." && pwd)"
BUILD="${FUZZ_BUILD_DIR:-$ROOT/build-fuzz}"
SECONDS_PER_TARGET="${FUZZ_SECONDS:-20}"
CXX="${FUZZ_CXX:-clang++-16}"

# libstdc++ 12 hides <expected> unless the compiler claims C++20 concepts.
STD_FLAGS=(-std=c++2b -U__cpp_concepts -D__cpp_concepts=202002L -Wno-builtin-macro-redefined)
SAN=address,undefined
CXXFLAGS=("${STD_FLAGS[@]}" -g -O1 -fno-omit-frame-pointer -fno-sanitize-recover=undefined
          -I"$ROOT/src" -I"$BUILD/generated" $(pkg-config --cflags libxml-2.0))
LIBS=($(pkg-config --libs icu-uc icu-i18n libjpeg libpng libxml-2.0) -lpthread)

command -v "$CXX" >/dev/null || { echo "fuzz: $CXX not found (apt-get install clang-16 libclang-rt-16-dev)" >&2; exit 1; }
mkdir -p "$BUILD/obj" "$BUILD/bin" "$BUILD/artifacts" "$BUILD/generated"

newest_header() {
  find "$ROOT/src" -name '*.hpp' -printf '%T@\n' 2>/dev/null | sort -n | tail -1
}
HEADERS_TIME="$(newest_header)"

# Compiles one source (relative path) unless its object is up to date; prints the object.
compile() {
  local src="$1"
  local obj="$BUILD/obj/${src//\//__}.o"
  if [[ ! -f "$obj" || "$ROOT/$src" -nt "$obj" ]] || \
     awk -v h="${HEADERS_TIME:-0}" -v o="$(stat -c %Y "$obj")" 'BEGIN { exit !(h > o) }'; then
    "$CXX" "${CXXFLAGS[@]}" -fsanitize=fuzzer-no-link,$SAN -c "$ROOT/$src" -o "$obj" >&2 || { rm -f "$obj"; return 1; }
  fi
  echo "$obj"
}

all_core_sources() {
  (cd "$ROOT" && find src/base src/app src/photos src/xmp -name '*.cpp' 2>/dev/null; \
   find src/framework -maxdepth 1 -name '*.cpp' 2>/dev/null) | sort
}

targets=()
for f in "$ROOT"/tests/fuzz/*_fuzz.cpp; do
  [[ -e "$f" ]] || continue
  name="$(basename "$f" _fuzz.cpp)"
  if [[ -n "${FUZZ_TARGETS:-}" && " $FUZZ_TARGETS " != *" $name "* ]]; then continue; fi
  targets+=("$name")
done
((${#targets[@]})) || { echo "fuzz: no targets" >&2; exit 1; }

failed=()
for name in "${targets[@]}"; do
  src="$ROOT/tests/fuzz/${name}_fuzz.cpp"
  line="$(grep -m1 -E '^//[[:space:]]*fuzz-sources:' "$src" || true)"
  if [[ -n "$line" ]]; then
    read -r -a sources <<<"${line#*fuzz-sources:}"
  else
    mapfile -t sources < <(all_core_sources)
  fi
  echo "fuzz: building $name (${#sources[@]} sources)"
  objs=()
  built=1
  for s in "${sources[@]}"; do
    if obj="$(compile "$s")"; then objs+=("$obj"); else built=0; break; fi
  done
  bin="$BUILD/bin/${name}_fuzz"
  if ((built)) && ! "$CXX" "${CXXFLAGS[@]}" -fsanitize=fuzzer,$SAN "$src" "${objs[@]}" "${LIBS[@]}" -o "$bin"; then
    built=0
  fi
  if ((!built)); then
    echo "fuzz: $name does not build" >&2
    failed+=("$name")
    continue
  fi

  [[ "${FUZZ_BUILD_ONLY:-0}" == 1 ]] && continue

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
if [[ "${FUZZ_BUILD_ONLY:-0}" == 1 ]]; then echo "fuzz: all targets built"; else echo "fuzz: all targets passed"; fi
