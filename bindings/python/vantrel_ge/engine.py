"""The friendly layer: an Engine hands out Workspaces, which put and get
values, run code, call procedures and run batches of calls on threads.

    import vantrel_ge
    engine = vantrel_ge.Engine()
    with engine.workspace() as ws:
        ws.put("x", [[1, 2], [3, 4]])
        print(ws.run("print x';"))
        ws.run("proc (2) = sumprod(a, b); retp(a + b, a .* b); endp;")
        total, product = ws.call("sumprod", 2, 3)

Every get goes through the capacity-checked forms of the library, with the
size the library reported just before; when a batch thread changed the
symbol in between, the get is refused instead of overflowing, and retried
with the size the refusal reported.
"""

import ctypes
import time

from . import values
from .config import decode, encode
from .library import VantrelError, load
from .records import StrStruct

MAX_WORKSPACE_ID = 64
MAX_ARGLIST_ID = 1024
GET_ATTEMPTS = 3

_int = ctypes.c_int


def _ints(count):
    cells = [_int() for _ in range(count)]
    return cells, [ctypes.byref(cell) for cell in cells]


class Engine:
    """The engine behind the bridge library (loaded once per process and
    path; see vantrel_ge.load)."""

    def __init__(self, path=None, library=None):
        self.library = library if library is not None else load(path)

    @property
    def raw(self):
        return self.library.raw

    def version(self):
        buffer = ctypes.create_string_buffer(16)
        self.library.call("ge_Version", buffer, 15)
        return decode(buffer.value)

    def workspace(self, id=None, name=None):
        """Creates workspace `id` (1..64; the lowest one this package does
        not use when None) and gives it. The first creation starts the
        engine."""
        lib = self.library
        with lib.lock:
            if id is None:
                free = [n for n in range(1, MAX_WORKSPACE_ID + 1) if n not in lib.workspaces_in_use]
                if not free:
                    raise VantrelError("every workspace is in use", "workspace")
                id = free[0]
            name = "Workspace#%d" % id if name is None else name
            lib.call("ge_CreateWorkspace", id, encode(name))
            lib.workspaces_in_use.add(id)
            return Workspace(self, id)

    # Argument lists are numbered for the whole process: the package hands
    # out numbers no other object of it holds.
    def _take_list(self):
        lib = self.library
        for n in range(1, MAX_ARGLIST_ID + 1):
            if n not in lib.lists_in_use:
                lib.call("ge_CreateArgList", n)
                lib.lists_in_use.add(n)
                return n
        raise VantrelError("every argument list is in use", "ge_CreateArgList")

    def _give_back_list(self, n):
        self.raw.ge_ClearArgList(n)
        self.library.lists_in_use.discard(n)

    def take_output(self):
        """What engine code printed for the calling thread, with line feeds
        (the library hands out CR LF)."""
        raw = self.raw
        size = _int()
        raw.ge_OutputBufferSize(ctypes.byref(size))
        needed = _int(size.value + 1)
        while True:
            buffer = ctypes.create_string_buffer(needed.value)
            if raw.ge_OutputBufferGet(buffer, needed.value, ctypes.byref(needed)) == 0:
                return decode(buffer.value).replace("\r\n", "\n")


