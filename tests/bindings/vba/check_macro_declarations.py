#!/usr/bin/python3
"""Checks the macro module bindings/vba/VantrelGE.bas against a built DLL and
the public header, the way a macro host would meet them:

  - every name the module declares in vantrel_ge.dll (its Alias, or its own
    name) is in the DLL's export table;
  - every export the header declares (plain names, and the overloads of class
    Vantrel under their Microsoft names for this pointer size) is declared;
  - each declaration passes what the header's parameters need: numbers
    ByVal, pointers ByRef (or ByVal String for texts, ByVal LongPtr for
    untyped blocks), a record passed by value as its words ByVal Long on
    32-bit and ByRef on 64-bit; on 32-bit the stack bytes equal those the
    compiler gave each overload;
  - the record types have the header's field offsets and sizes;
  - macro code sees one set of public names and forms in every branch, and
    each by-value wrapper copies the whole record into the words it passes;
  - the module is CRLF, plain ASCII text that a macro editor accepts
    (no keyword as a name, no name twice, lines and continuations in bounds).

The branches of the module are chosen by evaluating its #If directives for
the hosts that load this DLL: VBA7 with Win64 for a 64-bit DLL, VBA7 and
older hosts for a 32-bit one.

Usage: check_macro_declarations.py --module M --header H --overloads O
                                   --objdump OBJDUMP --dll DLL --pointer-size 4|8
       [--self-test]   also check that broken copies of the module fail
"""
import argparse
import re
import subprocess
import sys

