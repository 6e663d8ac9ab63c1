"""Type hints of the partscore package (see help(partscore))."""

import os
from typing import Any, Mapping, NamedTuple, Sequence, Tuple, Union

import numpy as np
import numpy.typing as npt

__version__: str
NO_DERIVATION: int

PathLike = Union[str, bytes, os.PathLike]
Partitions = Union[
    Sequence[Sequence[int]],
    npt.NDArray[np.integer],
    Tuple[npt.NDArray[np.integer], npt.NDArray[np.integer]],
    PathLike,
]
# A pandas DataFrame when pandas is installed, else a dict of numpy arrays.
Columns = Any

class TableWarning(UserWarning): ...
class PartitionWarning(UserWarning): ...

class ComplexityScores(NamedTuple):
    complexity: npt.NDArray[np.int32]
    size: npt.NDArray[np.int32]

class ExactScores(NamedTuple):
    complexity: npt.NDArray[np.int32]
    size: npt.NDArray[np.int32]
    proven: npt.NDArray[np.bool_]

class Complexity:
    def __init__(
        self,
        enumind: PathLike,
        cxc: PathLike,
        dep: PathLike,
        cx: PathLike,
        rmat: PathLike,
        subind: PathLike | None = ...,
        threads: int | None = ...,
    ) -> None: ...
    @property
    def threads(self) -> int: ...
    @property
    def nenumind(self) -> int: ...
    def score(
        self,
        partitions: Partitions,
        nsearch: int = ...,
        rheuristic: int = ...,
        subscore: int = ...,
        exact: bool = ...,
        exactnodes: int = ...,
    ) -> ComplexityScores | ExactScores: ...

class Cost:
    def __init__(
        self,
        need: PathLike,
        compex: PathLike,
        nhalf: int = ...,
        threads: int | None = ...,
    ) -> None: ...
    @property
    def threads(self) -> int: ...
    @property
    def ncategories(self) -> int: ...
    @property
    def nhalf(self) -> int: ...
    def score(self, partitions: Partitions) -> npt.NDArray[np.float64]: ...

def read_results(path: PathLike) -> Columns: ...
def frontier(
    complexity: Union[ComplexityScores, Tuple[npt.ArrayLike, npt.ArrayLike], Columns, PathLike],
    cost: Union[npt.ArrayLike, Columns, PathLike],
    attested: Mapping[int, str] | PathLike | None = ...,
    threads: int | None = ...,
) -> Columns: ...