class Workspace:
    """An engine workspace: its globals, and the code and procedures run in
    it. Each method makes it the current workspace first."""

    def __init__(self, engine, id):
        self.engine, self.id = engine, id
        self.last_output = ""

    @property
    def _lib(self):
        return self.engine.library

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
        return False

    def close(self):
        """Frees the workspace."""
        lib = self._lib
        with lib.lock:
            if self.id in lib.workspaces_in_use:
                lib.call("ge_ClearWorkspace", self.id)
                lib.workspaces_in_use.discard(self.id)

    def _select(self):
        self._lib.call("ge_SetWorkspace", self.id)

    # ---- values ----

    def put(self, name, value):
        """Global `name` becomes the value: a matrix, a string or a string
        array (see vantrel_ge.values)."""
        lib, key = self._lib, encode(name)
        with lib.lock:
            self._select()
            kind = values.kind_of(value)
            if kind == values.STRING:
                lib.call("ge_StrPut", key, encode(value))
            elif kind == values.STRING_ARRAY:
                array = values.HostStringArray(value)
                lib.call("gestrarrayput", key, array.rows, array.cols, array.table)
            else:
                matrix = values.to_matrix(value)
                lib.call("ge_MatPut", key, matrix.rows, matrix.cols, matrix.pointer)

    def get(self, name):
        """The value of global `name`: a NumPy array (or list of rows), a
        str, or a list of rows of str."""
        lib, key = self._lib, encode(name)
        with lib.lock:
            self._select()
            (kind, rows, cols, size, _), refs = _ints(5)
            lib.call("ge_SymGet", key, *refs)
            if kind.value == values.MATRIX:
                return self._get_matrix(key, rows.value * cols.value)
            if kind.value == values.STRING:
                return self._get_string(key, size.value)
            return self._get_string_array(key, rows.value * cols.value, size.value)

    def _get_matrix(self, key, capacity):
        lib = self._lib
        for _ in range(GET_ATTEMPTS):
            block = values.MatrixBlock(capacity)
            (rows, cols), refs = _ints(2)
            status = lib.raw.ge_MatGetSized(key, block.pointer, capacity, *refs)
            if status == 0:
                return block.result(rows.value, cols.value)
            error = VantrelError(lib.take_error_text(), "ge_MatGetSized")
            if rows.value * cols.value <= capacity:
                raise error
            capacity = rows.value * cols.value  # changed since it was sized
        raise error

    def _get_string(self, key, size):
        lib = self._lib
        for _ in range(GET_ATTEMPTS):
            buffer = ctypes.create_string_buffer(max(size, 1))
            needed = _int(-1)
            if lib.raw.ge_StrGetSized(key, buffer, size, ctypes.byref(needed)) == 0:
                return decode(buffer.value)
            error = VantrelError(lib.take_error_text(), "ge_StrGetSized")
            if needed.value <= size:
                raise error
            size = needed.value
        raise error

    def _get_string_array(self, key, count, size):
        lib = self._lib
        for _ in range(GET_ATTEMPTS):
            block = values.StringArrayBlock(StrStruct, count, size)
            (texts, packed), refs = _ints(2)
            status = lib.raw.gestrarraygetsized(key, ctypes.byref(block.record), count, size, *refs)
            if status == 0:
                return block.result()
            error = VantrelError(lib.take_error_text(), "gestrarraygetsized")
            if texts.value <= count and packed.value <= size:
                raise error
            count, size = max(count, texts.value), max(size, packed.value)
        raise error

    def exists(self, name):
        """The symbol type of `name`: 0 none, 6 matrix, 13 string, 15 string
        array."""
        with self._lib.lock:
            self._select()
            kind = _int()
            self._lib.call("ge_GlobalExist", encode(name), ctypes.byref(kind))
            return kind.value

    def clear(self, name):
        """Empties global `name`."""
        with self._lib.lock:
            self._select()
            self._lib.call("ge_GlobalClear", encode(name))

    # ---- running code ----

    def run(self, code):
        """Runs engine code (program text, or the path of a source or
        compiled file) on a thread of its own and gives what it printed.
        A failed run raises VantrelError, whose `output` holds the print."""
        lib = self._lib
        with lib.lock:
            self._select()
            status = lib.raw.ge_Exec(encode(code), 0, 0, 1)
            output = self.engine.take_output()
            self.last_output = output
            if status != 0:
                raise VantrelError(lib.take_error_text(), "ge_Exec", output)
            return output

    def call(self, procedure, *args):
        """Calls engine procedure `procedure` with the arguments (matrices,
        strings, string arrays) and gives its results: None for none, the
        value for one, a tuple for several. What it printed is in
        `last_output`."""
        lib, engine = self._lib, self.engine
        with lib.lock:
            self._select()
            n = engine._take_list()
            try:
                for arg in args:
                    _put_argument(lib, n, arg)
                status = lib.raw.ge_Exec(encode(procedure), n, n, 2)
                self.last_output = engine.take_output()
                if status != 0:
                    raise VantrelError(lib.take_error_text(), "ge_Exec", self.last_output)
                results = _take_results(lib, n)
            finally:
                engine._give_back_list(n)
        if not results:
            return None
        return results[0] if len(results) == 1 else tuple(results)

    def batch(self, result_name="", argument=0):
        """A batch of calls on threads of their own (see Batch)."""
        return Batch(self, result_name, argument)


def _put_argument(lib, n, value):
    """Appends a value to the input list of argument list n."""
    kind = values.kind_of(value)
    if kind == values.STRING:
        lib.call("ge_StrPutArg", n, 0, encode(value))
    elif kind == values.STRING_ARRAY:
        array = values.HostStringArray(value)
        lib.call("gestrarrayputarg", n, 0, array.rows, array.cols, array.table)
    else:
        matrix = values.to_matrix(value)
        lib.call("ge_MatPutArg", n, 0, matrix.rows, matrix.cols, matrix.pointer)


