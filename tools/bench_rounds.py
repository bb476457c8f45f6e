#!/usr/bin/env python3
"""Times commands in alternating rounds and prints their medians and the
medians and spreads of their ratios.

Every round runs each command once, in an order that rotates from round to
round, so that the drift of a shared machine lands on all of them alike
instead of on whichever ran last; a ratio is taken within each round and
its median and spread (lowest to highest) are printed. The first round is
a warm-up, run under GNU time for each command's peak memory, and is
not counted.

  bench_rounds.py [--runs N] [--title TEXT]
                  --cmd NAME 'COMMAND' [--prepare NAME 'COMMAND'] ...
                  [--ratio LABEL A B [--cpu] [--at-most X]] ...
                  [--json FILE]

A command is split as a shell splits words and run without a shell, unless
it begins with 'sh:', when the rest goes to bash -c. --prepare runs before
each run of NAME, untimed. A ratio compares wall times unless --cpu is
given (user plus system time of the command and its children). --at-most
prints whether the median ratio meets the target. --json writes each
command's medians ({"NAME": {"wall": s, "cpu": s, "peak_kb": kb}}) to FILE
for a script that prints its own table.
"""
import argparse
import json
import os
import shlex
import statistics
import subprocess
import sys
import tempfile
import time


def argv_of(command):
    if command.startswith("sh:"):
        return ["bash", "-c", command[3:]]
    return shlex.split(command)


def timed(command):
    """Wall seconds and processor seconds of one run."""
    start = time.perf_counter()
    process = subprocess.Popen(argv_of(command), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(process.pid, 0)
    wall = time.perf_counter() - start
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit("benchmark command failed: %s" % command)
    return wall, usage.ru_utime + usage.ru_stime


def peak_kb(command):
    """Peak resident kilobytes of one run (the largest process), by GNU time,
    which measures the program itself rather than the process it started in."""
    with tempfile.NamedTemporaryFile("r") as report:
        run = ["/usr/bin/time", "-f", "%M", "-o", report.name] + argv_of(command)
        subprocess.run(run, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
        return int(report.read().split()[-1])


def parse():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--title", default="")
    parser.add_argument("--cmd", nargs=2, action="append", default=[], metavar=("NAME", "COMMAND"))
    parser.add_argument("--prepare", nargs=2, action="append", default=[], metavar=("NAME", "COMMAND"))
    parser.add_argument("--json", metavar="FILE")
    options, rest = parser.parse_known_args()
    # --cpu and --at-most belong to the --ratio before them: read in order.
    ratios, args = [], rest
    i = 0
    while i < len(args):
        if args[i] == "--ratio":
            ratios.append({"label": args[i + 1], "a": args[i + 2], "b": args[i + 3], "kind": "wall", "target": None})
            i += 4
        elif args[i] == "--cpu":
            ratios[-1]["kind"] = "cpu"
            i += 1
        elif args[i] == "--at-most":
            ratios[-1]["target"] = float(args[i + 1])
            i += 2
        else:
            parser.error("unknown argument: " + args[i])
    return options, ratios


def main():
    options, ratios = parse()
    names = [name for name, _ in options.cmd]
    commands = dict(options.cmd)
    prepares = dict(options.prepare)
    results = {name: {"wall": [], "cpu": [], "kb": 0} for name in names}
    for round_number in range(options.runs + 1):
        shift = round_number % len(names)
        for name in names[shift:] + names[:shift]:
            if name in prepares:
                subprocess.run(argv_of(prepares[name]), check=True)
            if round_number == 0:
                results[name]["kb"] = peak_kb(commands[name])
                continue
            wall, cpu = timed(commands[name])
            results[name]["wall"].append(wall)
            results[name]["cpu"].append(cpu)

    if options.json:
        medians = {name: {"wall": statistics.median(r["wall"]), "cpu": statistics.median(r["cpu"]), "peak_kb": r["kb"]}
                   for name, r in results.items()}
        with open(options.json, "w") as file:
            json.dump(medians, file, indent=1)
    if options.title:
        print(options.title)
    print("  %-34s %10s %10s %9s" % ("command (median of %d rounds)" % options.runs, "wall s", "cpu s", "peak MB"))
    for name in names:
        r = results[name]
        print("  %-34s %10.3f %10.3f %9.1f" % (name, statistics.median(r["wall"]), statistics.median(r["cpu"]),
                                               r["kb"] / 1024))
    if ratios:
        print("  %-34s %10s %17s" % ("ratio (per round)", "median", "spread"))
    for ratio in ratios:
        a, b = results[ratio["a"]][ratio["kind"]], results[ratio["b"]][ratio["kind"]]
        per_round = [x / y for x, y in zip(a, b)]
        median = statistics.median(per_round)
        verdict = ""
        if ratio["target"] is not None:
            verdict = "  target <= %.2f: %s" % (ratio["target"], "met" if median <= ratio["target"] else "NOT met")
        label = ratio["label"] + (" (cpu)" if ratio["kind"] == "cpu" else "")
        print("  %-34s %10.3f %8.3f - %6.3f%s" % (label, median, min(per_round), max(per_round), verdict))


if __name__ == "__main__":
    main()
