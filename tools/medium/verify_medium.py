#!/usr/bin/env python3
"""Checks a medium (its folder, or an ISO image unpacked or mounted):

    verify_medium.py MEDIUM [--allowed-signers FILE] [--schema DIR]

- The medium holds only files and folders: a link, a FIFO, a socket or a
  device anywhere on it is reported (and never opened or followed).
- SHA256SUMS lists every file on the medium (but itself and its signature),
  no path outside it, and each file has the listed SHA-256; a folder with no
  listed file in it is reported as unlisted.
- With --allowed-signers (ssh-keygen's format): SHA256SUMS.sig is an SSH
  signature of SHA256SUMS by one of those keys, for the medium's namespace.
- Every program on the medium (ELF or PE) has its bill of materials,
  sbom/<path>.cdx.json, and every bill describes a program on the medium:
  CycloneDX 1.5, the program's SHA-256, every component with a name, a
  version, a licence and an origin; the licence expressions are made of SPDX
  identifiers (or LicenseRef-...).
- With --schema: each bill is valid against the CycloneDX 1.5 JSON schema
  (a folder holding bom-1.5.SNAPSHOT.schema.json and the schemas it refers
  to, as the @cyclonedx/cyclonedx-library npm package ships them in
  res/schema/).

Prints one line per problem and "verify_medium: ok" when there is none;
exits 1 on any problem.
"""
import argparse
import hashlib
import json
import os
import re
import stat
import subprocess
import sys
import tempfile

NAMESPACE = "halvex-web-guard-2009-medium"
SUMS, SIGNATURE, SBOM_FOLDER = "SHA256SUMS", "SHA256SUMS.sig", "sbom"
HASH_LINE = re.compile(r"^([0-9a-f]{64}) [ *](.+)$")


def shown(name):
    """A name as one printable line, whatever bytes the medium gave it."""
    return name if name.isprintable() else ascii(name)


def open_regular(path):
    """Opens a file that lstat found regular; never follows a link nor waits
    on a FIFO swapped in since (the fstat check refuses it)."""
    fd = os.open(path, os.O_RDONLY | os.O_NOFOLLOW | os.O_NONBLOCK | os.O_CLOEXEC)
    if not stat.S_ISREG(os.fstat(fd).st_mode):
        os.close(fd)
        raise OSError("not a regular file")
    return os.fdopen(fd, "rb")


def sha256(path):
    digest = hashlib.sha256()
    with open_regular(path) as f:
        for block in iter(lambda: f.read(1 << 20), b""):
            digest.update(block)
    return digest.hexdigest()


KINDS = [(stat.S_ISLNK, "a link"), (stat.S_ISFIFO, "a FIFO"), (stat.S_ISSOCK, "a socket"),
         (stat.S_ISCHR, "a character device"), (stat.S_ISBLK, "a block device")]


def scan(medium, problems):
    """The medium's regular files and its folders (paths relative to its root,
    by lstat: nothing is followed or opened). Every other entry is reported
    here, in one line, whether SHA256SUMS lists it or not."""
    files, folders, others = set(), set(), set()
    pending = [""]
    while pending:
        folder = pending.pop()
        try:
            entries = list(os.scandir(os.path.join(medium, folder)))
        except OSError as error:
            problems.append("%s/ cannot be read (%s)" % (shown(folder or "."), error.strerror))
            continue
        for entry in entries:
            name = folder + "/" + entry.name if folder else entry.name
            try:
                mode = entry.stat(follow_symlinks=False).st_mode
            except OSError as error:
                problems.append("%s cannot be read (%s)" % (shown(name), error.strerror))
                continue
            if stat.S_ISREG(mode):
                files.add(name)
            elif stat.S_ISDIR(mode):
                folders.add(name)
                pending.append(name)
            else:
                others.add(name)
                kind = next((k for test, k in KINDS if test(mode)), "not a file")
                target = ""
                if stat.S_ISLNK(mode):
                    try:
                        target = " to %s" % ascii(os.readlink(entry.path))
                    except OSError:
                        pass
                problems.append("%s is %s%s: a medium holds only files and folders"
                                % (shown(name), kind, target))
    return files, folders, others


def read_sums(medium, files, others, problems):
    """SHA256SUMS's bytes, or None."""
    if SUMS in others:
        return None  # reported by scan()
    if SUMS not in files:
        problems.append("no %s on the medium" % SUMS)
        return None
    try:
        with open_regular(os.path.join(medium, SUMS)) as f:
            return f.read()
    except OSError as error:
        problems.append("%s cannot be read (%s)" % (SUMS, error.strerror or error))
        return None


