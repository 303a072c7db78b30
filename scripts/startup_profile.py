#!/usr/bin/env python3
"""Processor time of each start-up step, from a sampling profile laid beside the start-up benchmark's trace log.

The benchmark's own processor figures come from the process times Wine reports in steps of 10 ms; a profile taken
at a fixed rate with the same clock as the trace (Wine's performance counter is CLOCK_MONOTONIC_RAW) places every
sample in the step it fell in, to a fraction of a millisecond:

    perf record -k CLOCK_MONOTONIC_RAW -F 1999 -o build/startup.perf -- \\
        scripts/wine-session.sh --arch 64 wine build/windows64/bin/startup_bench.exe --rounds 9 \\
        --trace-log build/startup-trace.log
    perf script -i build/startup.perf -F comm,pid,tid,time > build/startup-samples.txt
    scripts/startup_profile.py build/startup-samples.txt build/startup-trace.log [--rate 1999] [--player player.exe]

Several runs may be given as pairs of files. Prints, per round pair, the player's and the empty window's processor
time to their first paint and the ratio of the two, their medians, and the mean time of each step of both.
"""
import argparse
import collections
import re
import statistics
import sys

SAMPLE = re.compile(r"\s*(.+?)\s+(\d+)/(\d+)\s+([\d.]+):")


def read_samples(path):
    """Sample times (seconds) by process id, and the names each process ran under."""
    times = collections.defaultdict(list)
    names = collections.defaultdict(set)
    with open(path, errors="replace") as f:
        for line in f:
            m = SAMPLE.match(line)
            if m:
                pid = int(m.group(2))
                times[pid].append(float(m.group(4)))
                names[pid].add(m.group(1))
    for pid in times:
        times[pid].sort()
    return times, names


def read_rounds(path):
    """The rounds of a trace log: (round number, is the empty window, [(seconds, step)])."""
    rounds = []
    with open(path, errors="replace") as f:
        for line in f:
            line = line.rstrip("\r\n")
            if line.startswith("round "):
                words = line.split()
                rounds.append((int(words[1]), "empty" in line, []))
            elif rounds and line:
                micros, _cpu, step = line.split(" ", 2)
                rounds[-1][2].append((int(micros) / 1e6, step))
    return rounds


def step_times(rounds, times, names, rate, player):
    """Per round: {(number, empty): [(step, ms)]} up to the first paint."""
    out = {}
    for number, empty, steps in rounds:
        if not steps:
            continue
        entry = steps[0][0]
        # Process names are cut to 15 characters.
        wanted = "startup_empty_window.exe"[:15] if empty else player[:15]
        candidates = [p for p in times if wanted in names[p] and times[p][0] - 0.5 <= entry <= times[p][-1] + 0.001]
        if not candidates:
            continue
        samples = times[candidates[0]]
        result, previous = [], 0.0
        for at, step in steps:
            count = sum(1 for t in samples if previous < t <= at)
            result.append((step, count * 1000.0 / rate))
            previous = at
            if step == "first paint":
                break
        out[(number, empty)] = result
    return out


def spread(values):
    return f"{statistics.median(values):.1f} (min {min(values):.1f}, max {max(values):.1f})"


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("files", nargs="+", help="samples file and trace log, pairs of them")
    parser.add_argument("--rate", type=float, default=1999.0, help="the profile's sampling rate in Hz")
    parser.add_argument("--player", default="player.exe", help="the packed player's file name")
    args = parser.parse_args()
    if len(args.files) % 2:
        parser.error("the files come in pairs: samples, trace log")
    player_totals, empty_totals, ratios = [], [], []
    player_steps, empty_steps = collections.defaultdict(list), collections.defaultdict(list)
    order = {True: [], False: []}
    for i in range(0, len(args.files), 2):
        times, names = read_samples(args.files[i])
        rounds = step_times(read_rounds(args.files[i + 1]), times, names, args.rate, args.player)
        for (number, empty), steps in rounds.items():
            for step, ms in steps:
                (empty_steps if empty else player_steps)[step].append(ms)
                if step not in order[empty]:
                    order[empty].append(step)
            if not empty and (number, True) in rounds:
                player = sum(ms for _, ms in steps)
                baseline = sum(ms for _, ms in rounds[(number, True)])
                if baseline > 0:
                    player_totals.append(player)
                    empty_totals.append(baseline)
                    ratios.append(player / baseline)
    if not ratios:
        print("no round pairs found: are the samples and the trace log of the same run?", file=sys.stderr)
        return 1
    print(f"{len(ratios)} round pairs; processor time to the first paint, ms, median (min, max)")
    print(f"  player        {spread(player_totals)}")
    print(f"  empty window  {spread(empty_totals)}")
    print(f"  player / empty window  {statistics.median(ratios):.2f} (min {min(ratios):.2f}, max {max(ratios):.2f})")
    for empty, table in ((False, player_steps), (True, empty_steps)):
        print("empty window steps" if empty else "player steps", "(mean ms of processor time since the step before)")
        for step in order[empty]:
            print(f"  {step:40s} {statistics.mean(table[step]):6.1f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
