#!/usr/bin/python3
# Runs Debian's orca program with its debug log written line by line (Orca
# opens it block-buffered, so a killed Orca would lose its last phrases), and
# under a process name of its own: Orca refuses to start while any process of
# the same user is named "orca", which would tie this test to every other
# Orca on the machine, although its buses and settings are private.
#
# Usage: orca_line_buffered.py LOG [ORCA OPTIONS...]
import builtins
import sys

log = sys.argv[1]
real_open = builtins.open


def line_buffered_open(file, mode="r", *args, **kwargs):
    if file == log and "w" in mode:
        return real_open(file, mode, buffering=1, encoding="utf-8")
    return real_open(file, mode, *args, **kwargs)


def own_process_name(_name):
    import ctypes

    ctypes.CDLL("libc.so.6").prctl(15, ctypes.c_char_p(b"orca-e2e"), 0, 0, 0)
    sys.argv[0] = "orca-e2e"
    return True


builtins.open = line_buffered_open
sys.argv = ["orca", "--debug-file", log] + sys.argv[2:]
with real_open("/usr/bin/orca", encoding="utf-8") as source:
    code = compile(source.read(), "/usr/bin/orca", "exec")
# Run as a module would be: its main() is called below, after two of its
# functions are replaced.
program = {"__name__": "orca_program", "__file__": "/usr/bin/orca"}
exec(code, program)
program["setProcessName"] = own_process_name
program["otherOrcas"] = lambda: []
sys.exit(program["main"]())
