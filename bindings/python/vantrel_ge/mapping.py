"""batch_map: many calls of one engine procedure, run as the library's
threaded batches in this process or spread over the worker processes of a
Dask cluster, gathered into one matrix in call order.

    result = batch_map("simulate", [(k,) for k in range(1, 1001)],
                       setup="proc (1) = simulate(k); ... endp;")
    result.matrix      # one row a call: the first result, column by column
    result.outputs     # what each call printed
    result.failures    # [CallFailure(call, arguments, text)], call counted from 0

With a Dask client every worker process loads the library once, runs the
setup code once in a workspace of its own, and runs the chunks of calls it
is given one at a time (the library's status, current ids and batch mode
are one for the process), each chunk as one threaded batch.
"""

import ctypes
import math
import re
import threading
import time
from dataclasses import dataclass, field

from . import config
from .engine import Engine
from .library import load
from .values import MISSING

# A threaded batch holds at most this many calls.
MAX_BATCH_CALLS = 1023
# Chunks per worker when the caller gives no chunk size: enough for Dask to
# even out workers that finish early, few enough that its per-task cost
# stays small next to the calls.
CHUNKS_PER_WORKER = 4
FINISH_POLL_SECONDS = 0.001
PROGRESS_POLL_SECONDS = 0.05

_HEADER = re.compile(r"\nOutput from Thread # (\d+)\n")
_FOOTER = "\nEnd of Thread Output\n"


@dataclass
class CallFailure:
    """Call number `call` (from 0, in the order of the arguments) failed;
    `text` says why (the library's error text)."""

    call: int
    arguments: tuple
    text: str

    def __str__(self):
        return "call %d failed: %s" % (self.call, self.text.strip())


@dataclass
class BatchMapResult:
    """The calls' first results as one matrix (a row per call, its values
    column by column of the call's matrix, a failed call's row missing
    values), what each call printed, and the failed calls."""

    matrix: object
    outputs: list
    failures: list = field(default_factory=list)
    tasks: int = 0


@dataclass
class ChunkResult:
    """What one threaded batch gave back: per call its first result (a
    flat tuple of floats, column by column) or None, its printed text, and
    failures numbered from 0 within the chunk."""

    rows: list
    outputs: list
    failures: list


# ---- inside one process ----

_workspaces = {}
_workspaces_lock = threading.Lock()


def _workspace_for(library_path, setup):
    """The workspace of this process for a setup text, made and set up on
    first use: the setup runs once per process and setup."""
    key = (library_path, setup)
    with _workspaces_lock:
        workspace = _workspaces.get(key)
        if workspace is None:
            engine = Engine(library=load(library_path))
            workspace = engine.workspace()
            try:
                if setup:
                    workspace.run(setup)
            except BaseException:
                workspace.close()
                raise
            _workspaces[key] = workspace
        return workspace


def _as_arguments(item):
    """A call's arguments: a tuple or list is the argument list, anything
    else a single argument."""
    return tuple(item) if isinstance(item, (tuple, list)) else (item,)


def _finished_threads(library, count):
    """How many of the threads in batch slots 1..count have ended."""
    exists, detached, finished = ctypes.c_int(), ctypes.c_int(), ctypes.c_int()
    total = 0
    for slot in range(1, count + 1):
        library.raw.ge_ThreadInfo(slot, ctypes.byref(exists), ctypes.byref(detached),
                                  ctypes.byref(finished))
        total += finished.value
    return total


def _wait_until_finished(library, count, on_finished=None, poll_seconds=FINISH_POLL_SECONDS):
    """Waits until the threads in batch slots 1..count have ended, telling
    on_finished(n) how many have as it goes."""
    while True:
        finished = _finished_threads(library, count)
        if on_finished is not None:
            on_finished(finished)
        if finished == count:
            return
        time.sleep(poll_seconds)


def split_thread_output(text, count):
    """Each thread's printed text out of a collected batch's output, where
    thread k's text stands between "\\nOutput from Thread # k\\n" and
    "\\nEnd of Thread Output\\n" (threads that printed nothing have none)."""
    outputs = [""] * count
    headers = list(_HEADER.finditer(text))
    for index, header in enumerate(headers):
        end = headers[index + 1].start() if index + 1 < len(headers) else len(text)
        body = text[header.end():end]
        if body.endswith(_FOOTER):
            body = body[:-len(_FOOTER)]
        slot = int(header.group(1))
        if 1 <= slot <= count:
            outputs[slot - 1] = body
    return outputs


def _first_result(results):
    """A call's first result out of Batch.results: () for none."""
    if isinstance(results, tuple):
        return results[0] if results else ()
    return results


def _gathered_row(first):
    """A matrix result as the threaded batch gathers it: its values column
    by column. None when it is no matrix."""
    if hasattr(first, "ravel"):
        return tuple(float(v) for v in first.ravel(order="F"))
    if isinstance(first, list) and all(
            isinstance(row, list) and all(isinstance(v, float) for v in row) for row in first):
        if not first:
            return ()
        return tuple(first[i][j] for j in range(len(first[0])) for i in range(len(first)))
    return None


def _failure_text(workspace, procedure, arguments):
    """Why a call failed: a thread's report stays in the error text only
    until the next thread starts, so the call is run once more alone, as a
    batch of one, and the text is read before the collection."""
    library = workspace.engine.library
    with workspace.batch() as batch:
        batch.call(procedure, *arguments)
        _wait_until_finished(library, 1)
        text = library.take_error_text()
    return text.strip() or "the call failed without error text"


