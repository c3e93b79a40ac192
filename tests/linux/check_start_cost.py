#!/usr/bin/env python3
"""What a start to the first frame opens that the window never uses.

  check_start_cost.py FIRST_FRAME_PROGRAM

Runs the program that ends after its first frame (linked as the launcher is)
on a fresh Xvfb, in a UTF-8 locale, with the loader's file log (LD_DEBUG=files),
and checks, case by case:
- the locale's compose file, which libX11 parses for the input method SDL
  opens, is not read: the user's ~/.XCompose is a FIFO here, and a reader on
  it shows the file was opened; a compose file the user named in
  XCOMPOSEFILE is still honoured (read);
- SDL does not open XInput2's library (libXi), which the window never uses.
  (XFixes, also left out of SDL, is not checked: its library comes in as
  libXcursor's own dependency.)
Exit 0 when every case holds, 1 with one line per failure, 77 (skipped)
without Xvfb.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

NOT_OPENED_BY_SDL = ("libXi.so",)


def start_xvfb(work):
    read_fd, write_fd = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_fd), "-nolisten", "tcp", "-screen", "0",
                             "1024x768x24"], pass_fds=(write_fd,), stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    os.close(write_fd)
    with os.fdopen(read_fd) as f:
        number = f.readline().strip()
    if not number:
        xvfb.kill()
        sys.exit("Xvfb did not start")
    return xvfb, ":" + number


def run(program, display, work, fifo, extra):
    env = {"PATH": "/usr/bin:/bin", "DISPLAY": display, "HOME": os.path.join(work, "home"),
           "TMPDIR": os.path.join(work, "tmp"), "XDG_RUNTIME_DIR": os.path.join(work, "run"),
           "LC_ALL": "C.UTF-8", "LD_DEBUG": "files", **extra}
    process = subprocess.Popen([program], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                               text=True)
    # A writer can open the FIFO without blocking only while a reader has it
    # open: then the program opened it (and is let go with an empty file).
    compose_read = False
    deadline = time.monotonic() + 30
    while process.poll() is None and time.monotonic() < deadline:
        try:
            os.close(os.open(fifo, os.O_WRONLY | os.O_NONBLOCK))
            compose_read = True
        except OSError:
            pass
        time.sleep(0.002)
    if process.poll() is None:
        process.kill()
    log = process.communicate()[1]
    loaded = set(re.findall(r"file=(\S+) \[\d+\];\s+dynamically loaded by", log))
    return process.returncode, compose_read, loaded


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    program = os.path.abspath(sys.argv[1])
    if shutil.which("Xvfb") is None:
        print("skipped: Xvfb is missing")
        return 77
    failures = []
    with tempfile.TemporaryDirectory() as work:
        for folder in ("home", "tmp", "run"):
            os.mkdir(os.path.join(work, folder), 0o700)
        fifo = os.path.join(work, "home", ".XCompose")
        os.mkfifo(fifo)
        xvfb, display = start_xvfb(work)
        try:
            cases = [
                # name, environment added, the compose file read
                ("the locale's compose file", {}, False),
                ("the user's own XCOMPOSEFILE", {"XCOMPOSEFILE": fifo}, True),
            ]
            for name, extra, expect_read in cases:
                status, compose_read, loaded = run(program, display, work, fifo, extra)
                if status != 0:
                    failures.append(f"{name}: the first frame ended with status {status}")
                if compose_read != expect_read:
                    failures.append(f"{name}: the compose file was {'read' if compose_read else 'not read'}")
                for library in NOT_OPENED_BY_SDL:
                    opened = sorted(l for l in loaded if os.path.basename(l).startswith(library))
                    if opened:
                        failures.append(f"{name}: opened {', '.join(opened)}, which the window never uses")
        finally:
            xvfb.kill()
            xvfb.wait()
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
