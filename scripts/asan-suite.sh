# Sourced by the scripts that run the test suite under AddressSanitizer and
# UndefinedBehaviorSanitizer: the build and the run, which a caller may hold
# apart. VQ_TEST_JOBS sets how many tests run at once (default: the processor
# count); CMAKE_BUILD_PARALLEL_LEVEL, CMake's own variable, how many compile
# jobs the build runs. A wrong VQ_TEST_JOBS stops the caller before the build.
vq_test_jobs="${VQ_TEST_JOBS:-$(nproc)}"
if ! [[ "$vq_test_jobs" =~ ^[1-9][0-9]*$ ]]; then
  echo "VQ_TEST_JOBS must be a positive whole number, not '$vq_test_jobs'" >&2
  exit 2
fi

vq_build_asan_suite() {
  . scripts/ensure-packages.sh
  vq_ensure_packages
  cmake --preset asan >/dev/null
  cmake --build --preset asan
}

vq_run_asan_suite() {
  ASAN_OPTIONS="detect_leaks=1:abort_on_error=1" UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
    ctest --preset asan -j "$vq_test_jobs"
}
