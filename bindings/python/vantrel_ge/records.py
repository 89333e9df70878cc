"""The host records of the library as ctypes structures.

The field order and types are those of include/vantrel_ge.h; ctypes gives
them the natural C alignment, so the sizes and offsets are those the header
states for the platform's pointer size (96/96/88 bytes with 4-byte pointers,
104/104/96 with 8-byte pointers).
"""

import ctypes

NAME_SIZE = 80


class Mat2DStruct(ctypes.Structure):
    """A matrix: rows x cols doubles, row-major, at data."""

    _fields_ = [
        ("name", ctypes.c_char * NAME_SIZE),
        ("rows", ctypes.c_int),
        ("cols", ctypes.c_int),
        ("attr", ctypes.c_int),
        ("data", ctypes.POINTER(ctypes.c_double)),
    ]


class StrStruct(ctypes.Structure):
    """A string array: a table of rows x cols text pointers and the packed
    block the gets fill (each text followed by one zero byte)."""

    _fields_ = [
        ("name", ctypes.c_char * NAME_SIZE),
        ("rows", ctypes.c_int),
        ("cols", ctypes.c_int),
        ("texts", ctypes.POINTER(ctypes.c_char_p)),
        ("block", ctypes.POINTER(ctypes.c_char)),
    ]


class StringStruct(ctypes.Structure):
    """A string: its text and the size the filling operation names."""

    _fields_ = [
        ("name", ctypes.c_char * NAME_SIZE),
        ("length", ctypes.c_int),
        ("text", ctypes.c_char_p),
    ]
