#!/usr/bin/env python3
"""Writes bindings/vba/VantrelGE.bas: the Declare statements and record types
of every export, for spreadsheet macro hosts.

Read from include/vantrel_ge.h (the plain exports, declared with GE_API, and
the three records) and cmake/overload_exports.cmake (the overloads of class
Vantrel and their Microsoft-compiler names, bound under an alias each).
Run it whenever the header or the overload table changes; the result is
committed. With --check it writes nothing and fails when the committed
module is not what it would write.

The module has three branches, one for each kind of macro host:
  VBA7 and Win64   the 64-bit DLL: PtrSafe, pointers as LongPtr; a record
                   passed by value travels as a pointer to a copy, so ByRef
                   of the record matches
  VBA7, 32-bit     the 32-bit DLL: PtrSafe, LongPtr (4 bytes there)
  older hosts      the 32-bit DLL: no PtrSafe, pointers as Long
In the 32-bit branches a record passed by value is spelled out as the
by-value 32-bit words it occupies on the stack, behind a public wrapper that
takes the record and copies its bytes into them: 32-bit hosts cannot pass a
user-defined type by value.
"""
import os
import re
import sys
from dataclasses import dataclass, replace

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
HEADER = os.path.join(ROOT, "include", "vantrel_ge.h")
OVERLOAD_TABLE = os.path.join(ROOT, "cmake", "overload_exports.cmake")
OUTPUT = os.path.join(ROOT, "bindings", "vba", "VantrelGE.bas")
LIBRARY = "vantrel_ge.dll"

# Overloads whose parameter lists differ in more than a name against an
# index. Each new overload of that kind needs its alias here.
OVERLOAD_ALIASES = {
    "ArgCopy(int workspace, char *name, int list, int index)": "ArgCopyToGlobal",
    "ArgCopy(int toList, int toIndex, int fromList, int fromIndex)": "ArgCopyToArg",
    "ArgMove(int workspace, char *name, int list, int index)": "ArgMoveToGlobal",
    "ArgMove(int toList, int toIndex, int fromList, int fromIndex)": "ArgMoveToArg",
    "SymCopy(int toWorkspace, char *toName, int fromWorkspace, char *fromName)": "SymCopyToGlobal",
    "SymCopy(int list, int index, int workspace, char *name)": "SymCopyToArg",
    "SymMove(int toWorkspace, char *toName, int fromWorkspace, char *fromName)": "SymMoveToGlobal",
    "SymMove(int list, int index, int workspace, char *name)": "SymMoveToArg",
    "ExecProc(char *procName)": "ExecProc",
    "ExecProc(char *procName, int inputList, int resultList)": "ExecProcWithLists",
    "ThreadBegin()": "ThreadBegin",
    "ThreadBegin(char *name, int argIndex)": "ThreadBeginGather",
    "WorkspaceCreate()": "WorkspaceCreate",
    "WorkspaceCreate(int id)": "WorkspaceCreateId",
    "WorkspaceClear()": "WorkspaceClear",
    "WorkspaceClear(int id)": "WorkspaceClearId",
    "OutputShow()": "OutputShow",
    "OutputShow(char *text)": "OutputShowText",
    "KeyPut(char *key)": "KeyPut",
    "KeyPut(char *key, int seconds)": "KeyPutTimed",
}

# Parameter names of the header that are keywords of the macro language or
# names of the module's own functions.
PARAMETER_RENAMES = {"type": "kind", "on": "isOn", "threadSafe": "threadSafeFlag"}
VBA_KEYWORDS = {
    "and", "any", "as", "boolean", "byref", "byte", "byval", "call", "case", "close", "const",
    "currency", "date", "declare", "dim", "do", "double", "each", "else", "elseif", "empty",
    "end", "enum", "eqv", "erase", "error", "event", "exit", "false", "for", "friend",
    "function", "get", "global", "gosub", "goto", "if", "imp", "implements", "in", "input",
    "integer", "is", "let", "lib", "like", "lock", "long", "longlong", "longptr", "loop",
    "lset", "me", "mod", "new", "next", "not", "nothing", "null", "on", "open", "option",
    "optional", "or", "paramarray", "preserve", "print", "private", "public", "put",
    "raiseevent", "redim", "rem", "resume", "return", "rset", "seek", "select", "set",
    "single", "static", "stop", "string", "sub", "then", "to", "true", "type", "typeof",
    "unlock", "until", "variant", "wend", "while", "with", "withevents", "write", "xor",
}
RECORDS = ("Mat2DStruct", "StrStruct", "StringStruct")
# A statement may continue over at most 24 lines after its first.
MAX_CONTINUATIONS = 24


