"""Spreadsheet ranges and the engine, inside LibreOffice Calc: ranges in as
matrices, code run with its printed output on a sheet, globals out sized to
their matrix, and batches of procedure calls over the rows of a range.

Every function takes the Calc document (its UNO model) and references that
a user writes: a named range ("longley_x"), an address on a sheet
("Data.A2:G17", "$Data.$A$2") or an address on the active sheet ("A2:G17").
Empty cells are the engine's missing values, and missing values come back
as empty cells.

The engine is the one of the Calc process: the library is loaded once and
every macro works in one workspace, so globals stay between macro runs.
"""

import math
import threading

import vantrel_ge

OUTPUT_SHEET = "Output"
BATCH_CAPTION = "Vantrel batch"

_state = {}
_state_lock = threading.Lock()


def workspace():
    """The workspace of this Calc process, made on first use."""
    with _state_lock:
        if "workspace" not in _state:
            _state["workspace"] = vantrel_ge.Engine().workspace()
        return _state["workspace"]


# ---- references ----

def cell_range(doc, reference):
    """The cells a reference names: a named range of the document, else an
    address (with or without its sheet, "$" allowed)."""
    reference = reference.strip()
    names = doc.NamedRanges
    if names.hasByName(reference):
        cells = names.getByName(reference).getReferredCells()
        if cells is None:
            raise ValueError("the named range %s holds no cells" % reference)
        return cells
    sheet, address = _split_sheet(doc, reference)
    try:
        return sheet.getCellRangeByName(address)
    except Exception:
        raise ValueError("%s is neither a named range nor a cell address" % reference)


def _split_sheet(doc, reference):
    if "." in reference:
        name, address = reference.rsplit(".", 1)
        name = name.lstrip("$").strip("'")
        if not doc.Sheets.hasByName(name):
            raise ValueError("there is no sheet %s (in %s)" % (name, reference))
        return doc.Sheets.getByName(name), address
    return doc.CurrentController.ActiveSheet, reference


def _origin(cells):
    """The sheet and the top-left position of a range."""
    address = cells.getRangeAddress()
    return cells.Spreadsheet, address.StartColumn, address.StartRow


def _cell_name(sheet, column, row):
    return sheet.getCellByPosition(column, row).AbsoluteName


# ---- values in and out ----

def range_values(cells):
    """A range's values as rows of floats, empty cells as NaN. A cell that
    holds text is refused, naming it."""
    rows = []
    sheet, column0, row0 = _origin(cells)
    for i, row in enumerate(cells.getDataArray()):
        values = []
        for j, value in enumerate(row):
            if isinstance(value, str):
                if value != "":
                    raise ValueError("%s holds text, not a number: %r" % (
                        _cell_name(sheet, column0 + j, row0 + i), value))
                value = math.nan
            values.append(float(value))
        rows.append(values)
    return rows


def put_range(doc, reference, name):
    """Global `name` becomes the matrix of the range's values."""
    workspace().put(name, range_values(cell_range(doc, reference)))


def write_block(doc, reference, rows):
    """Writes rows of values (numbers, texts; NaN and None as empty cells)
    with their top-left corner at the cell a reference names. Gives the
    range written, or None for no rows."""
    sheet, column0, row0 = _origin(cell_range(doc, reference))
    if not rows or not rows[0]:
        return None
    height, width = len(rows), max(len(row) for row in rows)
    target = sheet.getCellRangeByPosition(column0, row0, column0 + width - 1, row0 + height - 1)
    empty = []
    data = []
    for i, row in enumerate(rows):
        cells = []
        for j in range(width):
            value = row[j] if j < len(row) else None
            if value is None or (isinstance(value, float) and math.isnan(value)):
                empty.append((j, i))
                value = ""
            cells.append(value)
        data.append(tuple(cells))
    target.setDataArray(tuple(data))
    for j, i in empty:  # an empty text would still be a cell with content
        target.getCellByPosition(j, i).setString("")
    return target


