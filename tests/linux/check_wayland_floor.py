#!/usr/bin/env python3
"""Checks that the Linux program's Wayland window can open on an older system.

SDL opens the Wayland libraries with dlopen and looks up each name of its
table (src/video/wayland/SDL_waylandsym.h) with dlsym, in every library it
opened; one missing name takes its whole module with it, and without the
client module there is no Wayland window at all. The names the program can
ask for are those of the table that are strings in the program (the table
is compiled in; what a version check leaves out is not there).

Usage: check_wayland_floor.py PROGRAM SDL_SOURCE FLOOR_DIR
           [--may-lack MODULE]... [--absent SONAME]...

FLOOR_DIR holds one list per library of the floor release, named by its
soname (libwayland-client.so.0.symbols ...): the names it exports, one a
line, '#' starts a comment. A module named by --may-lack may miss names:
SDL goes on without it. Every library the program opens for Wayland (the
sonames in it) needs a list, unless named by --absent: the floor release
has no such library and SDL goes on without it. Prints what the program would miss; status 1 when anything.
"""
import argparse
import os
import re
import sys


def strings_of(path, shortest=4):
    data = open(path, "rb").read()
    return {m.group().decode() for m in re.finditer(rb"[\x21-\x7e]{%d,}" % shortest, data)}


def table(sym_header):
    """[(module, name)] in the table's order."""
    rows, module = [], None
    for line in open(sym_header, encoding="utf-8"):
        m = re.match(r"\s*SDL_WAYLAND_MODULE\((\w+)\)", line)
        if m:
            module = m.group(1)
            continue
        m = re.match(r"\s*SDL_WAYLAND_SYM\((?:[^,()]|\([^()]*\))*,\s*(\w+)\s*,", line) or \
            re.match(r"\s*SDL_WAYLAND_INTERFACE\((\w+)\)", line)
        if m and module:
            rows.append((module, m.group(1)))
    return rows


def floor_lists(floor_dir):
    lists = {}
    for name in sorted(os.listdir(floor_dir)):
        if name.endswith(".symbols"):
            with open(os.path.join(floor_dir, name), encoding="utf-8") as f:
                lists[name[: -len(".symbols")]] = {
                    line.split("#")[0].strip() for line in f if line.split("#")[0].strip()}
    return lists


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("program")
    parser.add_argument("sdl_source")
    parser.add_argument("floor_dir")
    parser.add_argument("--may-lack", action="append", default=[])
    parser.add_argument("--absent", action="append", default=[])
    args = parser.parse_args()

    in_program = strings_of(args.program)
    rows = [(module, name) for module, name in
            table(os.path.join(args.sdl_source, "src/video/wayland/SDL_waylandsym.h")) if name in in_program]
    if not any(module == "WAYLAND_CLIENT" for module, _ in rows):
        print(f"wayland floor: no Wayland table in {args.program} (is SDL's Wayland video in it?)")
        return 1
    lists = floor_lists(args.floor_dir)
    exported = set().union(*lists.values()) if lists else set()
    problems = []

    # The libraries it opens: the sonames SDL's build names, as in the program.
    opened = sorted(s for s in in_program
                    if re.fullmatch(r"lib(wayland-[a-z]+|xkbcommon|decor-0)\.so\.\d+", s))
    for soname in opened:
        if soname not in lists and soname not in args.absent:
            problems.append(f"it opens {soname}, for which {args.floor_dir} has no list")
    for module, name in rows:
        if name not in exported and module not in args.may_lack:
            problems.append(f"it asks for {name} (module {module}), which no library of the floor exports")

    optional = sorted({module for module, name in rows if name not in exported and module in args.may_lack})
    for line in problems:
        print("wayland floor: " + line)
    print(f"wayland floor: {len(rows)} names the program may ask of {', '.join(opened)}; "
          f"{len(problems)} missing from the floor; modules it goes on without there: {', '.join(optional) or 'none'}")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
