"""Score partitions of a fixed domain of items into categories, from Python.

The package is the toolkit's programs as a library: the same table loaders, derivation
search, cost and dominance count as ``scorecomplexity``, ``scorecost`` and
``partscore-frontier``, so its results are the programs' results. The tables are loaded
once, when a scorer is made; every ``score`` call then scores its partitions on worker
threads that keep their search state from call to call.

    import partscore

    cx = partscore.Complexity(enumind="enumind.txt", cxc="cxc.txt", dep="dep.txt",
                              cx="cx.txt", rmat="rmat.txt")
    co = partscore.Cost(need="need.txt", compex="compex.txt", nhalf=40)
    complexity, size = cx.score("partitions.txt")
    cost = co.score("partitions.txt")
    table = partscore.frontier((complexity, size), cost)

Partitions are given in any of these forms (a value 0 is skipped, as in the files):

- a list of sequences of ints, one partition each: ``[[12, 7, 30], [5, 9]]``;
- a 2-D integer numpy array, one partition a row, padded with 0;
- a CSR pair ``(values, offsets)`` of two 1-D integer numpy arrays: partition ``i`` is
  ``values[offsets[i]:offsets[i + 1]]``;
- the path of a partition file (``str`` or ``os.PathLike``), plain or gzip-compressed, read
  as the programs read it (up to a line whose first token begins with "A").

Messages: what the programs write as warnings on standard error comes as Python warnings
with the programs' texts, ``TableWarning`` for the tables and ``PartitionWarning`` for a
partition (a refused partition is scored 999999 or ``nan`` as in the result files). What
ends a program comes as an exception with the program's message: ``FileNotFoundError`` (or
another ``OSError``) for a file that cannot be read, ``ValueError`` for bad input,
``MemoryError`` when memory runs out. Nothing in the package ends the process.

Threads: ``threads=None`` uses every CPU the process may use. The GIL is released while a
call scores, and Ctrl-C stops it within a fraction of a second (``KeyboardInterrupt``); the
lines in progress finish in the background and the scorer stays usable.
"""

import errno as _errno
import gzip as _gzip
import os as _os
import warnings as _warnings
from typing import NamedTuple as _NamedTuple

import numpy as _np

from . import _core

__version__ = "1.0.0"
__all__ = [
    "Complexity",
    "ComplexityScores",
    "Cost",
    "ExactScores",
    "PartitionWarning",
    "TableWarning",
    "frontier",
    "read_results",
]

# What scorecomplexity writes when it finds no complete derivation (or refuses a line).
NO_DERIVATION = 999999
_INT64_MAX = _np.iinfo(_np.int64).max
_INT64_MIN = _np.iinfo(_np.int64).min
_OUT_OF_MEMORY = "ERROR: malloc failed"


class TableWarning(UserWarning):
    """A warning of a table loader (the text the program writes on standard error)."""


class PartitionWarning(UserWarning):
    """A warning about one partition (the text the program writes on standard error)."""


class ComplexityScores(_NamedTuple):
    """The result of ``Complexity.score``: two int32 arrays in the order of the partitions.

    ``complexity`` is the lowest total complexity found (999999 when none was found or the
    partition was refused) and ``size`` the number of values other than 0.
    """

    complexity: _np.ndarray
    size: _np.ndarray


class ExactScores(_NamedTuple):
    """The result of ``Complexity.score(..., exact=True)``: ``complexity`` and ``size`` as in
    ``ComplexityScores``, and ``proven``, a bool array: True where the exact search proved the
    complexity the lowest total (the program's third column with ``--exact=1``).
    """

    complexity: _np.ndarray
    size: _np.ndarray
    proven: _np.ndarray


# --- messages and failures -------------------------------------------------------------

_ERRNO_OF_TEXT = {_os.strerror(e): e for e in sorted(_errno.errorcode)}


def _failure(text):
    """The Python exception for a program's message that ends its run."""
    text = text.rstrip("\n")
    if text.endswith(_OUT_OF_MEMORY):
        return MemoryError(text)
    reason = text.rsplit(": ", 1)[-1]
    if text.startswith("couldn't") and reason in _ERRNO_OF_TEXT:
        code = _ERRNO_OF_TEXT[reason]
        # OSError(code, ...) picks the subclass (FileNotFoundError for ENOENT, ...); made with
        # the message alone, str() of the exception is the program's text.
        exc = type(OSError(code, reason))(text)
        exc.errno = code
        return exc
    if text.startswith("couldn't"):
        return OSError(text)
    return ValueError(text)