@dataclass
class Param:
    c_type: str  # without const and without the name, e.g. "char *"
    name: str

    @property
    def base(self):
        return self.c_type.replace("*", "").strip()

    @property
    def stars(self):
        return self.c_type.count("*")


@dataclass
class Function:
    c_name: str  # the name in the header; for an overload its declaration
    export: object  # the name the DLL exports; for an overload (32-bit, 64-bit)
    public: str  # the name macro code calls
    result: str
    params: list
    overload: bool


@dataclass
class Flavour:
    title: str
    bits: int
    pointer: str  # the macro type of a pointer
    ptrsafe: bool


FLAVOURS = {
    "win64": Flavour("64-bit hosts: the 64-bit DLL", 64, "LongPtr", True),
    "vba7_32": Flavour("32-bit hosts with VBA7: the 32-bit DLL", 32, "LongPtr", True),
    "vba6": Flavour("older 32-bit hosts: the 32-bit DLL", 32, "Long", False),
}


def fail(message):
    sys.exit(f"macro-declarations.py: {message}")


def parse_params(text):
    text = text.strip()
    if text in ("", "void"):
        return []
    params = []
    for part in text.split(","):
        part = re.sub(r"\bconst\b", "", part).strip()
        # the type, then the name after a blank or a star
        match = re.fullmatch(r"([A-Za-z_][\w\s]*?)\s*(\**)\s*\b([A-Za-z_]\w*)", part)
        if not match or not (match.group(2) or re.search(r"\s$", part[:match.start(3)])):
            fail(f"cannot read parameter '{part}'")
        params.append(Param(f"{match.group(1)} {match.group(2)}".strip(), match.group(3)))
    return params


def read_header():
    """The header's sections, plain exports and records, in header order."""
    text = open(HEADER).read()

    def comment(match):
        banner = re.match(r"/\* ---- (.+?) ----", match.group(0))
        return f"@SECTION {banner.group(1)}@;" if banner else " "

    text = re.sub(r"/\*.*?\*/", comment, text, flags=re.S)
    text = re.sub(r"//[^\n]*", " ", text)
    items = []
    pattern = (r"@SECTION (?P<section>.+?)@;"
               r"|GE_API\((?P<result>[^)]*)\)\s*(?P<name>[A-Za-z_]\w*)\s*\((?P<params>[^)]*)\)\s*;")
    for match in re.finditer(pattern, text):
        if match.group("section"):
            items.append(("section", match.group("section")))
        else:
            result = re.sub(r"\s+", " ", match.group("result")).strip()
            items.append(("function", Function(match.group("name"), match.group("name"),
                                               match.group("name"), result,
                                               parse_params(match.group("params")), False)))
    records = {}
    for match in re.finditer(r"typedef struct (\w+) \{(.*?)\}\s*\1\s*;", text, re.S):
        fields = []
        for field in match.group(2).split(";"):
            field = field.strip()
            if not field:
                continue
            parts = re.fullmatch(r"([A-Za-z_]\w*)\s*(\**)\s*(\w+)(?:\[(\d+)\])?", field)
            if not parts:
                fail(f"cannot read field '{field}' of {match.group(1)}")
            fields.append((parts.group(1), len(parts.group(2)), parts.group(3),
                           int(parts.group(4)) if parts.group(4) else None))
        records[match.group(1)] = fields
    for name in RECORDS:
        if name not in records:
            fail(f"the header defines no record {name}")
    members = re.search(r"class Vantrel \{(.*?)\n\};", text, re.S)
    declared = [f"{name}({params.strip() if params.strip() != 'void' else ''})"
                for name, params in re.findall(r"GE_MEMBER_\(int\)\s*(\w+)\s*\(([^)]*)\)\s*;",
                                               members.group(1) if members else "")]
    return items, records, [re.sub(r"\s+", " ", d) for d in declared]


