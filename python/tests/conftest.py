"""Fixtures of the package's tests: the programs of the same build, the bundled example and
seeded random worlds, and the programs' own results on them."""

import os
import shutil
import subprocess
from pathlib import Path

import pytest

SOURCE = Path(os.environ.get("PARTSCORE_SOURCE", Path(__file__).resolve().parents[2]))
EXAMPLE = SOURCE / "examples" / "small"
TABLES = ("enumind", "cxc", "dep", "cx", "rmat")


def program(name):
    """The path of a program of the build (the environment names each)."""
    path = os.environ.get(name.upper().replace("-", "_"))
    if not path:
        pytest.skip(f"{name} not given (run the tests through ctest)")
    return path


class World:
    """The files of a world: the five concept tables, need, compex and partitions."""

    def __init__(self, folder):
        self.dir = Path(folder)
        self.partitions = self.dir / "partitions.txt"
        self.need = self.dir / "need.txt"
        self.compex = self.dir / "compex.txt"
        self.nhalf = 40

    def tables(self):
        return {t: str(self.dir / f"{t}.txt") for t in TABLES}

    def complexity_args(self):
        return [f"--enumindfile={self.dir / 'enumind.txt'}", f"--cxcfile={self.dir / 'cxc.txt'}",
                f"--depfile={self.dir / 'dep.txt'}", f"--cxfile={self.dir / 'cx.txt'}",
                f"--rmatfile={self.dir / 'rmat.txt'}"]

    def cost_args(self):
        return [f"--needfile={self.need}", f"--compexfile={self.compex}", f"--nhalf={self.nhalf}"]


def run(args, **kw):
    return subprocess.run([str(a) for a in args], capture_output=True, text=True, **kw)


def scorecomplexity(world, partfile, out, *options):
    """Runs the program on a partition file: (result lines, standard error)."""
    r = run([program("scorecomplexity"), *world.complexity_args(), f"--partfile={partfile}",
             f"--outfile={out}", *options])
    return Path(out).read_text().splitlines() if Path(out).exists() else [], r.stderr, r.returncode


def scorecost(world, partfile, out):
    r = run([program("scorecost"), *world.cost_args(), f"--partfile={partfile}",
             f"--outfile={out}"])
    return Path(out).read_text().splitlines() if Path(out).exists() else [], r.stderr, r.returncode


@pytest.fixture(scope="session")
def example():
    return World(EXAMPLE)


@pytest.fixture(scope="session")
def random_world(tmp_path_factory):
    """A seeded world of 3,000 concepts and 400 partitions, made by genworld."""
    folder = tmp_path_factory.mktemp("world")
    r = run([program("genworld"), "--dir", folder, "--concepts", "3000", "--partitions", "400",
             "--seed", "11"])
    assert r.returncode == 0, r.stderr
    return World(folder)


@pytest.fixture(params=["example", "random"])
def world(request, example, random_world):
    return example if request.param == "example" else random_world


@pytest.fixture
def copied(tmp_path, example):
    """A writable copy of the bundled example."""
    shutil.copytree(example.dir, tmp_path / "small")
    return World(tmp_path / "small")
