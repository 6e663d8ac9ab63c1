"""The package installed by cmake --install, imported in a clean environment."""

import os
import subprocess
import sys

from conftest import EXAMPLE, run


def test_installed_package_imports_and_scores_outside_the_build(tmp_path):
    build = os.environ.get("PARTSCORE_BUILD")
    assert build, "PARTSCORE_BUILD names the build tree"
    prefix = tmp_path / "prefix"
    r = run(["cmake", "--install", build, "--prefix", prefix])
    assert r.returncode == 0, r.stderr
    found = sorted(prefix.glob("lib/python3*/*-packages/partscore/__init__.py"))
    assert len(found) == 1, list(prefix.rglob("partscore"))
    site = found[0].parent.parent
    assert [p.name.split(".")[0] for p in (site / "partscore").glob("_*.so")] == ["_core"]
    assert (site / "partscore" / "__init__.pyi").exists()
    script = (
        "import partscore, sys\n"
        "print(partscore.__file__)\n"
        f"d = {str(EXAMPLE)!r}\n"
        "cx = partscore.Complexity(*(f'{d}/{t}.txt' for t in "
        "('enumind', 'cxc', 'dep', 'cx', 'rmat')), threads=1)\n"
        "print(cx.score([[932, 1347, 1681, 1970]]).size[0])\n")
    env = {"PATH": "/usr/bin:/bin", "PYTHONPATH": str(site)}
    r = subprocess.run([sys.executable, "-s", "-c", script], capture_output=True, text=True,
                       env=env, cwd=tmp_path)
    assert r.returncode == 0, r.stderr
    assert r.stdout.splitlines() == [str(site / "partscore" / "__init__.py"), "4"]
