#!/usr/bin/env python3
"""Checks that a 32-bit Windows program loads on every Windows from 2000 on.

    check_imports.py EXE --exports DIR --lookups FILE [--sources DIR ...]

- Every function in the import table is in Windows XP SP3's export list of
  its DLL (DIR/xp-sp3-x86/NAME.txt) and not on the list of functions that
  Windows 2000 lacks (DIR/added-after-windows-2000.txt).
- The subsystem version is at most 5.0.
- The functions looked up at run time are the rows of the table in FILE
  ({L"dll", "Name", Since::Version}); a row claiming Windows 2000 must hold.
  Any other known export name among the program's strings is a lookup
  nobody checked, and so is a GetProcAddress in any source file under the
  --sources folders other than FILE.

Prints each problem on its own line; exits 1 when there is any.
"""
import argparse
import os
import re
import subprocess
import sys

# Names the compiler's own runtime looks up (mingw-w64's CRT start-up in
# msvcrt, libstdc++'s random_device in advapi32), outside the program's table.
RUNTIME_LOOKUPS = {"___lc_codepage_func", "__lc_codepage", "SystemFunction036"}


def read_exports(folder):
    exports = {}
    for file_name in os.listdir(folder):
        if not file_name.endswith(".txt"):
            continue
        names, ordinals = set(), set()
        with open(os.path.join(folder, file_name)) as f:
            for line in f:
                parts = line.split()
                if parts:
                    ordinals.add(int(parts[0]))
                    if len(parts) > 1:
                        names.add(parts[1])
        exports[file_name[:-4].lower() + ".dll"] = (names, ordinals)
    return exports


def read_rejects(path):
    rejects = {}
    with open(path) as f:
        for line in f:
            parts = line.split()
            if len(parts) >= 2:
                rejects[(parts[0].lower(), parts[1])] = " ".join(parts[2:])
    return rejects


def read_pe(objdump, exe):
    dump = subprocess.run([objdump, "-p", exe], capture_output=True, text=True, check=True).stdout
    subsystem = {}
    for key in ("MajorSubsystemVersion", "MinorSubsystemVersion"):
        match = re.search(r"^%s\s+(\d+)" % key, dump, re.M)
        subsystem[key] = int(match.group(1)) if match else None
    imports = []  # (dll, name or None, ordinal or None)
    dll = None
    for line in dump.splitlines():
        match = re.match(r"\tDLL Name: (\S+)", line)
        if match:
            dll = match.group(1).lower()
            continue
        if dll is None:
            continue
        match = re.match(r"\t[0-9a-f]+\t\s*(\d+)\s+(\S+)\s*$", line)
        if match:
            imports.append((dll, match.group(2), None))
            continue
        match = re.match(r"\t[0-9a-f]+\s+<none>\s+([0-9a-f]+)\s*$", line)
        if match:
            imports.append((dll, None, int(match.group(1), 16)))
            continue
        if not line.strip():
            dll = None
    return subsystem, imports


def read_lookup_table(path):
    row = re.compile(r'\{\s*L?"([\w.]+\.dll)"\s*,\s*"(\w+)"\s*,\s*Since::(\w+)\s*\}')
    with open(path) as f:
        return [(m.group(1).lower(), m.group(2), m.group(3)) for m in row.finditer(f.read())]


def program_strings(exe):
    with open(exe, "rb") as f:
        data = f.read()
    return {s.decode() for s in re.findall(rb"[A-Za-z_][A-Za-z0-9_]{3,}(?=\0)", data)}


def stray_lookups(folders, table_file):
    table_file = os.path.realpath(table_file)
    found = []
    for folder in folders:
        for root, _, files in os.walk(folder):
            for name in sorted(files):
                path = os.path.join(root, name)
                if not name.endswith((".c", ".cpp", ".h")) or os.path.realpath(path) == table_file:
                    continue
                with open(path, errors="replace") as f:
                    if "GetProcAddress" in f.read():
                        found.append(path)
    return found


def check(args):
    problems = []
    exports = read_exports(os.path.join(args.exports, "xp-sp3-x86"))
    rejects = read_rejects(os.path.join(args.exports, "added-after-windows-2000.txt"))
    subsystem, imports = read_pe(args.objdump, args.exe)

    major, minor = subsystem["MajorSubsystemVersion"], subsystem["MinorSubsystemVersion"]
    if major is None or minor is None:
        problems.append("no subsystem version found: is %s a PE file?" % args.exe)
    elif (major, minor) > (5, 0):
        problems.append("subsystem version %d.%d: Windows 2000 needs 5.0 or less" % (major, minor))
    if not imports:
        problems.append("no imports found in %s" % args.exe)

    for dll, name, ordinal in imports:
        if dll not in exports:
            problems.append("%s: not a DLL every Windows from 2000 on has (no XP SP3 export list)" % dll)
            continue
        names, ordinals = exports[dll]
        if name is None:
            if ordinal not in ordinals:
                problems.append("%s: ordinal %d is not exported by XP SP3" % (dll, ordinal))
        elif name not in names:
            problems.append("%s!%s: imported, but XP SP3 does not export it" % (dll, name))
        elif (dll, name) in rejects:
            problems.append("%s!%s: imported, but Windows 2000 lacks it (added in %s)"
                            % (dll, name, rejects[(dll, name)]))

    table = read_lookup_table(args.lookups)
    strings = program_strings(args.exe)
    for dll, name, since in table:
        if dll not in exports:
            # A DLL of later Windows only (shcore) may be looked up, never
            # claimed for Windows 2000.
            if since == "Windows2000":
                problems.append("%s (table): %s is not a DLL every Windows has" % (name, dll))
        elif since == "Windows2000" and (name not in exports[dll][0] or (dll, name) in rejects):
            problems.append("%s!%s: the table says Windows 2000 has it, but it does not" % (dll, name))
        if name not in strings:
            problems.append("%s!%s: in the table, but the program does not hold the name" % (dll, name))

    imported = {name for _, name, _ in imports if name}
    tabled = {name for _, name, _ in table}
    known = set().union(*(names for names, _ in exports.values())) | {n for _, n in rejects}
    for name in sorted(strings & known - imported - tabled - RUNTIME_LOOKUPS):
        problems.append("%s: named in the program but neither imported nor in the lookup table"
                        " (%s)" % (name, args.lookups))

    for path in stray_lookups(args.sources, args.lookups):
        problems.append("%s: calls GetProcAddress; look functions up through %s"
                        % (path, args.lookups))
    return problems, imports, table


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("exe")
    parser.add_argument("--exports", required=True)
    parser.add_argument("--lookups", required=True)
    parser.add_argument("--sources", nargs="*", default=[])
    parser.add_argument("--objdump", default="i686-w64-mingw32-objdump")
    args = parser.parse_args()
    problems, imports, table = check(args)
    for p in problems:
        print("import-check: " + p)
    dlls = sorted({dll for dll, _, _ in imports})
    print("import-check: %s: %d imports from %s, %d looked up at run time: %s"
          % (os.path.basename(args.exe), len(imports), " ".join(dlls), len(table),
             "FAILED" if problems else "ok"))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
