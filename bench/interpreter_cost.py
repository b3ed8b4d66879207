#!/usr/bin/env python3
"""What the jobs cost a PostScript interpreter: Ghostscript's CPU time on
its nullpage device (it interprets everything and rasterizes nothing), for
vantrel's classic and structured jobs against enscript's on the same text
and paper, and for the prolog's parts: per sheet, per line, per string.

Usage: python3 bench/interpreter_cost.py VANTREL [--rounds N] [--repeat N] [--paper letter|a4]...
                                      [--instructions]

The runs go round-robin over all jobs, so that a busy machine slows them
alike; the table gives the least and the median CPU time of each (user +
system, gs started and ended included, as a spooler pays it). Needs gs
and enscript (Debian packages ghostscript and enscript). The texts: a C
text of 600 KB from /usr/include/linux (tabs and short lines) and the
first 553 KB of /var/log/dpkg.log (long lines), each repeated --repeat
times (default 8), so that the job, not the start of gs, takes most of the
time; and a listing of 3000 lines in the form of `tree`, with its box
drawing, repeated ten times (30,000 lines), for which vantrel's jobs are
/D and /D /U. --tree runs only that listing.

On a busy machine the times scatter by a fifth or more. --instructions
counts the instructions gs executes instead (valgrind's callgrind, one run
a job, some fifty times slower): the same on every run.
"""

import argparse
import glob
import os
import re
import resource
import shutil
import subprocess
import sys
import tempfile

ENSCRIPT_PAPER = {"letter": "Letter", "a4": "A4"}


def c_text():
    data = b""
    for path in sorted(glob.glob("/usr/include/linux/*.h")):
        with open(path, "rb") as f:
            data += f.read()
        if len(data) >= 600 * 1024:
            break
    if len(data) < 600 * 1024:
        sys.exit("needs the C headers in /usr/include/linux (Debian: linux-libc-dev)")
    return data[:600 * 1024]


def log_text():
    with open("/var/log/dpkg.log", "rb") as f:
        data = f.read(553 * 1024)
    if len(data) < 100 * 1024:
        sys.exit("/var/log/dpkg.log is too short for a log of long lines")
    return data


def tree_text():
    """A listing as `tree` draws it: nested folders of files, each line
    led by box drawing, 3000 lines, the same on every machine."""
    lines = ["."]
    state = [7]

    def rand(n):
        state[0] = (state[0] * 1103515245 + 12345) % 2 ** 31
        return state[0] % n

    def folder(prefix, depth):
        count = 2 + rand(9 if depth < 3 else 5)
        for i in range(count):
            if len(lines) >= 3000:
                return
            last = i == count - 1
            name = "".join(chr(97 + rand(26)) for _ in range(3 + rand(12)))
            sub = depth < 5 and rand(4) == 0
            lines.append(prefix + ("\u2514\u2500\u2500 " if last else "\u251c\u2500\u2500 ") + name +
                         ("" if sub else [".c", ".h", ".txt", ".gz", ""][rand(5)]))
            if sub:
                folder(prefix + ("    " if last else "\u2502   "), depth + 1)

    while len(lines) < 3000:
        folder("", 0)
    return ("\n".join(lines) + "\n").encode()


def cpu_time(job, paper):
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    run = subprocess.run(["gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=nullpage",
                          f"-sPAPERSIZE={paper}", job], capture_output=True,
                         stdin=subprocess.DEVNULL)
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    out = (run.stdout + run.stderr).decode(errors="replace")
    if run.returncode != 0 or "Error" in out:
        sys.exit(f"gs failed on {job}: {out[:300]}")
    return (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)


def instructions(job, paper):
    run = subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null",
                          "gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=nullpage",
                          f"-sPAPERSIZE={paper}", job], capture_output=True,
                         stdin=subprocess.DEVNULL)
    m = re.search(rb"Collected : (\d+)", run.stderr)
    if run.returncode != 0 or not m:
        sys.exit(f"valgrind gs failed on {job}: {run.stderr[-300:].decode(errors='replace')}")
    return int(m.group(1))


