#!/usr/bin/env bash
# Builds everything under AddressSanitizer and UndefinedBehaviorSanitizer and
# runs the whole test suite (scripts/asan-suite.sh names the variables that
# set its parallelism).
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/asan-suite.sh
vq_build_asan_suite
vq_run_asan_suite
