#!/usr/bin/env python3
"""Writes cmake/overload_exports.cmake: the export names of the overloaded
entry points (class Vantrel in include/vantrel_ge.h), each as this project's
toolchain decorates it and as a Microsoft-compiler build would (32-bit: the
public member function, __thiscall; 64-bit: the public static member).

The names are taken from the compilers themselves, one overload at a time:
g++ for the GCC names, i686-w64-mingw32-g++ for the 32-bit stack bytes, and
clang++ with the i686/x86_64-pc-windows-msvc targets for the Microsoft names.
Run it after changing the class; the result is committed.
"""
import os
import re
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
HEADER = os.path.join(ROOT, "include", "vantrel_ge.h")
OUTPUT = os.path.join(ROOT, "cmake", "overload_exports.cmake")

RECORDS = """
typedef struct Mat2DStruct { char name[80]; int rows; int cols; int attr; double *data; } Mat2DStruct;
typedef struct StrStruct { char name[80]; int rows; int cols; char **texts; char *block; } StrStruct;
typedef struct StringStruct { char name[80]; int length; char *text; } StringStruct;
"""


def overloads():
    text = open(HEADER).read()
    body = re.search(r"class Vantrel \{(.*?)\n\};", text, re.S).group(1)
    return re.findall(r"GE_MEMBER_\(int\) (\w+)\(([^)]*)\);", body)


def defined_symbol(compiler, flags, source, nm):
    with tempfile.TemporaryDirectory() as folder:
        cpp = os.path.join(folder, "one.cpp")
        obj = os.path.join(folder, "one.o")
        open(cpp, "w").write(source)
        subprocess.run([compiler, *flags, "-c", cpp, "-o", obj], check=True)
        out = subprocess.run([nm, "--defined-only", obj], check=True, capture_output=True,
                             text=True).stdout
    names = [line.split()[-1] for line in out.splitlines() if " T " in line]
    if len(names) != 1:
        sys.exit(f"expected one function, found {names}")
    return names[0]


def main():
    rows = []
    for name, params in overloads():
        params = "" if params.strip() == "void" else params
        static = RECORDS + f"class Vantrel {{ public: static int {name}({params}); }};\n" \
                           f"int Vantrel::{name}({params}) {{ return 0; }}\n"
        stdcall = RECORDS + f"class Vantrel {{ public: static int __stdcall {name}({params}); }};\n" \
                            f"int __stdcall Vantrel::{name}({params}) {{ return 0; }}\n"
        member = RECORDS + f"class Vantrel {{ public: int {name}({params}); }};\n" \
                           f"int Vantrel::{name}({params}) {{ return 0; }}\n"
        gcc = defined_symbol("g++", [], static, "nm")
        mingw = defined_symbol("i686-w64-mingw32-g++", [], stdcall, "i686-w64-mingw32-nm")
        bytes_ = mingw.rsplit("@", 1)[1]
        msvc32 = defined_symbol("clang++", ["--target=i686-pc-windows-msvc"], member, "llvm-nm-14")
        msvc64 = defined_symbol("clang++", ["--target=x86_64-pc-windows-msvc"], static, "llvm-nm-14")
        declaration = f"{name}({params})"
        rows.append(f'  "{declaration}|{gcc}|{bytes_}|{msvc32}|{msvc64}"')
    with open(OUTPUT, "w") as out:
        out.write("# The export names of the overloaded entry points, written by\n"
                  "# scripts/overload-names.py from include/vantrel_ge.h: do not edit.\n"
                  "# Each entry: declaration|GCC name|32-bit stack bytes|"
                  "Microsoft 32-bit name|Microsoft 64-bit name\n")
        out.write("set(VANTREL_OVERLOAD_EXPORTS\n" + "\n".join(rows) + ")\n")
    print(f"{len(rows)} overloads written to {OUTPUT}")


if __name__ == "__main__":
    main()
