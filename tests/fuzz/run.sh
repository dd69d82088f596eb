#!/usr/bin/env bash
# Runs the libFuzzer harnesses of tests/fuzz (built with the fuzz preset:
# clang, ASan, UBSan).
#
# Usage: tests/fuzz/run.sh [--time SECONDS | --runs N] [-j JOBS] [--ci] [--no-build] [harness...]
#   --time S     run each harness for S seconds (default 60)
#   --runs N     run each harness for N executions instead (with --time as well:
#                whichever comes first)
#   -j JOBS      harnesses run at the same time (default 1; each uses one core)
#   --ci         CI's short run: 10000 executions each on the committed corpus,
#                new inputs are not kept (all harnesses, two at a time)
#   --no-build   use the fuzz programs as they are in build/fuzz/bin
#   harness...   names of harnesses (default: all, see tests/fuzz/CMakeLists.txt)
#
# Each harness starts from its committed seeds (tests/fuzz/corpus/<name>)
# and its working corpus (build/fuzz/corpus/<name>, kept between runs). An
# input that crashes a harness or trips a sanitizer is written to
# tests/fuzz/regression/<name>/: commit it with the fix, and the replay test
# (fuzz_replay_tests) feeds it to the reader in every build from then on.
# Logs are in build/fuzz/logs/. Exits 1 when a harness failed.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD

seconds=""
runs=""
jobs=1
ci=0
build=1
names=()
while (($# > 0)); do
  case $1 in
    --time) seconds=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    -j) jobs=$2; shift 2 ;;
    -j*) jobs=${1#-j}; shift ;;
    --ci) ci=1; runs=10000; jobs=2; shift ;;
    --no-build) build=0; shift ;;
    -h|--help) sed -n '2,20p' "$0"; exit 0 ;;
    -*) echo "unknown option $1" >&2; exit 2 ;;
    *) names+=("$1"); shift ;;
  esac
done

if ((${#names[@]} == 0)); then
  mapfile -t names < <(sed -n 's/^dorv_add_fuzzer(\([a-z_0-9]*\) .*/\1/p' tests/fuzz/CMakeLists.txt)
fi

if ((build)); then
  cmake --preset fuzz >/dev/null
  cmake --build --preset fuzz -j"$(nproc)"
fi

# Sanitizer reports name files and lines when the symbolizer is found.
if [[ -z ${ASAN_SYMBOLIZER_PATH:-} ]] && ! command -v llvm-symbolizer >/dev/null; then
  for s in /usr/lib/llvm-*/bin/llvm-symbolizer; do
    if [[ -x $s ]]; then export ASAN_SYMBOLIZER_PATH=$s; fi
  done
fi

bin=$root/build/fuzz/bin
logs=$root/build/fuzz/logs
mkdir -p "$logs"
# The readers that need files keep them in a fresh home folder; tmpfs makes that fast.
scratch_root=${TMPDIR:-/tmp}
[[ -d /dev/shm && -w /dev/shm ]] && scratch_root=/dev/shm
scratch=$(mktemp -d "$scratch_root/dorv-fuzz-run.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

run_one()
{
  local name=$1
  local program=$bin/fuzz_$name
  local seeds=$root/tests/fuzz/corpus/$name
  local regressions=$root/tests/fuzz/regression/$name
  local log=$logs/$name.log
  local work
  if [[ ! -x $program ]]; then
    echo "$name: no program $program" >&2
    return 1
  fi
  if ((ci)); then
    work=$scratch/corpus-$name
  else
    work=$root/build/fuzz/corpus/$name
  fi
  mkdir -p "$work" "$regressions" "$scratch/tmp-$name"
  local limit=()
  [[ -n $runs ]] && limit+=(-runs="$runs")
  [[ -n $seconds || -z $runs ]] && limit+=(-max_total_time="${seconds:-60}")
  local inputs=("$work" "$seeds")
  # Earlier regression inputs are read first, so a fault that came back shows at once.
  [[ -n $(ls -A "$regressions") ]] && inputs+=("$regressions")
  local status=0 started
  started=$(date +%s.%N)
  TMPDIR=$scratch/tmp-$name "$program" "${limit[@]}" -timeout=30 -rss_limit_mb=4096 -print_final_stats=1 \
    -artifact_prefix="$regressions/" "${inputs[@]}" >"$log" 2>&1 || status=$?
  local executed rate
  executed=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  rate=$(awk -v n="${executed:-0}" -v a="$started" -v b="$(date +%s.%N)" 'BEGIN { printf "%d", n / (b - a) }')
  if ((status != 0)); then
    echo "$name: FAILED after ${executed:-?} executions (log $log)"
    grep -m3 -E 'ERROR:|runtime error:|Test unit written to' "$log" | sed 's/^/    /' || true
    return 1
  fi
  echo "$name: ${executed:-?} executions, ${rate:-?}/s, no fault"
}

failed=0
running=0
for name in "${names[@]}"; do
  run_one "$name" &
  running=$((running + 1))
  if ((running >= jobs)); then
    wait -n || failed=1
    running=$((running - 1))
  fi
done
while ((running > 0)); do
  wait -n || failed=1
  running=$((running - 1))
done

if ((failed)); then
  echo "fuzz: a harness failed; its input is in tests/fuzz/regression/<harness>/ (commit it with the fix)" >&2
  exit 1
fi
