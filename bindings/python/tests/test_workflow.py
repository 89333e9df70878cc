"""A host's whole workflow through the package, once with NumPy arrays and
once with lists as if NumPy were absent: values in and out, code run,
procedures called with arguments, batches on threads, errors raised with
the library's text, missing values both ways."""

import ctypes
import math
import struct

import pytest

import vantrel_ge
from conftest import as_lists
from vantrel_ge import config

MISSING_BITS = 0x7FFFFFFF00000000


def bits(value):
    return struct.unpack("<Q", struct.pack("<d", value))[0]


def matrix(arrays, rows):
    """The host's form of a matrix in this run."""
    if arrays == "numpy":
        import numpy
        return numpy.array(rows, dtype=float)
    return rows


def test_data_in_code_run_results_out(ws, arrays):
    ws.put("x", matrix(arrays, [[1, 2], [3, 4]]))
    printed = ws.run("y = x * x; print y; n = rows(x);")
    assert printed == "      7.00000000      10.00000000\n     15.00000000      22.00000000\n"
    y = ws.get("y")
    assert as_lists(y) == [[7, 10], [15, 22]]
    if arrays == "numpy":
        assert y.dtype.name == "float64" and y.flags.c_contiguous and y.shape == (2, 2)
    else:
        assert isinstance(y, list)
    assert as_lists(ws.get("n")) == [[2]]
    assert ws.exists("y") == 6 and ws.exists("absent") == 0


@pytest.mark.parametrize("value, rows", [
    (5, [[5]]),
    ([1, 2, 3], [[1], [2], [3]]),
    ([[1, 2, 3]], [[1, 2, 3]]),
    ([[1, 2], [3, 4], [5, 6]], [[1, 2], [3, 4], [5, 6]]),
    ([], []),
])
def test_matrix_shapes_travel_row_major(ws, value, rows):
    ws.put("m", value)
    assert as_lists(ws.get("m")) == rows
    expected_rows = len(rows)
    expected_cols = len(rows[0]) if rows else 0
    assert ws.run("print rows(m) cols(m);").split() == [
        "%.8f" % expected_rows, "%.8f" % expected_cols]


def test_numpy_arrays_of_any_layout_and_dtype_go_in_unchanged(engine):
    import numpy
    ws = engine.workspace()
    fortran = numpy.asfortranarray(numpy.arange(6).reshape(2, 3))  # int, column-major
    ws.put("f", fortran)
    assert ws.get("f").tolist() == [[0, 1, 2], [3, 4, 5]]
    ws.put("t", numpy.arange(6.0).reshape(2, 3).T)
    assert ws.get("t").tolist() == [[0, 3], [1, 4], [2, 5]]
    with pytest.raises(ValueError):
        ws.put("cube", numpy.zeros((2, 2, 2)))
    ws.close()


def test_missing_values_are_nan_on_the_host_and_the_engines_missing_value_inside(ws, arrays):
    host = matrix(arrays, [[1, math.nan], [3, 4]])
    ws.put("x", host)
    if arrays == "numpy":
        assert math.isnan(host[0, 1]), "the host's array stays as it was"
    assert ws.run("print ismiss(x);").split() == ["1.00000000"]
    raw = (ctypes.c_double * 4)()
    rows, cols = ctypes.c_int(), ctypes.c_int()
    assert ws.engine.raw.ge_MatGetSized(b"x", raw, 4, ctypes.byref(rows), ctypes.byref(cols)) == 0
    assert bits(raw[1]) == MISSING_BITS
    assert [v for i, v in enumerate(raw) if i != 1] == [1, 3, 4]

    ws.run("z = miss(x, 4);")
    z = as_lists(ws.get("z"))
    assert z[0][0] == 1 and z[1][0] == 3
    assert math.isnan(z[0][1]) and math.isnan(z[1][1])
    assert bits(z[1][1]) == MISSING_BITS
    assert vantrel_ge.MISSING != vantrel_ge.MISSING and bits(vantrel_ge.MISSING) == MISSING_BITS


@pytest.mark.parametrize("value", ["abc", "", "two\nlines"])
def test_strings_round_trip(ws, value):
    ws.put("s", value)
    assert ws.get("s") == value
    assert ws.exists("s") == 13


@pytest.mark.parametrize("value, rows", [
    ([["w", "xy"], ["", "z"]], [["w", "xy"], ["", "z"]]),
    (["a", "b", "c"], [["a"], ["b"], ["c"]]),
])
def test_string_arrays_round_trip_as_rows(ws, arrays, value, rows):
    ws.put("sa", value)
    assert ws.get("sa") == rows
    assert ws.exists("sa") == 15
    if arrays == "numpy":
        import numpy
        ws.put("sa", numpy.array(value))
        assert ws.get("sa") == rows


