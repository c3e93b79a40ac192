#!/usr/bin/env python3
"""Writes stand-in glibc libraries to link against, from a list of what a glibc
release exports (LIBRARY VERSION SYMBOL F|D [SIZE] per line).

    make_standins.py SYMBOLS OUT_DIR

For each library it writes OUT_DIR/LIBRARY.s, one label per symbol and
version, each label bound to its name and version with .symver (the newest
version of a symbol is its default, as in the real library), and
OUT_DIR/LIBRARY.map, the version script naming every version node and its
symbols. Built with
`-shared -nostdlib -Wl,--version-script=LIBRARY.map -Wl,-soname,LIBRARY`, the
result exports exactly the listed symbols at the listed versions: a program
linked against it can only import what that release has, and the linker
refuses anything newer. Data symbols keep their sizes (copy relocations).
Prints the libraries written, one a line.
"""
import collections
import os
import re
import sys


# Data that glibc exports under several names at one address, the first
# global and the others weak. A program that reads one of them gets a copy
# (a copy relocation) and the linker points the other names at that copy only
# when the library shows them as aliases; otherwise libc would go on writing
# its own (setenv, tzset, the program's name at start) and the program would
# read a copy that never changes.
ALIASES = [
    ("__environ", "environ", "_environ"),
    ("__progname", "program_invocation_short_name"),
    ("__progname_full", "program_invocation_name"),
    ("__tzname", "tzname"),
    ("__daylight", "daylight"),
    ("__timezone", "timezone"),
    ("__signgam", "signgam"),
]


def version_key(version):
    return tuple(int(n) for n in re.findall(r"\d+", version))


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    symbols_path, out_dir = sys.argv[1:]
    os.makedirs(out_dir, exist_ok=True)
    # library -> symbol -> [(version, kind, size)]
    table = collections.defaultdict(lambda: collections.defaultdict(list))
    with open(symbols_path) as listing:
        for number, line in enumerate(listing, 1):
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            fields = line.split()
            if len(fields) < 4 or fields[3] not in ("F", "D") or (fields[3] == "D" and len(fields) != 5):
                sys.exit(f"{symbols_path}:{number}: not LIBRARY VERSION SYMBOL F|D [SIZE]: {line}")
            library, version, symbol, kind = fields[:4]
            size = int(fields[4]) if kind == "D" else 0
            table[library][symbol].append((version, kind, size))

    for library in sorted(table):
        versions = sorted({v for entries in table[library].values() for v, _, _ in entries}, key=version_key)
        lines = ["# Stand-in for %s: labels only, never run." % library]
        label = 0
        # Alias names (weak) are written with their global name, at its address.
        alias_of = {}
        for group in ALIASES:
            present = [n for n in group if n in table[library]]
            if group[0] in present:
                for weak in present[1:]:
                    alias_of[weak] = group[0]
        for symbol in sorted(table[library]):
            if symbol in alias_of:
                continue
            entries = table[library][symbol]
            newest = max((v for v, _, _ in entries), key=version_key)
            for version, kind, size in sorted(entries, key=lambda e: version_key(e[0])):
                binding = "@@" if version == newest else "@"
                names = [(symbol, ".globl")]
                names += [(weak, ".weak") for weak, strong in sorted(alias_of.items())
                          if strong == symbol and any(v == version for v, _, _ in table[library][weak])]
                if kind == "F":
                    lines += [".text"]
                else:
                    # Aligned as glibc aligns its data: the linker gives a
                    # copy relocation no more alignment than the definition's
                    # address has, and libc stores to some of these with
                    # 16-byte aligned instructions (tzname in tzset).
                    lines += [".data", ".balign 16"]
                labels = []
                for exported, scope in names:
                    name = "standin_%d" % label
                    label += 1
                    labels.append(name)
                    lines += ["%s %s" % (scope, name),
                              ".type %s, %s" % (name, "%function" if kind == "F" else "%object")]
                    if kind == "D":
                        lines.append(".size %s, %d" % (name, size))
                    lines.append("%s:" % name)
                if kind == "D":
                    lines.append(".zero %d" % max(size, 1))
                for (exported, _), name in zip(names, labels):
                    lines.append(".symver %s, %s%s%s" % (name, exported, binding, version))
        with open(os.path.join(out_dir, library + ".s"), "w") as out:
            out.write("\n".join(lines) + "\n")
        # Each node names its symbols; the labels themselves stay local.
        members = collections.defaultdict(list)
        for symbol, entries in table[library].items():
            for version, _, _ in entries:
                members[version].append(symbol)
        script = []
        for index, version in enumerate(versions):
            names = " ".join("%s;" % s for s in sorted(members[version]))
            local = " local: *;" if index == 0 else ""
            parent = " %s" % versions[index - 1] if index > 0 else ""
            script.append("%s { global: %s%s }%s;" % (version, names, local, parent))
        with open(os.path.join(out_dir, library + ".map"), "w") as out:
            out.write("\n".join(script) + "\n")
        print(library)


if __name__ == "__main__":
    main()
