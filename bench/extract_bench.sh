#!/usr/bin/env bash
# Measures `quorvane extract` against `x86_64-w64-mingw32-windres -O rc`,
# which decodes the same resources, on the largest real PE binaries at hand
# and on generated binaries of 512 and 4,096 string blocks (16 strings
# each). Reports wall time (best of N runs, the two in turn in every run)
# and peak memory of each.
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

printf '%-28s %10s %12s %12s %12s %12s %12s\n' file size extract_s windres_s extract_KiB windres_KiB limit_KiB
steal_mark
for f in "${files[@]}"; do
  size=$(stat -c %s "$f")
  extract=("$quorvane" extract "$f" -o "$work/out.vqd")
  windres=(x86_64-w64-mingw32-windres -i "$f" -O rc -o "$work/out.rc")
  read -r qt qm wt wm < <(measure_interleaved extract windres)
  limit=$(( (size * 10 + 20 * 1024 * 1024) / 1024 ))
  printf '%-28s %10d %12s %12s %12d %12d %12d\n' "$(basename "$f")" "$size" "$qt" "$wt" "$qm" "$wm" "$limit"
done
echo "CPU time stolen by the hypervisor during the runs: $(steal_since_mark)%"
