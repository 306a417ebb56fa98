#!/usr/bin/env python3
"""Whole runs of job graphs side by side: zeljob, make -j, ninja and spawn_floor in interleaved
rounds (one hyperfine call per round, each command a few runs in turn), medians and ranges.

graph_runs.py WORK ZELJOB FLOOR [BEFORE]: writes the graphs into WORK and prints one markdown
table. Every line runs /bin/true. Graphs (GRAPHS, blank-separated, default all):
  empty, chainN, fanoutN (N independent lines), diamondN (N-1 independent lines and a sink that
  waits for all of them).
ROUNDS (default 5) rounds of RUNS (default 3) runs each; a graph of more than 5000 lines gets
one run per round. CPUS (e.g. 0-7) pins hyperfine, and so every command, with taskset.
"""
import json
import os
import resource
import statistics
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from job_files import chain, chain_wait, fanout, line, write_job, write_makefile  # noqa: E402

DEFAULT = ("empty chain10 fanout10 chain100 fanout100 chain1000 fanout1000 chain10000 "
           "fanout10000 fanout32767 diamond32765")


def diamond(count):
    return fanout(count - 1) + [(f"t{count}", [f"t{i}" for i in range(1, count)])]


def write_graph(out, name):
    kind = name.rstrip("0123456789")
    count = int(name[len(kind):] or 0)
    if kind == "empty":
        lines, deps = [], []
    elif kind == "chain":
        lines = [line(nr, wait=chain_wait(nr)) for nr in range(1, count + 1)]
        deps = chain(count)
    elif kind == "fanout":
        lines, deps = [line(nr) for nr in range(1, count + 1)], fanout(count)
    elif kind == "diamond":
        sink = ",".join(str(i) for i in range(1, count))
        lines = [line(nr) for nr in range(1, count)] + [line(count, wait=sink)]
        deps = diamond(count)
    else:
        sys.exit(f"unknown graph {name}")
    write_job(out, name, lines)
    write_makefile(out, name, deps)
    with open(os.path.join(out, name + ".ninja"), "w") as f:
        f.write("rule run\n  command = /bin/true\n")
        for t, pre in deps:
            f.write(f"build {t}: run" + (" | " + " ".join(pre) if pre else "") + "\n")
        f.write("build all: phony " + " ".join(t for t, _ in deps) + "\ndefault all\n")
    return kind if kind != "empty" else "fanout", count


def pid_max():
    with open("/proc/sys/kernel/pid_max") as f:
        return int(f.read())


def main():
    work, zeljob, floor = (os.path.abspath(a) for a in sys.argv[1:4])
    before = os.path.abspath(sys.argv[4]) if len(sys.argv) > 4 and sys.argv[4] else ""
    graphs = os.environ.get("GRAPHS", DEFAULT).split()
    rounds = int(os.environ.get("ROUNDS", "5"))
    runs = int(os.environ.get("RUNS", "3"))
    pin = ["taskset", "-c", os.environ["CPUS"]] if os.environ.get("CPUS") else []
    print("| graph | command | median [ms] | min [ms] | max [ms] | / make -j | / floor |")
    print("|:---|:---|---:|---:|---:|---:|---:|")
    for name in graphs:
        kind, count = write_graph(work, name)
        commands = []
        if before:
            commands.append(("before", f"{before} {work}/{name}.xml"))
        commands += [
            ("zeljob", f"{zeljob} {work}/{name}.xml"),
            ("make -j", f"make -s -j -f {work}/{name}.mk"),
        ]
        # ninja -j 0 holds a pipe per running job and gives up ("pipe: Too many open files")
        # when the descriptors run out; the floor reaps nothing until all are started, so it
        # needs a process id for each. Either is left out where the machine cannot give that.
        if count < resource.getrlimit(resource.RLIMIT_NOFILE)[0]:
            commands.append(("ninja", f"ninja -j 0 -f {work}/{name}.ninja"))
        if count + 1000 < pid_max():
            commands.append(("floor", f"{floor} {kind} {count} /bin/true"))
        times = {label: [] for label, _ in commands}
        per_round = 1 if count > 5000 else runs
        for r in range(rounds):
            # hyperfine itself is pinned and its commands inherit that: a taskset in front of
            # each command would add its own start (about a millisecond) to every figure.
            args = pin + ["hyperfine", "-N", "--runs", str(per_round), "--export-json",
                          f"{work}/round.json"]
            if r == 0:
                args += ["--warmup", "1"]
            order = commands if r % 2 == 0 else list(reversed(commands))
            for label, cmd in order:
                args += ["-n", label, cmd]
            subprocess.run(args, cwd=work, check=True, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL)
            with open(f"{work}/round.json") as f:
                for result in json.load(f)["results"]:
                    times[result["command"]] += [t * 1000 for t in result["times"]]
            for leftover in ("log-" + name,):  # run folders pile up over the rounds
                subprocess.run(["find", os.path.join(work, leftover), "-mindepth", "1",
                                "-delete"], check=False)
        median = {label: statistics.median(t) for label, t in times.items()}

        def ratio(label, to):
            return f"{median[label] / median[to]:.2f}" if to in median else "-"

        for label, _ in commands:
            t = times[label]
            print(f"| {name} | {label} | {median[label]:.1f} | {min(t):.1f} | {max(t):.1f} | "
                  f"{ratio(label, 'make -j')} | {ratio(label, 'floor')} |", flush=True)


main()
