"""The Calc macros inside a real headless LibreOffice Calc: a workbook
holding the Longley data gets its ranges put into the engine, the
regression run from a cell, the coefficients written back, a batch of
predictions over the rows, and a deliberate error; the saved file is then
read cell by cell."""

import os
import shutil
import sys

import pytest

HERE = os.path.dirname(os.path.abspath(__file__))
REPOSITORY = os.path.dirname(os.path.dirname(os.path.dirname(HERE)))
LONGLEY = os.path.join(REPOSITORY, "examples", "longley", "longley.txt")
sys.path.insert(0, HERE)

if shutil.which("soffice") is None:
    pytest.skip("soffice is missing (Debian: libreoffice-calc-nogui)", allow_module_level=True)
pytest.importorskip("uno", reason="Python UNO is missing (Debian: python3-uno)")

import calc_sheet  # noqa: E402

REGRESSION = ("xc = ones(rows(x), 1) ~ x; b = y / xc; e = y - xc * b;"
              " se = sqrt((e'e) / (rows(x) - cols(xc)) * diag((eye(rows(x)) / xc) * (eye(rows(x)) / xc)'));"
              " holes2 = holes * 2;"
              " proc (1) = predict(row); retp((1 ~ row) * b); endp;"
              " print \"coefficients\"; print b;")
FAILING = "print \"checking the sizes\"; bad = ones(2, 2) * ones(3, 3);"
STEPS = (
    ("put", "longley_x", "x"),
    ("put", "longley_y", "y"),
    ("put", "holes", "holes"),
    ("run_cell", "Model.B4"),
    ("run_cell", "Model.B2"),
    ("get", "b", "Model.E2"),
    ("get", "se", "Model.F2"),
    ("get", "holes2", "Model.H2"),
    ("batch", "predict", "longley_x"),
)


def certified():
    values = {}
    with open(LONGLEY) as text:
        lines = text.read().splitlines()
    for line in lines:
        key, _, rest = line.partition(":")
        if key in ("certified_B", "certified_sd"):
            values[key] = [float(v) for v in rest.split()]
    data = [[float(v) for v in line.split()] for line in lines[lines.index(
        next(l for l in lines if l.startswith("data:"))) + 1:] if line.strip()]
    return values["certified_B"], values["certified_sd"], data


def make_workbook(calc, path, data):
    doc = calc.desktop.loadComponentFromURL("private:factory/scalc", "_blank", 0,
                                            calc_sheet.properties(Hidden=True))
    sheets = doc.Sheets
    sheets.getByIndex(0).Name = "Model"
    sheets.insertNewByName("Data", 1)
    model, sheet = sheets.getByName("Model"), sheets.getByName("Data")
    sheet.getCellRangeByName("A1:G1").setDataArray((("y", "x1", "x2", "x3", "x4", "x5", "x6"),))
    sheet.getCellRangeByName("A2:G17").setDataArray(tuple(tuple(row) for row in data))
    sheet.getCellRangeByName("J2:K3").setDataArray(((1.0, ""), (3.0, 4.0)))
    sheet.getCellByPosition(10, 1).setString("")  # K2 stays an empty cell
    model.getCellRangeByName("A1:F1").setDataArray(
        (("", "code", "status", "", "coefficient", "standard error"),))
    model.getCellByPosition(1, 1).setString(REGRESSION)
    model.getCellByPosition(1, 3).setString(FAILING)
    names = doc.NamedRanges
    import uno
    origin = uno.createUnoStruct("com.sun.star.table.CellAddress")
    for name, content in (("longley_y", "$Data.$A$2:$A$17"), ("longley_x", "$Data.$B$2:$G$17"),
                          ("holes", "$Data.$J$2:$K$3")):
        names.addNewByName(name, content, origin, 0)
    doc.storeAsURL(calc_sheet.file_url(path), calc_sheet.properties(FilterName="calc8"))
    doc.close(True)


@pytest.fixture(scope="module")
def calc(tmp_path_factory):
    library = os.environ.get("VANTREL_GE_LIBRARY")
    if not library:
        pytest.fail("set VANTREL_GE_LIBRARY to the built library (ctest does)")
    folder = str(tmp_path_factory.mktemp("calc"))
    office = calc_sheet.HeadlessCalc(folder, REPOSITORY, library)
    yield office, folder
    office.close()


@pytest.fixture(scope="module")
def saved(calc):
    office, folder = calc
    path = os.path.join(folder, "longley.ods")
    _, _, data = certified()
    make_workbook(office, path, data)
    before = os.path.getsize(path)
    outcome, _, _ = office.macro("VantrelCalc", "run_steps").invoke(
        (calc_sheet.file_url(path), STEPS), (), ())
    assert os.path.getsize(path) != before, "the macro did not save the workbook"
    if os.environ.get("VANTREL_CALC_KEEP"):  # bindings/calc/picture.sh takes it from there
        shutil.copy(path, os.environ["VANTREL_CALC_KEEP"])
    return outcome.split("\n"), calc_sheet.read_sheets(path), data


