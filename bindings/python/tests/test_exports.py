"""The export table against the public header: every operation the header
declares has one row, with parameters of the same number and kinds."""

import ctypes
import re

from conftest import HEADER
from vantrel_ge import exports, records

DECLARATION = re.compile(r"GE_API\(([^)]*)\)\s*([A-Za-z_]\w*)\s*\(([^)]*)\)")
RECORDS = {"Mat2DStruct", "StrStruct", "StringStruct"}


def declarations():
    with open(HEADER, encoding="ascii") as header:
        text = header.read()
    for result, name, parameters in DECLARATION.findall(text):
        parameters = " ".join(parameters.split())
        listed = [] if parameters in ("", "void") else [p.strip() for p in parameters.split(",")]
        yield name, result.strip(), listed


def c_kind(declaration):
    """double, int, pointer or a record passed by value, of a C parameter
    or result type (a parameter's name, if any, is its last word)."""
    words = declaration.replace("*", " * ").split()
    if "*" in words:
        return "pointer"
    for record in RECORDS:
        if record in words:
            return record
    if "double" in words:
        return "double"
    if "void" in words:
        return "void"
    return "int"


def ctypes_kind(kind):
    if kind is None:
        return "void"
    if kind is ctypes.c_double:
        return "double"
    if kind is ctypes.c_int:
        return "int"
    if isinstance(kind, type) and issubclass(kind, ctypes.Structure):
        return kind.__name__
    if kind in (ctypes.c_char_p, ctypes.c_void_p) or issubclass(kind, ctypes._Pointer):
        return "pointer"
    raise AssertionError("unexpected ctypes type %r" % kind)


def test_every_declared_operation_has_one_row_of_the_same_shape():
    declared = {name: (result, parameters) for name, result, parameters in declarations()}
    assert len(declared) > 60, "the header was not read"
    assert sorted(declared) == sorted(exports.EXPORTS)
    for name, (result, parameters) in declared.items():
        row_result, row_parameters = exports.EXPORTS[name]
        assert len(row_parameters) == len(parameters), name
        assert ctypes_kind(row_result) == c_kind(result), name
        assert [ctypes_kind(p) for p in row_parameters] == [c_kind(p) for p in parameters], name


def test_the_built_library_has_every_row_and_each_is_bound(library):
    assert exports.bind(library.raw) == []
    assert library.raw.ge_MatGetSized.argtypes[2] is ctypes.c_int
    assert library.raw.ge_SymGet.restype is ctypes.c_int


def test_records_have_the_layout_the_header_gives_for_this_pointer_size():
    with open(HEADER, encoding="ascii") as header:
        text = header.read()
    pointer = ctypes.sizeof(ctypes.c_void_p)
    section = text.split("On 32-bit targets:")[1].split("*/")[0]
    thirty_two, sixty_four = section.split("On 64-bit targets")
    layouts = thirty_two if pointer == 4 else sixty_four
    found = 0
    for line in layouts.splitlines():
        match = re.search(r"(\w+Struct)\s+(\d+) bytes:\s*(.*)", line)
        if not match:
            continue
        record = getattr(records, match.group(1))
        assert ctypes.sizeof(record) == int(match.group(2)), match.group(1)
        for field, offset in re.findall(r"(\w+) (\d+)", match.group(3)):
            assert getattr(record, field).offset == int(offset), (match.group(1), field)
        found += 1
    assert found == 3