def run_chunk(procedure, calls, setup=None, library_path=None, on_progress=None):
    """Runs the calls (each a tuple of arguments) in this process's
    workspace for `setup` (see run_in_workspace)."""
    return run_in_workspace(_workspace_for(library_path, setup), procedure, calls, on_progress)


def run_in_workspace(workspace, procedure, calls, on_progress=None):
    """Runs the calls (each a tuple of arguments) as threaded batches of at
    most MAX_BATCH_CALLS in a workspace, one batch at a time.
    `on_progress(finished, total)` is called while the calls run. Gives a
    ChunkResult."""
    library = workspace.engine.library
    rows, outputs, failures = [], [], []
    with library.lock:  # one batch of the process at a time
        for start in range(0, len(calls), MAX_BATCH_CALLS):
            part = calls[start:start + MAX_BATCH_CALLS]
            with workspace.batch() as batch:
                for arguments in part:
                    batch.call(procedure, *arguments)
                if on_progress is not None:
                    _wait_until_finished(
                        library, len(part),
                        lambda finished: on_progress(start + finished, len(calls)),
                        PROGRESS_POLL_SECONDS)
            outputs.extend(split_thread_output(batch.output, len(part)))
            for offset, results in enumerate(batch.results):
                first = _first_result(results)
                row = None if isinstance(first, tuple) else _gathered_row(first)
                rows.append(row)
                if isinstance(first, tuple):  # no result: the call failed
                    failures.append((start + offset,
                                     _failure_text(workspace, procedure, part[offset])))
                elif row is None:
                    failures.append((start + offset, "its first result is not a matrix"))
    return ChunkResult(rows, outputs, failures)


def map_in_workspace(workspace, procedure, arguments, on_progress=None):
    """batch_map in a workspace the caller holds (its globals and
    procedures are those the calls see)."""
    calls = [_as_arguments(item) for item in arguments]
    chunk = run_in_workspace(workspace, procedure, calls, on_progress)
    matrix, outputs, failures = _gather(calls, [(0, chunk)])
    return BatchMapResult(matrix, outputs, failures, 1 if calls else 0)


def _run_chunk_task(procedure, calls, setup, library_path, first_call):
    """The task a Dask worker runs: one chunk, numbered from first_call."""
    chunk = run_chunk(procedure, calls, setup, library_path)
    return first_call, chunk


# ---- gathering ----

def _gather(calls, chunks):
    """One matrix of every call's row in call order, the outputs and the
    failures, from (first_call, ChunkResult) pairs in any order."""
    count = len(calls)
    rows, outputs = [None] * count, [""] * count
    failed = {}
    for first_call, chunk in chunks:
        for offset, row in enumerate(chunk.rows):
            rows[first_call + offset] = row
            outputs[first_call + offset] = chunk.outputs[offset]
        for offset, text in chunk.failures:
            failed[first_call + offset] = text
    width, width_call = None, None
    for call, row in enumerate(rows):
        if row is None:
            continue
        if width is None:
            width, width_call = len(row), call
        elif len(row) != width:
            failed[call] = "its first result has %d values where call %d's has %d" % (
                len(row), width_call, width)
            rows[call] = None
    width = width or 0
    filled = [row if row is not None else (MISSING,) * width for row in rows]
    if config.settings.use_numpy and config.numpy is not None:
        numpy = config.numpy
        matrix = numpy.array(filled, dtype=numpy.float64).reshape(count, width)
    else:
        matrix = [list(row) for row in filled]
    failures = [CallFailure(call, calls[call], failed[call]) for call in sorted(failed)]
    return matrix, outputs, failures


def default_chunk_size(call_count, workers):
    """Calls per task: about CHUNKS_PER_WORKER tasks for every worker, at
    most one threaded batch, at least one call."""
    if call_count == 0:
        return 1
    size = math.ceil(call_count / (max(workers, 1) * CHUNKS_PER_WORKER))
    return max(1, min(size, MAX_BATCH_CALLS))


def batch_map(procedure, arguments, setup=None, client=None, chunk_size=None,
              library_path=None):
    """Calls engine procedure `procedure` once for each item of `arguments`
    (a tuple or list is one call's argument list, anything else its single
    argument) and gathers the calls' first results, a row per call in the
    order of `arguments`, as the library's threaded batch gathers them.

    setup: engine code run once per process (per worker) before its first
    call, to define the procedure and its data.
    client: None runs the calls here as threaded batches of at most 1023;
    a dask.distributed Client spreads chunks of `chunk_size` calls (chosen
    from the call count and the workers when None) over its workers, each
    chunk run there as one threaded batch.
    library_path: the library each process loads (None: as vantrel_ge.load
    finds it there, e.g. through VANTREL_GE_LIBRARY).

    A failed call does not stop the others: it is listed in `failures` with
    its error text and its row holds missing values (NaN)."""
    calls = [_as_arguments(item) for item in arguments]
    if client is None:
        chunk = run_chunk(procedure, calls, setup, library_path)
        matrix, outputs, failures = _gather(calls, [(0, chunk)])
        tasks = 1 if calls else 0
    else:
        workers = len(client.scheduler_info()["workers"])
        size = chunk_size or default_chunk_size(len(calls), workers)
        size = min(size, MAX_BATCH_CALLS)
        starts = list(range(0, len(calls), size))
        futures = client.map(
            _run_chunk_task,
            [procedure] * len(starts),
            [calls[start:start + size] for start in starts],
            [setup] * len(starts),
            [library_path] * len(starts),
            starts,
            pure=False)
        matrix, outputs, failures = _gather(calls, client.gather(futures))
        tasks = len(starts)
    return BatchMapResult(matrix, outputs, failures, tasks)
