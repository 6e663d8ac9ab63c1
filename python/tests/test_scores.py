"""Scores from the package against the programs' result files, in every input form."""

import gzip
import warnings

import numpy as np
import pytest

import partscore
from conftest import scorecomplexity, scorecost


def read_lines(path):
    """The partition lines of a file as lists of ints (the test worlds hold whole numbers)."""
    return [[int(t) for t in line.split()] for line in path.read_text().splitlines()]


def forms(path, tmp_path):
    """The partitions of a file in every form the package takes."""
    rows = read_lines(path)
    width = max(len(r) for r in rows)
    padded = np.zeros((len(rows), width + 2), dtype=np.int32)
    for i, r in enumerate(rows):
        padded[i, : len(r)] = r
    values = np.array([v for r in rows for v in r], dtype=np.int64)
    offsets = np.concatenate(([0], np.cumsum([len(r) for r in rows])))
    # Zeros among the values are skipped in every form, as in the files.
    with_zeros = [[0] + r[:1] + [0] + r[1:] for r in rows]
    zipped = tmp_path / "partitions.txt.gz"
    zipped.write_bytes(gzip.compress(path.read_bytes()))
    return {
        "list": rows,
        "list with zeros": with_zeros,
        "object array of lists": np.array(rows + [[]], dtype=object)[:-1],
        "padded uint16": padded.astype(np.uint16),
        "padded int32": padded,
        "csr": (values, offsets),
        "csr int32 with zeros": (np.insert(values, 0, 0).astype(np.int32),
                                 np.concatenate(([0], offsets[1:] + 1))),
        "path": str(path),
        "gzip path": zipped,
    }




def scorers(world, cache={}):
    key = str(world.dir)
    if key not in cache:
        cache[key] = (partscore.Complexity(**world.tables()),
                      partscore.Cost(need=world.need, compex=world.compex, nhalf=world.nhalf))
    return cache[key]


def test_every_form_gives_the_programs_results(world, tmp_path):
    want_cx, _, status = scorecomplexity(world, world.partitions, tmp_path / "cx.out")
    assert status == 0
    want_cost, _, status = scorecost(world, world.partitions, tmp_path / "cost.out")
    assert status == 0
    cx, co = scorers(world)
    for name, partitions in forms(world.partitions, tmp_path).items():
        best, size = cx.score(partitions)
        assert best.dtype == np.int32 and size.dtype == np.int32, name
        assert [f"{b} {s}" for b, s in zip(best, size)] == want_cx, name
        cost = co.score(partitions)
        assert cost.dtype == np.float64, name
        assert [f"{c:f}" for c in cost] == want_cost, name


@pytest.mark.parametrize("nsearch, rheuristic", [(1, 1), (40, 0), (100000, 1)])
def test_search_settings_are_the_programs_options(random_world, tmp_path, nsearch, rheuristic):
    want, _, _ = scorecomplexity(random_world, random_world.partitions, tmp_path / "cx.out",
                                 f"--nsearch={nsearch}", f"--rheuristic={rheuristic}")
    cx, _ = scorers(random_world)
    best, size = cx.score(random_world.partitions, nsearch=nsearch, rheuristic=rheuristic)
    assert [f"{b} {s}" for b, s in zip(best, size)] == want


@pytest.mark.parametrize("nodes", [1, 50, 1000000])
def test_the_exact_search_is_the_programs(random_world, tmp_path, nodes):
    want, _, status = scorecomplexity(random_world, random_world.partitions,
                                      tmp_path / "cx.out", "--exact=1", f"--exactnodes={nodes}")
    assert status == 0
    cx, _ = scorers(random_world)
    got = cx.score(random_world.partitions, exact=True, exactnodes=nodes)
    assert isinstance(got, partscore.ExactScores) and got.proven.dtype == bool
    assert [f"{b} {s} {int(p)}" for b, s, p in zip(*got)] == want
    # The default search after an exact one is the default search again.
    assert len(cx.score(random_world.partitions)) == 2


def test_one_thread_gives_what_all_give(random_world):
    rows = read_lines(random_world.partitions)
    one = partscore.Complexity(**random_world.tables(), threads=1)
    every, cost_every = scorers(random_world)
    cost_one = partscore.Cost(need=random_world.need, compex=random_world.compex,
                              nhalf=random_world.nhalf, threads=1)
    assert one.threads == 1 and every.threads >= 1
    for _ in range(2):  # and again on the same workers
        a, b = one.score(rows), every.score(rows)
        assert np.array_equal(a.complexity, b.complexity) and np.array_equal(a.size, b.size)
        assert np.array_equal(cost_one.score(rows), cost_every.score(rows))


