#!/usr/bin/env bash
# Runs every test program of a build once as a whole (all of its tests in one
# process), which catches what per-test runs under CTest miss: state one test
# leaves behind for the next. Several programs run at once, each with its own
# log; a failed program's log is printed whole, a passed one's last lines.
#
#   bash scripts/run-test-programs.sh build/asan [jobs]
#
# Tests bind fixed loopback ports; each program runs in a private network
# namespace when the system allows one (as root, or through a user
# namespace otherwise), so programs running side by side cannot collide.
set -euo pipefail
build="${1:?usage: run-test-programs.sh <build folder> [jobs]}"
cores=$(nproc 2>/dev/null || echo 2)
jobs=$((cores / 2))
((jobs >= 1)) || jobs=1
((jobs <= 6)) || jobs=6
jobs="${2:-$jobs}"
cd "$(dirname "$0")/.."

isolate=()
if ! command -v ip >/dev/null; then
  echo "No ip command (iproute2): the programs share the machine's loopback."
  jobs=1
elif unshare -n true 2>/dev/null; then
  isolate=(unshare -n)
elif unshare -rn true 2>/dev/null; then
  isolate=(unshare -rn)
else
  echo "No private network namespace here: the programs share the machine's loopback."
  jobs=1
fi

# A program that outlives this is stuck; its own per-test watchdog normally
# ends it first and names the test.
limit=(timeout -k 30 1800)

logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT

# The leak checker of this compiler's sanitizer runtime misreads the thread-local blocks of the libraries
# that planning_tests loads at run time (the geodetic library and its stand-ins) and crashes at exit
# ("Tracer caught signal 11"), depending on which tests ran before. That program alone is checked without
# thread-local roots, which can only report more leaks, never miss one; elsewhere thread-local data of
# system libraries (the printing system's) would then count as leaked.
leak_options() {
  if [ "$1" = planning_tests ]; then
    echo "use_tls=0 ${LSAN_OPTIONS:-}"
  else
    echo "${LSAN_OPTIONS:-}"
  fi
}

run_one() {
  local program="$1" name status=0 start=$SECONDS
  name=$(basename "$program")
  local leaks
  leaks=$(leak_options "$name")
  if [ ${#isolate[@]} -gt 0 ]; then
    LSAN_OPTIONS="$leaks" "${limit[@]}" "${isolate[@]}" sh -c 'ip link set lo up && exec "$0"' "$program" \
      >"$logs/$name.log" 2>&1 || status=$?
  else
    LSAN_OPTIONS="$leaks" "${limit[@]}" "$program" >"$logs/$name.log" 2>&1 || status=$?
  fi
  echo "$status $((SECONDS - start))" >"$logs/$name.status"
}

# The longest first, so the slow ones do not start last.
slow=(app_tests view_tests fault_tests mapview_tests)
programs=()
for name in "${slow[@]}"; do
  [ -x "$build/bin/$name" ] && programs+=("$build/bin/$name")
done
for program in "$build"/bin/*_tests; do
  [[ " ${slow[*]} " == *" $(basename "$program") "* ]] && continue
  [ -x "$program" ] && programs+=("$program")
done
echo "Running ${#programs[@]} test programs whole, $jobs at a time."

running=0
for program in "${programs[@]}"; do
  if [ "$running" -ge "$jobs" ]; then
    wait -n || true
    running=$((running - 1))
  fi
  run_one "$program" &
  running=$((running + 1))
done
wait || true

failed=()
for program in "${programs[@]}"; do
  name=$(basename "$program")
  read -r status seconds <"$logs/$name.status" || { status=1; seconds=?; }
  echo "=== $name: exit $status after $seconds s"
  if [ "$status" -eq 0 ]; then
    tail -n 3 "$logs/$name.log"
  else
    cat "$logs/$name.log"
    failed+=("$name")
  fi
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "Test programs that failed when run whole: ${failed[*]}"
  exit 1
fi
echo "Every test program passed when run whole."
