# Shared by the benchmark scripts, sourced from the project root with the
# script's arguments [BUILD_DIR] [RUNS]: the scratch folder and registry,
# the checks, the generated binaries and the timing.
build=${1:-build}
runs=${2:-5}
quorvane=$build/bin/quorvane
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QUORVANE_REGISTRY=$work/registry QUORVANE_EVENTLOG=$work/events.log

[ -x "$quorvane" ] || { echo "build first: $quorvane is missing" >&2; exit 2; }
[ -x /usr/bin/time ] || { echo "GNU time is needed (Debian package time)" >&2; exit 2; }

# A binary of `blocks` string blocks, 16 strings each, with placeholders,
# hotkeys and escapes in every string; prints its path.
generate_blocks() {
  local blocks=$1 rc=$work/blocks$1.rc
  {
    echo "LANGUAGE 9, 1"
    echo "STRINGTABLE"
    echo "BEGIN"
    awk -v n=$((blocks * 16)) 'BEGIN { for (i = 0; i < n; i++) printf "  %d \"String %d with a %%s placeholder and &hotkey\\n\"\n", i, i }'
    echo "END"
  } >"$rc"
  x86_64-w64-mingw32-windres -i "$rc" -o "$work/blocks$1.o"
  x86_64-w64-mingw32-gcc -o "$work/blocks$1.exe" tests/fixtures/stub.c "$work/blocks$1.o"
  echo "$work/blocks$1.exe"
}

# The best wall seconds (to the millisecond) and the peak KiB of a command
# over $runs runs.
measure() {
  local best=999999 peak=0 out start end
  for _ in $(seq "$runs"); do
    start=$EPOCHREALTIME
    /usr/bin/time -o "$work/time.txt" -f '%M' "$@" >/dev/null 2>&1 || true
    end=$EPOCHREALTIME
    out=$(tail -1 "$work/time.txt")
    best=$(awk -v a="$best" -v s="$start" -v e="$end" 'BEGIN { t = e - s; printf "%.3f", (t < a) ? t : a }')
    [ "$out" -gt "$peak" ] && peak=$out
  done
  echo "$best $peak"
}
