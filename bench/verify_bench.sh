#!/usr/bin/env bash
# Measures `quorvane verify` of a fully translated document against
# `quorvane merge` of the same document, side by side, on the generated
# binary of 4,096 string blocks (65,536 strings): verifying must take no
# longer than merging. Reports the best and median wall milliseconds of N
# runs (the two commands in turn in every run), the median of verify / merge
# and peak memory.
#
#   bash bench/verify_bench.sh [BUILD_DIR] [RUNS]
#
# Needs: the MinGW toolchain, GNU time (/usr/bin/time), perl.
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/common.sh "$@"

f=$(generate_blocks 4096)
doc=$work/$(basename "$f").vqd
"$quorvane" extract "$f" -o "$doc"
de=$(translate "$doc")
"$quorvane" verify "$de" >/dev/null || { echo "the translated document does not verify complete" >&2; exit 1; }
verify=("$quorvane" verify "$de")
merge=("$quorvane" merge "$de" -o "$work/out.exe" --language 1031)
outputs=("$work/out.exe")
steal_mark
read -r vt vmed vm mt mmed mm ratio < <(measure_interleaved verify merge)
printf '%-16s %10s %9s %9s %9s %9s %7s %11s %11s\n' file size verify_ms verify_med merge_ms merge_med ratio \
  verify_KiB merge_KiB
printf '%-16s %10d %9s %9s %9s %9s %7s %11d %11d\n' "$(basename "$f")" "$(stat -c %s "$f")" "$vt" "$vmed" "$mt" \
  "$mmed" "$ratio" "$vm" "$mm"
echo "CPU time stolen by the hypervisor during the runs: $(steal_since_mark)%"