def get_global(doc, name, reference):
    """Writes global `name` at the cell a reference names, sized to its
    value: a matrix (missing values as empty cells), a string in one cell,
    a string array."""
    value = workspace().get(name)
    if isinstance(value, str):
        rows = [[value]]
    elif hasattr(value, "tolist"):
        rows = value.tolist()
    else:
        rows = value
    return write_block(doc, reference, rows)


# ---- running code ----

def output_sheet(doc):
    """The sheet that shows printed output, made when missing and emptied."""
    sheets = doc.Sheets
    if not sheets.hasByName(OUTPUT_SHEET):
        sheets.insertNewByName(OUTPUT_SHEET, sheets.Count)
    sheet = sheets.getByName(OUTPUT_SHEET)
    sheet.clearContents(_all_content())
    return sheet


def _all_content():
    from com.sun.star.sheet.CellFlags import VALUE, DATETIME, STRING, ANNOTATION, FORMULA
    return VALUE | DATETIME | STRING | ANNOTATION | FORMULA


def show_output(doc, text):
    """Puts printed text on the output sheet, one line a row from A1."""
    lines = text.split("\n")
    if lines and lines[-1] == "":
        lines.pop()
    sheet = output_sheet(doc)
    if lines:
        sheet.getCellRangeByPosition(0, 0, 0, len(lines) - 1).setDataArray(
            tuple((line,) for line in lines))


def run_code(doc, code, status_reference):
    """Runs engine code; its printed output goes to the output sheet, and
    the cell `status_reference` names receives "ok" or the error text of a
    failure. Gives True for success."""
    try:
        output = workspace().run(code)
        ok, status = True, "ok"
    except vantrel_ge.VantrelError as error:
        output, ok, status = error.output, False, error.text.strip()
    show_output(doc, output)
    write_block(doc, status_reference, [[status]])
    return ok


def run_code_cell(doc, code_reference, status_reference=None):
    """Runs the code held in a cell; the status goes to the cell on its
    right unless another is named."""
    cells = cell_range(doc, code_reference)
    code = cells.getCellByPosition(0, 0).String
    if status_reference is None:
        sheet, column, row = _origin(cells)
        status_reference = _cell_name(sheet, column + 1, row)
    return run_code(doc, code, status_reference)


# ---- batches over rows ----

class StatusBar:
    """Progress in Calc's status bar (nothing for a document without a
    window)."""

    def __init__(self, doc, caption, total):
        self.indicator = None
        try:
            self.indicator = doc.CurrentController.Frame.createStatusIndicator()
            self.indicator.start(caption, max(total, 1))
        except Exception:
            self.indicator = None

    def show(self, done, total):
        if self.indicator is not None:
            self.indicator.setText("%s: %d of %d calls" % (BATCH_CAPTION, done, total))
            self.indicator.setValue(done)

    def end(self):
        if self.indicator is not None:
            self.indicator.end()


def batch_rows(doc, procedure, reference, target_reference=None, status_reference=None):
    """Calls engine procedure `procedure` once for each row of the range,
    with the row as a 1 x n matrix, as one threaded batch, and writes each
    call's first result (column by column, as the batch gathers it) in the
    row beside it: from the cell right of the range's top-right corner,
    unless a target is named. Failed calls leave their row empty; the cell
    `status_reference` names (when given) receives "ok" or one line per
    failed call. Gives the vantrel_ge.BatchMapResult."""
    cells = cell_range(doc, reference)
    rows = range_values(cells)
    if target_reference is None:
        sheet, column, row = _origin(cells)
        width = len(rows[0]) if rows else 0
        target_reference = _cell_name(sheet, column + width, row)
    calls = [([row],) for row in rows]  # each row a 1 x n matrix
    bar = StatusBar(doc, BATCH_CAPTION, len(rows))
    try:
        result = vantrel_ge.mapping.map_in_workspace(workspace(), procedure, calls,
                                                     on_progress=bar.show)
    finally:
        bar.end()
    matrix = result.matrix.tolist() if hasattr(result.matrix, "tolist") else result.matrix
    write_block(doc, target_reference, matrix)
    if status_reference is not None:
        status = "\n".join(str(failure) for failure in result.failures) or "ok"
        write_block(doc, status_reference, [[status]])
    return result