def _warn(messages, category, stacklevel=3):
    """Each line of the messages as a warning, shown at the caller of the package's function."""
    for message in messages:
        for line in message.splitlines():
            _warnings.warn(line, category, stacklevel=stacklevel)


def _loaded(status, messages):
    """Warns with the messages of a loading; raises its failure when status is not 0."""
    lines = messages.splitlines()
    failure = lines.pop() if status != 0 and lines else None
    _warn(lines, TableWarning, stacklevel=4)
    if status != 0:
        raise _failure(failure or "the tables could not be loaded")


_INT32 = (-(2**31), 2**31 - 1)


def _int(value, what, low=_INT32[0], high=_INT32[1]):
    """value as an int from low to high, as the program's option of that name takes it."""
    try:
        number = value.__index__()
    except AttributeError:
        raise TypeError(f"{what} must be a whole number, not {type(value).__name__}") from None
    if not low <= number <= high:
        raise ValueError(f"{what} must be a whole number from {low} to {high}, not {number}")
    return number


def _path(value, what):
    try:
        path = _os.fsdecode(_os.fspath(value))
    except TypeError:
        raise TypeError(f"{what} must be a path (str or os.PathLike), not "
                        f"{type(value).__name__}") from None
    if not path:
        raise ValueError(f"{what} is empty")
    return path


# --- partitions ------------------------------------------------------------------------

def _is_path(value):
    return isinstance(value, (str, bytes, _os.PathLike))


def _whole(array, what):
    """array as int64, values beyond the range saturated as the programs' reader does."""
    if array.size == 0:
        return array.astype(_np.int64).reshape(array.shape)
    kind = array.dtype.kind
    if kind == "i":
        return array.astype(_np.int64, copy=False)
    if kind == "u":
        return _np.minimum(array, _INT64_MAX).astype(_np.int64)
    if kind == "O":
        def saturate(v):
            try:
                v = v.__index__()
            except AttributeError:
                raise TypeError(f"{what} must be whole numbers, not {type(v).__name__}") from None
            return min(max(v, _INT64_MIN), _INT64_MAX)
        return _np.array([saturate(v) for v in array.ravel()], dtype=_np.int64).reshape(
            array.shape)
    raise TypeError(f"{what} must be whole numbers, not {array.dtype}")


def _csr(partitions):
    """The partitions as a CSR pair (values, offsets) of int64 arrays without zeros, or
    (path, None) for a partition file."""
    if _is_path(partitions):
        return _path(partitions, "the partition file"), None
    if (isinstance(partitions, tuple) and len(partitions) == 2
            and all(isinstance(a, _np.ndarray) and a.ndim == 1 for a in partitions)):
        values = _whole(partitions[0], "partition values")
        offsets = _whole(partitions[1], "offsets")
        if (offsets.size == 0 or offsets[0] != 0 or _np.any(offsets[1:] < offsets[:-1])
                or offsets[-1] != values.size):
            raise ValueError("offsets must begin with 0, never decrease and end with the "
                             "number of values")
        keep = values != 0
        if not keep.all():
            counted = _np.concatenate(([0], _np.cumsum(keep)))
            values, offsets = values[keep], counted[offsets]
        return values, offsets
    if isinstance(partitions, _np.ndarray) and not (
            partitions.ndim == 1 and partitions.dtype.kind == "O"):  # else one sequence a row
        if partitions.ndim != 2:
            raise ValueError("a partition array must be 2-D: one partition a row, padded "
                             f"with 0 (this one has {partitions.ndim} dimensions)")
        rows = _whole(partitions, "partition values")
        keep = rows != 0
        offsets = _np.concatenate(([0], _np.cumsum(keep.sum(axis=1))))
        return rows[keep], offsets
    try:
        rows = list(partitions)
    except TypeError:
        raise TypeError("partitions must be a list of sequences, a 2-D array, a "
                        f"(values, offsets) pair or a path, not {type(partitions).__name__}"
                        ) from None
    lengths = _np.empty(len(rows), dtype=_np.int64)
    flat = []
    for i, row in enumerate(rows):
        if _is_path(row) or not hasattr(row, "__len__"):
            raise TypeError(f"partition {i + 1} is not a sequence of ints: {row!r:.60}")
        lengths[i] = len(row)
        flat.extend(row)
    values = _whole(_np.array(flat), "partition values")
    keep = values != 0
    counted = _np.concatenate(([0], _np.cumsum(keep)))
    offsets = counted[_np.concatenate(([0], _np.cumsum(lengths)))]
    return values[keep], offsets


# --- scorers ---------------------------------------------------------------------------

