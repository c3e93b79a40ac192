#!/usr/bin/env python3
"""The import check refuses real programs that would not load on Windows 2000.

Builds tiny 32-bit programs with mingw-w64, each with one fault, and runs
check_imports.py on them: each must fail, naming its fault; a clean one must
pass, so the check does not simply refuse everything.

    import_check_test.py REPO_ROOT
"""
import os
import subprocess
import sys
import tempfile

CXX = os.environ.get("MINGW_CXX", "i686-w64-mingw32-g++-win32")

CLEAN = r'''
#include <windows.h>
int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) { return MessageBoxA(0, "x", "y", 0); }
'''

# (name, source, extra compiler/linker arguments, text the check must print
# or None for a program that must pass)
CASES = [
    ("clean", CLEAN, [], None),
    ("imports SetDllDirectoryW statically", r'''
#include <windows.h>
int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) { return SetDllDirectoryW(L""); }
''', ["-D_WIN32_WINNT=0x0502"], "kernel32.dll!SetDllDirectoryW: imported, but Windows 2000 lacks it"),
    ("imports a function XP does not export", r'''
#include <windows.h>
int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    return static_cast<int>(GetTickCount64());
}
''', ["-D_WIN32_WINNT=0x0600"], "kernel32.dll!GetTickCount64: imported, but XP SP3 does not export it"),
    ("imports from a DLL outside the lists", r'''
#include <windows.h>
int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    return static_cast<int>(GetFileVersionInfoSizeA("x", nullptr));
}
''', ["-lversion"], "version.dll: not a DLL every Windows from 2000 on has"),
    ("subsystem version 6.0", CLEAN, ["-Wl,--subsystem,windows:6.0"],
     "subsystem version 6.0: Windows 2000 needs 5.0 or less"),
    ("looks a function up outside the table", r'''
#include <windows.h>
int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    return GetProcAddress(GetModuleHandleA("kernel32.dll"), "GetDllDirectoryW") != nullptr;
}
''', [], "GetDllDirectoryW: named in the program but neither imported nor in the lookup table"),
]


def main():
    repo = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else
                           os.path.join(os.path.dirname(__file__), "..", ".."))
    check = os.path.join(repo, "tests", "win32", "check_imports.py")
    exports = os.path.join(repo, "tests", "data", "windows-exports")
    failures = 0
    with tempfile.TemporaryDirectory() as work:
        # The fixtures look nothing up through a table of their own.
        table = os.path.join(work, "no_lookups.cpp")
        open(table, "w").close()
        for index, (name, source, extra, expected) in enumerate(CASES):
            src = os.path.join(work, "case%d.cpp" % index)
            exe = os.path.join(work, "case%d.exe" % index)
            with open(src, "w") as f:
                f.write(source)
            # Linked as the launcher is: static runtime, symbols stripped.
            build = subprocess.run([CXX, "-O1", "-mwindows", "-static", "-s",
                                    "-Wl,--subsystem,windows:5.0", src,
                                    "-o", exe] + extra, capture_output=True, text=True)
            if build.returncode != 0:
                print("FAIL %s: does not build\n%s" % (name, build.stderr))
                failures += 1
                continue
            result = subprocess.run([sys.executable, check, exe, "--exports", exports,
                                     "--lookups", table], capture_output=True, text=True)
            if expected is None:
                ok = result.returncode == 0
            else:
                ok = result.returncode == 1 and expected in result.stdout
            print("%s %s" % ("PASS" if ok else "FAIL", name))
            if not ok:
                print(result.stdout + result.stderr)
                failures += 1
    print("import-check-test: %d cases, %d failed" % (len(CASES), failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
