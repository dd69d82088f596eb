#!/usr/bin/env bash
# Runs every test program of a build once as a whole (all of its tests in one
# process, one program after the other), which catches what per-test runs
# under CTest miss: state one test leaves behind for the next.
#
#   bash scripts/run-test-programs.sh build/asan
#
# Tests bind fixed loopback ports; each program runs in a private network
# namespace when the system allows one (as root, or through a user
# namespace otherwise), so nothing else on the machine can collide with them.
set -euo pipefail
build="${1:?usage: run-test-programs.sh <build folder>}"
cd "$(dirname "$0")/.."

isolate=()
if ! command -v ip >/dev/null; then
  echo "No ip command (iproute2): the programs share the machine's loopback."
elif unshare -n true 2>/dev/null; then
  isolate=(unshare -n)
elif unshare -rn true 2>/dev/null; then
  isolate=(unshare -rn)
else
  echo "No private network namespace here: the programs share the machine's loopback."
fi

failed=()
for program in "$build"/bin/*_tests; do
  [ -x "$program" ] || continue
  name=$(basename "$program")
  echo "=== $name"
  start=$SECONDS
  if [ ${#isolate[@]} -gt 0 ]; then
    status=0
    "${isolate[@]}" sh -c 'ip link set lo up && exec "$0"' "$program" || status=$?
  else
    status=0
    "$program" || status=$?
  fi
  echo "=== $name: exit $status after $((SECONDS - start)) s"
  [ "$status" -eq 0 ] || failed+=("$name")
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "Test programs that failed when run whole: ${failed[*]}"
  exit 1
fi
echo "Every test program passed when run whole."
