#!/usr/bin/env bash
# Builds the test programs that use threads under ThreadSanitizer and runs the
# tests labelled "threads".
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/ensure-packages.sh
vq_ensure_packages
cmake --preset tsan >/dev/null
nice -n 19 cmake --build --preset tsan -j3
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1"
ctest --preset tsan -j 2