def test_empty_inputs_give_empty_results(example):
    cx, co = scorers(example)
    for empty in ([], np.zeros((0, 5), dtype=np.int64),
                  (np.zeros(0, dtype=np.int64), np.zeros(1, dtype=np.int64))):
        best, size = cx.score(empty)
        assert best.size == 0 and size.size == 0
        assert co.score(empty).size == 0
    best, size = cx.score([[]])
    assert list(best) == [0] and list(size) == [0]


def test_a_bad_line_is_refused_with_the_programs_warning(example, tmp_path):
    """Each refusal scores as the program scores it, and warns with its text."""
    lines = ["1 2 3", "1 x 3", "5000 1", "1 1", "-4", "7 99999999999999999999", "A end"]
    part = tmp_path / "bad.txt"
    part.write_text("\n".join(lines) + "\n")
    want, stderr, _ = scorecomplexity(example, part, tmp_path / "cx.out")
    cx, co = scorers(example)
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        best, size = cx.score(part)
    assert [f"{b} {s}" for b, s in zip(best, size)] == want
    assert {w.category for w in caught} == {partscore.PartitionWarning}
    # The program adds a summary of the refused lines; the arrays say as much.
    program_messages = [m for m in stderr.splitlines() if not m.startswith("scorecomplexity:")]
    assert [str(w.message) for w in caught] == program_messages

    want_cost, stderr, _ = scorecost(example, part, tmp_path / "cost.out")
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        cost = co.score(part)
    assert [f"{c:f}" if c == c else "nan" for c in cost] == want_cost
    assert np.isnan(cost[1])
    program_messages = [m for m in stderr.splitlines() if not m.startswith("scorecost:")]
    assert [str(w.message) for w in caught] == program_messages


def test_warnings_can_be_made_errors(example):
    cx, _ = scorers(example)
    with warnings.catch_warnings():
        warnings.simplefilter("error", partscore.PartitionWarning)
        with pytest.raises(partscore.PartitionWarning, match=r"^partitions line 1: "):
            cx.score([[5000]])


@pytest.mark.parametrize("partitions, error, text", [
    (np.array([[1.0, 2.0]]), TypeError, "whole numbers"),
    ([[1, 2.5]], TypeError, "whole numbers"),
    (["1 2 3"], TypeError, "partition 1 is not a sequence"),
    (np.array([1, 2, 3]), ValueError, "2-D"),
    ((np.array([1, 2, 3]), np.array([0, 4])), ValueError, "offsets"),
    ((np.array([1, 2, 3]), np.array([1, 3])), ValueError, "offsets"),
    ((np.array([1, 2, 3]), np.array([0, 2, 1, 3])), ValueError, "offsets"),
    (42, TypeError, "partitions must be"),
])
def test_partitions_of_no_form_are_refused(example, partitions, error, text):
    cx, co = scorers(example)
    with pytest.raises(error, match=text):
        cx.score(partitions)
    with pytest.raises(error, match=text):
        co.score(partitions)


def test_values_beyond_64_bits_are_saturated_as_the_file_reader_does(example):
    cx, _ = scorers(example)
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        best, _ = cx.score([[2**70], [1, -(2**70)]])
    assert list(best) == [999999, 999999]
    assert "enumeration number 9223372036854775807 outside" in str(caught[0].message)
    assert "enumeration number -9223372036854775808 outside" in str(caught[1].message)


def test_a_forked_child_scores_on_threads_of_its_own(example):
    """multiprocessing forks on Linux: a child of a process whose scorer has run still scores."""
    import os
    import pickle
    import select

    cx, co = scorers(example)
    rows = read_lines(example.partitions)
    want = (cx.score(rows), co.score(rows))
    read_end, write_end = os.pipe()
    pid = os.fork()
    if pid == 0:
        try:
            os.write(write_end, pickle.dumps((cx.score(rows), co.score(rows))))
        finally:
            os._exit(0)
    os.close(write_end)
    ready, _, _ = select.select([read_end], [], [], 60)
    if not ready:
        os.kill(pid, 9)
    os.waitpid(pid, 0)
    assert ready, "the child did not answer"
    with os.fdopen(read_end, "rb") as f:
        got = pickle.loads(f.read())
    assert np.array_equal(got[0].complexity, want[0].complexity)
    assert np.array_equal(got[1], want[1])
