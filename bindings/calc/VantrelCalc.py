"""Vantrel GE5 macros for LibreOffice Calc (Tools > Macros > Run Macro >
My Macros > VantrelCalc). They run in Calc's own Python and drive the
engine through the vantrel_ge package, installed beside this file in
pythonpath/ by bindings/calc/install.sh.

    PutSelection     the selected range into the engine as a matrix, under a
                     name asked for (empty cells are missing values)
    PutNamedRanges   every named range of the document under its own name
    RunCodeCell      the engine code in the selected cell; printed output on
                     the sheet "Output", "ok" or the error text in the cell
                     on the right
    GetGlobal        a global, asked for by name, at the selected cell, sized
                     to its matrix (missing values as empty cells)
    BatchRows        a procedure, asked for by name, called once per row of
                     the selected range as one threaded batch; the results
                     beside the range, progress in the status bar

run_steps(url, steps) does the same on a workbook file without a window, for
scripts driving Calc through its script provider.
"""

import uno

import vantrel_sheet


def _document():
    return XSCRIPTCONTEXT.getDocument()  # noqa: F821 (given by Calc)


def _selection_name(doc):
    selection = doc.CurrentSelection
    if not hasattr(selection, "getRangeAddress"):
        raise ValueError("select one cell range first")
    return selection.AbsoluteName


def _ask(title, label, default=""):
    """A one-line text asked for in a small dialog; None when cancelled."""
    ctx = XSCRIPTCONTEXT.getComponentContext()  # noqa: F821
    manager = ctx.ServiceManager
    model = manager.createInstanceWithContext("com.sun.star.awt.UnoControlDialogModel", ctx)
    model.Width, model.Height, model.Title = 180, 62, title
    parts = [("label", "FixedText", (6, 6, 168, 10), {"Label": label}),
             ("text", "Edit", (6, 18, 168, 14), {"Text": default}),
             ("ok", "Button", (70, 40, 50, 14), {"Label": "OK", "PushButtonType": 1,
                                                  "DefaultButton": True}),
             ("cancel", "Button", (124, 40, 50, 14), {"Label": "Cancel", "PushButtonType": 2})]
    for name, kind, (x, y, w, h), properties in parts:
        control = model.createInstance("com.sun.star.awt.UnoControl%sModel" % kind)
        control.PositionX, control.PositionY, control.Width, control.Height = x, y, w, h
        for key, value in properties.items():
            setattr(control, key, value)
        model.insertByName(name, control)
    dialog = manager.createInstanceWithContext("com.sun.star.awt.UnoControlDialog", ctx)
    dialog.setModel(model)
    dialog.createPeer(manager.createInstanceWithContext("com.sun.star.awt.Toolkit", ctx), None)
    answer = dialog.getControl("text").Text.strip() if dialog.execute() == 1 else None
    dialog.dispose()
    return answer or None


def _report(doc, text):
    """A failure of an interactive macro on the output sheet."""
    vantrel_sheet.show_output(doc, text)
    doc.CurrentController.setActiveSheet(doc.Sheets.getByName(vantrel_sheet.OUTPUT_SHEET))


def _interactive(action):
    def macro(*_):
        doc = _document()
        try:
            action(doc)
        except Exception as error:  # shown to the user, never lost in Calc's log
            _report(doc, "%s failed: %s" % (action.__name__, getattr(error, "text", error)))
    macro.__name__ = action.__name__
    return macro


@_interactive
def PutSelection(doc):
    reference = _selection_name(doc)
    name = _ask("Vantrel: put the selection", "Global name for %s:" % reference)
    if name:
        vantrel_sheet.put_range(doc, reference, name)


@_interactive
def PutNamedRanges(doc):
    for name in doc.NamedRanges.ElementNames:
        vantrel_sheet.put_range(doc, name, name)


@_interactive
def RunCodeCell(doc):
    vantrel_sheet.run_code_cell(doc, _selection_name(doc))


@_interactive
def GetGlobal(doc):
    reference = _selection_name(doc).split(":")[0]
    name = _ask("Vantrel: get a global", "Global to write at %s:" % reference)
    if name:
        vantrel_sheet.get_global(doc, name, reference)


@_interactive
def BatchRows(doc):
    reference = _selection_name(doc)
    procedure = _ask("Vantrel: batch over rows", "Procedure to call for each row of %s:"
                     % reference)
    if procedure:
        vantrel_sheet.batch_rows(doc, procedure, reference)


# ---- without a window ----

STEPS = {
    "put": vantrel_sheet.put_range,           # reference, global name
    "run": vantrel_sheet.run_code,            # code text, status cell
    "run_cell": vantrel_sheet.run_code_cell,  # code cell[, status cell]
    "get": vantrel_sheet.get_global,          # global name, target cell
    "batch": vantrel_sheet.batch_rows,        # procedure, range[, target[, status cell]]
}


def _property(name, value):
    item = uno.createUnoStruct("com.sun.star.beans.PropertyValue")
    item.Name, item.Value = name, value
    return item


def run_steps(url, steps):
    """Opens the workbook at `url` hidden, carries out the steps (each a
    sequence: a STEPS name and its arguments), saves and closes it. Gives
    one line per step: "ok" or why it failed; a step that fails does not
    stop the others."""
    desktop = XSCRIPTCONTEXT.getDesktop()  # noqa: F821
    doc = desktop.loadComponentFromURL(url, "_blank", 0, (_property("Hidden", True),))
    if doc is None:
        return "cannot open " + url
    lines = []
    try:
        for step in steps:
            name, arguments = step[0], tuple(step[1:])
            try:
                outcome = STEPS[name](doc, *arguments)
                lines.append("failed" if outcome is False else "ok")
            except Exception as error:
                lines.append("%s: %s" % (name, getattr(error, "text", error)))
        doc.store()
    finally:
        doc.close(True)
    return "\n".join(lines)


g_exportedScripts = (PutSelection, PutNamedRanges, RunCodeCell, GetGlobal, BatchRows)