def test_text_goes_in_the_package_encoding(ws, monkeypatch):
    for encoding, length in [("utf-8", 7), ("latin-1", 5)]:
        monkeypatch.setattr(config.settings, "encoding", encoding)
        ws.put("s", "größe")
        assert ws.run("print strlen(s);").split() == ["%.8f" % length], encoding
        assert ws.get("s") == "größe"
        ws.put("sa", [["größe", "ä"]])
        assert ws.get("sa") == [["größe", "ä"]]
    for refused in ["utf-16", "utf-32"]:
        with pytest.raises(ValueError):
            config.settings.encoding = refused
    with pytest.raises(ValueError):
        ws.put("s", "zero\0inside")


def test_procedure_calls_take_arguments_of_every_kind_and_give_results(ws, arrays):
    ws.run('proc (3) = describe(m, s, sa); print "called"; retp(m\', s $+ "!", sa $| "end"); endp;'
           'proc (0) = nothing(a); endp;'
           'proc one(a); retp(a + 1); endp;')
    m, s, sa = ws.call("describe", matrix(arrays, [[1, 2, 3]]), "hi", ["a", "b"])
    assert as_lists(m) == [[1], [2], [3]]
    assert s == "hi!"
    assert sa == [["a"], ["b"], ["end"]]
    assert ws.last_output == "called\n"
    assert ws.call("nothing", 1) is None
    assert as_lists(ws.call("one", 41)) == [[42]]
    assert ws.engine.library.lists_in_use == set(), "every call gives its list back"


def test_a_batch_runs_calls_on_threads_and_gathers_their_first_results(ws, arrays):
    ws.run('proc (2) = sim(k); print "k=" k; retp(k * ones(1, 2), k ^ 2); endp;')
    with ws.batch("r", argument=1) as batch:
        for k in range(1, 6):
            batch.call("sim", k)
    assert as_lists(batch.result) == [[k, k] for k in range(1, 6)]
    assert [as_lists(second) for first, second in batch.results] == [[[k * k]] for k in range(1, 6)]
    assert batch.output == "".join(
        "\nOutput from Thread # %d\nk=      %d.00000000\n\nEnd of Thread Output\n" % (k, k)
        for k in range(1, 6))
    assert as_lists(ws.get("r")) == as_lists(batch.result)


def test_a_failed_batch_raises_and_leaves_batch_mode(ws):
    ws.run('proc sim(k); retp(k); endp;')
    with pytest.raises(vantrel_ge.VantrelError) as failure:
        with ws.batch("r", argument=1) as batch:
            batch.call("sim", 1)
            batch.call("nosuch", 2)
    # The error text is one for the process: the failing call's own report may
    # be emptied by the other call's checks, the collection's never is.
    assert "Invalid argument 1 of thread # 2: its result list is shorter" in failure.value.text
    with pytest.raises(RuntimeError):
        with ws.batch() as batch:
            batch.call("sim", 3)
            raise RuntimeError("the host gives up")
    assert ws.run("print 1;") == "      1.00000000\n", "synchronous runs work again"
    assert ws.engine.library.lists_in_use == set()


def test_a_given_up_batch_waits_for_its_closed_threads(ws):
    # A closed thread that had not yet started its call would otherwise read
    # a list already given back and report into the status of the next run.
    ws.run('proc sim(k); retp(k); endp;')
    for attempt in range(50):
        with pytest.raises(RuntimeError):
            with ws.batch() as batch:
                for k in range(4):
                    batch.call("sim", k)
                raise RuntimeError("the host gives up")
        assert ws.run("print 1;") == "      1.00000000\n", "attempt %d" % attempt
    assert ws.engine.library.lists_in_use == set()


def test_failures_raise_with_the_librarys_text(ws):
    with pytest.raises(vantrel_ge.VantrelError) as failure:
        ws.run("y = nosuch(1);")
    assert failure.value.text.startswith("Error 711 called by ge_Exec: EvalStr: Execute:")
    assert "Undefined function or procedure: nosuch" in str(failure.value)
    with pytest.raises(vantrel_ge.VantrelError) as failure:
        ws.get("absent")
    assert failure.value.text == "Error:  called by ge_SymGet. \nError text:  Symbol not found "
    with pytest.raises(vantrel_ge.VantrelError) as failure:
        ws.call("nosuch")
    assert "Undefined procedure: nosuch" in failure.value.text
    assert ws.run("print 2;") == "      2.00000000\n", "a failure leaves nothing behind"


@pytest.mark.parametrize("small, large", [
    ([[1, 2], [3, 4]], [[1, 2, 3], [4, 5, 6], [7, 8, 9]]),
    ("ab", "a much longer text"),
    ([["a"]], [["bigger", "string"], ["array", "!"]]),
])
def test_a_global_replaced_between_sizing_and_get_is_read_whole(ws, monkeypatch, small, large):
    """A batch thread that stores a larger value right after the package
    sized the global: the capacity-checked get refuses the small memory and
    the package reads again with the size the refusal reported."""
    ws.put("v", small)
    raw = ws.engine.raw
    real_sizing = raw.ge_SymGet

    def sizing_then_replaced(*args):
        status = real_sizing(*args)
        ws.put("v", large)
        return status

    monkeypatch.setattr(raw, "ge_SymGet", sizing_then_replaced)
    assert as_lists(ws.get("v")) == large