def read_overloads(declared_in_header):
    text = open(OVERLOAD_TABLE).read()
    rows = [row.split("|") for row in re.findall(r'^\s*"([^"]+)"', text, re.M)]
    if [row[0] for row in rows] != declared_in_header:
        fail("cmake/overload_exports.cmake does not list the overloads of the header's class "
             "Vantrel: run scripts/overload-names.py first")
    overloads = []
    for declaration, _gcc, _bytes, ms32, ms64 in rows:
        name, params = re.fullmatch(r"(\w+)\((.*)\)", declaration).groups()
        overloads.append((declaration, name, parse_params(params), ms32, ms64))
    return overloads


def overload_aliases(overloads):
    """The public name of each overload: ByName/ByIndex for a pair that
    differs only in a name against an index, else the table above."""
    aliases = {}
    by_name = {}
    for declaration, name, params, _, _ in overloads:
        by_name.setdefault(name, []).append((declaration, params))
    for name, group in by_name.items():
        if len(group) == 2 and len(group[0][1]) == len(group[1][1]):
            differing = [i for i, (a, b) in enumerate(zip(group[0][1], group[1][1]))
                         if a.c_type != b.c_type]
            last = len(group[0][1]) - 1
            kinds = {f"{params[last].c_type} {params[last].name}" for _, params in group}
            if differing == [last] and kinds == {"char * name", "int index"}:
                for declaration, params in group:
                    kind = params[differing[0]].c_type
                    aliases[declaration] = name + ("ByName" if kind == "char *" else "ByIndex")
                continue
        for declaration, _ in group:
            if declaration not in OVERLOAD_ALIASES:
                fail(f"no macro name for the overload {declaration}: add one to OVERLOAD_ALIASES")
            aliases[declaration] = OVERLOAD_ALIASES[declaration]
    return aliases


def record_size(fields, bits):
    """Size of a record as the C compiler lays it out for the pointer size."""
    offset, largest = 0, 1
    for base, stars, _name, count in fields:
        if stars:
            size = align = bits // 8
        elif base == "char":
            size, align = count or 1, 1
        elif base == "int":
            size = align = 4
        else:
            fail(f"no macro field type for C type {base}")
        offset = (offset + align - 1) // align * align + size
        largest = max(largest, align)
    return (offset + largest - 1) // largest * largest


def vba_name(name):
    name = PARAMETER_RENAMES.get(name, name)
    if name.lower() in VBA_KEYWORDS:
        fail(f"parameter name {name} is a keyword of the macro language: rename it in "
             "PARAMETER_RENAMES")
    return name


def param_forms(param, flavour, records):
    """The macro parameters one C parameter becomes: a list of
    (ByVal/ByRef, name, macro type)."""
    name = vba_name(param.name)
    base, stars = param.base, param.stars
    if stars == 0 and base in ("int", "unsigned", "unsigned int"):
        return [("ByVal", name, "Long")]
    if stars == 0 and base == "double":
        return [("ByVal", name, "Double")]
    if stars == 0 and base in records:
        if flavour.bits == 64:
            return [("ByRef", name, base)]
        words = record_size(records[base], 32) // 4
        return [("ByVal", f"{name}{i}", "Long") for i in range(words)]
    if stars == 1 and base == "char":
        return [("ByVal", name, "String")]
    if stars == 1 and base == "int":
        return [("ByRef", name, "Long")]
    if stars == 1 and base == "double":
        return [("ByRef", name, "Double")]
    if stars == 1 and base in records:
        return [("ByRef", name, base)]
    if stars == 1 and base == "void":
        return [("ByVal", name, flavour.pointer)]
    if stars == 2 and base == "char":
        # the first entry of a table of text pointers
        return [("ByRef", name, flavour.pointer)]
    fail(f"no macro form for parameter '{param.c_type} {param.name}'")


