#!/usr/bin/env python3
"""tools/medium/bom.py: which component each file in a linker map belongs to,
and what a bill then lists, on a small made-up build:

    build/                      the build folder (its own archives are not components)
    prefix/lib/lib*.a           libraries built beside the project (no Debian package)
    runtime/                    a toolchain folder that one component claims
    and two files of Debian's libgcc-12-dev (dpkg knows them)

Prints one PASS/FAIL line per case and "bom-attribution: N passed, M failed".
"""
import json
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "medium"))
import bom  # noqa: E402

results = {"passed": 0, "failed": 0}


def check(name, got, want):
    if got == want:
        results["passed"] += 1
        print("PASS " + name)
    else:
        results["failed"] += 1
        print("FAIL %s: got %r, want %r" % (name, got, want))


def compiler_file(name):
    path = subprocess.run(["g++", "-print-file-name=" + name], capture_output=True, text=True).stdout.strip()
    return os.path.realpath(path)


with tempfile.TemporaryDirectory() as root:
    root = os.path.realpath(root)
    build, prefix, runtime = (os.path.join(root, d) for d in ("build", "prefix/lib", "runtime"))
    for folder in (build, prefix, runtime):
        os.makedirs(folder)
    files = {name: os.path.join(prefix, name) for name in
             ("libSDL2.a", "libpng16.a", "libjpeg.a", "libz.a", "libgif.a", "libmystery.a", "libunused.a")}
    files["libkernel32.a"] = os.path.join(runtime, "libkernel32.a")
    files["crt2.o"] = os.path.join(runtime, "crt2.o")
    files["libproject.a"] = os.path.join(build, "libproject.a")
    for path in files.values():
        open(path, "wb").write(b"!<arch>\n")
    libgcc, crtbegin = compiler_file("libgcc.a"), compiler_file("crtbeginS.o")

    # GNU ld's map: members included from archives, then the files loaded.
    link_map = os.path.join(build, "program.link.map")
    members = ["libSDL2.a", "libpng16.a", "libjpeg.a", "libz.a", "libgif.a", "libmystery.a",
               "libkernel32.a", "libproject.a"]
    with open(link_map, "w") as f:
        f.write("Archive member included to satisfy reference by file (symbol)\n\n")
        for name in members:
            f.write("%s(member.o)\n                              caller.o (symbol)\n" % files[name])
        f.write("%s(_muldi3.o)\n                              caller.o (__muldi3)\n" % libgcc)
        f.write("Removed property 0xc0000002 to merge %s (0x3) and caller.o (not found)\n" % crtbegin)
        f.write("\nDiscarded input sections\n\n .text  0x0 0x0 %s(unused.o)\n" % files["libunused.a"])
        f.write("\nLinker script and memory map\n\n")
        for path in (files["crt2.o"], crtbegin, "CMakeFiles/program.dir/main.cpp.o",
                     files["libunused.a"], os.path.join(build, "libproject.a"), libgcc):
            f.write("LOAD %s\n" % path)

    linked = bom.linked_files(link_map, build)
    check("the map: archives a member came from and objects loaded, outside the build folder",
          sorted(os.path.basename(p) for p in linked),
          sorted(["libSDL2.a", "libpng16.a", "libjpeg.a", "libz.a", "libgif.a", "libmystery.a",
                  "libkernel32.a", "crt2.o", os.path.basename(crtbegin), "libgcc.a"]))

    # lld's map: the input sections of the output, each named by its file.
    lld_map = os.path.join(build, "program.lld.map")
    with open(lld_map, "w") as f:
        f.write("             VMA              LMA     Size Align Out     In      Symbol\n")
        f.write("             2e0              2e0       1c     1 .interp\n")
        f.write("             2e0              2e0       1c     1         <internal>:(.interp)\n")
        f.write("            1000             1000      200    16 .text\n")
        f.write("            1000             1000       20    16         %s:(.text)\n" % files["crt2.o"])
        for name in ("libSDL2.a", "libjpeg.a", "libproject.a"):
            f.write("            1020             1020       10    16         %s(member.c.o):(.text.f)\n"
                    % files[name])
            f.write("            1020             1020        0     1                 f\n")
        f.write("            1040             1040       10    16         %s(_muldi3.o):(.text)\n" % libgcc)
        f.write("            1050             1050       10    16         CMakeFiles/program.dir/main.cpp.o:(.text)\n")
    check("lld's map: the archives and objects of the output's input sections, outside the build folder",
          sorted(os.path.basename(p) for p in bom.linked_files(lld_map, build)),
          sorted(["crt2.o", "libSDL2.a", "libjpeg.a", "libgcc.a"]))

    def component(name, files=(), **extra):
        return dict({"name": name, "version": "1", "license": "MIT", "origin": "test"},
                    files=list(files), **extra)

    components = [
        component("SDL2"), component("libpng"), component("libjpeg-turbo"), component("zlib"),
        component("giflib"),
        component("libgcc", [libgcc]),
        component("runtime", [files["crt2.o"], runtime + "/"]),
        component("never-linked", [os.path.join(prefix, "libnever.a")]),
    ]
    claimed, unclaimed = bom.attribute(linked, components)
    by_name = {components[i]["name"]: sorted(os.path.basename(p) for p in paths) for i, paths in claimed.items()}
    cases = [  # component, files it must get, how
        ("SDL2", ["libSDL2.a"], "by the library's name"),
        ("libpng", ["libpng16.a"], "by the name less its version"),
        ("libjpeg-turbo", ["libjpeg.a"], "by a name the component's begins with"),
        ("zlib", ["libz.a"], "libz is zlib"),
        ("giflib", ["libgif.a"], "libgif is giflib"),
        ("libgcc", sorted(["libgcc.a", os.path.basename(crtbegin)]), "recorded, and from its Debian package"),
        ("runtime", ["crt2.o", "libkernel32.a"], "recorded, and from the folder it claims"),
    ]
    for name, want, how in cases:
        check("%s gets %s (%s)" % (name, ", ".join(want), how), by_name.get(name), want)
    check("a recorded component the program took nothing from gets nothing", by_name.get("never-linked"), None)
    check("a library no component records is left unclaimed",
          [os.path.basename(p) for p in unclaimed], ["libmystery.a"])

    # The bill: the unused component left out, the unclaimed file listed as unknown.
    listing = os.path.join(build, "linked_components.json")
    build_entry = {"listing": listing, "system": "Linux", "processor": "x86_64", "target": "program",
                   "file": "", "version": "1.0", "link_map": link_map, "components": components}
    warnings = []
    bill = bom.document("program", b"\x7fELF", build_entry, 0, warnings)
    listed = {c["name"]: c for c in bill["components"]}
    check("the bill leaves out the component the program took nothing from", "never-linked" in listed, False)
    check("the bill lists the unclaimed library with an unknown version",
          listed.get("libmystery.a", {}).get("version"), "unknown")
    check("the unclaimed library is reported", len([w for w in warnings if "libmystery.a" in w]), 1)
    check("each linked file is listed with its hash under its component",
          sorted(p["value"].split()[0] for p in listed["runtime"]["properties"] if p["name"] == "linked file"),
          ["crt2.o", "libkernel32.a"])

print("bom-attribution: %d passed, %d failed" % (results["passed"], results["failed"]))
sys.exit(1 if results["failed"] else 0)