def part_jobs(work, prolog):
    """Jobs that each stress one part of the prolog: many sheets of one
    short line, many empty lines, many lines of 73 characters."""
    with open(prolog, "rb") as f:
        head = f.read().replace(b"\r\n", b"\n").replace(b"\n", b"\r\n")
    classic = b"/tlxoff 18 def \r\nInit\r\nNorm\r\n1FONT\r\n"
    structured = b"/tlxoff 18 def \r\n612 792 DInit\r\nNorm\r\n1FONT\r\n"
    line = b"The quick brown fox jumps over the lazy dog; 0123456789 (x) [y] {z} done"
    bodies = {
        "3000 sheets": (b"(x)show\r\nFF \r\n" * 3000 + b"()show\r\nFF \r\n",
                        b"BP\r\n(x)R\r\nEP\r\n" * 3000),
        "60000 empty lines": (b"()show\r\nCRLF\r\n" * 60000 + b"()show\r\nFF \r\n",
                              (b"BP\r\n" + b"()R\r\n" * 63 + b"EP\r\n") * 952),
        "20000 lines of 73 characters": (
            (b"(" + line + b")show\r\nCRLF\r\n") * 20000 + b"()show\r\nFF \r\n",
            (b"BP\r\n" + (b"(" + line + b")R\r\n") * 63 + b"EP\r\n") * 317),
    }
    jobs = []
    for name, (c_body, d_body) in bodies.items():
        for kind, setup, body in (("classic", classic, c_body), ("structured", structured, d_body)):
            path = os.path.join(work, f"part-{len(jobs)}.ps")
            with open(path, "wb") as f:
                f.write(head + setup + body)
            jobs.append((f"{name}, {kind}", path))
    path = os.path.join(work, "part-prolog.ps")
    with open(path, "wb") as f:
        f.write(head + classic + b"()show\r\nFF \r\n")
    jobs.append(("the prolog and setup alone", path))
    return jobs


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("vantrel")
    parser.add_argument("--rounds", type=int, default=15)
    parser.add_argument("--repeat", type=int, default=8)
    parser.add_argument("--instructions", action="store_true")
    parser.add_argument("--paper", action="append", choices=sorted(ENSCRIPT_PAPER))
    parser.add_argument("--tree", action="store_true", help="only the tree listing")
    opts = parser.parse_args()
    papers = opts.paper or ["letter", "a4"]
    for tool in ("gs", "enscript"):
        if not shutil.which(tool):
            package = "ghostscript" if tool == "gs" else tool
            sys.exit(f"{tool} not found: install the Debian package {package}")
    vantrel = os.path.abspath(opts.vantrel)
    prolog = os.path.join(os.path.dirname(vantrel), "POSTSCRI.DLD")
    with tempfile.TemporaryDirectory(prefix="vantrel-interp-") as work:
        jobs = []  # (paper, text, kind, path)
        texts = [("tree listing", tree_text(), 10)]
        if not opts.tree:
            texts = [("C text", c_text(), opts.repeat), ("log", log_text(), opts.repeat)] + texts
        for text_name, data, repeat in texts:
            path = os.path.join(work, text_name.replace(" ", "_") + ".txt")
            with open(path, "wb") as f:
                f.write(data * repeat)
            kinds = (("classic", []), ("/D", ["/D"]), ("/H", ["/H"]))
            if text_name == "tree listing":
                kinds = (("/D", ["/D"]), ("/D /U", ["/D", "/U"]))
            for paper in papers:
                for kind, args in kinds:
                    args = [*args, f"M={paper}"] if kind != "classic" else args
                    out = os.path.join(work, f"{len(jobs)}.ps")
                    subprocess.run([vantrel, path, out, *args], check=True, capture_output=True)
                    jobs.append((paper, text_name, kind, out))
                for kind, args in (("enscript", []), ("enscript -B", ["-B"])):
                    out = os.path.join(work, f"{len(jobs)}.ps")
                    subprocess.run(["enscript", "-q", *args, "-M", ENSCRIPT_PAPER[paper],
                                    "-p", out, path], check=True)
                    jobs.append((paper, text_name, kind, out))
        parts = [] if opts.tree else [("letter", "parts", name, path)
                                      for name, path in part_jobs(work, prolog)]
        if opts.instructions:
            if not shutil.which("valgrind"):
                sys.exit("valgrind not found: install the Debian package valgrind")
            counts = {p: instructions(p, paper) / 1e6 for paper, _, _, p in jobs + parts}
            stat = {p: (c, c) for p, c in counts.items()}
            print(f"Ghostscript nullpage, millions of instructions (callgrind), "
                  f"texts repeated {opts.repeat} times\n")
        else:
            times = {job[3]: [] for job in jobs + parts}
            for _ in range(opts.rounds):
                for paper, _, _, path in jobs + parts:
                    times[path].append(cpu_time(path, paper))
            stat = {p: (min(t), sorted(t)[len(t) // 2]) for p, t in times.items()}
            print(f"Ghostscript nullpage, CPU seconds over {opts.rounds} rounds "
                  f"(least / median), texts repeated {opts.repeat} times\n")
        columns = ["millions"] if opts.instructions else ["least", "median"]
        pick = (lambda v: v[:1]) if opts.instructions else (lambda v: v)
        print("| paper | text | job | " + " | ".join(columns) + " | against enscript: " +
              " | ".join(columns) + " |")
        print("|---" * (3 + 2 * len(columns)) + "|")
        for paper, text_name, kind, path in jobs:
            ref = next(p for q, t, k, p in jobs if (q, t, k) == (paper, text_name,
                       "enscript" if kind in ("/H", "enscript") else "enscript -B"))
            values = [f"{v:.3f}" for v in pick(stat[path])]
            ratios = [f"{a / b:.2f}" for a, b in zip(pick(stat[path]), pick(stat[ref]))]
            print(f"| {paper} | {text_name} | {kind} | " + " | ".join(values + ratios) + " |")
        print("\n(/H against enscript with its header, classic and /D against enscript -B)\n")
        if parts:
            print("| prolog part (Letter) | " + " | ".join(columns) + " |")
            print("|---" * (1 + len(columns)) + "|")
        for _, _, name, path in parts:
            print(f"| {name} | " + " | ".join(f"{v:.3f}" for v in pick(stat[path])) + " |")


if __name__ == "__main__":
    main()
