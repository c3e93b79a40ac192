#!/usr/bin/env python3
"""Writes the medium's bills of materials: one CycloneDX 1.5 JSON document per
program on the medium.

    bom.py MEDIUM LINKED_COMPONENTS.json...

Every file on MEDIUM that is a program (ELF, or PE with an MZ header) gets
MEDIUM/sbom/<its path>.cdx.json, listing the program with its SHA-256 and
every component linked into it (name, version, licence, where it came from,
the SHA-256 of the library files the build linked).

The components come from the linked_components.json that each build folder
writes at configuration (cmake/linked_components.cmake): a program on the
medium is matched to the build whose system and processor it has and whose
output it is byte for byte (for a Windows program, byte for byte apart from
its Authenticode signature). A program no build made is an error, so a
document never describes other bytes than the medium's.

The linker's map of the program then says what it really took in: every
archive a member came from and every object loaded, from outside the build
folder. Each such file belongs to the component that recorded it, else to
the one recorded from the same Debian package (dpkg -S), else to one whose
folder claims it, else (files not from a Debian package) to the component
named like the library (libSDL2.a: SDL2). A recorded component the program
took nothing from is left out; a file no component claims becomes a
component of unknown version and licence, and is reported.

SOURCE_DATE_EPOCH (whole seconds; another value is refused in one line) sets
the documents' time stamp; the serial number is derived from the program's
hash, so the same medium gives the same documents.
"""
import hashlib
import json
import os
import re
import subprocess
import sys
import time
import uuid

SBOM_FOLDER = "sbom"
ELF_MACHINES = {0x03: "x86", 0x3E: "x86_64", 0x28: "arm", 0xB7: "aarch64"}
PE_MACHINES = {0x14C: "x86", 0x8664: "x86_64", 0xAA64: "aarch64"}
PROCESSOR_NAMES = {"i386": "x86", "i486": "x86", "i586": "x86", "i686": "x86", "x86": "x86",
                   "x86_64": "x86_64", "amd64": "x86_64", "aarch64": "aarch64",
                   "arm64": "aarch64"}


def sha256(path):
    digest = hashlib.sha256()
    with open(path, "rb") as f:
        for block in iter(lambda: f.read(1 << 20), b""):
            digest.update(block)
    return digest.hexdigest()


def pe_layout(data):
    """(checksum offset, security directory offset) of a PE file, else None."""
    if len(data) < 64 or data[:2] != b"MZ":
        return None
    pe = int.from_bytes(data[60:64], "little")
    if data[pe:pe + 4] != b"PE\0\0":
        return None
    optional = pe + 24
    magic = int.from_bytes(data[optional:optional + 2], "little")
    directories = optional + (96 if magic == 0x10B else 112)
    return optional + 64, directories + 4 * 8


def without_signature(data):
    """A PE file's bytes without its Authenticode signature: cut where the
    certificate table starts, its directory entry and the header checksum
    zeroed (signing sets both). Other files come back unchanged."""
    layout = pe_layout(data)
    if layout is None:
        return data
    checksum, security = layout
    table = int.from_bytes(data[security:security + 4], "little")
    out = bytearray(data[:table] if table else data)
    out[checksum:checksum + 4] = bytes(4)
    out[security:security + 8] = bytes(8)
    return bytes(out)


def same_program(medium_bytes, built_bytes):
    """The medium's file is the built one, or the built one signed: signing
    changes the checksum and the security directory, pads the file with
    zeros to 8 bytes and appends the certificate table, nothing else."""
    if medium_bytes == built_bytes:
        return True
    if pe_layout(medium_bytes) is None or pe_layout(built_bytes) is None:
        return False
    stripped, built = without_signature(medium_bytes), without_signature(built_bytes)
    padding = len(stripped) - len(built)
    return (0 <= padding < 8 and stripped[:len(built)] == built
            and stripped[len(built):] == bytes(padding))


def kind_of(data):
    """("Linux"|"Windows", processor) of a program, else None."""
    if data[:4] == b"\x7fELF" and len(data) >= 20:
        order = "little" if data[5] == 1 else "big"
        machine = ELF_MACHINES.get(int.from_bytes(data[18:20], order))
        return ("Linux", machine) if machine else None
    layout = pe_layout(data)
    if layout is not None:
        pe = int.from_bytes(data[60:64], "little")
        machine = PE_MACHINES.get(int.from_bytes(data[pe + 4:pe + 6], "little"))
        return ("Windows", machine) if machine else None
    return None


