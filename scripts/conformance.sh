#!/usr/bin/env bash
# Runs every test of a conformance folder with swfrun and prints the pass count and the failures with their first
# differing line. Usage: scripts/conformance.sh [FOLDER] (default ../shared/conformance/avm1 next to the repository).
# Each test folder holds test.swf, output.txt (the expected trace output) and frames (how many frames to run).
# Line ends are normalised to "\n" and a final newline is ignored. Not part of ctest: a measurement.
set -u
here="$(cd "$(dirname "$0")/.." && pwd)"
folder="${1:-$here/../shared/conformance/avm1}"
swfrun="${SWFRUN:-$here/build/native/bin/swfrun}"
timeout_s="${CONFORMANCE_TIMEOUT:-20}"
if [ ! -x "$swfrun" ]; then
    echo "swfrun not found at $swfrun: build it with cmake --build --preset native --target swfrun" >&2
    exit 2
fi
if [ ! -d "$folder" ]; then
    echo "no conformance folder at $folder" >&2
    exit 2
fi
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
normalise() { sed -e 's/\r$//' "$1" | sed -e '${/^$/d}'; }
pass=0
total=0
failures=()
for dir in "$folder"/*/; do
    name="$(basename "$dir")"
    [ -f "$dir/test.swf" ] && [ -f "$dir/output.txt" ] || continue
    total=$((total + 1))
    frames="$(tr -dc '0-9' < "$dir/frames" 2>/dev/null)"
    frames="${frames:-1}"
    ASAN_OPTIONS=detect_leaks=0 timeout "$timeout_s" "$swfrun" "$dir/test.swf" --frames "$frames" \
        > "$work/raw" 2> "$work/err"
    rc=$?
    normalise "$work/raw" > "$work/got"
    normalise "$dir/output.txt" > "$work/want"
    if [ $rc -eq 0 ] && cmp -s "$work/got" "$work/want"; then
        pass=$((pass + 1))
        continue
    fi
    if [ $rc -ne 0 ]; then
        failures+=("$name: exit code $rc $(head -c 200 "$work/err" | tr '\n' ' ')")
        continue
    fi
    line="$(diff <(cat "$work/want") <(cat "$work/got") | head -1)"
    first="$(cmp "$work/want" "$work/got" 2>/dev/null | sed -n 's/.*line \([0-9]*\).*/\1/p')"
    if [ -n "$first" ]; then
        want_line="$(sed -n "${first}p" "$work/want")"
        got_line="$(sed -n "${first}p" "$work/got")"
        failures+=("$name: line $first: expected [${want_line:0:100}] got [${got_line:0:100}]")
    else
        failures+=("$name: output ends early or runs on ($line)")
    fi
done
for f in "${failures[@]}"; do
    echo "FAIL $f"
done
percent=$(( total ? pass * 100 / total : 0 ))
echo "passed $pass of $total ($percent%)"
