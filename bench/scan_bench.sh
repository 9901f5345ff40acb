#!/usr/bin/env bash
# Measures `quorvane scan` of ten binaries (the dialog fixture, copied ten
# times): each scan runs the update test on a private copy, which must cost
# milliseconds, not a wait. Reports the best and the median wall time over
# N runs and fails when the median is not well under a second.
#
#   bash bench/scan_bench.sh [BUILD_DIR] [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/common.sh "$@"

fixture=$build/fixtures/x64/dialogs.exe
[ -f "$fixture" ] || { echo "build the fixtures first: $fixture is missing" >&2; exit 2; }
files=()
for i in $(seq 1 10); do
  cp "$fixture" "$work/app$i.exe"
  files+=("$work/app$i.exe")
done

times=()
for _ in $(seq 1 "$runs"); do
  start=$(date +%s%N)
  "$quorvane" scan "${files[@]}" >/dev/null
  times+=($((($(date +%s%N) - start) / 1000000)))
done
sorted=($(printf '%s\n' "${times[@]}" | sort -n))
median=${sorted[$((${#sorted[@]} / 2))]}
printf 'scan of 10 files: best %d ms, median %d ms\n' "${sorted[0]}" "$median"
# "Well under a second": a quarter of one.
[ "$median" -lt 250 ] || { echo "too slow: the median is not under 250 ms" >&2; exit 1; }
