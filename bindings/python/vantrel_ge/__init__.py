"""Vantrel GE5 for Python: drive the matrix-language engine through the
bridge library with ctypes.

    import vantrel_ge
    engine = vantrel_ge.Engine()          # or Engine("/path/to/libvantrel_ge.so")
    ws = engine.workspace()
    ws.put("x", numpy.eye(3))
    print(ws.run("print inv(x);"))

vantrel_ge.load() gives the library itself (vantrel_ge.Library: every export
of include/vantrel_ge.h bound with its types, at .raw); vantrel_ge.settings
holds the text encoding and whether NumPy is used; vantrel_ge.batch_map runs
many calls of a procedure as threaded batches, here or on a Dask cluster.
"""

from .mapping import BatchMapResult, CallFailure, batch_map
from .config import settings
from .engine import Batch, Engine, Workspace
from .library import Library, VantrelError, load
from .records import Mat2DStruct, StringStruct, StrStruct
from .values import MISSING

__all__ = [
    "Batch",
    "BatchMapResult",
    "CallFailure",
    "Engine",
    "Library",
    "MISSING",
    "Mat2DStruct",
    "StrStruct",
    "StringStruct",
    "VantrelError",
    "Workspace",
    "batch_map",
    "load",
    "settings",
]
