"""examples/python/study.py runs on the bundled example and draws its picture."""

import subprocess
import sys

import pytest

from conftest import SOURCE


def test_the_study_prints_the_table_and_writes_its_picture(tmp_path):
    pytest.importorskip("pandas")
    pytest.importorskip("matplotlib")
    out = tmp_path / "study.png"
    r = subprocess.run([sys.executable, SOURCE / "examples" / "python" / "study.py", "--out",
                        out], capture_output=True, text=True, cwd=tmp_path)
    assert r.returncode == 0, r.stderr
    lines = r.stdout.splitlines()
    assert lines[0].split() == ["line", "complexity", "size", "cost", "beaten_by", "frontier",
                                "cost_gap", "complexity_gap", "distance",
                                "beaten_by_same_size", "name"]
    assert len(lines) == 1 + 20 + 1 and lines[-1] == f"wrote {out}"
    named = [line.split()[0] + " " + line.split()[-1] for line in lines[1:-1]
             if not line.endswith("<NA>")]
    assert named == ["3 Eskimo-type", "5 Hawaiian-type", "14 Sudanese-type", "20 Iroquois-type"]
    assert out.read_bytes()[:8] == b"\x89PNG\r\n\x1a\n"
