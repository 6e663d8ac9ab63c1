"""The frontier table and the result files against partscore-frontier and the programs."""

import gzip
import math

import numpy as np
import pytest

import partscore
from conftest import program, run, scorecomplexity, scorecost


def results(world, tmp_path):
    cx_out, cost_out = tmp_path / "cx.out", tmp_path / "cost.out"
    assert scorecomplexity(world, world.partitions, cx_out)[2] == 0
    assert scorecost(world, world.partitions, cost_out)[2] == 0
    return cx_out, cost_out


COLUMNS = ("line", "complexity", "size", "cost", "beaten_by", "frontier", "cost_gap",
           "complexity_gap", "distance", "beaten_by_same_size")


def as_text(table, columns=COLUMNS):
    """The rows of a frontier table as partscore-frontier prints them (costs of six decimals)."""
    def missing(v):
        return v is None or str(v) in ("<NA>", "nan")

    def shown(name, v):
        if missing(v):
            return "NA"
        if name in ("cost", "cost_gap", "distance"):
            return f"{v:f}"
        if name in ("frontier", "proven"):
            return "1" if v else "0"
        return v if name == "name" else str(int(v))
    extra = [c for c in ("name", "proven") if c in table.keys()]
    values = {k: list(table[k]) for k in (*columns, *extra)}
    return ["\t".join(shown(k, values[k][i]) for k in values)
            for i in range(len(values["line"]))]


@pytest.mark.parametrize("frame", [True, False], ids=["DataFrame", "dict"])
def test_the_table_is_the_programs(world, tmp_path, monkeypatch, frame):
    if not frame:
        monkeypatch.setattr(partscore, "_pandas", lambda: None)
    cx_out, cost_out = results(world, tmp_path)
    r = run([program("partscore-frontier"), f"--complexity={cx_out}", f"--cost={cost_out}",
             "--outfile=-"])
    assert r.returncode == 0, r.stderr
    want = r.stdout.splitlines()[1:]
    table = partscore.frontier(cx_out, cost_out)
    assert isinstance(table, dict) != frame
    assert as_text(table) == want
    # From the result files read first, and from the scores in memory.
    assert as_text(partscore.frontier(partscore.read_results(cx_out),
                                      partscore.read_results(cost_out))) == want
    # From the scores in memory: costs of every digit, so the gaps may differ from the table's
    # six-decimal costs in the last decimal.
    cx = partscore.Complexity(**world.tables())
    co = partscore.Cost(need=world.need, compex=world.compex, nhalf=world.nhalf)
    table = partscore.frontier(cx.score(world.partitions), co.score(world.partitions))
    exact_columns = ("line", "complexity", "size", "cost", "beaten_by", "frontier",
                     "complexity_gap", "beaten_by_same_size")
    keep = [COLUMNS.index(c) for c in exact_columns]
    assert as_text(table, exact_columns) == [
        "\t".join(row.split("\t")[k] for k in keep) for row in want]
    for k in ("cost_gap", "distance"):
        printed = [float(row.split("\t")[COLUMNS.index(k)].replace("NA", "nan"))
                   for row in want]
        np.testing.assert_allclose(np.asarray(table[k], dtype=float), printed, atol=2e-6)


def test_exact_results_give_the_programs_proven_column(random_world, tmp_path):
    cx_out, cost_out = results(random_world, tmp_path)
    assert scorecomplexity(random_world, random_world.partitions, cx_out, "--exact=1",
                           "--exactnodes=50")[2] == 0
    r = run([program("partscore-frontier"), f"--complexity={cx_out}", f"--cost={cost_out}",
             "--outfile=-"])
    assert r.returncode == 0, r.stderr
    assert r.stdout.splitlines()[0].endswith("\tproven")
    assert as_text(partscore.frontier(cx_out, cost_out)) == r.stdout.splitlines()[1:]


def test_missing_scores_are_missing_and_beat_nothing():
    table = partscore.frontier((np.array([5, 999999, 7, 5]), np.array([2, 3, 4, 2])),
                               np.array([1.0, 0.5, np.inf, 2.0]))
    assert as_text(table, COLUMNS[:6]) == [
        "1\t5\t2\t1.000000\t0\t1", "2\tNA\t3\t0.500000\tNA\t0", "3\t7\t4\tNA\tNA\t0",
        "4\t5\t2\t2.000000\t1\t0"]


def test_attested_lines_are_named(tmp_path):
    scores = (np.array([3, 4, 5]), np.array([1, 1, 1])), np.array([3.0, 2.0, 1.0])
    marks = tmp_path / "attested.txt"
    marks.write_text("# line and name\n2\tEnglish, British\n3 Dutch\n")
    for attested in (marks, {2: "English, British", 3: "Dutch"}):
        table = partscore.frontier(*scores, attested=attested)
        assert [None if str(n) == "<NA>" else n for n in table["name"]] == [
            None, "English, British", "Dutch"]


@pytest.mark.parametrize("text, message", [
    ("4\tFar\n", "line 4 is outside the table's lines 1..3"),
    ("1 a\n1 b\n", "line 2: line 1 is given twice"),
    ("one\tA\n", "line 1: 'one' is not a line number"),
])
def test_attested_files_that_cannot_work_are_refused(tmp_path, text, message):
    marks = tmp_path / "attested.txt"
    marks.write_text(text)
    with pytest.raises(ValueError, match=message):
        partscore.frontier((np.array([3, 4, 5]), np.array([1, 1, 1])),
                           np.array([3.0, 2.0, 1.0]), attested=marks)


def test_result_files_are_read_plain_and_compressed(tmp_path):
    cases = {
        "7 3\n999999 2\n": {"complexity": [7, 999999], "size": [3, 2]},
        "7 3 1\n8 2 0\n": {"complexity": [7, 8], "size": [3, 2], "proven": [1, 0]},
        "1.500000\nnan\n": {"cost": [1.5, math.nan]},
    }
    for text, want in cases.items():
        for name, data in (("plain", text.encode()), ("gzip", gzip.compress(text.encode()))):
            path = tmp_path / name
            path.write_bytes(data)
            got = partscore.read_results(path)
            assert list(got.keys()) == list(want), text
            for k, v in want.items():
                np.testing.assert_array_equal(np.asarray(got[k]), v)


@pytest.mark.parametrize("text", ["", "1 2 3 4\n", "1.5 2\n", "7 3\n8\n"])
def test_files_that_are_no_result_file_are_refused(tmp_path, text):
    path = tmp_path / "bad.out"
    path.write_text(text)
    with pytest.raises(ValueError):
        partscore.read_results(path)
