#!/usr/bin/env python3
"""The unsigned medium as make_medium.sh lays it out, and its checker.

    medium_checks.py REPO_ROOT BUILD_DIR SCHEMA_DIR

The medium is the one the fixture build.medium laid out in BUILD_DIR
(tests/builds/make_medium_fixture.sh), read and never written here; what
make_medium.sh said then is in BUILD_DIR/medium.log.
- make_medium.sh says in one line that the medium is unsigned.
- verify_medium.py accepts the medium folder and the image's contents:
  SHA256SUMS over every file, a CycloneDX 1.5 bill per program that the
  JSON schema accepts, each with the program's hash.
- Each bill lists what its build recorded (linked_components.json) and its
  link map shows taken in: the GCC runtime in every program, the mingw-w64
  runtime in the Windows one, each at the version of the Debian package its
  origin names.
- The image's dates are the last commit's time; autorun.inf holds each
  AutoPlay entry.
- verify_medium.py refuses a table of damaged media.
Prints one PASS/FAIL line per check and closes with "medium-checks: N passed,
M failed"; exits 1 on a failure.
"""
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

REPO, BUILD, SCHEMA = (os.path.abspath(a) for a in sys.argv[1:4])
MEDIUM = os.path.join(BUILD, "medium")
ISO = os.path.join(BUILD, "medium.iso")
TOOLS = os.path.join(REPO, "tools", "medium")
PRODUCT = "Halvex Web Guard 2009"
results = {"passed": 0, "failed": 0}


def check(name, ok, why=""):
    if ok:
        results["passed"] += 1
        print("PASS " + name)
    else:
        results["failed"] += 1
        print("FAIL %s%s" % (name, ": " + why if why else ""))


def run(*command, **kwargs):
    return subprocess.run(command, capture_output=True, text=True, **kwargs)


def verify(medium):
    result = run(sys.executable, os.path.join(TOOLS, "verify_medium.py"), medium, "--schema", SCHEMA)
    return result.returncode, result.stdout + result.stderr


def bills(medium):
    for root, _, files in os.walk(os.path.join(medium, "sbom")):
        for name in sorted(files):
            path = os.path.join(root, name)
            program = os.path.relpath(path, os.path.join(medium, "sbom"))[:-len(".cdx.json")]
            with open(path) as f:
                yield program, path, json.load(f)


# --- make_medium.sh without keys ------------------------------------------------------

LOG = os.path.join(BUILD, "medium.log")
if not (os.path.isfile(LOG) and os.path.isdir(MEDIUM) and os.path.isfile(ISO)):
    check("the fixture's medium, image and log are there", False,
          "no %s, %s or %s (the fixture build.medium makes them: ctest -R medium_checks)" % (MEDIUM, ISO, LOG))
    sys.exit(1)
with open(LOG) as f:
    said = f.read()
unsigned = [line for line in said.splitlines() if "unsigned" in line]
check("without keys one line says the medium is unsigned",
      unsigned == ["make_medium: unsigned medium (MEDIUM_SIGN_PKCS12 and MEDIUM_SIGN_SSH_KEY are not set)"],
      repr(unsigned))
check("without keys nothing is signed",
      not any(name.endswith(".sig") for _, _, names in os.walk(MEDIUM) for name in names)
      and not os.path.exists(ISO + ".sig"))

status, out = verify(MEDIUM)
check("the medium folder: checksums and bills of materials check out (schema included)", status == 0, out)

# --- What the bills list -------------------------------------------------------------------

builds = {}
for folder in sorted(os.listdir(BUILD)):
    listing = os.path.join(BUILD, folder, "linked_components.json")
    if os.path.isfile(listing):
        with open(listing) as f:
            data = json.load(f)
        for program in data["programs"]:
            builds.setdefault(program["file"], program)

programs = list(bills(MEDIUM))
check("a bill for launcher.exe and one for each Linux program",
      any(p == "launcher.exe" for p, _, _ in programs) and len(programs) >= 2,
      ", ".join(p for p, _, _ in programs))


def dpkg_version(package):
    result = run("dpkg-query", "-W", "-f=${Version}\n", package)
    return result.stdout.splitlines()[0] if result.returncode == 0 and result.stdout else None


