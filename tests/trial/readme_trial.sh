#!/usr/bin/env bash
# Follows the README's "Trying it without a roller" end to end: runs the
# README's own shell lines (socat, the meter simulator) in a fresh home
# folder, leaves the simulator alone for longer than it once lived without a
# reader, then runs readme_trial_driver in place of Dorv and checks that the
# section's file holds the recorded records and that the simulator is still
# there.
#
#   readme_trial.sh <source folder> <bin folder> <output folder>
set -euo pipefail
source_dir=$1
bin=$2
out=$3
idle_seconds=${DORV_TRIAL_IDLE_SECONDS:-25}

if ! command -v socat >/dev/null; then
  echo "socat is not installed"
  exit 77
fi

tmp=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do
    kill "$pid" 2>/dev/null || true
  done
  wait 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT

# A newcomer's machine: a home folder of its own, no DORV_HOME.
export HOME=$tmp/home
mkdir -p "$HOME"
unset DORV_HOME
export XDG_RUNTIME_DIR=$tmp/run
mkdir -m 700 "$XDG_RUNTIME_DIR"
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}

# The first indented block of the README's trial section, line by line.
mapfile -t lines < <(awk '
  /^## / { inside = ($0 ~ /^## Trying it without a roller/) ; next }
  inside && /^    / { print substr($0, 5); seen = 1; next }
  inside && seen && !/^    / && NF { exit }
' "$source_dir/README.md")
[ ${#lines[@]} -gt 0 ] || { echo "no commands in the README's trial section"; exit 1; }

ran_dorv=0
cd "$tmp"
for line in "${lines[@]}"; do
  line=${line//build\/release\/bin\//$bin/}
  echo "README> $line"
  if [[ $line == *"$bin/Dorv"* ]]; then
    echo "(the simulator is left without a reader for $idle_seconds s first)"
    sleep "$idle_seconds"
    sim_pid=${pids[-1]}
    kill -0 "$sim_pid" || { echo "the simulator ended while nobody read its port"; exit 1; }
    file=$("$bin/readme_trial_driver" "$out/readme-trial.png" | tail -n 1)
    ran_dorv=1
  elif [[ $line == *"&" ]]; then
    eval "${line%&} &"
    pids+=($!)
    sleep 1
  else
    eval "$line"
  fi
done
[ $ran_dorv -eq 1 ] || { echo "the README's block never starts Dorv"; exit 1; }

echo "section file: $file"
[ -f "$file" ] || { echo "the section's file was not written"; exit 1; }
size=$(stat -c %s "$file")
echo "size: $size bytes"
# 60 records of about 62 bytes each beyond the header at the least.
[ "$size" -gt 4000 ] || { echo "the section's file holds too little"; exit 1; }
kill -0 "$sim_pid" || { echo "the simulator ended when Dorv closed the port"; exit 1; }
echo "The README's trial path works."
