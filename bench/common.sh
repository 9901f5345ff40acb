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

# The options `extract` needs for a binary, one a line: none, or English as
# the source language for a binary that holds several languages, which
# extract refuses to choose among (its refusal names --source-language).
source_language_options() {  # binary
  local refusal
  if refusal=$("$quorvane" extract "$1" -o "$work/probe.vqd" 2>&1 >/dev/null); then
    rm -f "$work/probe.vqd"
  elif grep -q -- --source-language <<<"$refusal"; then
    printf '%s\n' --source-language 1033
  else
    echo "$refusal" >&2
    return 1
  fi
}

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

# A translated document: every segment gets a target, its source with each
# text run extended by " (übersetzt)". Prints the new document's path.
translate() {  # document -> translated document
  perl -pe 's{<segment><source>(.*?)</source></segment>}{my $s = $1; (my $t = $s) =~ s{<text>([^<]*)</text>}{<text>$1 (\x{fc}bersetzt)</text>}g; "<segment><source>$s</source><target>$t</target></segment>"}e' \
    -CSD "$1" >"$1.de"
  echo "$1.de"
}

# The best and the median wall milliseconds (to the hundredth) and the peak
# KiB of each of several commands over $runs runs, then the median of the
# first command's time over the second's in the same run. The commands run in turn
# in every run, so that a machine whose speed drifts from minute to minute
# weighs on all of them alike; the median says what a run usually takes on
# a machine whose single runs scatter widely. Takes the names of arrays
# holding the commands; prints the three figures of each, in order.
#
# Every command writes a new file: the files of the array `outputs` and
# GNU time's report are removed before each run, outside the timed part.
# Overwriting them would time the file system instead: ext4 starts writing
# a file out as soon as it is closed when its open had cut it to nothing
# (windres's output), and until that is on disk its journal holds back
# whatever the next command does to files, and that command was timed (an extraction
# of mshtml took 57 ms right after windres had overwritten its 13 MB
# output of shell32, 8 ms when that output had been removed first).
measure_interleaved() {
  local -a times=() peak=()
  local i name start end out
  for _ in $(seq "$runs"); do
    i=0
    for name in "$@"; do
      local -n command=$name
      rm -f "${outputs[@]}" "$work/time.txt"
      start=$EPOCHREALTIME
      /usr/bin/time -o "$work/time.txt" -f '%M' "${command[@]}" >/dev/null 2>&1 || true
      end=$EPOCHREALTIME
      unset -n command
      out=$(tail -1 "$work/time.txt")
      times[i]+="$(awk -v s="$start" -v e="$end" 'BEGIN { printf "%.3f", (e - s) * 1000 }') "
      [ "$out" -gt "${peak[i]:-0}" ] && peak[i]=$out
      i=$((i + 1))
    done
  done
  for i in "${!times[@]}"; do
    printf '%s %s ' "$(tr ' ' '\n' <<<"${times[i]}" | sort -n | awk 'NF { t[++n] = $1 }
      END { printf "%.2f %.2f", t[1], (n % 2) ? t[(n + 1) / 2] : (t[n / 2] + t[n / 2 + 1]) / 2 }')" "${peak[i]}"
  done
  # The median of the first command's time over the second's, run by run:
  # the two ran one after the other, in the same minute of the machine.
  paste -d ' ' <(tr ' ' '\n' <<<"${times[0]}") <(tr ' ' '\n' <<<"${times[1]}") |
    awk 'NF == 2 && $2 > 0 { print $1 / $2 }' | sort -g |
    awk '{ r[++n] = $1 } END { printf "%.2f\n", (n % 2) ? r[(n + 1) / 2] : (r[n / 2] + r[n / 2 + 1]) / 2 }'
}

# The share of the machine's CPU time that the hypervisor gave to others
# since the last call (the steal column of /proc/stat), in percent. On a
# shared virtual machine the figures of the threaded conversions suffer
# from it far more than those of a single-threaded tool; the scripts print
# it beside their figures, so that a run on a busy host is seen as such.
steal_mark() {
  read -r _ user nice system idle iowait irq softirq steal _ </proc/stat
  steal_total=$((user + nice + system + idle + iowait + irq + softirq + steal))
  steal_stolen=$steal
}
steal_since_mark() {
  local before_total=$steal_total before_stolen=$steal_stolen
  steal_mark
  awk -v s=$((steal_stolen - before_stolen)) -v t=$((steal_total - before_total)) \
    'BEGIN { printf "%.0f", (t > 0) ? 100 * s / t : 0 }'
}