LIBRARY = "vantrel_ge.dll"
RECORDS = ("Mat2DStruct", "StrStruct", "StringStruct")
KEYWORDS = {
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


# ---- The header and the overload table ----

def c_params(text):
    text = text.strip()
    if text in ("", "void"):
        return []
    params = []
    for part in text.split(","):
        part = re.sub(r"\bconst\b", " ", part)
        match = re.fullmatch(r"\s*(\w+(?:\s+\w+)*?)\s*(\**)\s*\b\w+\s*", part)
        if not match:
            raise SystemExit(f"cannot read the header's parameter '{part}'")
        params.append((match.group(1), len(match.group(2))))
    return params


def read_header(path):
    text = re.sub(r"/\*.*?\*/", " ", open(path).read(), flags=re.S)
    text = re.sub(r"//[^\n]*", " ", text)
    functions = {}
    for result, name, params in re.findall(
            r"GE_API\(([^)]*)\)\s*(\w+)\s*\(([^)]*)\)\s*;", text):
        functions[name] = (re.sub(r"\s+", "", result), c_params(params))
    records = {}
    for name, body in re.findall(r"typedef struct (\w+) \{(.*?)\}\s*\w+\s*;", text, re.S):
        fields = []
        for field in filter(None, (f.strip() for f in body.split(";"))):
            base, stars, field_name, count = re.fullmatch(
                r"(\w+)\s*(\**)\s*(\w+)(?:\[(\d+)\])?", field).groups()
            fields.append((field_name, base, len(stars), int(count or 1)))
        records[name] = fields
    return functions, records


def read_overloads(path):
    """Declaration -> (32-bit stack bytes, Microsoft 32-bit name, 64-bit name)."""
    overloads = {}
    for row in re.findall(r'^\s*"([^"]+)"', open(path).read(), re.M):
        declaration, _gcc, stack, ms32, ms64 = row.split("|")
        overloads[declaration] = (int(stack), ms32, ms64)
    return overloads


def c_layout(fields, bits):
    """[(field, offset)], size of a C record."""
    offsets, offset, largest = [], 0, 1
    for name, base, stars, count in fields:
        if stars:
            size = align = bits // 8
        elif base == "char":
            size, align = count, 1
        else:
            size = align = 4
        offset = -(-offset // align) * align
        offsets.append((name, offset))
        offset += size
        largest = max(largest, align)
    return offsets, -(-offset // largest) * largest


# ---- The DLL ----

def dll_exports(objdump, dll):
    dump = subprocess.run([objdump, "-p", dll], check=True, capture_output=True,
                          text=True).stdout
    names, in_table = set(), False
    for line in dump.splitlines():
        if line.startswith("[Ordinal/Name Pointer] Table"):
            in_table = True
        elif in_table:
            match = re.match(r"\s*\[\s*\d+\]\s+(\S+)$", line)
            if not match:
                break
            names.add(match.group(1))
    if not names:
        raise SystemExit(f"no export table in {dll}")
    return names


# ---- The module ----

class Environment:
    def __init__(self, title, vba7, win64):
        self.title, self.vba7, self.win64 = title, vba7, win64
        self.bits = 64 if win64 else 32
        # the type of a pointer in this branch
        self.pointer = "LongPtr" if vba7 else "Long"


# The macro hosts, by the compiler constants the module's #If reads.
HOSTS = (Environment("VBA7, Win64", True, True), Environment("VBA7, 32-bit", True, False),
         Environment("older 32-bit hosts", False, False))


def condition(expression, env):
    words = {"vba7": env.vba7, "win64": env.win64, "true": True, "false": False}
    python = []
    for token in re.findall(r"\w+|[()]", expression):
        lower = token.lower()
        if lower in ("not", "and", "or"):
            python.append(lower)
        elif lower in words:
            python.append(str(words[lower]))
        elif token in "()":
            python.append(token)
        else:
            raise SystemExit(f"unknown constant in #If: {token}")
    return eval(" ".join(python))


def without_comment(line):
    """The line up to a ' that stands outside a string."""
    in_string = False
    for i, c in enumerate(line):
        if c == '"':
            in_string = not in_string
        elif c == "'" and not in_string:
            return line[:i].rstrip()
    return line


def statements(text, env, problems):
    """The logical lines of the branch that env compiles, continuations
    joined, comments dropped."""
    lines = text.split("\r\n")
    out, stack, pending, continued = [], [], "", 0
    for line in lines:
        if len(line) > 1023:
            problems.append(f"line longer than 1023 characters: {line[:60]}...")
        directive = re.match(r"\s*#(If|ElseIf|Else|End If)\b(.*?)(?:\s+Then)?\s*$", line, re.I)
        if directive:
            word = directive.group(1).lower()
            if word == "if":
                taken = condition(directive.group(2), env)
                stack.append((taken, taken))
            elif word == "elseif":
                _, done = stack.pop()
                taken = not done and condition(directive.group(2), env)
                stack.append((taken, done or taken))
            elif word == "else":
                _, done = stack.pop()
                stack.append((not done, True))
            else:
                stack.pop()
            continue
        if not all(active for active, _ in stack):
            continue
        code = without_comment(line)
        if code.endswith(" _"):
            pending += code[:-2] + " "
            continued += 1
            if continued > 24:
                problems.append(f"more than 24 line continuations: {pending[:60]}...")
            continue
        code = (pending + code).strip()
        pending, continued = "", 0
        if code:
            out.append(code)
    if stack:
        problems.append("#If without #End If")
    return out


def vba_params(text):
    params = []
    for part in filter(None, (p.strip() for p in text.split(","))):
        match = re.fullmatch(r"(?:(ByVal|ByRef)\s+)?(\w+)(\(\))?\s+As\s+(\w+)", part, re.I)
        if not match:
            raise SystemExit(f"cannot read the module's parameter '{part}'")
        passing = "ByVal" if (match.group(1) or "").lower() == "byval" else "ByRef"
        params.append((passing, match.group(4), match.group(2)))
    return params


def parse_module(lines):
    """Declares, public functions with their bodies, and types of a branch."""
    declares, functions, types = [], [], {}
    i = 0
    while i < len(lines):
        line = lines[i]
        declare = re.fullmatch(
            r'(Public|Private)?\s*Declare\s+(PtrSafe\s+)?(Function|Sub)\s+(\w+)\s+Lib\s+"([^"]+)"'
            r'(?:\s+Alias\s+"([^"]+)")?\s*\((.*)\)(?:\s+As\s+(\w+))?', line, re.I)
        function = re.fullmatch(r"(Public\s+|Private\s+)?Function\s+(\w+)\s*\((.*)\)\s+As\s+(\w+)",
                                line, re.I)
        record = re.fullmatch(r"(?:Public\s+|Private\s+)?Type\s+(\w+)", line, re.I)
        if declare:
            scope, ptrsafe, _kind, name, lib, alias, params, result = declare.groups()
            declares.append({"scope": (scope or "Public").capitalize(), "ptrsafe": bool(ptrsafe),
                             "name": name, "lib": lib, "export": alias or name,
                             "params": vba_params(params), "result": result})
        elif function:
            body = []
            i += 1
            while not re.fullmatch(r"End Function", lines[i], re.I):
                body.append(lines[i])
                i += 1
            functions.append({"public": (function.group(1) or "Public ").strip().lower() == "public",
                              "name": function.group(2), "params": vba_params(function.group(3)),
                              "result": function.group(4), "body": body})
        elif record:
            fields = []
            i += 1
            while not re.fullmatch(r"End Type", lines[i], re.I):
                field = re.fullmatch(r"(\w+)(?:\((\d+) To (\d+)\))?\s+As\s+(\w+)", lines[i], re.I)
                if not field:
                    raise SystemExit(f"cannot read field '{lines[i]}' of {record.group(1)}")
                name, low, high, vba_type = field.groups()
                fields.append((name, vba_type, int(high) - int(low) + 1 if low else 1))
                i += 1
            types[record.group(1)] = fields
        i += 1
    return declares, functions, types


def vba_layout(fields, env):
    offsets, offset, largest = [], 0, 1
    sizes = {"byte": 1, "long": 4, "longptr": env.bits // 8, "double": 8}
    for name, vba_type, count in fields:
        size = sizes.get(vba_type.lower())
        if size is None:
            return None, f"field {name} As {vba_type} has no fixed size"
        align = size
        offset = -(-offset // align) * align
        offsets.append((name, offset))
        offset += size * count
        largest = max(largest, align)
    return (offsets, -(-offset // largest) * largest), None


# ---- What the header's parameters need ----

def expected_params(c_param_list, env, records_c, face):
    """[(passing, type)] for a declaration; face=True gives the form macro code
    calls (records by reference), False the form on the stack."""
    out = []
    for base, stars in c_param_list:
        if stars == 0 and base in records_c:
            if env.bits == 64 or face:
                out.append(("ByRef", base))
            else:
                out += [("ByVal", "Long")] * (c_layout(records_c[base], 32)[1] // 4)
        elif stars == 0 and base == "double":
            out.append(("ByVal", "Double"))
        elif stars == 0:
            out.append(("ByVal", "Long"))
        elif stars == 1 and base == "char":
            out.append(("ByVal", "String"))
        elif stars == 1 and base == "void":
            out.append(("ByVal", env.pointer))
        elif stars == 1 and base == "int":
            out.append(("ByRef", "Long"))
        elif stars == 1 and base == "double":
            out.append(("ByRef", "Double"))
        elif stars == 1 and base in records_c:
            out.append(("ByRef", base))
        elif stars == 2:
            out.append(("ByRef", env.pointer))
        else:
            raise SystemExit(f"no rule for a parameter {base} {'*' * stars}")
    return out


def stack_bytes(params):
    return sum(8 if (passing, vba_type.lower()) == ("ByVal", "double") else 4
               for passing, vba_type, _ in params)


def same_form(a, b):
    return [(p.lower(), t.lower()) for p, t in a] == [(p.lower(), t.lower()) for p, t in b]


# ---- The checks ----

def check(module_bytes, header, overload_table, exports, pointer_size):
    problems = []
    functions_c, records_c = read_header(header)
    overloads = read_overloads(overload_table)
    if module_bytes.replace(b"\r\n", b"").find(b"\n") >= 0 or b"\r\n" not in module_bytes:
        problems.append("the module's lines must end in CR LF")
    if any(byte > 127 for byte in module_bytes):
        problems.append("the module must be plain ASCII")
    text = module_bytes.decode("ascii", "replace").replace("\r\n", "\n").replace("\n", "\r\n")
    if not text.startswith('Attribute VB_Name = "'):
        problems.append("the module must start with its Attribute VB_Name line")

    faces = {}
    for env in HOSTS:
        branch = []
        declares, wrappers, types = parse_module(statements(text, env, branch))
        faces[env.title] = check_face(env, declares, wrappers, functions_c, overloads,
                                      records_c, branch)
        check_types(env, types, records_c, branch)
        check_names(declares, wrappers, types, branch)
        if env.bits == pointer_size * 8:
            check_against_dll(env, declares, functions_c, overloads, records_c, exports, branch)
        problems += [f"[{env.title}] {p}" for p in branch]
    titles = list(faces)
    for title in titles[1:]:
        for name in sorted(set(faces[titles[0]]) | set(faces[title])):
            a, b = faces[titles[0]].get(name), faces[title].get(name)
            if a is None or b is None or not same_form(a, b):
                problems.append(f"{name} is called as {a} in branch {titles[0]} "
                                f"but as {b} in branch {title}")
    return problems


def header_bindings(env, functions_c, overloads):
    """Export name -> (what the header calls it, result, C parameters, stack
    bytes or None)."""
    bindings = {}
    for name, (result, params) in functions_c.items():
        bindings[name] = (name, result, params, None)
    for declaration, (stack, ms32, ms64) in overloads.items():
        params = c_params(re.fullmatch(r"\w+\((.*)\)", declaration).group(1))
        bindings[ms64 if env.bits == 64 else ms32] = (declaration, "int", params, stack)
    return bindings


def check_against_dll(env, declares, functions_c, overloads, records_c, exports, problems):
    bindings = header_bindings(env, functions_c, overloads)
    bound = {}
    for d in declares:
        if d["lib"].lower() != LIBRARY:
            continue
        if d["export"] not in exports:
            problems.append(f"{d['name']} binds {d['export']}, which {LIBRARY} does not export")
        bound.setdefault(d["export"], []).append(d)
    for export, (what, result, params, stack) in bindings.items():
        found = bound.get(export, [])
        if len(found) != 1:
            problems.append(f"{what} ({export}) is declared {len(found)} times, not once")
            continue
        d = found[0]
        want = expected_params(params, env, records_c, face=False)
        got = [(p, t) for p, t, _ in d["params"]]
        if len(got) != len(want):
            problems.append(f"{d['name']} ({what}) has {len(got)} parameters, the DLL takes "
                            f"{len(want)}")
        elif not same_form(got, want):
            problems.append(f"{d['name']} ({what}) passes {got}, the header needs {want}")
        result_want = env.pointer if result == "void*" else "Long"
        if (d["result"] or "").lower() != result_want.lower():
            problems.append(f"{d['name']} returns {d['result']}, the header {result_want}")
        if env.bits == 32 and stack is not None and stack_bytes(d["params"]) != stack:
            problems.append(f"{d['name']} pushes {stack_bytes(d['params'])} bytes, {what} "
                            f"takes {stack}")
        if env.bits == 64 and not d["ptrsafe"]:
            problems.append(f"{d['name']} must be PtrSafe for 64-bit hosts")


def check_face(env, declares, wrappers, functions_c, overloads, records_c, problems):
    """What macro code calls for each export: name -> [(passing, type)], with
    pointers of every branch spelled Long so that branches compare."""
    bindings = header_bindings(env, functions_c, overloads)
    face = {}

    def spelled(params):
        return [(p, "Long" if t.lower() == "longptr" else t) for p, t in params]

    by_name = {w["name"].lower(): w for w in wrappers if w["public"]}
    for d in declares:
        if d["lib"].lower() != LIBRARY or d["export"] not in bindings:
            continue
        what, _result, params, _ = bindings[d["export"]]
        if d["scope"] == "Public":
            face[d["name"]] = spelled([(p, t) for p, t, _ in d["params"]])
            continue
        callers = [w for w in by_name.values()
                   if any(re.search(rf"=\s*{d['name']}\s*\(", line, re.I) for line in w["body"])]
        if len(callers) != 1:
            problems.append(f"private {d['name']} ({what}) has {len(callers)} public wrappers")
            continue
        w = callers[0]
        want = expected_params(params, env, records_c, face=True)
        got = [(p, t) for p, t, _ in w["params"]]
        if not same_form(got, want):
            problems.append(f"wrapper {w['name']} takes {got}, the header needs {want}")
        check_wrapper_body(w, d, params, records_c, problems)
        face[w["name"]] = spelled(got)
    return face


def check_wrapper_body(w, d, c_param_list, records_c, problems):
    """The wrapper copies each record parameter whole into a Long array and
    passes all its words, then the other parameters, to the declaration."""
    body = " ".join(w["body"])
    call = re.search(rf"=\s*{d['name']}\s*\((.*)\)\s*$", body, re.I)
    arguments = [a.strip() for a in call.group(1).split(",")] if call else []
    if len(arguments) != len(d["params"]):
        problems.append(f"wrapper {w['name']} passes {len(arguments)} arguments to "
                        f"{d['name']}, which takes {len(d['params'])}")
    expected_arguments = []
    for (passing, vba_type, name), (base, stars) in zip(w["params"], c_param_list):
        if stars == 0 and base in records_c:
            size = c_layout(records_c[base], 32)[1]
            words = re.search(rf"Dim (\w+)\(0 To (\d+)\) As Long\s+CopyMemory \1\(0\), "
                              rf"{name}, (\d+)\b", body, re.I)
            if not words or int(words.group(2)) + 1 != size // 4 or int(words.group(3)) != size:
                problems.append(f"wrapper {w['name']} does not copy all {size} bytes of {name} "
                                f"into {size // 4} Longs")
                return
            expected_arguments += [f"{words.group(1)}({i})" for i in range(size // 4)]
        else:
            expected_arguments.append(name)
    if arguments and [a.lower() for a in arguments] != [a.lower() for a in expected_arguments]:
        problems.append(f"wrapper {w['name']} passes {arguments}, not its parameters in order")


def check_types(env, types, records_c, problems):
    for name in RECORDS:
        if name not in types:
            problems.append(f"no Type {name}")
            continue
        layout, error = vba_layout(types[name], env)
        want = c_layout(records_c[name], env.bits)
        if error:
            problems.append(f"Type {name}: {error}")
        elif layout != want:
            problems.append(f"Type {name} is laid out as {layout}, the DLL expects {want}")


def check_names(declares, wrappers, types, problems):
    module_names = [d["name"] for d in declares] + [w["name"] for w in wrappers] + list(types)
    lowered = [n.lower() for n in module_names]
    for name in sorted({n for n in lowered if lowered.count(n) > 1}):
        problems.append(f"{name} is declared more than once")
    for item in declares + wrappers:
        for _, _, param in item["params"]:
            if param.lower() in KEYWORDS:
                problems.append(f"parameter {param} of {item['name']} is a keyword")
            elif param.lower() in lowered:
                problems.append(f"parameter {param} of {item['name']} is also a name of the module")
        if item["name"].lower() in KEYWORDS:
            problems.append(f"{item['name']} is a keyword")


def check_host_module(host_bytes, module_bytes):
    """The hand-written module: the same file form, and every library
    operation it calls (ge_...) declared by the generated module in every
    branch, none declared by itself."""
    problems = []
    if host_bytes.replace(b"\r\n", b"").find(b"\n") >= 0 or any(b > 127 for b in host_bytes):
        problems.append("the host module must be plain ASCII with CR LF line ends")
    host = host_bytes.decode("ascii", "replace").replace("\r\n", "\n").replace("\n", "\r\n")
    module = module_bytes.decode("ascii", "replace").replace("\r\n", "\n").replace("\n", "\r\n")
    if f'Lib "{LIBRARY}"' in host:
        problems.append(f"the host module declares {LIBRARY} functions itself")
    for env in HOSTS:
        declares, wrappers, _ = parse_module(statements(module, env, []))
        public = {d["name"].lower() for d in declares if d["scope"] == "Public"}
        public |= {w["name"].lower() for w in wrappers if w["public"]}
        code = " ".join(re.sub(r'"[^"]*"', '""', line) for line in statements(host, env, problems))
        for name in sorted(set(re.findall(r"\bge_\w+", code))):
            if name.lower() not in public:
                problems.append(f"[{env.title}] the host module calls {name}, which the "
                                "declarations do not declare")
    return problems


# ---- Broken copies that must fail ----

def mutations(text, pointer_size):
    """(what is broken, broken module text), each in the first branch that
    this DLL's hosts compile."""
    start = text.index("#If Win64 Then")
    if pointer_size == 4:
        start = text.index("#Else", start)

    def declaration(name):
        match = re.compile(rf"^Public Declare [^\r]*? {name} Lib [^\r]*(?:\r\n    [^\r]*)*?\) "
                           rf"As \w+\r\n", re.M).search(text, start)
        if not match:
            raise SystemExit(f"self-test: no declaration of {name} in the module")
        return match

    def edited(match, old, new):
        return text[:match.start()] + match.group(0).replace(old, new) + text[match.end():]

    def edited_after(old, new):
        at = text.index(old, start)
        return text[:at] + new + text[at + len(old):]

    matput = declaration("ge_MatPut")
    version = declaration("ge_Version")
    yield "a missing export", text[:matput.start()] + text[matput.end():]
    yield "a parameter too few", edited(version, ", _\r\n    ByVal size As Long)", ")")
    yield "a number passed ByRef", edited(version, "ByVal size", "ByRef size")
    yield "an alias the DLL lacks", edited(declaration("ValPutByName"), "@Vantrel@@", "@Vantrel@@X")
    if pointer_size == 4:
        yield "a record word too few", edited_after("ByVal m23 As Long, ", "")
        yield "a record copied short", edited_after("CopyMemory mWords(0), m, 96",
                                                    "CopyMemory mWords(0), m, 92")
        yield "a record field missing", edited_after("    attr As Long\r\n", "")
    else:
        yield "a record passed by value", edited(declaration("MatVal"), "ByRef m As", "ByVal m As")
        yield "a pointer of 4 bytes in a record", edited_after("    data As LongPtr",
                                                               "    data As Long")
    yield "LF line ends", text.replace("\r\n", "\n")


def main():
    parser = argparse.ArgumentParser()
    for option in ("module", "header", "overloads", "objdump", "dll"):
        parser.add_argument(f"--{option}", required=True)
    parser.add_argument("--pointer-size", type=int, choices=(4, 8), required=True)
    parser.add_argument("--host", help="the hand-written module that uses the declarations")
    parser.add_argument("--self-test", action="store_true")
    args = parser.parse_args()
    exports = dll_exports(args.objdump, args.dll)
    module = open(args.module, "rb").read()
    problems = check(module, args.header, args.overloads, exports, args.pointer_size)
    if args.host:
        problems += check_host_module(open(args.host, "rb").read(), module)
    for problem in problems:
        print(f"FAIL {problem}")
    if problems:
        print("bindings/vba/VantrelGE.bas does not match the DLL and the header: "
              "run scripts/macro-declarations.py")
        return 1
    print(f"{args.module}: every declaration matches {args.dll} ({len(exports)} exports) "
          "and the header")
    if args.self_test:
        text = module.decode("ascii")
        missed = []
        cases = [(what, broken, None) for what, broken in mutations(text, args.pointer_size)]
        if args.host:
            host = open(args.host, "rb").read().decode("ascii")
            cases.append(("a host call of an undeclared operation", text,
                          host.replace("ge_MatSize(", "ge_MatSizes(", 1)))
            cases.append(("a host declaring a library function", text, host.replace(
                "Private Declare PtrSafe Function LoadLibraryW Lib \"kernel32\"",
                f"Private Declare PtrSafe Function LoadLibraryW Lib \"{LIBRARY}\"", 1)))
        for what, broken, broken_host in cases:
            if broken == text and (broken_host is None or broken_host == host):
                raise SystemExit(f"self-test: could not make {what}")
            if broken_host is None:
                found = check(broken.encode("ascii"), args.header, args.overloads, exports,
                              args.pointer_size)
            else:
                found = check_host_module(broken_host.encode("ascii"), module)
            print(f"{what}: {len(found)} problems found" + (f", e.g. {found[0]}" if found else ""))
            if not found:
                missed.append(what)
        if missed:
            print(f"FAIL the check does not notice: {', '.join(missed)}")
            return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