def read_builds(paths):
    builds = []
    for path in sorted(paths):
        with open(path) as f:
            listing = json.load(f)
        processor = PROCESSOR_NAMES.get(listing["processor"].lower(), listing["processor"].lower())
        for program in listing["programs"]:
            builds.append({"listing": path, "system": listing["system"], "processor": processor,
                           **program})
    return builds


def linked_files(map_path, build_folder):
    """The real paths of the files from outside BUILD_FOLDER that the linker
    map MAP_PATH shows taken into the program. GNU ld's: archives a member
    was included from, objects loaded; lld's (the Linux program's linker when
    it is installed): the archives and objects its output's input sections
    come from."""
    used, in_members = set(), False
    with open(map_path, errors="replace") as f:
        for line in f:
            line = line.rstrip("\n")
            # lld: "VMA LMA SIZE ALIGN  /path/lib.a(member.o):(.text.f)"
            match = re.match(r"^\s*[0-9a-f]+\s+[0-9a-f]+\s+[0-9a-f]+\s+\d+\s+(/[^():]*?\.(?:a|o|obj))(?:\([^()]*\))?:\(",
                             line)
            if match:
                used.add(match.group(1))
                continue
            if line.startswith("Archive member included"):
                in_members = True
                continue
            if in_members and re.match(r"^(Discarded input sections|Allocating common|Memory Configuration|"
                                       r"Linker script and memory map|As-needed library)", line):
                in_members = False
            if in_members:
                match = re.match(r"^(/\S*\.a)\([^()]*\)$", line)
                if match:
                    used.add(match.group(1))
            match = re.match(r"^LOAD (/\S*\.(?:o|obj))$", line)
            if match:
                used.add(match.group(1))
    build_folder = os.path.realpath(build_folder) + os.sep
    return sorted(p for p in map(os.path.realpath, used) if not p.startswith(build_folder))


_owners = {}


def debian_package(path):
    if path not in _owners:
        try:
            out = subprocess.run(["dpkg-query", "-S", path], capture_output=True, text=True).stdout
        except OSError:
            out = ""
        owner = out.split(":", 1)[0].split(",")[0].strip() if out else ""
        _owners[path] = owner or None
    return _owners[path]


def library_stem(name):
    """libSDL2.a, SDL2 -> sdl; libpng16.a, libpng -> png; libjpeg-turbo -> jpegturbo."""
    name = os.path.basename(name).lower()
    name = re.sub(r"\.(a|o|obj)$", "", name)
    name = re.sub(r"^lib", "", name)
    return re.sub(r"[0-9._-]+$", "", re.sub(r"[^a-z0-9]", "", name))


def attribute(files, components):
    """{component index: [files]} and the files no component claims."""
    claimed, unclaimed = {}, []
    recorded = {}
    for index, component in enumerate(components):
        for path in component.get("files", []):
            recorded.setdefault(os.path.realpath(path) + ("/" if path.endswith("/") else ""), index)
    for path in files:
        owner = recorded.get(path)
        if owner is None and debian_package(path):
            owner = next((recorded[p] for p in recorded if not p.endswith("/")
                          and debian_package(p) == debian_package(path)), None)
        if owner is None:
            owner = next((index for folder, index in recorded.items()
                          if folder.endswith("/") and path.startswith(folder)), None)
        if owner is None and not debian_package(path):
            stem = library_stem(path)
            owner = next((index for index, component in enumerate(components)
                          if stem and library_stem(component["name"]) == stem), None)
            if owner is None:
                owner = next((index for index, component in enumerate(components)
                              if stem and library_stem(component["name"]).startswith(stem)), None)
        if owner is None:
            unclaimed.append(path)
        else:
            claimed.setdefault(owner, []).append(path)
    return claimed, unclaimed


def license_choice(expression):
    if " " in expression or expression.startswith("LicenseRef-"):
        return [{"expression": expression}]
    return [{"license": {"id": expression}}]


