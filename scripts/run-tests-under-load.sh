#!/usr/bin/env bash
# Runs the test suite of scripts/run-tests.sh on a loaded machine: once the
# build is done, twice as many busy processes as cores spin beside the tests
# until the run ends. A test that passes only on an idle machine fails here.
# Prints the outcome and the run's duration.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/asan-suite.sh
vq_build_asan_suite

busy=()
stop_busy() {
  [ ${#busy[@]} -eq 0 ] || kill "${busy[@]}" 2>/dev/null || true
}
trap stop_busy EXIT
# Each one also ends by itself once this script has gone, however it ended.
run=$$
for ((i = 0; i < 2 * $(nproc); ++i)); do
  (while kill -0 "$run" 2>/dev/null; do :; done) &
  busy+=($!)
done

start=$SECONDS
status=0
vq_run_asan_suite || status=$?
echo "Suite under load ($((2 * $(nproc))) busy processes on $(nproc) cores):" \
  "$([ $status -eq 0 ] && echo passed || echo FAILED) in $((SECONDS - start)) s"
exit $status