class Complexity:
    """scorecomplexity's tables, loaded once, and the derivation search over them.

    Complexity(enumind, cxc, dep, cx, rmat, subind=None, threads=None)

    The arguments name the five table files as the program's options do (``--enumindfile``,
    ``--cxcfile``, ``--depfile``, ``--cxfile``, ``--rmatfile``), plain or gzip-compressed.
    They are read by the program's loader on ``threads`` threads: its warnings come as
    ``TableWarning``, and a file that cannot be read or holds bad input raises
    ``FileNotFoundError``/``OSError`` or ``ValueError`` with the program's message.
    ``subind``, like the program's ``--subindfile``, is accepted and not read.

    ``threads`` is the number of worker threads (``None``: every CPU the process may use).
    Each keeps the search state of the 780,000 concepts from call to call.
    """

    def __init__(self, enumind, cxc, dep, cx, rmat, subind=None, threads=None):
        files = [_path(v, name) for v, name in
                 ((enumind, "enumind"), (cxc, "cxc"), (dep, "dep"), (cx, "cx"), (rmat, "rmat"))]
        if subind is not None:
            _path(subind, "subind")
        self._files = dict(zip(("enumind", "cxc", "dep", "cx", "rmat"), files))
        self._tables = _core.ComplexityTables(*files, _core.thread_count(threads))
        _loaded(*self._tables.load())

    @property
    def threads(self):
        """The number of worker threads."""
        return self._tables.threads

    @property
    def nenumind(self):
        """The number of enumeration numbers in the enumeration table (1..nenumind are valid)."""
        return self._tables.nenumind

    def score(self, partitions, nsearch=10000, rheuristic=1, subscore=0, exact=False,
              exactnodes=1000000):
        """Scores partitions: a ``ComplexityScores`` (complexity, size) of two int32 arrays.

        ``partitions`` is in any of the package's forms (see ``help(partscore)``); each
        value is an enumeration number. ``nsearch`` is the budget of complete derivations of
        one search pass and ``rheuristic`` (0 or 1) whether a derivation from the reciprocal
        may be the shortcut, as the program's options; ``subscore``, like ``--subscore``, is
        accepted and not consulted. A partition with an enumeration number outside the
        table, a concept named twice or (in a file) a token that is not a whole number is
        refused: scored 999999 with its size, and a ``PartitionWarning`` with the program's
        text. With ``exact=True`` (the program's ``--exact=1``) each partition is also searched
        exactly, from the default search's result, spending at most ``exactnodes`` search
        nodes (``--exactnodes``), and the result is an ``ExactScores`` (complexity, size,
        proven). Ctrl-C stops the call with ``KeyboardInterrupt``.
        """
        del subscore  # accepted, not consulted (as the program's --subscore)
        nsearch, rheuristic = _int(nsearch, "nsearch"), _int(rheuristic, "rheuristic")
        nodes = _int(exactnodes, "exactnodes", 1, 2**63 - 1) if exact else 0
        values, offsets = _csr(partitions)
        try:
            if offsets is None:
                best, size, proven, messages = self._tables.score_file(
                    values, nsearch, rheuristic, nodes)
            else:
                best, size, proven, messages = self._tables.score(
                    values, offsets, nsearch, rheuristic, nodes)
        except _core.Failure as e:
            raise _failure(str(e)) from None
        _warn(messages, PartitionWarning)
        return ExactScores(best, size, proven) if exact else ComplexityScores(best, size)

    def __repr__(self):
        return (f"partscore.Complexity(enumind={self._files['enumind']!r}, ..., "
                f"threads={self.threads})")


