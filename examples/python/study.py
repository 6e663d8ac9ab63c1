#!/usr/bin/env python3
"""A whole study from Python on the bundled example: load the tables once, score the
partitions, join the two scores, mark the attested lines, and plot the frontier.

    python3 examples/python/study.py [--example DIR] [--attested FILE] [--out study.png]

DIR is the bundled example (examples/small, or share/partscore/examples/small when
installed); FILE names the attested partition lines (LINE<TAB>NAME, default DIR/attested.txt);
the picture goes to --out. The table is printed on standard output.
"""

import argparse
from pathlib import Path

import matplotlib

matplotlib.use("Agg")  # draws to a file, no display needed
import matplotlib.pyplot as plt  # noqa: E402
import numpy as np  # noqa: E402

import partscore  # noqa: E402

HERE = Path(__file__).resolve().parent


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--example", type=Path, default=HERE.parent / "small")
    parser.add_argument("--attested", type=Path)
    parser.add_argument("--out", type=Path, default=Path("study.png"))
    args = parser.parse_args()
    d = args.example
    attested_file = args.attested or d / "attested.txt"

    # Load: the tables are read once, here; every score call after this reuses them.
    complexity = partscore.Complexity(enumind=d / "enumind.txt", cxc=d / "cxc.txt",
                                      dep=d / "dep.txt", cx=d / "cx.txt", rmat=d / "rmat.txt")
    cost = partscore.Cost(need=d / "need.txt", compex=d / "compex.txt", nhalf=40)

    # Score: the partition file as it is (arrays, lists and CSR pairs work the same way).
    scores = complexity.score(d / "partitions.txt")
    costs = cost.score(d / "partitions.txt")

    # Join, and mark the attested lines.
    table = partscore.frontier(scores, costs, attested=attested_file)
    print(table.to_string(index=False) if hasattr(table, "to_string") else table)

    # Plot: every partition, the frontier as a staircase, the attested systems named.
    scored = table[table["beaten_by"].notna()]
    front = scored[scored["frontier"]].sort_values("complexity")
    attested = table[table["name"].notna()]
    fig, ax = plt.subplots(figsize=(7, 4.5), dpi=120)
    ax.scatter(scored["complexity"].astype(float), scored["cost"], s=18, color="0.6",
               label="partitions")
    ax.margins(x=0.04, y=0.1)  # room for the names
    x = front["complexity"].astype(float).to_numpy()
    y = front["cost"].to_numpy()
    ax.step(np.append(x, ax.get_xlim()[1]), np.append(y, y[-1]), where="post",
            color="tab:blue", label="frontier")
    ax.scatter(x, y, s=30, color="tab:blue", zorder=3)
    ax.scatter(attested["complexity"].astype(float), attested["cost"], s=60, marker="D",
               color="tab:red", zorder=4, label="attested")
    middle = sum(ax.get_xlim()) / 2
    for _, row in attested.iterrows():
        # Names in the right half go to the left of their point, so that they stay in the
        # picture; below it for a point on the frontier, whose staircase runs above it.
        right = float(row["complexity"]) > middle
        below = right and bool(row["frontier"])
        ax.annotate(f"{row['name']} (line {row['line']})",
                    (float(row["complexity"]), row["cost"]), textcoords="offset points",
                    xytext=(-7 if right else 7, -9 if below else 7),
                    ha="right" if right else "left", va="top" if below else "baseline",
                    color="tab:red")
    ax.set_xlabel("complexity (lowest total found)")
    ax.set_ylabel("cost (bits)")
    # The title counts what is drawn, and the partitions without a complete derivation apart.
    on_frontier = int(table["frontier"].sum())
    title = f"{len(scored)} partitions of the example, {on_frontier} on the frontier"
    if len(scored) < len(table):
        title += f"; left out: {len(table) - len(scored)} without a complete derivation"
    ax.set_title(title, fontsize="medium")
    ax.legend(loc="upper right")
    fig.tight_layout()
    fig.savefig(args.out)
    print(f"wrote {args.out}")


if __name__ == "__main__":
    main()
