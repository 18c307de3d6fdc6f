#!/usr/bin/env bash
# Builds the libFuzzer targets of tests/fuzz with clang and runs each for a
# bounded time, starting from its seed corpus (which it replays first). A
# finding (crash, sanitizer report, leak, timeout, out-of-memory) fails the run;
# its input is left in build/fuzz/findings/.
#   scripts/run-fuzz.sh [seconds per target] [target...]
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/ensure-packages.sh
vq_required_packages="clang libclang-rt-14-dev cmake ninja-build libxml2-dev"
vq_ensure_packages
seconds="${1:-20}"
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(reply_reader_fuzz format_fuzz option_string_fuzz resource_name_fuzz store_reader_fuzz
  session_reads_fuzz c_api_fuzz driver_replies_fuzz message_reader_fuzz status_byte_reply_fuzz serial_settings_fuzz
  registry_hive_fuzz store_loader_fuzz store_shape_scan_fuzz)

cmake --preset fuzz >/dev/null
# The build's output stays in a log; a failed build shows its end and stops.
if ! nice -n 19 cmake --build --preset fuzz -j3 >build/fuzz/build.log 2>&1; then
  echo "the fuzz targets did not build, see build/fuzz/build.log:" >&2
  grep -E "error|FAILED" build/fuzz/build.log | head -n 40 >&2
  exit 1
fi
bin=build/fuzz/tests/fuzz
findings=build/fuzz/findings
mkdir -p "$findings"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# Targets whose files reach their costly shapes only at some length take
# longer inputs, grown to that length from the start: libFuzzer's own bound
# follows the seeds and grows slowly, a few hundred bytes in a short run.
declare -A reach=([registry_hive_fuzz]="-max_len=65536 -len_control=0")
# One target: true when it ran its time without a finding.
run_target() {
  local target="$1" scratch
  # New inputs go to a scratch corpus, so the seeds in the tree stay as written.
  scratch=$(mktemp -d)
  if nice -n 19 "$bin/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      ${reach[$target]:-} -dict="tests/fuzz/dict/$target.dict" -artifact_prefix="$findings/$target-" \
      "$scratch" "tests/fuzz/corpus/$target" >"$findings/$target.log" 2>&1; then
    echo "$target: $(grep -o 'Done [0-9]* runs' "$findings/$target.log" | tail -1) in ${seconds} s, no finding"
    rm -rf "$scratch"
  else
    echo "$target: FINDING, see $findings/$target.log" >&2
    tail -n 40 "$findings/$target.log" >&2
    rm -rf "$scratch"
    return 1
  fi
}

# As many targets at once as there are processors (each is one process).
failed=0
running=()
for target in "${targets[@]}"; do
  run_target "$target" &
  running+=($!)
  if [ ${#running[@]} -ge "$(nproc)" ]; then
    wait "${running[0]}" || failed=1
    running=("${running[@]:1}")
  fi
done
for pid in "${running[@]}"; do wait "$pid" || failed=1; done
exit $failed
