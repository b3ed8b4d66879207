#!/usr/bin/env python3
"""Time and peak memory of the CUPS filter on one text, per process.

    cups_filter_memory.py ROOT TEXT [PPD]

ROOT is an unpacked install (the packages' tree); the filter runs as CUPS
runs it, its job going to a temporary file. GNU time's "maximum resident set"
reports the largest of a process and the children it waited for, so each
process's own peak (VmHWM) is read from /proc while it runs, for the
filter and vantrel apart; the option reader, which lives for a few
milliseconds, is measured on a run of its own.
"""

import os
import subprocess
import sys
import tempfile
import time


def peak_kb(pid):
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return None


def children(pid):
    try:
        with open(f"/proc/{pid}/task/{pid}/children") as f:
            return [int(c) for c in f.read().split()]
    except OSError:
        return []


def name_of(pid):
    try:
        return os.path.basename(os.readlink(f"/proc/{pid}/exe"))
    except OSError:
        return "?"


def main():
    root, text = sys.argv[1], sys.argv[2]
    env = dict(os.environ)
    if len(sys.argv) > 3:
        env["PPD"] = sys.argv[3]
    filt = os.path.join(root, "usr/lib/cups/filter/vantreltops")
    peaks = {}
    start = time.monotonic()
    # A real file: a job that goes nowhere could be cut short.
    job = tempfile.NamedTemporaryFile(prefix="vantrel-cups-job-")
    with job as out:
        p = subprocess.Popen([filt, "1", "user", "title", "1", "", text], stdout=out,
                             stderr=subprocess.DEVNULL, env=env)
        while p.poll() is None:
            for pid in [p.pid] + children(p.pid):
                key = "vantreltops" if pid == p.pid else name_of(pid)
                kb = peak_kb(pid)
                # A child that ended between the two reads has no name.
                if kb is not None and key != "?":
                    peaks[key] = max(peaks.get(key, 0), kb)
            time.sleep(0.002)
        seconds = time.monotonic() - start
        size = os.fstat(out.fileno()).st_size
    # The option reader ends within milliseconds, before most samples: its
    # peak comes from a run of its own under GNU time, whose own small fork
    # is all that the figure takes in besides.
    reader = os.path.join(root, "usr/lib/vantrel/vantrel-cups-switches")
    timed = subprocess.run(["/usr/bin/time", "-f", "%M", reader, "1", "user", "title", "1", "",
                            text], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    peaks["vantrel-cups-switches"] = int(timed.stderr.split()[-1])
    print(f"exit {p.returncode}, {seconds:.2f} s, a job of {size / 1e6:.1f} MB; "
          "peak resident memory per process:")
    for key, kb in sorted(peaks.items()):
        print(f"  {key:24} {kb / 1024:.1f} MB")


if __name__ == "__main__":
    main()