for program, path, bill in programs:
    names = {c["name"]: c for c in bill["components"]}
    wanted = {"libstdc++", "libgcc"} | ({"mingw-w64-runtime"} if program.endswith(".exe") else set())
    check("%s: the bill lists %s" % (program, ", ".join(sorted(wanted))),
          wanted <= set(names), ", ".join(sorted(names)))
    # Every component comes from the listing of a build that made such a
    # program; none is a library linked in that nobody recorded.
    recorded = {c["name"] for b in builds.values() for c in b["components"]}
    check("%s: every component in the bill was recorded by its build" % program,
          set(names) <= recorded, ", ".join(sorted(set(names) - recorded)))
    for component in bill["components"]:
        origin = next(p["value"] for p in component["properties"] if p["name"] == "origin")
        match = re.match(r"Debian package (\S+) (\S+) ", origin)
        if not match:
            continue  # built beside the project, not a Debian package
        installed = dpkg_version(match.group(1))
        upstream = re.sub(r"-[^-]*$", "", re.sub(r"^\d+:", "", installed or ""))
        check("%s: %s %s is the installed %s %s" % (program, component["name"], component["version"],
                                                      match.group(1), installed),
              installed == match.group(2) and component["version"] == upstream)

# --- The image --------------------------------------------------------------------------

with tempfile.TemporaryDirectory() as scratch:
    unpacked = os.path.join(scratch, "iso")
    result = run("xorriso", "-osirrox", "on", "-indev", ISO, "-extract", "/", unpacked)
    check("the image unpacks", result.returncode == 0, result.stderr[-300:])
    run("chmod", "-R", "u+w", unpacked)
    status, out = verify(unpacked)
    check("the image's contents: checksums and bills of materials check out", status == 0, out)
    sums = run("sha256sum", "--quiet", "-c", "medium.iso.sha256", cwd=BUILD)
    check("medium.iso.sha256 matches the image", sums.returncode == 0, sums.stdout)

commit_time = int(run("git", "-C", REPO, "log", "-1", "--format=%ct").stdout)
stamp = subprocess.run(["date", "-u", "-d", "@%d" % commit_time, "+%Y%m%d%H%M%S"],
                       capture_output=True, text=True).stdout.strip()
info = run("xorriso", "-indev", ISO, "-pvd_info").stdout
dates = re.findall(r"^(Creation Time|Modif. Time)\s*:\s*(\d{14})", info, re.M)
check("the image's volume dates are the last commit's time (%s)" % stamp,
      len(dates) == 2 and all(d == stamp for _, d in dates), repr(dates))
listing = run("xorriso", "-indev", ISO, "-find", "/", "-exec", "lsdl").stdout
file_dates = set(re.findall(r"^\S+\s+\d+\s+\d+\s+\d+\s+\d+\s+(\w+\s+\d+\s+[\d:]+)", listing, re.M))
check("every file on the image has one date", len(file_dates) == 1, repr(sorted(file_dates)[:4]))

# --- AutoPlay --------------------------------------------------------------------------------

with open(os.path.join(MEDIUM, "autorun.inf"), "rb") as f:
    raw = f.read()
check("autorun.inf ends its lines with CR LF", raw.count(b"\n") > 0 and raw.count(b"\n") == raw.count(b"\r\n"))
lines = raw.decode("ascii").splitlines()
check("autorun.inf starts with [autorun]", lines[:1] == ["[autorun]"], repr(lines[:1]))
entries = dict(line.split("=", 1) for line in lines[1:] if "=" in line)
expected = [  # entry, value, why
    ("open", "launcher.exe", "the program AutoPlay runs"),
    ("icon", "launcher.exe,0", "the drive's icon: the program's first icon"),
    ("label", PRODUCT, "the drive's name in the shell"),
    ("action", PRODUCT, "the text AutoPlay shows for running the program (XP SP2 and later)"),
]
for entry, value, why in expected:
    check("autorun.inf %s=%s (%s)" % (entry, value, why), entries.get(entry) == value, repr(entries.get(entry)))
check("autorun.inf holds only those entries", sorted(entries) == sorted(e for e, _, _ in expected),
      ", ".join(sorted(entries)))
target = os.path.join(MEDIUM, entries.get("open", "-"))
check("the program autorun.inf opens is on the medium, a Windows program with its bill",
      os.path.isfile(target) and open(target, "rb").read(2) == b"MZ"
      and os.path.isfile(os.path.join(MEDIUM, "sbom", entries.get("open", "-") + ".cdx.json")))

