#!/usr/bin/env python3
"""Checks that a Linux program loads on glibc 2.17: reads its dynamic section
and version needs with readelf and compares them with the list of what glibc
2.17 exports (glibc_floor/glibc-2.17/<arch>.symbols).

    check.py PROGRAM SYMBOLS [--readelf READELF] [--without LIBRARY]...

Fails, naming each offence, on:
- a needed library that is not one of the list's libraries, or one named
  by --without (glibc's, but costly to load at every start: libm.so.6);
- a version needed from a library that the library does not define in 2.17;
- an imported symbol whose version is not exported under that name by the
  library the version is needed from (e.g. dlopen@GLIBC_2.34 from libc);
- a strong import without a version (a weak one may be absent and is allowed);
- a program interpreter other than the list's loader.
Prints "glibc-floor: PROGRAM loads on glibc 2.17 (N imports from L libraries)"
and exits 0 when none is found.
"""
import argparse
import collections
import re
import subprocess
import sys

SYMBOL_LINE = re.compile(
    r"^\s*\d+:\s+[0-9a-fA-F]+\s+\d+\s+(?P<type>\w+)\s+(?P<bind>\w+)\s+\w+\s+(?P<ndx>\w+)\s+"
    r"(?P<name>[^\s@]+)(?:@(?P<version>[^\s@]+))?(?:\s+\((?P<index>\d+)\))?\s*$")


def readelf(tool, *args):
    result = subprocess.run([tool, "-W", *args], capture_output=True, text=True)
    if result.returncode != 0:
        sys.exit("glibc-floor: %s %s failed: %s" % (tool, " ".join(args), result.stderr.strip()))
    return result.stdout


def load_list(path):
    exports = collections.defaultdict(set)   # library -> {(symbol, version)}
    versions = collections.defaultdict(set)  # library -> {version}
    with open(path) as listing:
        for line in listing:
            fields = line.split()
            if len(fields) < 4 or line.startswith("#"):
                continue
            library, version, symbol = fields[:3]
            exports[library].add((symbol, version))
            versions[library].add(version)
    return exports, versions


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("program")
    parser.add_argument("symbols")
    parser.add_argument("--readelf", default="readelf")
    parser.add_argument("--without", action="append", default=[])
    options = parser.parse_args()
    exports, versions = load_list(options.symbols)
    loaders = [name for name in exports if name.startswith("ld-")]
    offences = []

    dynamic = readelf(options.readelf, "-d", options.program)
    needed = re.findall(r"\(NEEDED\)\s+Shared library: \[([^\]]+)\]", dynamic)
    for library in needed:
        if library not in exports:
            offences.append("needs %s, which is not one of glibc 2.17's libraries" % library)
        elif library in options.without:
            offences.append("needs %s, which it must do without (loading it slows every start)" % library)

    headers = readelf(options.readelf, "-l", options.program)
    interpreter = re.search(r"Requesting program interpreter: ([^\]]+)\]", headers)
    if interpreter and interpreter.group(1).rsplit("/", 1)[-1] not in loaders:
        offences.append("its interpreter is %s, not %s" % (interpreter.group(1), " or ".join(loaders)))

    # Version needs: index -> (library, version).
    needs = {}
    library = None
    in_needs = False
    for line in readelf(options.readelf, "-V", options.program).splitlines():
        if line.startswith("Version needs section"):
            in_needs = True
            continue
        if line.startswith("Version ") and "section" in line:
            in_needs = False
        if not in_needs:
            continue
        match = re.search(r"File: (\S+)", line)
        if match:
            library = match.group(1)
            continue
        match = re.search(r"Name: (\S+)\s+Flags: \S+\s+Version: (\d+)", line)
        if match and library:
            needs[int(match.group(2))] = (library, match.group(1))
            if match.group(1) not in versions.get(library, ()):
                offences.append("needs version %s of %s, which glibc 2.17's %s does not define"
                                % (match.group(1), library, library))

    imports = 0
    for line in readelf(options.readelf, "--dyn-syms", options.program).splitlines():
        match = SYMBOL_LINE.match(line)
        if not match:
            if re.search(r"\sUND\s+\S", line):
                offences.append("has an import this check cannot read: %s" % line.strip())
            continue
        if match.group("ndx") != "UND" or not match.group("name"):
            continue
        name = match.group("name")
        bind = match.group("bind")
        if match.group("version") is None:
            if bind != "WEAK":
                offences.append("imports %s without a version (a strong import 2.17 may not have)" % name)
            continue
        imports += 1
        index = int(match.group("index")) if match.group("index") else None
        library, version = needs.get(index, (None, match.group("version")))
        if library is None:
            offences.append("imports %s@%s, a version no version-needs entry names" % (name, version))
        elif (name, version) not in exports.get(library, ()):
            where = sorted(l for l, e in exports.items() if any(s == name for s, _ in e))
            hint = " (2.17 has it in %s)" % ", ".join(where) if where else " (2.17 has no %s at all)" % name
            offences.append("imports %s@%s from %s, which glibc 2.17's %s does not export%s"
                            % (name, version, library, library, hint))

    if offences:
        for offence in offences:
            print("glibc-floor: %s %s" % (options.program, offence))
        print("glibc-floor: %d offences: %s does not load on glibc 2.17" % (len(offences), options.program))
        return 1
    print("glibc-floor: %s loads on glibc 2.17 (%d imports from %d libraries: %s)"
          % (options.program, imports, len(needed), " ".join(needed)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
