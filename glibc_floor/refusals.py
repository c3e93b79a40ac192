#!/usr/bin/env python3
"""The glibc 2.17 check must refuse programs that would not load there: small
programs built to break one rule each, and one built right that it must pass.

    refusals.py CHECKER SYMBOLS STANDINS CXX

STANDINS is the folder of stand-in libraries (glibc_floor/glibc_floor.cmake), CXX
the compiler the program is built with. Prints PASS/FAIL per case.
"""
import os
import shutil
import subprocess
import sys
import tempfile

PROGRAM_ORDINARY = r"""
#include <dlfcn.h>
#include <pthread.h>
#include <sys/stat.h>
static void* work(void*) { return nullptr; }
int main(int argc, char** argv) {
    struct stat s;
    pthread_t t;
    pthread_create(&t, nullptr, work, nullptr);
    return dlopen(argv[0], RTLD_LAZY) != nullptr && stat(argv[0], &s) == 0 && argc > 5;
}
"""
PROGRAM_ZLIB = r"""
#include <zlib.h>
int main() { return zlibVersion()[0] == '0'; }
"""
# No C runtime: an entry point that calls one function of the fake libc, and
# refers to a weak function that may be absent.
PROGRAM_BARE = r"""
extern "C" int %(function)s(const char*);
extern "C" void maybe_there() __attribute__((weak));
extern "C" void _start() {
    if (maybe_there) maybe_there();
    %(function)s("x");
    for (;;) {}
}
"""


def run(command, **kwargs):
    result = subprocess.run(command, capture_output=True, text=True, **kwargs)
    if result.returncode != 0:
        raise RuntimeError("%s failed: %s" % (" ".join(command), result.stderr.strip()[-600:]))
    return result.stdout


def fake_libc(cxx, work, name, symbol, version):
    """A libc.so.6 exporting one symbol, at `version` or (None) unversioned."""
    folder = os.path.join(work, name)
    os.makedirs(folder)
    source = os.path.join(folder, "fake.s")
    with open(source, "w") as out:
        out.write(".text\n.globl fake\n.type fake, %function\nfake:\n")
        out.write(".globl %s\n.type %s, %%function\n%s:\n" % (symbol, symbol, symbol) if version is None
                  else ".symver fake, %s@@%s\n" % (symbol, version))
    command = [cxx, "-shared", "-nostdlib", "-x", "assembler", source, "-Wl,-soname,libc.so.6",
               "-o", os.path.join(folder, "libc.so.6")]
    if version is not None:
        script = os.path.join(folder, "fake.map")
        with open(script, "w") as out:
            out.write("%s { global: %s; local: *; };\n" % (version, symbol))
        command.append("-Wl,--version-script=" + script)
    run(command)
    return folder


def build_bare(cxx, work, name, libc_folder, function, *flags):
    source = os.path.join(work, name + ".cpp")
    with open(source, "w") as out:
        out.write(PROGRAM_BARE % {"function": function})
    program = os.path.join(work, name)
    run([cxx, "-O1", "-fno-stack-protector", "-nostdlib", "-nostartfiles", source,
         os.path.join(libc_folder, "libc.so.6"), "-o", program, *flags])
    return program


def main():
    if len(sys.argv) != 5:
        sys.exit(__doc__)
    checker, symbols, standins, cxx = sys.argv[1:]
    work = tempfile.mkdtemp(prefix="glibc-floor-")

    def build(name, text, *flags):
        source = os.path.join(work, name + ".cpp")
        with open(source, "w") as out:
            out.write(text)
        program = os.path.join(work, name)
        run([cxx, "-O1", source, "-o", program, *flags])
        return program

    # name, how the program is made, whether the check must pass, what its
    # verdict must say (each line must appear), what it must not say.
    cases = [
        ("ordinary link on this system", lambda: build("ordinary", PROGRAM_ORDINARY, "-pthread", "-ldl"), False,
         ["__libc_start_main@GLIBC_2.34 from libc.so.6", "dlopen@GLIBC_2.34 from libc.so.6",
          "(2.17 has it in libdl.so.2)", "pthread_create@GLIBC_2.34", "stat@GLIBC_2.33",
          "needs version GLIBC_2.34 of libc.so.6"], []),
        ("a library outside glibc", lambda: build("zlib", PROGRAM_ZLIB, "-lz"), False,
         ["needs libz.so.1, which is not one of glibc 2.17's libraries"], []),
        ("a strong import without a version, and a weak one",
         lambda: build_bare(cxx, work, "unversioned", fake_libc(cxx, work, "plain", "puts", None), "puts"), False,
         ["imports puts without a version"], ["maybe_there"]),
        ("a symbol from the library it left in 2.34",
         lambda: build_bare(cxx, work, "moved",
                            fake_libc(cxx, work, "moved-lib", "pthread_detach", "GLIBC_2.2.5"), "pthread_detach"),
         False, ["imports pthread_detach@GLIBC_2.2.5 from libc.so.6", "(2.17 has it in libpthread.so.0)"], []),
        ("a version 2.17 does not define",
         lambda: build_bare(cxx, work, "newer", fake_libc(cxx, work, "newer-lib", "getrandom", "GLIBC_2.25"),
                            "getrandom"),
         False, ["needs version GLIBC_2.25 of libc.so.6", "imports getrandom@GLIBC_2.25"], []),
        ("another program interpreter",
         lambda: build_bare(cxx, work, "interpreter", standins, "puts", "-Wl,--dynamic-linker=/lib/ld-musl.so.1"),
         False,
         ["its interpreter is /lib/ld-musl.so.1"], []),
        # The same small program linked against the stand-ins passes: the check
        # does not refuse everything.
        ("linked against the stand-ins",
         lambda: build_bare(cxx, work, "floor", standins, "puts"), True, [], []),
    ]
    failed = 0
    for name, make, should_pass, must_say, must_not_say in cases:
        try:
            program = make()
        except RuntimeError as error:
            print("FAIL %s: the fixture did not build: %s" % (name, error))
            failed += 1
            continue
        result = subprocess.run([sys.executable, checker, program, symbols], capture_output=True, text=True)
        verdict = result.stdout + result.stderr
        problems = []
        if (result.returncode == 0) != should_pass:
            problems.append("the check %s" % ("failed" if should_pass else "passed"))
        problems += ["it does not say '%s'" % text for text in must_say if text not in verdict]
        problems += ["it mentions '%s'" % text for text in must_not_say if text in verdict]
        if problems:
            failed += 1
            print("FAIL %s: %s\n%s" % (name, "; ".join(problems), verdict))
        else:
            print("PASS %s" % name)
    shutil.rmtree(work, ignore_errors=True)
    print("glibc-floor refusals: %d passed, %d failed" % (len(cases) - failed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
