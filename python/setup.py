"""Builds the extension module partscore._core with the project's CMake build (the folder
above this one), for pip install ./python."""

import os
import shutil
import subprocess
import sys
from pathlib import Path

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

ROOT = Path(__file__).resolve().parent.parent


class CMakeBuild(build_ext):
    def build_extension(self, ext):
        if not (ROOT / "CMakeLists.txt").exists():
            sys.exit(f"partscore: {ROOT} is not the partscore source tree; run pip install on "
                     "the python/ folder of a partscore checkout")
        build = Path(self.build_temp).resolve() / "cmake"
        subprocess.check_call([
            "cmake", "-S", str(ROOT), "-B", str(build), "-DCMAKE_BUILD_TYPE=Release",
            "-DPARTSCORE_PYTHON=ON", "-DPARTSCORE_TESTS=OFF", "-DPARTSCORE_BENCH=OFF",
            f"-DPython3_EXECUTABLE={sys.executable}"])
        env = dict(os.environ)
        env.setdefault("CMAKE_BUILD_PARALLEL_LEVEL", str(min(4, os.cpu_count() or 1)))
        subprocess.check_call(["cmake", "--build", str(build), "--target", "_core"], env=env)
        built = sorted((build / "python" / "partscore").glob("_core.*"))
        if not built:
            sys.exit("partscore: the CMake build made no _core module")
        target = Path(self.get_ext_fullpath(ext.name))
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(built[0], target)


setup(ext_modules=[Extension("partscore._core", sources=[])],
      cmdclass={"build_ext": CMakeBuild})