def check_sums(medium, files, folders, others, sums, problems):
    """Every file listed with its hash, and every file and folder listed."""
    listed = {}
    for number, raw in enumerate((sums or b"").splitlines(), 1):
        try:
            line = raw.decode("utf-8")
        except UnicodeDecodeError:
            problems.append("%s line %d is not UTF-8" % (SUMS, number))
            continue
        match = HASH_LINE.match(line)
        if not match:
            problems.append("%s line %d is not 'HASH  PATH'" % (SUMS, number))
            continue
        digest, name = match.groups()
        parts = name.split("/")
        if name.startswith("/") or ".." in parts or name in listed:
            problems.append("%s line %d: path %s is outside the medium or repeated"
                            % (SUMS, number, ascii(name)))
            continue
        listed[name] = digest
    if sums is None:
        return
    present = files - {SUMS, SIGNATURE}
    for name in sorted(present - set(listed)):
        problems.append("%s is on the medium but not in %s" % (shown(name), SUMS))
    # A folder is listed through the files in it; one without any is reported
    # on its own (an empty one would otherwise pass unseen).
    holding = {"/".join(name.split("/")[:i]) for name in set(listed) & present
               for i in range(1, name.count("/") + 1)}
    for name in sorted(folders - holding):
        problems.append("%s/ is on the medium but not in %s" % (shown(name), SUMS))
    for name in sorted(set(listed) - present - others):
        problems.append("%s is in %s but not on the medium" % (shown(name), SUMS))
    for name in sorted(set(listed) & present):
        try:
            same = sha256(os.path.join(medium, name)) == listed[name]
        except OSError as error:
            problems.append("%s cannot be read (%s)" % (shown(name), error.strerror or error))
            continue
        if not same:
            problems.append("%s does not have the SHA-256 that %s lists" % (shown(name), SUMS))


def check_signature(medium, files, others, sums, allowed_signers, problems):
    """Whether the bytes of SHA256SUMS that were checked carry a good signature."""
    if SIGNATURE in others or sums is None:
        return  # reported already
    if SIGNATURE not in files:
        problems.append("no %s on the medium" % SIGNATURE)
        return
    try:
        with open_regular(os.path.join(medium, SIGNATURE)) as f:
            signature = f.read()
        with open(allowed_signers, encoding="utf-8") as f:
            signers = [line.split()[0] for line in f if line.strip() and not line.startswith("#")]
    except (OSError, UnicodeDecodeError) as error:
        problems.append("cannot read the signature or %s (%s)" % (shown(allowed_signers), error))
        return
    # ssh-keygen reads a copy: the file it would open itself could be swapped.
    with tempfile.NamedTemporaryFile(suffix=".sig") as copy:
        copy.write(signature)
        copy.flush()
        for identity in signers:
            result = subprocess.run(["ssh-keygen", "-Y", "verify", "-f", allowed_signers,
                                     "-I", identity, "-n", NAMESPACE, "-s", copy.name],
                                    input=sums, capture_output=True)
            if result.returncode == 0:
                return
    problems.append("%s is not a valid signature of %s by a key in %s"
                    % (SIGNATURE, SUMS, shown(allowed_signers)))


def schema_validator(folder):
    import jsonschema  # Debian's python3-jsonschema
    store = {}
    for name in os.listdir(folder):
        if name.endswith(".schema.json"):
            with open(os.path.join(folder, name)) as f:
                schema = json.load(f)
            store["http://cyclonedx.org/schema/" + name] = schema
            if "$id" in schema:
                store[schema["$id"]] = schema
    main = store["http://cyclonedx.org/schema/bom-1.5.SNAPSHOT.schema.json"]
    resolver = jsonschema.RefResolver.from_schema(main, store=store)
    return jsonschema.Draft7Validator(main, resolver=resolver), set(
        store["http://cyclonedx.org/schema/spdx.SNAPSHOT.schema.json"]["enum"])


def mapping(value):
    return value if isinstance(value, dict) else {}


def records(value):
    """The objects in a JSON list; a bill of another shape is reported by the
    checks that find nothing in it, never by a traceback."""
    return [v for v in value if isinstance(v, dict)] if isinstance(value, list) else []


