#!/usr/bin/env python3
"""Checks a medium (its folder, or an ISO image unpacked or mounted):

    verify_medium.py MEDIUM [--allowed-signers FILE] [--schema DIR]

- SHA256SUMS lists every file on the medium (but itself and its signature),
  no path outside it, and each file has the listed SHA-256.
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
import subprocess
import sys

NAMESPACE = "halvex-web-guard-2009-medium"
SUMS, SIGNATURE, SBOM_FOLDER = "SHA256SUMS", "SHA256SUMS.sig", "sbom"
HASH_LINE = re.compile(r"^([0-9a-f]{64}) [ *](.+)$")


def sha256(path):
    digest = hashlib.sha256()
    with open(path, "rb") as f:
        for block in iter(lambda: f.read(1 << 20), b""):
            digest.update(block)
    return digest.hexdigest()


def files_on(medium):
    found = set()
    for root, folders, files in os.walk(medium):
        for name in files:
            found.add(os.path.relpath(os.path.join(root, name), medium).replace(os.sep, "/"))
    return found


def is_program(path):
    with open(path, "rb") as f:
        head = f.read(4096)
    if head[:4] == b"\x7fELF":
        return True
    if head[:2] == b"MZ" and len(head) >= 64:
        at = int.from_bytes(head[60:64], "little")
        return head[at:at + 4] == b"PE\0\0"
    return False


def check_sums(medium, problems):
    """The hashes SHA256SUMS lists, by path."""
    path = os.path.join(medium, SUMS)
    if not os.path.isfile(path):
        problems.append("no %s on the medium" % SUMS)
        return {}
    listed = {}
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            match = HASH_LINE.match(line.rstrip("\n"))
            if not match:
                problems.append("%s line %d is not 'HASH  PATH'" % (SUMS, number))
                continue
            digest, name = match.groups()
            parts = name.split("/")
            if name.startswith("/") or ".." in parts or name in listed:
                problems.append("%s line %d: path %r is outside the medium or repeated" % (SUMS, number, name))
                continue
            listed[name] = digest
    present = files_on(medium) - {SUMS, SIGNATURE}
    for name in sorted(present - set(listed)):
        problems.append("%s is on the medium but not in %s" % (name, SUMS))
    for name in sorted(set(listed) - present):
        problems.append("%s is in %s but not on the medium" % (name, SUMS))
    for name in sorted(set(listed) & present):
        if sha256(os.path.join(medium, name)) != listed[name]:
            problems.append("%s does not have the SHA-256 that %s lists" % (name, SUMS))
    return listed


def check_signature(medium, allowed_signers, problems):
    sums, signature = os.path.join(medium, SUMS), os.path.join(medium, SIGNATURE)
    if not os.path.isfile(signature):
        problems.append("no %s on the medium" % SIGNATURE)
        return
    signers = []
    with open(allowed_signers) as f:
        for line in f:
            if line.strip() and not line.startswith("#"):
                signers.append(line.split()[0])
    for identity in signers:
        with open(sums, "rb") as data:
            result = subprocess.run(["ssh-keygen", "-Y", "verify", "-f", allowed_signers,
                                     "-I", identity, "-n", NAMESPACE, "-s", signature],
                                    stdin=data, capture_output=True)
        if result.returncode == 0:
            return
    problems.append("%s is not a valid signature of %s by a key in %s"
                    % (SIGNATURE, SUMS, allowed_signers))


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


def license_problems(choice, known_ids):
    """What is wrong with a component's licence list."""
    if not isinstance(choice, list) or not choice:
        return ["no licence"]
    out = []
    for entry in choice:
        if "expression" in entry:
            words = re.findall(r"[A-Za-z0-9.+-]+", entry["expression"])
            for word in words:
                if word in ("AND", "OR", "WITH") or word.startswith("LicenseRef-"):
                    continue
                if known_ids is not None and word not in known_ids:
                    out.append("licence %r is not an SPDX identifier" % word)
        elif "license" in entry:
            if not (entry["license"].get("id") or entry["license"].get("name")):
                out.append("a licence without an id or a name")
        else:
            out.append("a licence entry without a licence")
    return out


def check_bills(medium, listed, validator, known_ids, problems):
    programs = {name for name in files_on(medium)
                if not name.startswith(SBOM_FOLDER + "/") and is_program(os.path.join(medium, name))}
    bills = {name for name in files_on(medium)
             if name.startswith(SBOM_FOLDER + "/") and name.endswith(".cdx.json")}
    described = {name[len(SBOM_FOLDER) + 1:-len(".cdx.json")] for name in bills}
    for name in sorted(programs - described):
        problems.append("the program %s has no bill of materials" % name)
    for name in sorted(described - programs):
        problems.append("%s/%s.cdx.json describes no program on the medium" % (SBOM_FOLDER, name))
    for name in sorted(programs & described):
        where = "%s/%s.cdx.json" % (SBOM_FOLDER, name)
        try:
            with open(os.path.join(medium, where)) as f:
                bill = json.load(f)
        except (OSError, ValueError) as error:
            problems.append("%s: not JSON (%s)" % (where, error))
            continue
        if validator is not None:
            for error in sorted(validator.iter_errors(bill), key=lambda e: list(e.path)):
                problems.append("%s: not valid CycloneDX 1.5 at /%s: %s"
                                % (where, "/".join(map(str, error.path)), error.message[:200]))
        if bill.get("bomFormat") != "CycloneDX" or bill.get("specVersion") != "1.5":
            problems.append("%s: not a CycloneDX 1.5 document" % where)
        program = bill.get("metadata", {}).get("component", {})
        hashes = {h.get("alg"): h.get("content") for h in program.get("hashes", [])}
        actual = sha256(os.path.join(medium, name))
        if hashes.get("SHA-256") != actual:
            problems.append("%s: the program's SHA-256 is not that of %s" % (where, name))
        components = bill.get("components", [])
        if not components:
            problems.append("%s: no linked component" % where)
        for component in components:
            label = "%s: component %r" % (where, component.get("name"))
            for field in ("name", "version"):
                if not component.get(field) or component.get(field) == "unknown":
                    problems.append("%s has no %s" % (label, field))
            origins = [p.get("value") for p in component.get("properties", []) if p.get("name") == "origin"]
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
    problems = []
    listed = check_sums(args.medium, problems)
    if args.allowed_signers:
        check_signature(args.medium, args.allowed_signers, problems)
    validator, known_ids = schema_validator(args.schema) if args.schema else (None, None)
    check_bills(args.medium, listed, validator, known_ids, problems)
    for problem in problems:
        print("verify_medium: " + problem)
    if problems:
        return 1
    print("verify_medium: ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