class Cost:
    """scorecost's tables, loaded once, and the need-weighted cost in bits.

    Cost(need, compex, nhalf=0, threads=None)

    ``need`` and ``compex`` name the need file and the compex file (the program's
    ``--needfile`` and ``--compexfile``); items 1..``nhalf`` form the first family tree
    (``--nhalf``). Loader warnings come as ``TableWarning``; a file that cannot be read
    raises ``FileNotFoundError``/``OSError`` with the program's message. ``threads`` is the
    number of worker threads (``None``: every CPU the process may use).
    """

    def __init__(self, need, compex, nhalf=0, threads=None):
        files = [_path(need, "need"), _path(compex, "compex")]
        self._files = dict(zip(("need", "compex"), files))
        self._tables = _core.CostTables(*files, _int(nhalf, "nhalf"),
                                        _core.thread_count(threads))
        _loaded(*self._tables.load())

    @property
    def threads(self):
        """The number of worker threads."""
        return self._tables.threads

    @property
    def ncategories(self):
        """The number of categories (compex lines); category numbers 1..ncategories are valid."""
        return self._tables.ncategories

    @property
    def nhalf(self):
        """Items 1..nhalf form the first family tree."""
        return self._tables.nhalf

    def score(self, partitions):
        """Costs partitions: a float64 array of costs in bits, in the order given.

        ``partitions`` is in any of the package's forms (see ``help(partscore)``); each
        value is a category number. A category number without a compex line counts as an
        empty category, with a ``PartitionWarning``; a line of a file with a token that is
        not a whole number is refused: ``nan``, with a ``PartitionWarning``. The values are
        the program's before it prints them with six decimals. Ctrl-C stops the call with
        ``KeyboardInterrupt``.
        """
        values, offsets = _csr(partitions)
        try:
            if offsets is None:
                cost, messages = self._tables.score_file(values)
            else:
                cost, messages = self._tables.score(values, offsets)
        except _core.Failure as e:
            raise _failure(str(e)) from None
        _warn(messages, PartitionWarning)
        return cost

    def __repr__(self):
        return (f"partscore.Cost(need={self._files['need']!r}, "
                f"compex={self._files['compex']!r}, nhalf={self.nhalf}, "
                f"threads={self.threads})")


# --- result files and the frontier -----------------------------------------------------

def _pandas():
    try:
        import pandas
    except ImportError:
        return None
    return pandas


def _open_text(path):
    with open(path, "rb") as f:
        compressed = f.read(2) == b"\x1f\x8b"
    return _gzip.open(path, "rt") if compressed else open(path, "rt")


def read_results(path):
    """Reads a result file of scorecomplexity or scorecost (plain or gzip-compressed).

    Returns the columns ``complexity`` and ``size`` (int32; with ``proven`` for a file of
    three columns) for a scorecomplexity file, or ``cost`` (float64, ``nan`` where the
    program wrote "nan") for a scorecost file: a pandas DataFrame when pandas is installed,
    else a dict of numpy arrays. ``ValueError`` when the file is neither.
    """
    path = _path(path, "the result file")
    with _open_text(path) as f, _warnings.catch_warnings():
        _warnings.simplefilter("ignore")  # an empty file is refused below
        try:
            rows = _np.loadtxt(f, dtype=_np.float64, ndmin=2, comments=None)
        except ValueError as e:
            raise ValueError(f"{path}: not a result file of scorecomplexity or scorecost "
                             f"({e})") from None
    if rows.shape[0] == 0:
        raise ValueError(f"{path}: holds no result lines")
    names = {1: ("cost",), 2: ("complexity", "size"), 3: ("complexity", "size", "proven")}
    if rows.shape[1] not in names:
        raise ValueError(f"{path}: not a result file of scorecomplexity or scorecost "
                         f"({rows.shape[1]} numbers a line)")
    columns = {}
    for k, name in enumerate(names[rows.shape[1]]):
        column = rows[:, k]
        if name != "cost":
            if not _np.all(_np.isfinite(column) & (column == _np.round(column))):
                raise ValueError(f"{path}: not a result file of scorecomplexity (its numbers "
                                 "are not whole)")
            column = column.astype(_np.int32)
        columns[name] = column
    pandas = _pandas()
    return pandas.DataFrame(columns) if pandas is not None else columns


def _columns(value, names, what):
    """The named columns of a result: a path, a dict or DataFrame, or a tuple of arrays."""
    if _is_path(value):
        value = read_results(value)
    if hasattr(value, "keys") and all(n in value.keys() for n in names):
        return [_np.asarray(value[n]) for n in names]
    if len(names) == 1 and not isinstance(value, (tuple, dict)):
        return [_np.asarray(value)]
    if isinstance(value, tuple) and len(value) in (len(names), len(names) + 1):
        return [_np.asarray(v) for v in value[: len(names)]]
    raise TypeError(f"{what} must be {' and '.join(names)} as arrays, a result of "
                    "read_results or the path of a result file")


def _proven(complexity):
    """The proven column of an exact result (ExactScores, or read_results of three columns)."""
    if isinstance(complexity, ExactScores):
        return _np.asarray(complexity.proven)
    if hasattr(complexity, "keys") and "proven" in complexity.keys():
        return _np.asarray(complexity["proven"])
    return None