def _take_results(lib, n):
    """Every argument of the result list of list n, taken out in order."""
    results = []
    index = 1
    while True:
        (kind, rows, cols, size, _), refs = _ints(5)
        if lib.raw.ge_ArgInfo(n, index, *refs) != 0:
            lib.raw.ge_ErrorClear()  # the end of the list, nothing failed
            return results
        if kind.value == values.MATRIX:
            capacity = rows.value * cols.value
            block = values.MatrixBlock(capacity)
            got_rows, got_cols = _int(), _int()
            lib.call("ge_MatGetArgSized", n, index, block.pointer, capacity,
                     ctypes.byref(got_rows), ctypes.byref(got_cols))
            results.append(block.result(got_rows.value, got_cols.value))
        elif kind.value == values.STRING:
            buffer = ctypes.create_string_buffer(max(size.value, 1))
            needed = _int()
            lib.call("ge_StrGetArgSized", n, index, buffer, size.value, ctypes.byref(needed))
            results.append(decode(buffer.value))
        elif kind.value == values.STRING_ARRAY:
            count = rows.value * cols.value
            block = values.StringArrayBlock(StrStruct, count, size.value)
            needed_texts, needed_block = _int(), _int()
            lib.call("gestrarraygetargsized", n, index, ctypes.byref(block.record), count,
                     size.value, ctypes.byref(needed_texts), ctypes.byref(needed_block))
            results.append(block.result())
        else:
            results.append(None)
        index += 1


# How long leaving a closed batch waits for its threads to end.
CLOSED_THREADS_WAIT_SECONDS = 10.0


def _leave_batch_mode(lib, slot_count):
    """Closes a batch that failed or was given up and returns the slots
    (1..slot_count) whose threads had not ended after a wait.

    A closed thread ends at its next loop step or hook; until then it still
    reads its argument lists and may report into the process-wide status, so
    this waits for it before the host goes on. ge_ThreadCloseall leaves the
    thread count behind, which refuses the next batch until a synchronous run
    resets it: an empty statement is that run."""
    lib.raw.ge_ThreadCloseall()
    running = set(range(1, slot_count + 1))
    deadline = time.monotonic() + CLOSED_THREADS_WAIT_SECONDS
    exists, detached, finished = _int(), _int(), _int()
    while running:
        for slot in sorted(running):
            lib.raw.ge_ThreadInfo(slot, ctypes.byref(exists), ctypes.byref(detached),
                                  ctypes.byref(finished))
            if finished.value == 1:
                running.discard(slot)
        if not running or time.monotonic() > deadline:
            break
        time.sleep(0.001)
    lib.raw.ge_Exec(b";", 0, 0, 1)
    return running


class Batch:
    """Procedure calls (and code) run as a threaded batch of the library:

        with ws.batch("r", argument=1) as batch:
            for k in range(1, 101):
                batch.call("simulate", k)
        batch.output   # each thread's print, in launch order
        batch.result   # argument 1 of every call's results, one row a call
        batch.results  # every call's results, in launch order

    Each call starts its thread at once; leaving the block waits for all of
    them. The library lock is held from entering to leaving, since the
    batch mode is one for the process."""

    def __init__(self, workspace, result_name="", argument=0):
        self.workspace = workspace
        self.result_name, self.argument = result_name, argument
        self.output, self.result, self.results = "", None, []
        self._lists = []
        # The slot of each list's thread: calls and code share the numbering.
        self._list_slots = []
        self._launched = 0

    def __enter__(self):
        lib = self.workspace._lib
        lib.lock.acquire()
        try:
            self.workspace._select()
            lib.call("ge_ThreadSet", 1, encode(self.result_name), self.argument)
        except BaseException:
            lib.lock.release()
            raise
        return self

    def call(self, procedure, *args):
        """Starts a thread that calls the procedure with the arguments."""
        lib, engine = self.workspace._lib, self.workspace.engine
        n = engine._take_list()
        self._lists.append(n)
        self._list_slots.append(self._launched + 1)
        for arg in args:
            _put_argument(lib, n, arg)
        self._launched += 1
        lib.call("ge_Exec", encode(procedure), n, n, 2)

    def run(self, code):
        """Starts a thread that runs engine code."""
        self._launched += 1
        self.workspace._lib.call("ge_Exec", encode(code), 0, 0, 1)

    def __exit__(self, exc_type, exc, traceback):
        lib, engine = self.workspace._lib, self.workspace.engine
        # Lists of threads still running after a close are never used again.
        still_running = set()
        try:
            if exc_type is not None:
                still_running = _leave_batch_mode(lib, self._launched)
                return False
            status = lib.raw.ge_ThreadSet(2, b"", 0)
            self.output = engine.take_output()
            if status != 0:
                error = VantrelError(lib.take_error_text(), "ge_ThreadSet", self.output)
                still_running = _leave_batch_mode(lib, self._launched)
                raise error
            self.results = []
            for n in self._lists:
                results = _take_results(lib, n)
                self.results.append(results[0] if len(results) == 1 else tuple(results))
            if self.argument > 0 and self.result_name:
                self.result = self.workspace.get(self.result_name)
            return False
        finally:
            for slot, n in zip(self._list_slots, self._lists):
                if slot not in still_running:
                    engine._give_back_list(n)
            lib.lock.release()