def license_problems(choice, known_ids):
    """What is wrong with a component's licence list."""
    if not records(choice):
        return ["no licence"]
    out = []
    for entry in records(choice):
        if isinstance(entry.get("expression"), str):
            words = re.findall(r"[A-Za-z0-9.+-]+", entry["expression"])
            for word in words:
                if word in ("AND", "OR", "WITH") or word.startswith("LicenseRef-"):
                    continue
                if known_ids is not None and word not in known_ids:
                    out.append("licence %r is not an SPDX identifier" % word)
        elif "license" in entry:
            if not (mapping(entry["license"]).get("id") or mapping(entry["license"]).get("name")):
                out.append("a licence without an id or a name")
        else:
            out.append("a licence entry without a licence")
    return out


def is_program(path):
    try:
        with open_regular(path) as f:
            head = f.read(4096)
    except OSError:
        return False  # reported by the checksums
    if head[:4] == b"\x7fELF":
        return True
    if head[:2] == b"MZ" and len(head) >= 64:
        at = int.from_bytes(head[60:64], "little")
        return head[at:at + 4] == b"PE\0\0"
    return False


def check_bills(medium, files, validator, known_ids, problems):
    programs = {name for name in files
                if not name.startswith(SBOM_FOLDER + "/") and is_program(os.path.join(medium, name))}
    bills = {name for name in files if name.startswith(SBOM_FOLDER + "/") and name.endswith(".cdx.json")}
    described = {name[len(SBOM_FOLDER) + 1:-len(".cdx.json")] for name in bills}
    for name in sorted(programs - described):
        problems.append("the program %s has no bill of materials" % shown(name))
    for name in sorted(described - programs):
        problems.append("%s/%s.cdx.json describes no program on the medium" % (SBOM_FOLDER, shown(name)))
    for name in sorted(programs & described):
        where = "%s/%s.cdx.json" % (SBOM_FOLDER, shown(name))
        try:
            with open_regular(os.path.join(medium, SBOM_FOLDER, name + ".cdx.json")) as f:
                bill = json.load(f)
            if validator is not None:
                errors = sorted(validator.iter_errors(bill), key=lambda e: list(map(str, e.path)))
        except (OSError, ValueError, RecursionError) as error:
            problems.append("%s: not JSON (%s)" % (where, shown(str(error)[:200])))
            continue
        if validator is not None:
            for error in errors:
                problems.append("%s: not valid CycloneDX 1.5 at /%s: %s"
                                % (where, "/".join(map(str, error.path)), shown(error.message[:200])))
        bill = mapping(bill)
        if bill.get("bomFormat") != "CycloneDX" or bill.get("specVersion") != "1.5":
            problems.append("%s: not a CycloneDX 1.5 document" % where)
        program = mapping(mapping(bill.get("metadata")).get("component"))
        hashes = {h.get("alg"): h.get("content") for h in records(program.get("hashes"))}
        try:
            actual = sha256(os.path.join(medium, name))
        except OSError:
            actual = None  # reported by the checksums
        if hashes.get("SHA-256") != actual:
            problems.append("%s: the program's SHA-256 is not that of %s" % (where, shown(name)))
        components = records(bill.get("components"))
        if not components:
            problems.append("%s: no linked component" % where)
        for component in components:
            label = "%s: component %s" % (where, ascii(component.get("name")))
            for field in ("name", "version"):
                if not component.get(field) or component.get(field) == "unknown":
                    problems.append("%s has no %s" % (label, field))
            origins = [p.get("value") for p in records(component.get("properties")) if p.get("name") == "origin"]
            if not any(origins):
                problems.append("%s has no origin" % label)
            for problem in license_problems(component.get("licenses"), known_ids):
                problems.append("%s: %s" % (label, problem))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("medium")
    parser.add_argument("--allowed-signers")
    parser.add_argument("--schema")
    args = parser.parse_args()
    sys.stdout.reconfigure(errors="backslashreplace")
    if not os.path.isdir(args.medium):
        print("verify_medium: %s is not a folder" % shown(args.medium))
        return 1
    problems = []
    files, folders, others = scan(args.medium, problems)
    sums = read_sums(args.medium, files, others, problems)
    check_sums(args.medium, files, folders, others, sums, problems)
    if args.allowed_signers:
        check_signature(args.medium, files, others, sums, args.allowed_signers, problems)
    validator, known_ids = schema_validator(args.schema) if args.schema else (None, None)
    check_bills(args.medium, files, validator, known_ids, problems)
    for problem in problems:
        print("verify_medium: " + problem)
    if problems:
        return 1
    print("verify_medium: ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
