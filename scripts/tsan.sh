#!/usr/bin/env bash
# Builds the test programs of the subsystems that run threads of their own
# with ThreadSanitizer and runs each of them whole: the paint crew and the
# render and recolour threads (mapview), the worker thread and the record
# queue (core), the large blocks' touching threads (platform), the load's
# hand-over (project), the serial receiver (acquisition) and the model
# binding. A reported race fails the program.
#
# The site network's tests are left out: their threads are QThreads, whose
# start and wait synchronise inside Qt, and Qt is not built with the
# sanitizer, so it reports Qt's own hand-overs as races.
#
#   bash scripts/tsan.sh
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset tsan
cmake --build --preset tsan
# Tests start child processes (fork, then exec at once); exit code 66 marks a report.
export TSAN_OPTIONS="die_after_fork=0 second_deadlock_stack=1 ${TSAN_OPTIONS:-}"
bash scripts/run-test-programs.sh build/tsan
