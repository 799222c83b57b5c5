#!/bin/bash
# Fuzzes one target until the fuzzer has used the given CPU time, then
# interrupts it (libFuzzer prints its final statistics). A run limited by wall
# time gets less work done on a busy machine; this one does not.
#
#   fuzz/run_for_cpu.sh BUILD_DIR TARGET CPU_SECONDS WORK_DIR
#   e.g. fuzz/run_for_cpu.sh build-fuzz template 1800 work
set -euo pipefail
build=$1 target=$2 want=$3 work=$4
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$work/$target" "$work/artifacts/$target"
/usr/bin/time -f "cpu_user=%U cpu_sys=%S wall=%e" \
  "$build/bin/fuzz_$target" "$work/$target" "$here/corpus/$target" -max_total_time=86400 -timeout=30 \
    -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$work/artifacts/$target/" \
    >> "$work/$target.log" 2>&1 &
runner=$!
sleep 2
pid=$(pgrep -n -f "fuzz_$target $work/$target") || { wait "$runner"; exit 1; }
tick=$(getconf CLK_TCK)
while kill -0 "$pid" 2>/dev/null; do
  used=$(awk -v tk="$tick" '{ print int(($14 + $15) / tk) }' "/proc/$pid/stat" 2>/dev/null || echo 0)
  if [ "${used:-0}" -ge "$want" ]; then
    kill -INT "$pid"
    break
  fi
  sleep 5
done
wait "$runner" || true
