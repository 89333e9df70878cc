"""Host values in the library's memory forms, and back.

Matrices: a NumPy array (any real dtype, 0 to 2 dimensions) or, without
NumPy, a number, a list of numbers or a list of rows. A 1-dimensional value
becomes a column, an empty one the 0 x 0 matrix. The library takes rows x cols doubles, row-major; NaN
becomes the engine's missing value (the NaN with bits 0x7FFFFFFF00000000)
on the way in, and a missing value comes back as a NaN. With NumPy nothing
is converted element by element in Python: a C-contiguous float64 array
without NaN is handed over as it is, and gets fill a fresh array in place.

Strings: str (in the package's encoding) or bytes. String arrays: a list of
texts (a column) or a list of rows of texts, or a NumPy array of texts; they
come back as a list of rows of str.
"""

import ctypes
import struct

from .config import decode, encode, settings

MISSING_BITS = 0x7FFFFFFF00000000
MISSING = struct.unpack("<d", struct.pack("<Q", MISSING_BITS))[0]

MATRIX, STRING, STRING_ARRAY = 6, 13, 15

DOUBLES = ctypes.POINTER(ctypes.c_double)


def _is_text(value):
    return isinstance(value, (str, bytes))


def kind_of(value):
    """The engine symbol type a host value is put as."""
    if _is_text(value):
        return STRING
    numpy = settings.numpy()
    if numpy is not None and isinstance(value, numpy.ndarray):
        return STRING_ARRAY if value.dtype.kind in "USO" else MATRIX
    if isinstance(value, (list, tuple)):
        first = value
        while isinstance(first, (list, tuple)) and first:
            first = first[0]
        if _is_text(first):
            return STRING_ARRAY
    return MATRIX


class HostMatrix:
    """rows x cols doubles ready for a put; `pointer` stays valid while the
    object lives."""

    def __init__(self, rows, cols, pointer, keep):
        self.rows, self.cols, self.pointer, self._keep = rows, cols, pointer, keep


def _shape(ndim_shape):
    if len(ndim_shape) == 0:
        return 1, 1
    if len(ndim_shape) == 1:
        return (ndim_shape[0], 1) if ndim_shape[0] else (0, 0)
    if len(ndim_shape) == 2:
        return ndim_shape
    raise ValueError("a matrix has at most 2 dimensions, not %d" % len(ndim_shape))


def _numpy_matrix(numpy, value):
    array = numpy.ascontiguousarray(value, dtype=numpy.float64)
    rows, cols = _shape(array.shape)
    missing = numpy.isnan(array)
    if missing.any():
        array = array.copy()  # the host's array stays as it was
        array.view(numpy.uint64)[missing] = MISSING_BITS
    pointer = array.ctypes.data_as(DOUBLES) if array.size else None
    return HostMatrix(rows, cols, pointer, array)


def _rows_of(value):
    if isinstance(value, (list, tuple)):
        if value and all(isinstance(row, (list, tuple)) for row in value):
            width = len(value[0])
            if any(len(row) != width for row in value):
                raise ValueError("the rows of a matrix must be of one length")
            return [list(row) for row in value]
        if any(isinstance(item, (list, tuple)) for item in value):
            raise ValueError("a matrix is a list of numbers or a list of rows")
        return [[item] for item in value]
    return [[value]]


def to_matrix(value):
    """A HostMatrix of a NumPy array, a number or (nested) lists."""
    numpy = settings.numpy()
    if numpy is not None:
        return _numpy_matrix(numpy, value)
    rows = _rows_of(value)
    cols = len(rows[0]) if rows else 0
    flat = [MISSING if item != item else float(item) for row in rows for item in row]
    block = (ctypes.c_double * len(flat))(*flat)
    pointer = ctypes.cast(block, DOUBLES) if flat else None
    return HostMatrix(len(rows), cols, pointer, block)


class MatrixBlock:
    """Memory of `capacity` doubles for a get, shaped after the get by the
    dimensions it reports."""

    def __init__(self, capacity):
        self.capacity = capacity
        self._numpy = settings.numpy()
        if self._numpy is not None:
            self._values = self._numpy.empty(capacity, dtype=self._numpy.float64)
            self.pointer = self._values.ctypes.data_as(DOUBLES) if capacity else None
        else:
            self._values = (ctypes.c_double * capacity)()
            self.pointer = ctypes.cast(self._values, DOUBLES) if capacity else None

    def result(self, rows, cols):
        """The values got as a rows x cols array (or list of rows)."""
        count = max(rows, 0) * max(cols, 0)
        if self._numpy is not None:
            return self._values[:count].reshape(max(rows, 0), max(cols, 0))
        return [list(self._values[r * cols:(r + 1) * cols]) for r in range(max(rows, 0))]


class HostStringArray:
    """rows x cols element texts as the pointer table gestrarrayput takes."""

    def __init__(self, value):
        numpy = settings.numpy()
        if numpy is not None and isinstance(value, numpy.ndarray):
            rows, cols = _shape(value.shape)
            texts = [encode(item) for item in value.reshape(-1).tolist()]
        else:
            table = _rows_of(value)
            rows, cols = len(table), len(table[0]) if table else 0
            texts = [encode(item) for row in table for item in row]
        self.rows, self.cols = rows, cols
        self._texts = texts
        self.table = (ctypes.c_char_p * max(len(texts), 1))(*texts)


class StringArrayBlock:
    """A StrStruct with a table of `count` pointers and a block of `size`
    bytes for a record get."""

    def __init__(self, record_type, count, size):
        self._table = (ctypes.c_char_p * max(count, 1))()
        self._block = ctypes.create_string_buffer(max(size, 1))
        self.count, self.size = count, size
        self.record = record_type()
        self.record.texts = ctypes.cast(self._table, ctypes.POINTER(ctypes.c_char_p))
        self.record.block = ctypes.cast(self._block, ctypes.POINTER(ctypes.c_char))

    def result(self):
        rows, cols = self.record.rows, self.record.cols
        texts = [decode(self._table[i] or b"") for i in range(max(rows, 0) * max(cols, 0))]
        return [texts[r * cols:(r + 1) * cols] for r in range(max(rows, 0))]