def _attested_names(attested, rows):
    """{line: name} from a mapping, or from a file of LINE<TAB>NAME lines."""
    if isinstance(attested, dict):
        names, source = dict(attested), None
    else:
        source = _path(attested, "attested")
        names = {}
        with open(source, encoding="utf-8") as f:
            for number, text in enumerate(f, 1):
                text = text.rstrip("\r\n")
                if not text.strip() or text.lstrip().startswith("#"):
                    continue
                parts = text.split("\t", 1) if "\t" in text else text.split(None, 1)
                try:
                    line = int(parts[0])
                except ValueError:
                    raise ValueError(f"{source} line {number}: {parts[0]!r} is not a line "
                                     "number") from None
                if line in names:
                    raise ValueError(f"{source} line {number}: line {line} is given twice")
                names[line] = parts[1].strip() if len(parts) > 1 else str(line)
    for line in names:
        if not 1 <= int(line) <= rows:
            where = f"{source}: " if source else ""
            raise ValueError(f"{where}line {line} is outside the table's lines 1..{rows}")
    return {int(k): str(v) for k, v in names.items()}


def frontier(complexity, cost, attested=None, threads=None):
    """The joined table of partscore-frontier: one row per partition, in their order.

    ``complexity`` is the result of ``Complexity.score`` (a (complexity, size) pair), of
    ``read_results`` on a scorecomplexity file, or such a file's path; ``cost`` is the
    result of ``Cost.score`` or of ``read_results``, or a scorecost file's path. Both must
    have one value per partition.

    Columns, as the program's table: ``line`` (from 1), ``complexity`` (missing where it is
    999999), ``size``, ``cost`` (missing where it is not finite), ``beaten_by`` (how many
    rows have both scores no higher and one lower), ``frontier`` (True for a row that none
    beats), ``cost_gap`` and ``complexity_gap`` (how far the row lies above and to the right
    of the frontier's staircase), ``distance`` (to the staircase, both axes scaled to [0, 1]
    by the range of the scored rows) and ``beaten_by_same_size`` (the rows of its size that
    beat it); all but the first four are missing where a score is (man partscore-frontier
    gives the formulas). With ``attested`` (a dict {line: name} or the path of a file of
    ``LINE<TAB>NAME`` lines, ``#`` comments), a column ``name`` marks those rows; an exact
    result (``ExactScores``, or a result file of three columns) adds ``proven``.

    A pandas DataFrame when pandas is installed (the whole-number columns with missing values
    as the nullable ``Int64``), else a dict of numpy arrays (missing values as ``nan``).
    ``threads`` is the number of threads of the count (``None``: every CPU).
    """
    if _is_path(complexity):
        complexity = read_results(complexity)
    best, size = _columns(complexity, ("complexity", "size"), "complexity")
    proven = _proven(complexity)
    (costs,) = _columns(cost, ("cost",), "cost")
    if best.ndim != 1 or size.shape != best.shape or costs.shape != best.shape:
        raise ValueError(f"complexity, size and cost must be 1-D arrays of one length, not "
                         f"{best.shape}, {size.shape} and {costs.shape}")
    best = _whole(best, "complexity")
    costs = _np.asarray(costs, dtype=_np.float64)
    sizes = _whole(size, "size").astype(_np.int32)
    computed = _core.table(best.astype(_np.float64), sizes, costs,
                           _core.thread_count(threads))
    rows = best.size
    underived = best == NO_DERIVATION
    missing = computed["beaten_by"] < 0
    columns = {
        "line": _np.arange(1, rows + 1, dtype=_np.int64),
        "complexity": best,
        "size": sizes,
        "cost": _np.where(_np.isfinite(costs), costs, _np.nan),
        **computed,
    }
    counts = ("beaten_by", "complexity_gap", "beaten_by_same_size")
    names = _attested_names(attested, rows) if attested is not None else None
    pandas = _pandas()
    if pandas is None:
        columns["complexity"] = _np.where(underived, _np.nan, best.astype(_np.float64))
        for k in counts:
            columns[k] = _np.where(missing, _np.nan, columns[k].astype(_np.float64))
        if names is not None:
            column = _np.full(rows, None, dtype=object)
            for line, name in names.items():
                column[line - 1] = name
            columns["name"] = column
    else:
        columns["complexity"] = pandas.array(
            _np.where(underived, 0, best), dtype="Int64")
        columns["complexity"][underived] = pandas.NA
        for k in counts:
            values = _np.where(missing, 0, columns[k]).astype(_np.int64)
            columns[k] = pandas.array(values, dtype="Int64")
            columns[k][missing] = pandas.NA
        if names is not None:
            column = pandas.array([pandas.NA] * rows, dtype="string")
            for line, name in names.items():
                column[line - 1] = name
            columns["name"] = column
    if proven is not None:
        if proven.shape != best.shape:
            raise ValueError("proven must have one value per partition")
        columns["proven"] = proven.astype(bool)
    return pandas.DataFrame(columns) if pandas is not None else columns
