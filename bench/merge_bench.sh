#!/usr/bin/env bash
# Measures `quorvane merge` of a fully translated document against `cp` of
# the same binary and against `quorvane extract` of it, side by side, on
# generated binaries of 512 and 4,096 string blocks and on the largest real
# PE binaries at hand. Reports the best wall milliseconds of N runs (the three
# commands in turn in every run), merge / (extract + cp) and peak memory.
#
#   bash bench/merge_bench.sh [BUILD_DIR] [RUNS]
#
# Then, on the 4,096-block binary, `quorvane merge` against the same merge
# made by a node.js script with the npm library resedit (bench/resedit_bench.sh).
#
# Needs: the MinGW toolchain, GNU time (/usr/bin/time), perl; wine64 for the
# real binaries (optional); node and npm for the comparison with resedit
# (optional: skipped without them or without access to the npm registry).
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/common.sh "$@"

blocks4096=$(generate_blocks 4096)
files=("$(generate_blocks 512)" "$blocks4096")
if [ -d /usr/lib/x86_64-linux-gnu/wine/x86_64-windows ]; then
  while read -r f; do files+=("$f"); done < <(ls -S /usr/lib/x86_64-linux-gnu/wine/x86_64-windows/*.dll | head -3)
fi

printf '%-22s %10s %9s %9s %9s %7s %11s %11s\n' file size merge_ms extract_ms cp_ms ratio merge_KiB limit_KiB
outputs=("$work/out.exe" "$work/again.vqd" "$work/copy.bin")
steal_mark
for f in "${files[@]}"; do
  size=$(stat -c %s "$f")
  doc=$work/$(basename "$f").vqd
  mapfile -t language < <(source_language_options "$f")
  "$quorvane" extract "$f" -o "$doc" "${language[@]}"
  de=$(translate "$doc")
  merge=("$quorvane" merge "$de" -o "$work/out.exe" --language 1031)
  extract=("$quorvane" extract "$f" -o "$work/again.vqd" "${language[@]}")
  copy=(cp "$f" "$work/copy.bin")
  read -r mt _ mm et _ _ ct _ _ < <(measure_interleaved merge extract copy)
  ratio=$(awk -v m="$mt" -v e="$et" -v c="$ct" 'BEGIN { printf "%.2f", m / (e + c) }')
  limit=$(( (size * 10 + 20 * 1024 * 1024) / 1024 ))
  printf '%-22s %10d %9s %9s %9s %7s %11d %11d\n' "$(basename "$f")" "$size" "$mt" "$et" "$ct" "$ratio" "$mm" "$limit"
done
echo "CPU time stolen by the hypervisor during the runs: $(steal_since_mark)%"

echo
bash bench/resedit_bench.sh "$build" "$runs" "$blocks4096"
