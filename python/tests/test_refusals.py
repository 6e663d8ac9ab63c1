"""Tables and partition files the programs refuse: the same refusal as a Python exception with
the program's text, and the loaders' warnings as Python warnings."""

import warnings

import pytest

import partscore
from conftest import scorecomplexity, scorecost


def complexity(world):
    return partscore.Complexity(**world.tables(), threads=2)


def cost(world):
    return partscore.Cost(need=world.need, compex=world.compex, nhalf=world.nhalf, threads=2)


def spoil(world, table, text):
    (world.dir / f"{table}.txt").write_text(text)


# (what to spoil, its text or None to remove it, the exception)
CASES = [
    ("enumind", None, FileNotFoundError),
    ("rmat", None, FileNotFoundError),
    ("cxc", "800000 0 5\n", ValueError),
    ("dep", "5 0 2 3 4 \n", ValueError),
    ("dep", "5 0 900000 \n", ValueError),
    ("need", None, FileNotFoundError),
    ("compex", None, FileNotFoundError),
]


@pytest.mark.parametrize("table, text, error", CASES)
def test_a_table_the_program_refuses_raises_its_message(copied, tmp_path, table, text, error):
    if text is None:
        (copied.dir / f"{table}.txt").unlink()
    else:
        spoil(copied, table, text)
    program = scorecost if table in ("need", "compex") else scorecomplexity
    _, stderr, status = program(copied, copied.partitions, tmp_path / "out")
    assert status == 1
    make = cost if table in ("need", "compex") else complexity
    with pytest.raises(error) as caught, warnings.catch_warnings(record=True) as warned:
        warnings.simplefilter("always")
        make(copied)
    lines = stderr.splitlines()
    assert str(caught.value) == lines[-1]
    assert [str(w.message) for w in warned] == lines[:-1]
    if isinstance(caught.value, OSError):
        assert caught.value.errno == 2


def test_table_warnings_are_the_programs(copied, tmp_path):
    cx_text = (copied.dir / "cx.txt").read_text().splitlines()
    spoil(copied, "cx", "\n".join(cx_text[:5] + ["five 0 1"] + cx_text[5:]) + "\n")
    _, stderr, status = scorecomplexity(copied, copied.partitions, tmp_path / "out")
    assert status == 0 and stderr
    with warnings.catch_warnings(record=True) as warned:
        warnings.simplefilter("always")
        complexity(copied)
    assert [w.category for w in warned] == [partscore.TableWarning] * len(warned)
    assert [str(w.message) for w in warned] == stderr.splitlines()


@pytest.mark.parametrize("kind", ["missing", "folder"])
def test_a_partition_file_that_cannot_be_read_raises_the_programs_message(
        example, tmp_path, kind):
    path = tmp_path / "none.txt" if kind == "missing" else tmp_path
    _, stderr, status = scorecomplexity(example, path, tmp_path / "out.txt")
    assert status == 1
    error = FileNotFoundError if kind == "missing" else IsADirectoryError
    for scorer in (complexity(example), cost(example)):
        with pytest.raises(error) as caught:
            scorer.score(path)
        assert str(caught.value) == stderr.strip()


@pytest.mark.parametrize("args, error, text", [
    ({"enumind": ""}, ValueError, "enumind is empty"),
    ({"cxc": 5}, TypeError, "cxc must be a path"),
    ({"threads": 0}, ValueError, "threads must be"),
    ({"threads": 100000}, ValueError, "threads must be"),
])
def test_arguments_that_cannot_work_are_refused(example, args, error, text):
    with pytest.raises(error, match=text):
        partscore.Complexity(**{**example.tables(), **args})


@pytest.mark.parametrize("args, error, text", [
    ({"nsearch": 2**31}, ValueError, "nsearch must be a whole number from"),
    ({"nsearch": 10.5}, TypeError, "nsearch must be a whole number"),
    ({"exact": True, "exactnodes": 0}, ValueError, "exactnodes must be a whole number from 1"),
])
def test_search_settings_that_cannot_work_are_refused(example, args, error, text):
    with pytest.raises(error, match=text):
        complexity(example).score([[1, 2]], **args)
