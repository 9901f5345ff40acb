#!/usr/bin/env bash
# Measures `quorvane extract` against `x86_64-w64-mingw32-windres -O rc`,
# which decodes the same resources, on the largest real PE binaries at hand
# and on generated binaries of 512 and 4,096 string blocks (16 strings
# each). Reports wall time in milliseconds (best and median of N runs, the
# two in turn in every run), the ratio of the medians, the median of the
# ratios run by run ("paired": the two ran in the same minute of the
# machine, whose speed drifts) and the peak memory of each.
#
#   bash bench/extract_bench.sh [BUILD_DIR] [RUNS]
#
# Needs: the MinGW toolchain, GNU time (/usr/bin/time), and wine64 for the
# real binaries (optional).
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/common.sh "$@"

files=()
files+=("$(generate_blocks 512)" "$(generate_blocks 4096)")
if [ -d /usr/lib/x86_64-linux-gnu/wine/x86_64-windows ]; then
  while read -r f; do files+=("$f"); done < <(ls -S /usr/lib/x86_64-linux-gnu/wine/x86_64-windows/*.dll | head -5)
fi

printf '%-20s %9s %10s %10s %10s %10s %6s %6s %10s %10s %10s\n' file size extract_ms median windres_ms median ratio \
  paired extract_KiB windres_KiB limit_KiB
outputs=("$work/out.vqd" "$work/out.rc")
steal_mark
for f in "${files[@]}"; do
  size=$(stat -c %s "$f")
  mapfile -t language < <(source_language_options "$f")
  extract=("$quorvane" extract "$f" -o "$work/out.vqd" "${language[@]}")
  windres=(x86_64-w64-mingw32-windres -i "$f" -O rc -o "$work/out.rc")
  read -r qt qmed qm wt wmed wm paired < <(measure_interleaved extract windres)
  limit=$(( (size * 10 + 20 * 1024 * 1024) / 1024 ))
  ratio=$(awk -v q="$qmed" -v w="$wmed" 'BEGIN { printf "%.2f", q / w }')
  printf '%-20s %9d %10s %10s %10s %10s %6s %6s %10d %10d %10d\n' "$(basename "$f")" "$size" "$qt" "$qmed" "$wt" "$wmed" \
    "$ratio" "$paired" "$qm" "$wm" "$limit"
done
echo "CPU time stolen by the hypervisor during the runs: $(steal_since_mark)%"