def column(cells, col, first, count):
    return [cells.get((row, col)) for row in range(first, first + count)]


def digits_agree(value, reference, digits=9):
    return abs(value - reference) <= 0.5 * 10 ** (1 - digits) * abs(reference)


def test_coefficients_match_the_certified_values_to_nine_digits(saved):
    steps, sheets, _ = saved
    assert steps == ["ok"] * 3 + ["failed"] + ["ok"] * 5
    b_certified, sd_certified, _ = certified()
    b = column(sheets["Model"], 4, 1, 7)
    se = column(sheets["Model"], 5, 1, 7)
    assert all(digits_agree(got, want) for got, want in zip(b, b_certified)), b
    assert all(digits_agree(got, want, 8) for got, want in zip(se, sd_certified)), se
    assert sheets["Model"][(1, 2)] == "ok"
    assert (8, 4) not in sheets["Model"], "the result is sized to the matrix"


def test_empty_cells_travel_as_missing_values_both_ways(saved):
    _, sheets, _ = saved
    model = sheets["Model"]
    assert [model.get(cell) for cell in ((1, 7), (1, 8), (2, 7), (2, 8))] == [2, None, 6, 8]


def test_batch_writes_each_rows_prediction_beside_it(saved):
    _, sheets, data = saved
    b_certified, _, _ = certified()
    predicted = column(sheets["Data"], 7, 1, 16)
    for row, value in zip(data, predicted):
        fitted = b_certified[0] + sum(c * x for c, x in zip(b_certified[1:], row[1:]))
        assert digits_agree(value, fitted, 9), (value, fitted)
    assert (17, 7) not in sheets["Data"] and (1, 8) not in sheets["Data"]


def test_a_failing_run_leaves_the_workbook_intact_and_its_error_in_the_status_cell(saved):
    _, sheets, data = saved
    status = sheets["Model"][(3, 2)]
    assert "Matrices not conformable: 2x2 * 3x3" in status and "Error in ge_Exec" in status
    assert [sheets["Data"].get((row, col)) for row in range(1, 17) for col in range(7)] == [
        value for row in data for value in row]
    assert sheets["Model"][(1, 1)] == REGRESSION and sheets["Model"][(3, 1)] == FAILING


def test_printed_output_is_shown_on_the_output_sheet(saved):
    _, sheets, _ = saved
    b_certified, _, _ = certified()
    lines = column(sheets["Output"], 0, 0, 9)
    assert lines[0] == "coefficients" and lines[8] is None
    # printed with 8 decimals
    assert all(abs(float(line) - want) <= 0.5e-8 + 1e-9 * abs(want)
               for line, want in zip(lines[1:], b_certified)), lines


def test_the_menu_macros_work_on_the_selection_of_the_open_document(calc):
    """PutNamedRanges and RunCodeCell as a user runs them: on the document
    the macro was started from, with a cell selected."""
    office, folder = calc
    path = os.path.join(folder, "menu.ods")
    doc = office.desktop.loadComponentFromURL("private:factory/scalc", "_blank", 0,
                                              calc_sheet.properties(Hidden=True))
    sheet = doc.Sheets.getByIndex(0)
    sheet.Name = "Menu"
    sheet.getCellRangeByName("A1:B2").setDataArray(((1.0, 2.0), (3.0, "")))
    sheet.getCellByPosition(1, 1).setString("")
    sheet.getCellByPosition(0, 3).setString("print sumc(vec(missrv(menu_a, 10)))';")
    sheet.getCellByPosition(0, 5).setString("word")
    import uno
    origin = uno.createUnoStruct("com.sun.star.table.CellAddress")
    doc.NamedRanges.addNewByName("menu_a", "$Menu.$A$1:$B$2", origin, 0)
    # The menu macros work on the desktop's current document, as when a user
    # starts them from its window: the hidden one is made current.
    frame = doc.CurrentController.Frame
    office.desktop.setActiveFrame(frame)
    frame.activate()
    provider = doc.getScriptProvider()

    def menu(name):
        provider.getScript("vnd.sun.star.script:VantrelCalc.py$%s?language=Python&location=user"
                           % name).invoke((), (), ())

    menu("PutNamedRanges")
    doc.CurrentController.select(sheet.getCellRangeByName("A4"))
    menu("RunCodeCell")
    cells = calc_sheet.read_sheets_of(doc)
    doc.NamedRanges.addNewByName("menu_text", "$Menu.$A$6", origin, 0)
    menu("PutNamedRanges")
    refused = calc_sheet.read_sheets_of(doc)
    doc.storeAsURL(calc_sheet.file_url(path), calc_sheet.properties(FilterName="calc8"))
    doc.close(True)
    assert cells["Menu"][(3, 1)] == "ok"
    assert cells["Output"][(0, 0)].split() == ["16.00000000"]
    assert refused["Output"][(0, 0)] == (
        "PutNamedRanges failed: $Menu.$A$6 holds text, not a number: 'word'")
