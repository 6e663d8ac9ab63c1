"""Ctrl-C during a long score: a Python process running one is sent SIGINT."""

import os
import signal
import subprocess
import sys
import textwrap
import time

from conftest import program, run

CHILD = textwrap.dedent("""
    import sys, time
    import partscore
    world = sys.argv[1]
    tables = {t: f"{world}/{t}.txt" for t in ("enumind", "cxc", "dep", "cx", "rmat")}
    cx = partscore.Complexity(**tables, threads=2)
    rows = [[int(t) for t in line.split()] for line in open(f"{world}/partitions.txt")]
    small = cx.score(rows[:3])
    print("scoring", flush=True)
    try:
        cx.score(rows * 40, nsearch=1000000)  # minutes of work
        print("finished")
    except KeyboardInterrupt:
        print("interrupted", time.monotonic(), flush=True)
    again = cx.score(rows[:3])
    print("usable", (again.complexity == small.complexity).all(), flush=True)
""")


def test_sigint_stops_a_long_score_with_keyboard_interrupt(tmp_path):
    world = tmp_path / "hard"
    r = run([program("genworld"), "--dir", world, "--concepts", "3000", "--partitions", "50",
             "--seed", "3", "--leaves", "260", "--dead-ends", "0"])
    assert r.returncode == 0, r.stderr
    child = subprocess.Popen([sys.executable, "-c", CHILD, str(world)], stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE, text=True, env=os.environ)
    assert child.stdout.readline() == "scoring\n"
    time.sleep(1)
    sent = time.monotonic()
    child.send_signal(signal.SIGINT)
    out, err = child.communicate(timeout=120)
    assert child.returncode == 0, err
    lines = out.splitlines()
    assert lines[0].startswith("interrupted "), out
    assert lines[1] == "usable True"
    # The time it took is reported, not judged: the machine may be busy.
    print(f"stopped {float(lines[0].split()[1]) - sent:.3f} s after SIGINT")
