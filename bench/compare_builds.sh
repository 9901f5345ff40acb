#!/usr/bin/env bash
# Runs bench/extract_bench.sh and bench/merge_bench.sh for two builds of the
# program, one after the other on the same files, prints each table under
# the name of its build, and then one table of both: per file the best
# extraction and merge milliseconds and peak memory of A and of B, and B / A.
# Last, bench/verify_compare.sh for the two builds.
#
#   bash bench/compare_builds.sh BUILD_A BUILD_B [RUNS]
#
# e.g. bash bench/compare_builds.sh ../before/build build 5
set -euo pipefail
cd "$(dirname "$0")/.."
if [ $# -lt 2 ]; then
  echo "usage: bash bench/compare_builds.sh BUILD_A BUILD_B [RUNS]" >&2
  exit 2
fi
a=$1 b=$2 runs=${3:-5}
for build in "$a" "$b"; do
  [ -x "$build/bin/quorvane" ] || { echo "build first: $build/bin/quorvane is missing" >&2; exit 2; }
done
tables=$(mktemp -d)
trap 'rm -rf "$tables"' EXIT

for side in A B; do
  if [ $side = A ]; then build=$a; else build=$b; fi
  echo "=== $side: $build"
  echo "--- extract"
  bash bench/extract_bench.sh "$build" "$runs" | tee "$tables/extract.$side"
  echo "--- merge"
  bash bench/merge_bench.sh "$build" "$runs" | tee "$tables/merge.$side"
  echo
done

# The rows of a table of `fields` columns whose second column is a size in
# bytes: "file best_ms KiB", sorted for join.
rows() {  # table fields best_column KiB_column
  awk -v n="$2" -v t="$3" -v k="$4" 'NF == n && $2 ~ /^[0-9]+$/ { print $1, $t, $k }' "$1" | sort
}

echo "=== both: A $a, B $b (best ms of $runs runs; peak KiB)"
# extract_bench: 11 columns, best ms in 3, peak KiB in 9; merge_bench: 8
# columns, best ms in 3, peak KiB in 7.
join <(rows "$tables/extract.A" 11 3 9) <(rows "$tables/extract.B" 11 3 9) >"$tables/extract"
join <(rows "$tables/merge.A" 8 3 7) <(rows "$tables/merge.B" 8 3 7) >"$tables/merge"
printf '%-22s %10s %10s %6s %10s %10s %6s %11s %11s\n' file extract_A extract_B B/A merge_A merge_B B/A \
  merge_KiB_A merge_KiB_B
# extract: file eA kA eB kB; merge: file mA mkA mB mkB.
join -a 1 -a 2 -e - -o 0,1.2,1.4,2.2,2.4,2.3,2.5 "$tables/extract" "$tables/merge" |
  awk 'function ratio(x, y) { return (x != "-" && y != "-" && x > 0) ? sprintf("%.2f", y / x) : "-" }
       { printf "%-22s %10s %10s %6s %10s %10s %6s %11s %11s\n", $1, $2, $3, ratio($2, $3), $4, $5, ratio($4, $5), $6, $7 }'

echo
bash bench/verify_compare.sh "$a" "$b" "$runs"
