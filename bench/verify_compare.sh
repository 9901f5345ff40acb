#!/usr/bin/env bash
# Measures `quorvane verify` and `quorvane merge` of the generated 4,096-block
# binary's fully translated document (65,536 strings) by two builds of the
# program, the four commands in turn in every run, so that the figures of
# both builds come from the same minutes of the machine. Reports the best and
# median wall milliseconds of N runs and the peak memory of each, and the
# median of B's verify / merge run by run (verifying must take no longer
# than merging).
#
#   bash bench/verify_compare.sh BUILD_A BUILD_B [RUNS]
#
# e.g. bash bench/verify_compare.sh ../before/build build 5
set -euo pipefail
cd "$(dirname "$0")/.."
if [ $# -lt 2 ]; then
  echo "usage: bash bench/verify_compare.sh BUILD_A BUILD_B [RUNS]" >&2
  exit 2
fi
a=$1 b=$2
[ -x "$a/bin/quorvane" ] || { echo "build first: $a/bin/quorvane is missing" >&2; exit 2; }
. bench/common.sh "$b" "${3:-5}"

echo "=== verify and merge of blocks4096.exe's translated document: A $a, B $b, in turn in every run"
f=$(generate_blocks 4096)
doc=$work/$(basename "$f").vqd
"$quorvane" extract "$f" -o "$doc"
de=$(translate "$doc")
# Each build registers its own module: one registry would be rewritten
# by every run of the other build.
verifyB=(env "QUORVANE_REGISTRY=$work/registry.B" "$b/bin/quorvane" verify "$de")
mergeB=(env "QUORVANE_REGISTRY=$work/registry.B" "$b/bin/quorvane" merge "$de" -o "$work/out.exe" --language 1031)
verifyA=(env "QUORVANE_REGISTRY=$work/registry.A" "$a/bin/quorvane" verify "$de")
mergeA=(env "QUORVANE_REGISTRY=$work/registry.A" "$a/bin/quorvane" merge "$de" -o "$work/out.exe" --language 1031)
outputs=("$work/out.exe")
steal_mark
read -r vbt vbmed vbm mbt mbmed mbm vat vamed vam mat mamed mam paired < <(measure_interleaved verifyB mergeB verifyA mergeA)
printf '%-6s %9s %10s %11s %9s %9s %11s\n' build verify_ms verify_med verify_KiB merge_ms merge_med merge_KiB
printf '%-6s %9s %10s %11d %9s %9s %11d\n' A "$vat" "$vamed" "$vam" "$mat" "$mamed" "$mam"
printf '%-6s %9s %10s %11d %9s %9s %11d\n' B "$vbt" "$vbmed" "$vbm" "$mbt" "$mbmed" "$mbm"
echo "B: verify / merge, run by run (median): $paired"
echo "CPU time stolen by the hypervisor during the runs: $(steal_since_mark)%"
