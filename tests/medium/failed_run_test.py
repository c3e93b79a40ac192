#!/usr/bin/env python3
"""make_medium.sh, sign.sh and bom.py on a run that must fail, without
building anything: a made-up build folder in a temporary folder holds
stand-ins for the three programs (an MZ/PE header, ELF headers), which is
as far as make_medium.sh looks before it signs, and the outputs of an
earlier run (medium/ with SHA256SUMS and its signature, medium.iso,
medium.iso.sha256, medium.iso.sig). Throwaway keys come from
make_test_keys.sh.

- A failed make_medium.sh run (a wrong signing password, a SOURCE_DATE_EPOCH
  that is not a date) leaves none of the earlier run's outputs behind.
- Each entry point refuses a SOURCE_DATE_EPOCH that is not a whole number
  of seconds in one line that names it, with status 1, before it does
  anything; a good value is not refused.

    failed_run_test.py REPO_ROOT

Prints one PASS/FAIL line per case and "failed-run: N passed, M failed".
"""
import hashlib
import os
import subprocess
import sys
import tempfile

REPO = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", ".."))
TOOLS = os.path.join(REPO, "tools", "medium")
HERE = os.path.dirname(os.path.abspath(__file__))
STALE = ["medium.iso", "medium.iso.sha256", "medium.iso.sig", "medium/SHA256SUMS", "medium/SHA256SUMS.sig"]
results = {"passed": 0, "failed": 0}


def check(name, ok, why=""):
    results["passed" if ok else "failed"] += 1
    print(("PASS %s" % name) if ok else ("FAIL %s: %s" % (name, why)))


def run(command, **env):
    clean = {k: v for k, v in os.environ.items() if not k.startswith("MEDIUM_SIGN_") and k != "SOURCE_DATE_EPOCH"}
    result = subprocess.run(command, capture_output=True, env=dict(clean, **env), timeout=300)
    return result.returncode, (result.stdout + result.stderr).decode("utf-8", "replace")


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def fake_build(build):
    """Program stand-ins, and an earlier run's outputs that all check out."""
    write(os.path.join(build, "win32", "launcher.exe"),
          b"MZ" + bytes(58) + (64).to_bytes(4, "little") + b"PE\0\0" + bytes(444))
    for folder in ("linux", "linux-arm64"):
        write(os.path.join(build, folder, "launcher"), b"\x7fELF" + bytes(508))
    # The Linux build's cache names the third-party prefix holding SDL's notices.
    prefix = os.path.join(build, "third_party", "x86_64")
    write(os.path.join(prefix, "licenses", "SDL2.txt"), b"SDL's notices\n")
    write(os.path.join(build, "linux", "CMakeCache.txt"), b"THIRD_PARTY_PREFIX:PATH=%s\n" % prefix.encode())
    image = b"an earlier image"
    write(os.path.join(build, "medium.iso"), image)
    write(os.path.join(build, "medium.iso.sha256"), b"%s  medium.iso\n" % hashlib.sha256(image).hexdigest().encode())
    for name in ("medium.iso.sig", "medium/SHA256SUMS", "medium/SHA256SUMS.sig"):
        write(os.path.join(build, name), b"from an earlier run\n")


with tempfile.TemporaryDirectory() as root:
    keys = os.path.join(root, "keys")
    made = subprocess.run(["bash", os.path.join(HERE, "make_test_keys.sh"), keys], capture_output=True, text=True)
    if made.returncode != 0:
        check("throwaway keys are made", False, made.stderr)
        sys.exit(1)
    with open(os.path.join(keys, "wrong.pass"), "w") as f:
        f.write("not-the-password\n")
    signing = {"MEDIUM_SIGN_PKCS12": os.path.join(keys, "signer.p12"),
               "MEDIUM_SIGN_SSH_KEY": os.path.join(keys, "publisher")}

    # --- A failed run leaves no earlier output ------------------------------------------
    failures = [  # what, environment, what the output says
        ("a wrong signing password", dict(signing, MEDIUM_SIGN_PASSWORD_FILE=os.path.join(keys, "wrong.pass")),
         "sign: osslsigncode could not sign launcher.exe"),
        ("SOURCE_DATE_EPOCH=garbage", dict(signing, MEDIUM_SIGN_PASSWORD_FILE=os.path.join(keys, "signer.pass"),
                                           SOURCE_DATE_EPOCH="garbage"), "SOURCE_DATE_EPOCH"),
    ]
    for number, (what, env, said) in enumerate(failures):
        build = os.path.join(root, "failed-%d" % number)
        fake_build(build)
        status, out = run(["bash", os.path.join(TOOLS, "make_medium.sh"), REPO, build], **env)
        left = [name for name in STALE if os.path.exists(os.path.join(build, name))]
        check("make_medium.sh with %s fails and leaves no earlier image, medium or signature" % what,
              status != 0 and said in out and not left,
              "status %d, left %s, output:\n%s" % (status, ", ".join(left) or "nothing", out[-800:]))

    # --- SOURCE_DATE_EPOCH ---------------------------------------------------------------
    medium = os.path.join(root, "medium")
    write(os.path.join(medium, "launcher.exe"), b"MZ" + bytes(62))
    write(os.path.join(medium, "SHA256SUMS"), b"")
    epoch_build = os.path.join(root, "epoch-build")
    fake_build(epoch_build)
    entry_points = [  # name, command
        ("make_medium.sh", ["bash", os.path.join(TOOLS, "make_medium.sh"), REPO, epoch_build]),
        ("sign.sh programs", ["bash", os.path.join(TOOLS, "sign.sh"), "programs", medium]),
        ("sign.sh detached", ["bash", os.path.join(TOOLS, "sign.sh"), "detached", os.path.join(medium, "SHA256SUMS")]),
        ("bom.py", [sys.executable, os.path.join(TOOLS, "bom.py"), medium, os.path.join(root, "no-listing.json")]),
    ]
    refused = ["garbage", "-1", "1.5", "1e9", "0x10", "017", " 1700000000", "1700000000\nmore",
               "99999999999999999999", "253402300800"]
    for name, command in entry_points:
        for value in refused:
            status, out = run(command, SOURCE_DATE_EPOCH=value)
            lines = out.splitlines()
            check("%s refuses SOURCE_DATE_EPOCH=%r in one line, status 1" % (name, value),
                  status == 1 and len(lines) == 1 and "SOURCE_DATE_EPOCH" in lines[0],
                  "status %d, output:\n%s" % (status, out[-800:]))
    # Good values go on: sign.sh without keys says the medium is unsigned;
    # bom.py goes on to the listing, which is missing here.
    for (name, command), went_on in zip(entry_points[1:], ("unsigned medium", "", "no-listing.json")):
        for value in ("0", "1700000000", "253402300799"):
            status, out = run(command, SOURCE_DATE_EPOCH=value)
            check("%s accepts SOURCE_DATE_EPOCH=%s" % (name, value),
                  "SOURCE_DATE_EPOCH" not in out and went_on in out and (status == 0) == (name != "bom.py"),
                  "status %d, output:\n%s" % (status, out[-800:]))

print("failed-run: %d passed, %d failed" % (results["passed"], results["failed"]))
sys.exit(1 if results["failed"] else 0)
