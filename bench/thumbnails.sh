#!/usr/bin/env bash
# Thumbnail cache misses against the peer tools, one run side by side, pinned
# to one core: our make_thumbnail (in process), vipsthumbnail (VIPS_CONCURRENCY=1,
# one batch), ImageMagick convert and djpeg -scale 1/8 (the floor: decoding at
# 1/8 is most of the work), on a 24-megapixel camera-like JPEG, upright and
# with EXIF orientation 6. Then a cache hit, the peak memory of one miss, and
# photos per second with every core busy.
#
# Usage: bench/thumbnails.sh [build-dir]     (default: build)
# Environment: PHOTOS (batch size per tool, default 8), CORE (default 0).
set -euo pipefail

ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="${1:-$ROOT/build}"
N="${PHOTOS:-8}"
CORE="${CORE:-0}"

cmake --build "$BUILD" --target thumbnail_bench >/dev/null
BENCH="$BUILD/thumbnail_bench"
for tool in taskset djpeg vipsthumbnail convert; do
  command -v "$tool" >/dev/null || { echo "thumbnails: $tool not found (libjpeg-turbo-progs, libvips-tools, imagemagick)" >&2; exit 1; }
done

WORK="$(mktemp -d /tmp/mf-thumbs-bench.XXXXXX)"
trap 'rm -rf "$WORK"' EXIT
"$BENCH" --make-reference "$WORK"
mkdir -p "$WORK/out"
for kind in ref ref-6; do
  for i in $(seq 1 "$N"); do ln "$WORK/$kind.jpg" "$WORK/$kind-copy$i.jpg"; done
done

pin() { taskset -c "$CORE" "$@"; }
now_ns() { date +%s%N; }
ms_per_photo() { awk -v a="$1" -v b="$2" -v n="$N" 'BEGIN { printf "%.1f", (b - a) / 1e6 / n }'; }

declare -A T
for kind in ref ref-6; do
  files=("$WORK/$kind-copy"*.jpg)

  t0=$(now_ns)
  for f in "${files[@]}"; do pin djpeg -scale 1/8 -outfile /dev/null "$f"; done
  T[djpeg,$kind]=$(ms_per_photo "$t0" "$(now_ns)")

  # Ours as a process per photo too, like djpeg and convert (start-up included).
  t0=$(now_ns)
  for f in "${files[@]}"; do pin "$BENCH" --one-miss "$f" >/dev/null; done
  T[ourproc,$kind]=$(ms_per_photo "$t0" "$(now_ns)")

  t0=$(now_ns)
  VIPS_CONCURRENCY=1 pin vipsthumbnail --size 480x960 -o "$WORK/out/%s.jpg[Q=75,subsample-mode=off]" "${files[@]}"
  T[vips,$kind]=$(ms_per_photo "$t0" "$(now_ns)")

  t0=$(now_ns)
  for f in "${files[@]}"; do
    pin convert -define jpeg:size=960x960 "$f" -auto-orient -thumbnail 480x960 -quality 75 \
      -sampling-factor 1x1 "$WORK/out/im.jpg"
  done
  T[magick,$kind]=$(ms_per_photo "$t0" "$(now_ns)")
done

# Ours: Google Benchmark's mean per miss (the thumbnail is removed between runs).
csv="$(MF_REFERENCE_DIR="$WORK" pin "$BENCH" --benchmark_format=csv 2>/dev/null)"
pick() { awk -F, -v name="$1" '{ n = $1; gsub(/"/, "", n); sub(/\/.*/, "", n) } n == name { print $3 }' <<<"$csv"; }
T[ours,ref]=$(printf '%.1f' "$(pick BM_MissUpright)")
T[ours,ref-6]=$(printf '%.1f' "$(pick BM_MissOrientation6)")
decode=$(printf '%.1f' "$(pick BM_DecodeEighth)")
hit_us=$(printf '%.1f' "$(pick BM_Hit)")

rss_kib=$("$BENCH" --one-miss "$WORK/ref-6.jpg")
cores=$(nproc)
pps=$("$BENCH" --throughput "$WORK/ref.jpg" "$cores" $((cores * 6)))

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
echo
echo "24 MP JPEG (6000 x 4000, q92), one core, ms per photo ($N photos per tool)"
echo "ours: in process (the app's case); ours-proc: one process per photo, like djpeg and convert"
printf '%-14s %8s %10s %10s %8s %8s %11s %15s %10s\n' photo ours ours-proc djpeg-1/8 vips magick ours/djpeg ours-proc/djpeg ours/vips
for kind in ref ref-6; do
  label=$([[ $kind == ref ]] && echo upright || echo orientation-6)
  printf '%-14s %8s %10s %10s %8s %8s %11s %15s %10s\n' "$label" "${T[ours,$kind]}" "${T[ourproc,$kind]}" \
    "${T[djpeg,$kind]}" "${T[vips,$kind]}" "${T[magick,$kind]}" \
    "$(ratio "${T[ours,$kind]}" "${T[djpeg,$kind]}")" "$(ratio "${T[ourproc,$kind]}" "${T[djpeg,$kind]}")" \
    "$(ratio "${T[ours,$kind]}" "${T[vips,$kind]}")"
done
echo "goals: ours/djpeg <= 1.15, ours/vips <= 0.75"
echo "our 1/8 decode alone: $decode ms; cache hit: $hit_us us"
echo "peak memory of one miss (orientation 6, whole process): $((rss_kib / 1024)) MiB"
echo "all $cores cores busy: $pps photos per second"
