#!/usr/bin/env python3
"""tools/medium/verify_medium.py on small hostile media, made here in a
temporary folder: a few files listed by checksums.sh, then one entry
changed per case (a FIFO, a link to /dev/zero or to /etc, an empty folder,
a dangling or looping link, a SHA256SUMS that is not UTF-8, a bill that is
not a bill...), some signed with a throwaway SSH key through sign.sh.

Each case must end within its time limit (a hang is a failure, and its
process group is killed), with status 1, every line of output starting
"verify_medium: " (one line per problem, no traceback) and the line that
names the fault. The untouched media must pass.

    verify_medium_test.py REPO_ROOT

Prints one PASS/FAIL line per case and "verify-medium: N passed, M failed".
"""
import os
import signal
import subprocess
import sys
import tempfile

REPO = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", ".."))
TOOLS = os.path.join(REPO, "tools", "medium")
LIMIT = 10  # seconds; each medium here is checked in well under one
results = {"passed": 0, "failed": 0}


def check(name, ok, why=""):
    results["passed" if ok else "failed"] += 1
    print(("PASS %s" % name) if ok else ("FAIL %s: %s" % (name, why)))


def run(command, env=None):
    """(status, output) or (None, why) when it did not end in time."""
    process = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                               env=env, start_new_session=True)
    try:
        out, _ = process.communicate(timeout=LIMIT)
    except subprocess.TimeoutExpired:
        os.killpg(process.pid, signal.SIGKILL)
        process.communicate()
        return None, "still running after %d s" % LIMIT
    return process.returncode, out.decode("utf-8", "replace")


def lay_out(medium, keys=None):
    """A medium with two files in two folders, listed; signed with keys."""
    os.makedirs(os.path.join(medium, "Lumar"))
    with open(os.path.join(medium, "readme.txt"), "w") as f:
        f.write("read me\n")
    with open(os.path.join(medium, "Lumar", "Btn11.jpg"), "wb") as f:
        f.write(b"\xff\xd8\xff\xe0 not really a picture")
    subprocess.run(["bash", os.path.join(TOOLS, "checksums.sh"), medium], check=True, capture_output=True)
    if keys:
        sign(medium, keys)


def sign(medium, keys):
    env = {k: v for k, v in os.environ.items() if k != "SOURCE_DATE_EPOCH"}
    env["MEDIUM_SIGN_SSH_KEY"] = os.path.join(keys, "publisher")
    subprocess.run(["bash", os.path.join(TOOLS, "sign.sh"), "detached", os.path.join(medium, "SHA256SUMS")],
                   check=True, capture_output=True, env=env)


def list_also(medium, name, digest="0" * 64):
    with open(os.path.join(medium, "SHA256SUMS"), "a") as f:
        f.write("%s  %s\n" % (digest, name))


def at(medium, *parts):
    return os.path.join(medium, *parts)


def program_with_bill(medium, bill):
    with open(at(medium, "prog"), "wb") as f:
        f.write(b"\x7fELF" + bytes(60))
    os.makedirs(at(medium, "sbom"))
    with open(at(medium, "sbom", "prog.cdx.json"), "w") as f:
        f.write(bill)
    subprocess.run(["bash", os.path.join(TOOLS, "checksums.sh"), medium], check=True, capture_output=True)


def not_utf8(medium):
    with open(at(medium, "SHA256SUMS"), "ab") as f:
        f.write(b"0" * 64 + b"  caf\xe9.txt\n")


def readme_digest(medium):
    with open(at(medium, "SHA256SUMS")) as f:
        return next(line.split()[0] for line in f if line.rstrip().endswith("readme.txt"))


