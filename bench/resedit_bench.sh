#!/usr/bin/env bash
# Measures `quorvane merge` of the generated 4,096-block binary's translated
# document against the same merge made by bench/resedit_merge.js with the npm
# library resedit: every string of the string tables replaced by its
# translation and written under the target language. Both processes are
# timed whole (node's start and its loading of the library included); best
# and median wall milliseconds of N runs, the two in turn in every run, the
# median of the ratios run by run, and the peak memory of each.
#
#   bash bench/resedit_bench.sh [BUILD_DIR] [RUNS] [BINARY]
#
# BINARY: a binary of string tables under English (United States), the
# generated 4,096-block binary by default. resedit refuses binaries that carry
# a COFF symbol table, as MinGW's do: both tools read a stripped copy.
#
# Needs: the MinGW toolchain, GNU time, perl, node and npm. resedit is
# installed into the scratch folder on every run, not kept.
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/common.sh "$@"

if ! command -v node >/dev/null || ! command -v npm >/dev/null; then
  echo "resedit comparison skipped: node and npm are needed"
  exit 0
fi
if ! npm install --prefix "$work/npm" --no-audit --no-fund --no-save --silent resedit >"$work/npm.log" 2>&1; then
  echo "resedit comparison skipped: npm install resedit failed ($(tail -1 "$work/npm.log"))"
  exit 0
fi
version=$(node -p "require('$work/npm/node_modules/resedit/package.json').version")

source=${3:-$(generate_blocks 4096)}
stripped=$work/$(basename "$source" .exe).stripped.exe
x86_64-w64-mingw32-strip -o "$stripped" "$source"
doc=$work/$(basename "$stripped").vqd
"$quorvane" extract "$stripped" -o "$doc"
de=$(translate "$doc")

merge=("$quorvane" merge "$de" -o "$work/merged.exe" --language 1031)
resedit=(node bench/resedit_merge.js "$stripped" "$work/resedit.exe" "$work/npm" 1033 1031)
outputs=("$work/merged.exe" "$work/resedit.exe")
# One run of each outside the timing, to see that both do the job.
"${merge[@]}" 2>/dev/null
"${resedit[@]}"

printf '%-28s %10s %9s %9s %10s %9s %7s %11s %11s\n' file size merge_ms median resedit_ms median paired \
  merge_KiB resedit_KiB
steal_mark
read -r mt mmed mm rt rmed rm paired < <(measure_interleaved merge resedit)
printf '%-28s %10d %9s %9s %10s %9s %7s %11d %11d\n' "$(basename "$stripped")" "$(stat -c %s "$stripped")" \
  "$mt" "$mmed" "$rt" "$rmed" "$paired" "$mm" "$rm"
echo "resedit $version, node $(node --version); paired: merge / resedit, run by run"
echo "CPU time stolen by the hypervisor during the runs: $(steal_since_mark)%"