def document(relative, data, build, epoch, warnings):
    digest = hashlib.sha256(data).hexdigest()
    recorded = build["components"]
    link_map = build.get("link_map")
    if link_map and os.path.isfile(link_map):
        claimed, unclaimed = attribute(linked_files(link_map, os.path.dirname(build["listing"])), recorded)
        # Components recorded without their files cannot be told apart: kept.
        kept = [(c, claimed.get(i, [])) for i, c in enumerate(recorded) if i in claimed or not c.get("files")]
    else:
        warnings.append("%s: no link map, every recorded component listed" % relative)
        kept = [(c, [f for f in c.get("files", []) if not f.endswith("/")]) for c in recorded]
        unclaimed = []
    for path in unclaimed:
        warnings.append("%s: %s is linked in but no component records it" % (relative, path))
        kept.append(({"name": os.path.basename(path), "version": "unknown",
                      "license": "LicenseRef-unknown",
                      "origin": "linked from %s, recorded by no component" % path}, [path]))
    components = []
    for index, (component, files) in enumerate(kept):
        entry = {
            "type": "library",
            "bom-ref": "component-%d-%s" % (index + 1, component["name"]),
            "name": component["name"],
            "version": component["version"],
            "scope": "required",
            "licenses": license_choice(component["license"]),
            "properties": [{"name": "origin", "value": component["origin"]}],
        }
        if component.get("purl"):
            entry["purl"] = component["purl"]
        for path in files:
            value = os.path.basename(path)
            if os.path.isfile(path):
                value += " sha256:" + sha256(path)
            entry["properties"].append({"name": "linked file", "value": value})
        if len(files) == 1 and os.path.isfile(files[0]):
            entry["hashes"] = [{"alg": "SHA-256", "content": sha256(files[0])}]
        components.append(entry)
    stamp = time.strftime("%Y-%m-%dT%H:%M:%SZ", time.gmtime(epoch))
    return {
        "$schema": "http://cyclonedx.org/schema/bom-1.5.schema.json",
        "bomFormat": "CycloneDX",
        "specVersion": "1.5",
        "serialNumber": uuid.uuid5(uuid.NAMESPACE_URL, "sha256:" + digest).urn,
        "version": 1,
        "metadata": {
            "timestamp": stamp,
            "tools": {"components": [{"type": "application", "name": "tools/medium/bom.py"}]},
            "component": {
                "type": "application",
                "bom-ref": "program",
                "name": os.path.basename(relative),
                "version": build.get("version") or "0",
                "description": "Halvex Web Guard 2009 launcher for %s %s"
                               % (build["system"], build["processor"]),
                "hashes": [{"alg": "SHA-256", "content": digest}],
                "properties": [{"name": "medium path", "value": relative},
                               {"name": "build target", "value": build["target"]}],
            },
        },
        "components": components,
        "dependencies": [{"ref": "program", "dependsOn": [c["bom-ref"] for c in components]}]
                        + [{"ref": c["bom-ref"], "dependsOn": []} for c in components],
    }


def programs_on(medium):
    for root, folders, files in os.walk(medium):
        folders.sort()
        relative_root = os.path.relpath(root, medium)
        if relative_root.split(os.sep)[0] == SBOM_FOLDER:
            continue
        for name in sorted(files):
            path = os.path.join(root, name)
            if os.path.islink(path) or not os.path.isfile(path):
                continue
            with open(path, "rb") as f:
                data = f.read()
            kind = kind_of(data)
            if kind:
                yield os.path.relpath(path, medium).replace(os.sep, "/"), data, kind


# As tools/medium/epoch.sh: the form `date +%s` prints, up to the end of year 9999.
EPOCH = re.compile(r"0|[1-9][0-9]{0,11}")
LAST_EPOCH = 253402300799


def main(argv):
    value = os.environ.get("SOURCE_DATE_EPOCH") or "0"
    if not EPOCH.fullmatch(value) or int(value) > LAST_EPOCH:
        print("bom: SOURCE_DATE_EPOCH must be a whole number of seconds since 1970 (0 to %d), not %s"
              % (LAST_EPOCH, ascii(value)), file=sys.stderr)
        return 1
    epoch = int(value)
    if len(argv) < 3:
        print(__doc__.strip().splitlines()[2].strip(), file=sys.stderr)
        return 2
    medium, listings = argv[1], argv[2:]
    builds = read_builds(listings)
    written, problems, warnings = 0, [], []
    for relative, data, (system, processor) in programs_on(medium):
        match = None
        for build in builds:
            if (build["system"], build["processor"]) != (system, processor):
                continue
            if not os.path.isfile(build["file"]):
                continue
            with open(build["file"], "rb") as f:
                if same_program(data, f.read()):
                    match = build
                    break
        if match is None:
            problems.append("%s: no build listed in %s made these bytes"
                            % (relative, ", ".join(listings)))
            continue
        out = os.path.join(medium, SBOM_FOLDER, relative + ".cdx.json")
        os.makedirs(os.path.dirname(out), exist_ok=True)
        with open(out, "w") as f:
            json.dump(document(relative, data, match, epoch, warnings), f, indent=2, sort_keys=True)
            f.write("\n")
        written += 1
    for warning in warnings:
        print("bom: warning: " + warning, file=sys.stderr)
    for problem in problems:
        print("bom: " + problem, file=sys.stderr)
    if problems:
        return 1
    if not written:
        print("bom: no program on " + medium, file=sys.stderr)
        return 1
    print("make_medium: %d bill(s) of materials in %s/" % (written, SBOM_FOLDER))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
