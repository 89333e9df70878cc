"""What a test needs around a headless Calc: a private profile with the
macros installed, soffice started on a local UNO pipe, the workbook made
and the saved cells read back from the file itself (no Calc involved)."""

import os
import shutil
import subprocess
import time
import xml.etree.ElementTree as ElementTree
import zipfile

NS = {
    "table": "urn:oasis:names:tc:opendocument:xmlns:table:1.0",
    "office": "urn:oasis:names:tc:opendocument:xmlns:office:1.0",
    "text": "urn:oasis:names:tc:opendocument:xmlns:text:1.0",
}
CONNECT_SECONDS = 60


def _q(prefix, name):
    return "{%s}%s" % (NS[prefix], name)


def read_sheets(path):
    """Every sheet of a saved .ods as {name: {(row, col): value}} with rows
    and columns from 0: floats for numbers, str for texts; empty cells are
    absent."""
    with zipfile.ZipFile(path) as archive:
        root = ElementTree.fromstring(archive.read("content.xml"))
    sheets = {}
    for table in root.iter(_q("table", "table")):
        cells, row = {}, 0
        for row_element in table.iter(_q("table", "table-row")):
            rows = int(row_element.get(_q("table", "number-rows-repeated"), "1"))
            column = 0
            for cell in row_element:
                if cell.tag not in (_q("table", "table-cell"), _q("table", "covered-table-cell")):
                    continue
                columns = int(cell.get(_q("table", "number-columns-repeated"), "1"))
                kind = cell.get(_q("office", "value-type"))
                value = None
                if kind == "float":
                    value = float(cell.get(_q("office", "value")))
                elif kind == "string":
                    value = "\n".join("".join(p.itertext()) for p in cell.iter(_q("text", "p")))
                if value is not None:
                    for r in range(rows):
                        for c in range(columns):
                            cells[(row + r, column + c)] = value
                column += columns
            row += rows
        sheets[table.get(_q("table", "name"))] = cells
    return sheets


def read_sheets_of(doc):
    """The same as read_sheets for an open document: the used area of each
    sheet, with empty cells absent."""
    sheets = {}
    for sheet in doc.Sheets:
        cursor = sheet.createCursor()
        cursor.gotoEndOfUsedArea(False)
        end = cursor.getRangeAddress()
        values = {}
        for row in range(end.EndRow + 1):
            for column in range(end.EndColumn + 1):
                cell = sheet.getCellByPosition(column, row)
                kind = cell.Type.value
                if kind == "VALUE":
                    values[(row, column)] = cell.Value
                elif kind in ("TEXT", "FORMULA"):
                    values[(row, column)] = cell.String
        sheets[sheet.Name] = values
    return sheets


class HeadlessCalc:
    """soffice --headless on a private profile, reached over a UNO pipe."""

    def __init__(self, folder, repository, library):
        self.folder = folder
        self.profile = os.path.join(folder, "profile")
        self.pipe = "vantrel_calc_%d" % os.getpid()
        subprocess.run([os.path.join(repository, "bindings", "calc", "install.sh"),
                        "--profile", os.path.join(self.profile, "user"), "--library", library],
                       check=True, stdout=subprocess.DEVNULL)
        environment = dict(os.environ)
        environment.pop("DISPLAY", None)
        environment.pop("VANTREL_GE_LIBRARY", None)  # the macros use the installed copy
        self.process = subprocess.Popen(
            [shutil.which("soffice"), "--headless", "--invisible", "--norestore", "--nologo",
             "--nodefault", "--nolockcheck",
             "-env:UserInstallation=file://" + self.profile,
             "--accept=pipe,name=%s;urp;StarOffice.ComponentContext" % self.pipe],
            env=environment, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.context = self._connect()
        manager = self.context.ServiceManager
        self.desktop = manager.createInstanceWithContext("com.sun.star.frame.Desktop",
                                                         self.context)

    def _connect(self):
        import uno
        local = uno.getComponentContext()
        resolver = local.ServiceManager.createInstanceWithContext(
            "com.sun.star.bridge.UnoUrlResolver", local)
        deadline = time.monotonic() + CONNECT_SECONDS
        while True:
            try:
                return resolver.resolve(
                    "uno:pipe,name=%s;urp;StarOffice.ComponentContext" % self.pipe)
            except Exception:
                if time.monotonic() > deadline or self.process.poll() is not None:
                    raise RuntimeError("headless Calc did not answer on its pipe")
                time.sleep(0.2)

    def macro(self, module, function):
        """A Python macro of the profile, to be invoked inside Calc."""
        manager = self.context.ServiceManager
        factory = manager.createInstanceWithContext(
            "com.sun.star.script.provider.MasterScriptProviderFactory", self.context)
        provider = factory.createScriptProvider("")
        return provider.getScript(
            "vnd.sun.star.script:%s.py$%s?language=Python&location=user" % (module, function))

    def close(self):
        try:
            self.desktop.terminate()
        except Exception:
            pass  # a terminating office drops the bridge before answering
        try:
            self.process.wait(20)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()


def properties(**values):
    import uno
    items = []
    for name, value in values.items():
        item = uno.createUnoStruct("com.sun.star.beans.PropertyValue")
        item.Name, item.Value = name, value
        items.append(item)
    return tuple(items)


def file_url(path):
    return "file://" + os.path.abspath(path)
