#!/usr/bin/env python3
"""Scoring from Python against the programs, on the same lines and threads.

    PYTHONPATH=build/release/python python3 bench/python/bench.py [BUILD_DIR]

Makes a full-size world with genworld (780,000 concepts, 2,000 partition lines; 200,000 lines
for the cost) in BUILD_DIR/bench/python, then for one thread and for every core:

- the programs' scoring time: REPEAT (default 5) pairs of runs in turn, one on an empty
  partition file (the load alone) and one on the lines, PARTSCORE_THREADS=N; the scoring time
  is the median over the pairs of the whole run less its own load-only run;
- the package's: the tables loaded once, then REPEAT calls of score() on the lines as a CSR
  pair already in memory, taken in turn with the program's pairs; the median call;
- the overhead of a call: score() of 100 empty partitions (no search), and of the first 100
  lines, median of 200 calls.

Results are checked equal to the programs'. Prints the core count and the load average.
"""

import os
import statistics
import subprocess
import sys
import time
from pathlib import Path

import numpy as np

import partscore

REPEAT = int(os.environ.get("REPEAT", "5"))


def csr(path):
    rows = [[int(t) for t in line.split()] for line in open(path)]
    values = np.array([v for r in rows for v in r], dtype=np.int64)
    return values, np.concatenate(([0], np.cumsum([len(r) for r in rows])))


def run(args, threads):
    env = dict(os.environ, PARTSCORE_THREADS=str(threads), PARTSCORE_PROGRESS="0")
    start = time.perf_counter()
    subprocess.run(args, check=True, env=env, stdout=subprocess.DEVNULL)
    return time.perf_counter() - start


def timed(f):
    start = time.perf_counter()
    out = f()
    return time.perf_counter() - start, out


def spread(xs):
    return f"{statistics.median(xs):.3f} s [{min(xs):.3f}-{max(xs):.3f}]"


def main():
    root = Path(__file__).resolve().parents[2]
    build = Path(sys.argv[1] if len(sys.argv) > 1 else root / "build" / "release").resolve()
    work = build / "bench" / "python"
    world = work / "world"
    if not (world / "cxc.txt").exists():
        subprocess.run([build / "tools" / "genworld", "--dir", world, "--concepts", "780000",
                        "--partitions", "2000", "--seed", "1"], check=True)
        subprocess.run([build / "tools" / "genworld", "--dir", work / "costworld", "--concepts",
                        "780000", "--partitions", "100000", "--seed", "1"], check=True)
        text = (work / "costworld" / "partitions.txt").read_text()
        (work / "costworld" / "partitions.txt").write_text(text * 2)
    empty = work / "empty.txt"
    empty.write_text("")
    tables = {t: str(world / f"{t}.txt") for t in ("enumind", "cxc", "dep", "cx", "rmat")}
    cx_args = [build / "scorer" / "scorecomplexity", f"--enumindfile={tables['enumind']}",
               f"--cxcfile={tables['cxc']}", f"--depfile={tables['dep']}",
               f"--cxfile={tables['cx']}", f"--rmatfile={tables['rmat']}"]
    costworld = work / "costworld"
    co_args = [build / "cost" / "scorecost", f"--needfile={costworld / 'need.txt'}",
               f"--compexfile={costworld / 'compex.txt'}", "--nhalf=40"]
    lines = csr(world / "partitions.txt")
    cost_lines = csr(costworld / "partitions.txt")
    cores = len(os.sched_getaffinity(0))
    print(f"{cores} cores, load average {' '.join(f'{x:.2f}' for x in os.getloadavg())}, "
          f"{REPEAT} pairs")
    print("| what | threads | program (whole run less load) | package score() | ratio |")
    print("|---|---|---|---|---|")
    overheads = []
    for threads in sorted({1, cores}):
        load, (cx) = timed(lambda: partscore.Complexity(**tables, threads=threads))
        co = partscore.Cost(need=costworld / "need.txt", compex=costworld / "compex.txt",
                            nhalf=40, threads=threads)
        for name, args, part, out, scorer, data in (
                ("complexity, 2,000 lines", cx_args, world / "partitions.txt",
                 work / "cx.out", cx, lines),
                ("cost, 200,000 lines", co_args, costworld / "partitions.txt",
                 work / "cost.out", co, cost_lines)):
            program, package = [], []
            for _ in range(REPEAT):
                only_load = run(args + [f"--partfile={empty}", f"--outfile={work / 'e.out'}"],
                                threads)
                whole = run(args + [f"--partfile={part}", f"--outfile={out}"], threads)
                program.append(whole - only_load)
                seconds, result = timed(lambda: scorer.score(data))
                package.append(seconds)
            want = out.read_text().splitlines()
            got = ([f"{b} {s}" for b, s in zip(*result)] if scorer is cx
                   else [f"{c:f}" for c in result])
            assert got == want, f"{name}: the package's results differ from the program's"
            print(f"| {name} | {threads} | {spread(program)} | {spread(package)} | "
                  f"{statistics.median(package) / statistics.median(program):.3f} |")
        calls = {"100 empty partitions": [[]] * 100,
                 "the first 100 lines": (lines[0][: lines[1][100]], lines[1][:101])}
        for what, data in calls.items():
            times = [timed(lambda: cx.score(data))[0] for _ in range(200)]
            overheads.append(f"| {what} | {threads} | {statistics.median(times) * 1e3:.3f} ms "
                             f"[{min(times) * 1e3:.3f}-{max(times) * 1e3:.3f}] |")
        print(f"(package table load on {threads} threads: {load:.2f} s, once)")
    print()
    print("| one score() call of | threads | median [lowest-highest] of 200 |")
    print("|---|---|---|")
    print("\n".join(overheads))


if __name__ == "__main__":
    main()