def result_type(result, flavour):
    if result == "int":
        return "Long"
    if result == "void *":
        return flavour.pointer
    fail(f"no macro form for result type '{result}'")


def by_value_records(function, records):
    return [p for p in function.params if p.stars == 0 and p.base in records]


def statement(head, params, tail=""):
    """One statement with its parameters, continued over lines as needed."""
    indent = " " * (len(head) - len(head.lstrip()) + 4)
    lines, line = [], head + "("
    for i, param in enumerate(params):
        piece = param + (", " if i + 1 < len(params) else "")
        if len(line) + len(piece) > 100 and line.strip() not in ("", "("):
            lines.append(line.rstrip() + " _")
            line = indent
        line += piece
    lines.append(line + ")" + tail)
    if len(lines) - 1 > MAX_CONTINUATIONS:
        fail(f"statement too long for the macro language: {head}")
    return lines


def declare(function, flavour, records, public_name, scope):
    forms = [f for p in function.params for f in param_forms(p, flavour, records)]
    params = [f"{passing} {name} As {vba_type}" for passing, name, vba_type in forms]
    ptrsafe = "PtrSafe " if flavour.ptrsafe else ""
    alias = f' Alias "{function.export}"' if function.export != public_name else ""
    head = f'{scope} Declare {ptrsafe}Function {public_name} Lib "{LIBRARY}"{alias} '
    return statement(head, params, f" As {result_type(function.result, flavour)}")