# name, signed, change(medium), what one line of the output must say
CASES = [
    ("an unlisted FIFO in a folder", False,
     lambda m: os.mkfifo(at(m, "Lumar", "pipe")), "Lumar/pipe is a FIFO"),
    ("a listed FIFO", False,
     lambda m: (os.mkfifo(at(m, "pipe")), list_also(m, "pipe")), "pipe is a FIFO"),
    ("SHA256SUMS a FIFO", False,
     lambda m: (os.remove(at(m, "SHA256SUMS")), os.mkfifo(at(m, "SHA256SUMS"))), "SHA256SUMS is a FIFO"),
    ("an unlisted FIFO on a signed medium", True,
     lambda m: os.mkfifo(at(m, "pipe")), "pipe is a FIFO"),
    ("a FIFO listed and signed", True,
     lambda m: (os.mkfifo(at(m, "pipe")), list_also(m, "pipe"), sign(m, KEYS)), "pipe is a FIFO"),
    ("SHA256SUMS.sig a FIFO", True,
     lambda m: (os.remove(at(m, "SHA256SUMS.sig")), os.mkfifo(at(m, "SHA256SUMS.sig"))),
     "SHA256SUMS.sig is a FIFO"),
    ("SHA256SUMS changed after signing", True,
     lambda m: list_also(m, "readme.txt", readme_digest(m)),
     "SHA256SUMS.sig is not a valid signature of SHA256SUMS by a key in SIGNERS"),
    ("a listed link to /dev/zero", False,
     lambda m: (os.symlink("/dev/zero", at(m, "zero")), list_also(m, "zero")), "zero is a link to '/dev/zero'"),
    ("a listed link to a file on the medium, with its hash", False,
     lambda m: (os.symlink("readme.txt", at(m, "again.txt")), list_also(m, "again.txt", readme_digest(m))),
     "again.txt is a link to 'readme.txt'"),
    ("an unlisted link to the folder /etc", False,
     lambda m: os.symlink("/etc", at(m, "etc")), "etc is a link to '/etc'"),
    ("a file listed through a link to /etc", False,
     lambda m: (os.symlink("/etc", at(m, "etc")), list_also(m, "etc/hostname")), "etc is a link to '/etc'"),
    ("an unlisted empty folder", False,
     lambda m: os.makedirs(at(m, "empty", "deeper")), "empty/deeper/ is on the medium but not in SHA256SUMS"),
    ("a listed dangling link", False,
     lambda m: (os.symlink("nowhere", at(m, "gone")), list_also(m, "gone")), "gone is a link to 'nowhere'"),
    ("an unlisted dangling link", False,
     lambda m: os.symlink("nowhere", at(m, "gone")), "gone is a link to 'nowhere'"),
    ("a looping link", False,
     lambda m: (os.symlink("loop", at(m, "loop")), list_also(m, "loop")), "loop is a link to 'loop'"),
    ("SHA256SUMS not UTF-8", False, not_utf8, "SHA256SUMS line 3 is not UTF-8"),
    ("an unlisted file whose name is not UTF-8", False,
     lambda m: open(os.path.join(m.encode(), b"caf\xe9.txt"), "w").close(),
     "'caf\\udce9.txt' is on the medium but not in SHA256SUMS"),
    ("an unlisted file whose name holds a line break", False,
     lambda m: open(at(m, "two\nlines"), "w").close(), "'two\\nlines' is on the medium but not in SHA256SUMS"),
    ("a program whose bill is a JSON list", False,
     lambda m: program_with_bill(m, "[]"), "sbom/prog.cdx.json: not a CycloneDX 1.5 document"),
    ("a program whose bill nests 100,000 lists", False,
     lambda m: program_with_bill(m, "[" * 100000 + "]" * 100000), "sbom/prog.cdx.json: not JSON"),
]

with tempfile.TemporaryDirectory() as root:
    KEYS = os.path.join(root, "keys")
    os.makedirs(KEYS)
    subprocess.run(["ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-C", "publisher@example.org",
                    "-f", os.path.join(KEYS, "publisher")], check=True, capture_output=True)
    with open(os.path.join(KEYS, "publisher.pub")) as f:
        key = " ".join(f.read().split()[:2])
    signers = os.path.join(KEYS, "allowed_signers")
    with open(signers, "w") as f:
        f.write('publisher@example.org namespaces="halvex-web-guard-2009-medium" %s\n' % key)

    def verify(medium, signed):
        return run([sys.executable, os.path.join(TOOLS, "verify_medium.py"), medium]
                   + (["--allowed-signers", signers] if signed else []))

    for signed in (False, True):
        medium = os.path.join(root, "clean-%d" % signed)
        lay_out(medium, KEYS if signed else None)
        status, out = verify(medium, signed)
        check("the untouched %s medium passes" % ("signed" if signed else "unsigned"),
              status == 0 and out == "verify_medium: ok\n", repr(out))

    for number, (name, signed, change, said) in enumerate(CASES):
        medium = os.path.join(root, "case-%d" % number)
        lay_out(medium, KEYS if signed else None)
        change(medium)
        status, out = verify(medium, signed)
        lines = out.splitlines()
        if status is None:
            check(name, False, out)
        else:
            said = said.replace("SIGNERS", signers)
            check(name, status == 1 and any(said in line for line in lines)
                  and all(line.startswith("verify_medium: ") for line in lines),
                  "status %s, wanted a line with %r, and only verify_medium's lines, in:\n%s"
                  % (status, said, out[-1500:]))

print("verify-medium: %d passed, %d failed" % (results["passed"], results["failed"]))
sys.exit(1 if results["failed"] else 0)
