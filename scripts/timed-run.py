#!/usr/bin/env python3
"""timed-run.py OUT COMMAND...: runs COMMAND and writes "wall cpu" to OUT, in
seconds to the microsecond: the wall time, and the user plus system time of
the command and every descendant it waited for. Exits with the command's
status."""
import os
import sys
import time

out, command = sys.argv[1], sys.argv[2:]
start = time.monotonic()
pid = os.fork()
if pid == 0:
    try:
        os.execvp(command[0], command)
    finally:
        os._exit(127)
_, status, usage = os.wait4(pid, 0)
wall = time.monotonic() - start
with open(out, "w") as f:
    f.write("%.6f %.6f\n" % (wall, usage.ru_utime + usage.ru_stime))
sys.exit(os.waitstatus_to_exitcode(status))