def wrapper(function, flavour, records, raw_name):
    """A public function that takes the by-value records by reference and
    passes their bytes on as the words of the stack."""
    params, arguments, body = [], [], []
    for p in function.params:
        name = vba_name(p.name)
        if p.stars == 0 and p.base in records:
            size = record_size(records[p.base], 32)
            words = f"{name}Words"
            params.append(f"ByRef {name} As {p.base}")
            body.append(f"    Dim {words}(0 To {size // 4 - 1}) As Long")
            body.append(f"    CopyMemory {words}(0), {name}, {size}")
            arguments += [f"{words}({i})" for i in range(size // 4)]
        else:
            ((passing, vname, vba_type),) = param_forms(p, flavour, records)
            params.append(f"{passing} {vname} As {vba_type}")
            arguments.append(vname)
    lines = statement(f"Public Function {function.public}", params,
                      f" As {result_type(function.result, flavour)}")
    lines += body
    lines += statement(f"    {function.public} = {raw_name}", arguments)
    lines.append("End Function")
    return lines


def record_type(name, fields, flavour):
    lines = [f"Public Type {name}"]
    for base, stars, field, count in fields:
        if stars:
            vba_type = flavour.pointer
        elif base == "char" and count:
            lines.append(f"    {field}(0 To {count - 1}) As Byte")
            continue
        elif base == "int":
            vba_type = "Long"
        else:
            fail(f"no macro field type for {base} {field}")
        lines.append(f"    {field} As {vba_type}")
    lines.append("End Type")
    return lines


def branch(flavour, items, records):
    lines = [f"' ---- {flavour.title} ----", ""]
    for name in RECORDS:
        lines += record_type(name, records[name], flavour) + [""]
    wrappers = []
    if flavour.bits == 32:
        ptrsafe = "PtrSafe " if flavour.ptrsafe else ""
        lines.append("' Copies a record's bytes into the words that stand for it on the stack.")
        lines.append(f'Private Declare {ptrsafe}Sub CopyMemory Lib "kernel32" Alias "RtlMoveMemory" '
                     f"(ByRef destination As Any, ByRef source As Any, ByVal length As Long)")
        lines.append("")
    for position, (kind, item) in enumerate(items):
        if kind == "section":
            if position + 1 == len(items) or items[position + 1][0] == "section":
                continue  # a section that declares nothing
            if lines[-1] != "":
                lines.append("")
            lines.append(f"' {item}")
            continue
        function = item
        if function.overload:  # its Microsoft name for this pointer size
            function = replace(function, export=function.export[1 if flavour.bits == 64 else 0])
        if flavour.bits == 32 and by_value_records(function, records):
            raw = "Raw" + function.public
            lines += declare(function, flavour, records, raw, "Private")
            wrappers.append(wrapper(function, flavour, records, raw))
        else:
            lines += declare(function, flavour, records, function.public, "Public")
    if wrappers:
        lines += ["", "' The entry points that take a record by value, as macro code calls them."]
        for w in wrappers:
            lines += [""] + w
    return lines


def module_text():
    items, records, declared = read_header()
    overloads = read_overloads(declared)
    aliases = overload_aliases(overloads)
    items.append(("section", "Overloaded entry points (class Vantrel), by their Microsoft "
                             "names"))
    for declaration, _name, params, ms32, ms64 in overloads:
        items.append(("function", Function(declaration, (ms32, ms64), aliases[declaration], "int",
                                           params, True)))
    names = [item.public.lower() for kind, item in items if kind == "function"]
    clashes = sorted({n for n in names if names.count(n) > 1})
    if clashes:
        fail(f"macro names that differ only in case or repeat: {clashes}")
    taken = set(names) | {r.lower() for r in RECORDS}
    for kind, item in items:
        for p in item.params if kind == "function" else []:
            if vba_name(p.name).lower() in taken:
                fail(f"parameter {p.name} of {item.c_name} is also the name of a function or "
                     "record of the module: rename it in PARAMETER_RENAMES")

    lines = [
        'Attribute VB_Name = "VantrelGE"',
        "' Declarations of every export of vantrel_ge.dll, for spreadsheet macro hosts.",
        "' Written by scripts/macro-declarations.py from include/vantrel_ge.h and",
        "' cmake/overload_exports.cmake: do not edit; run the script again instead.",
        "' The header says what each operation does. Texts are passed ByVal As String",
        "' (the host hands the DLL an ANSI copy); a buffer the DLL fills is a String",
        "' sized beforehand, e.g. String$(2048, vbNullChar). The overloads of class",
        "' Vantrel are bound by their Microsoft-compiler names under an alias each.",
        "' Records passed by value: 64-bit hosts pass a pointer to a copy, so they are",
        "' declared ByRef there; 32-bit hosts cannot pass a record by value, so its",
        "' bytes go as by-value Longs behind a wrapper of the same name and form.",
        "Option Explicit",
        "",
        "#If VBA7 Then",
        "#If Win64 Then",
    ]
    lines += branch(FLAVOURS["win64"], items, records)
    lines += ["", "#Else", ""]
    lines += branch(FLAVOURS["vba7_32"], items, records)
    lines += ["", "#End If", "#Else", ""]
    lines += branch(FLAVOURS["vba6"], items, records)
    lines += ["", "#End If"]
    text = "\r\n".join(lines) + "\r\n"
    if any(ord(c) > 127 for c in text):
        fail("the module must be plain ASCII")
    return text


def main():
    text = module_text()
    if sys.argv[1:] == ["--check"]:
        old = open(OUTPUT, "rb").read().decode("ascii") if os.path.exists(OUTPUT) else ""
        if old != text:
            fail(f"{os.path.relpath(OUTPUT, ROOT)} is out of date: run scripts/macro-declarations.py")
        print(f"{os.path.relpath(OUTPUT, ROOT)} is up to date")
        return
    if sys.argv[1:]:
        fail("usage: macro-declarations.py [--check]")
    os.makedirs(os.path.dirname(OUTPUT), exist_ok=True)
    with open(OUTPUT, "wb") as out:
        out.write(text.encode("ascii"))
    count = text.count(" Declare ")
    print(f"{count} declarations written to {os.path.relpath(OUTPUT, ROOT)}")


if __name__ == "__main__":
    main()