# --- Damaged media: the checker refuses each --------------------------------------------------


def first_program(medium, elf):
    for root, _, files in sorted(os.walk(medium)):
        for name in sorted(files):
            path = os.path.join(root, name)
            if "sbom" not in os.path.relpath(path, medium).split(os.sep):
                with open(path, "rb") as f:
                    if f.read(4) == (b"\x7fELF" if elf else b"MZ\x90\x00"):
                        return path
    raise LookupError("no program")


def flip(path, at=-1000):
    data = bytearray(open(path, "rb").read())
    data[at] ^= 0x01
    open(path, "wb").write(data)


def edit_bill(medium, change):
    """Changes launcher.exe's bill, then rewrites SHA256SUMS so that only the
    bill is wrong."""
    path = os.path.join(medium, "sbom", "launcher.exe.cdx.json")
    bill = json.load(open(path))
    change(bill)
    json.dump(bill, open(path, "w"))
    subprocess.run(["bash", os.path.join(TOOLS, "checksums.sh"), medium], capture_output=True, check=True)


def component(bill, name):
    return next(c for c in bill["components"] if c["name"] == name)


damage = [  # what, change, what the checker must say
    ("a byte changed in launcher.exe", lambda m: flip(os.path.join(m, "launcher.exe")),
     "launcher.exe does not have the SHA-256"),
    ("a byte changed in a Linux program", lambda m: flip(first_program(m, elf=True)),
     "does not have the SHA-256"),
    ("a file added", lambda m: open(os.path.join(m, "extra.txt"), "w").write("x"),
     "extra.txt is on the medium but not in SHA256SUMS"),
    ("a listed file removed", lambda m: os.remove(os.path.join(m, "Lumar", "Btn11.jpg")),
     "Lumar/Btn11.jpg is in SHA256SUMS but not on the medium"),
    ("SHA256SUMS naming a file outside the medium",
     lambda m: open(os.path.join(m, "SHA256SUMS"), "a").write("0" * 64 + "  ../../etc/passwd\n"),
     "outside the medium"),
    ("no SHA256SUMS", lambda m: os.remove(os.path.join(m, "SHA256SUMS")), "no SHA256SUMS"),
    ("launcher.exe's bill removed",
     lambda m: (os.remove(os.path.join(m, "sbom", "launcher.exe.cdx.json")),
                subprocess.run(["bash", os.path.join(TOOLS, "checksums.sh"), m], capture_output=True)),
     "the program launcher.exe has no bill of materials"),
    ("the bill's program hash wrong",
     lambda m: edit_bill(m, lambda b: b["metadata"]["component"]["hashes"][0].update(content="0" * 64)),
     "the program's SHA-256 is not that of launcher.exe"),
    ("a field CycloneDX 1.5 does not have",
     lambda m: edit_bill(m, lambda b: b.update(madeUpField=1)), "not valid CycloneDX 1.5"),
    ("a licence id that SPDX does not have",
     lambda m: edit_bill(m, lambda b: component(b, "libgcc").update(licenses=[{"license": {"id": "Made-Up-1.0"}}])),
     "not valid CycloneDX 1.5"),
    ("a licence expression naming an unknown exception",
     lambda m: edit_bill(m, lambda b: component(b, "libgcc").update(
         licenses=[{"expression": "GPL-3.0-or-later WITH Made-Up-exception"}])),
     "'Made-Up-exception' is not an SPDX identifier"),
    ("a component without its origin",
     lambda m: edit_bill(m, lambda b: component(b, "libstdc++").update(properties=[])), "has no origin"),
    ("a component without a version",
     lambda m: edit_bill(m, lambda b: component(b, "libstdc++").pop("version")), "has no version"),
]
for what, change, said in damage:
    with tempfile.TemporaryDirectory() as scratch:
        copy = os.path.join(scratch, "medium")
        shutil.copytree(MEDIUM, copy, symlinks=True)
        change(copy)
        status, out = verify(copy)
        check("the checker refuses a medium with %s" % what, status == 1 and said in out, out[-400:])

print("medium-checks: %d passed, %d failed" % (results["passed"], results["failed"]))
sys.exit(1 if results["failed"] else 0)
