"""The loaded bridge: every export bound with its types, and the status
convention turned into exceptions.

Library.raw is the ctypes library itself (each function returns the status
as the C header says); Library.call(name, *args) calls an export and raises
VantrelError carrying the error text when it returns 1.
"""

import ctypes
import threading

from . import exports, loader
from .config import decode

# The error text never exceeds 2047 characters, so this always takes it.
ERROR_TEXT_SIZE = 2048


class VantrelError(Exception):
    """A failure the library reported (status 1). `text` is the library's
    error text for it; `output` what the failed run printed, if any."""

    def __init__(self, text, operation=None, output=""):
        super().__init__(text.strip() or "%s failed" % operation)
        self.text = text
        self.operation = operation
        self.output = output


class Library:
    """The bridge loaded from `path` (see loader.find_library for where it
    is looked for otherwise). Loading sets error mode 0, so that reports are
    collected as text and raised, never shown in a message box, and gives
    TEMP a private folder of the user when it is unset.

    The library's error text, current workspace, current argument list and
    get cursor are one for the whole process: `lock` serializes the steps
    of the package that depend on them (any thread of the host may use one
    Library)."""

    def __init__(self, path=None, *, loader_class=None):
        self.path = loader.find_library(path)
        loader.ensure_temp()
        self.raw = loader.open_library(self.path, loader_class)
        missing = exports.bind(self.raw)
        if missing:
            raise VantrelError("%s lacks the exports %s" % (self.path, ", ".join(missing)))
        self.lock = threading.RLock()
        # Ids this package holds; the library's numbering is one for the process.
        self.workspaces_in_use = set()
        self.lists_in_use = set()
        self.raw.ge_ErrorMode(0)

    def take_error_text(self):
        """The error text, which is emptied by taking it."""
        buffer = ctypes.create_string_buffer(ERROR_TEXT_SIZE)
        needed = ctypes.c_int()
        self.raw.ge_ErrorGetSized(buffer, ERROR_TEXT_SIZE, ctypes.byref(needed))
        return decode(buffer.value)

    def call(self, name, *args):
        """Calls export `name`; its status 1 becomes a VantrelError with the
        error text the call left. Gives the status (0) otherwise."""
        with self.lock:
            status = getattr(self.raw, name)(*args)
            if status == 1:
                raise VantrelError(self.take_error_text(), name)
            return status

    def missing_value(self):
        """The engine's missing value (a NaN with bits 0x7FFFFFFF00000000)."""
        value = ctypes.c_double()
        self.raw.ge_MissVal(ctypes.byref(value))
        return value.value


_loaded = {}
_loaded_lock = threading.Lock()


def load(path=None):
    """The library at `path` (or found as loader.find_library says), loaded
    once per process and path."""
    found = loader.find_library(path)
    with _loaded_lock:
        if found not in _loaded:
            _loaded[found] = Library(found)
        return _loaded[found]
