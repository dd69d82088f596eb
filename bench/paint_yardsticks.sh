#!/bin/sh
# Painting the drive of bench/mapview_bench.cpp into a 1920 x 1080 pass window, side by side in one run:
#   - the cell model, one record after the other on one core (as live records paint), and in bands as a
#     rebuild paints: on one thread and on 8 threads (wall time);
#   - QPainter filling the same footprints as precomputed polygons (its best case), on one core and in the
#     same bands on 8 threads (each band's polygons listed before the clock runs);
#   - the pass window's cell walk alone over the same rows found first (no footprint finding), on the
#     window's 16-byte cells and, for scale, on 8-byte cells and as a 4-byte pixel set per cell: the most
#     any footprint finding could leave the cell model;
#   - gdal_rasterize burning the same polygons additively (-add, a pass count) into a 1920 x 1080 raster,
#     read from a FlatGeobuf file; its start-up and file opening are taken out by a run over one polygon.
# Each is run ROUNDS times (default 5); the medians and the ratios of the medians are printed, with the load
# and the steal time.
# Usage: bench/paint_yardsticks.sh [build-dir]   (a Release build: cmake --preset release)
set -eu
build=${1:-build/release}
rounds=${ROUNDS:-5}
bench="$build/bin/mapview_bench"
[ -x "$bench" ] || { echo "no $bench: build the release preset first" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

median() { sort -g | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'; }

echo "load before: $(uptime)"
# On a virtual machine the host may take processors away (steal time): the share taken during the run says
# how far the thread figures can be trusted.
cpu_times() { awk '/^cpu / {t = 0; for (i = 2; i <= 9 && i <= NF; i++) t += $i; print t, $9, $5 + $6}' /proc/stat 2>/dev/null; }
times_before=$(cpu_times)
"$bench" --write-footprints "$work/quads.csv"
quads=$(($(wc -l <"$work/quads.csv") - 1))
echo "quads: $quads"

filter='BM_CellModel_PaintDrive/0/|BM_CellModel_PaintDriveInBands/0/(1|8)/|BM_QPainter_FillPrecomputedShapes(/|InBands/8/)'
filter="$filter|BM_Walk_PassRowsAlone/"

: >"$work/bench.txt"
for r in $(seq "$rounds"); do
  "$bench" --benchmark_filter="$filter" --benchmark_format=csv 2>/dev/null | grep '^"BM_' >>"$work/bench.txt"
done
# Records per second of the painting records, per benchmark.
rate() { grep "^\"$1" "$work/bench.txt" | awk -F, '{print $7}' | median; }
cell=$(rate 'BM_CellModel_PaintDrive/0/')
bands1=$(rate 'BM_CellModel_PaintDriveInBands/0/1/')
bands8=$(rate 'BM_CellModel_PaintDriveInBands/0/8/')
qp=$(rate 'BM_QPainter_FillPrecomputedShapes/')
qp8=$(rate 'BM_QPainter_FillPrecomputedShapesInBands/8/')
walk16=$(rate 'BM_Walk_PassRowsAlone/0/')
walk8=$(rate 'BM_Walk_PassRowsAlone/1/')
walk4=$(rate 'BM_Walk_PassRowsAlone/2/')

gdal=""
if command -v gdal_rasterize >/dev/null && command -v ogr2ogr >/dev/null; then
  ogr2ogr -q -f FlatGeobuf "$work/quads.fgb" "$work/quads.csv" -oo GEOM_POSSIBLE_NAMES=WKT -oo KEEP_GEOM_COLUMNS=NO
  head -2 "$work/quads.csv" >"$work/one.csv"
  ogr2ogr -q -f FlatGeobuf "$work/one.fgb" "$work/one.csv" -oo GEOM_POSSIBLE_NAMES=WKT -oo KEEP_GEOM_COLUMNS=NO
  burn() {
    rm -f "$work/out.tif"
    t0=$(date +%s.%N)
    gdal_rasterize -q -add -burn 1 -ot UInt16 -ts 1920 1080 -te 0 0 1920 1080 "$1" "$work/out.tif"
    t1=$(date +%s.%N)
    awk -v a="$t0" -v b="$t1" 'BEGIN {print b - a}'
  }
  full=$(for r in $(seq "$rounds"); do burn "$work/quads.fgb"; done | median)
  one=$(for r in $(seq "$rounds"); do burn "$work/one.fgb"; done | median)
  gdal=$(awk -v q="$quads" -v f="$full" -v o="$one" 'BEGIN {print q / (f - o)}')
  printf 'gdal_rasterize: %.3f s for all quads, %.3f s for one (start-up)\n' "$full" "$one"
fi

printf '%-44s %12s\n' "painting records per second (median of $rounds)" ""
printf '%-44s %12.0f\n' "cell model, one core" "$cell"
printf '%-44s %12.0f\n' "cell model in bands, 1 thread" "$bands1"
printf '%-44s %12.0f\n' "cell model in bands, 8 threads" "$bands8"
printf '%-44s %12.0f\n' "QPainter, precomputed polygons" "$qp"
printf '%-44s %12.0f\n' "QPainter, precomputed polygons, 8 threads" "$qp8"
[ -n "$gdal" ] && printf '%-44s %12.0f\n' "gdal_rasterize, per polygon after start-up" "$gdal"
printf '%-44s %12.0f\n' "cell walk alone, 16-byte cells (the window's)" "$walk16"
printf '%-44s %12.0f\n' "cell walk alone, 8-byte cells" "$walk8"
printf '%-44s %12.0f\n' "4-byte pixel set alone" "$walk4"
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", a / b}'; }
echo "ratio cell model one core / QPainter: $(ratio "$cell" "$qp")"
echo "ratio cell model in bands, 1 thread (a rebuild on one core) / QPainter: $(ratio "$bands1" "$qp")"
echo "ratio cell walk alone (16-byte cells) / QPainter: $(ratio "$walk16" "$qp")"
echo "ratio cell model 8 threads / QPainter 8 threads: $(ratio "$bands8" "$qp8")"
echo "ratio cell model 8 threads / 1 thread in bands: $(ratio "$bands8" "$bands1")"
if [ -n "$gdal" ]; then
  echo "ratio cell model one core / gdal_rasterize: $(ratio "$cell" "$gdal")"
  echo "ratio cell model in bands, 1 thread / gdal_rasterize: $(ratio "$bands1" "$gdal")"
fi
echo "load after: $(uptime)"
times_after=$(cpu_times)
if [ -n "$times_before" ] && [ -n "$times_after" ]; then
  echo "$times_before $times_after" |
    awk '{d = $4 - $1; busy = d - ($6 - $3); if (d > 0 && busy > 0)
      printf "steal time during the run: %.1f %% of all processor time, %.1f %% of the time not idle\n",
             100 * ($5 - $2) / d, 100 * ($5 - $2) / busy}'
fi
