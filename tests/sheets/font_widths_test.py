#!/usr/bin/env python3
"""Holds the program's glyph-width table against the widths Ghostscript
gives the prolog's fonts, code by code.

    font_widths_test.py --widths BUILD/tests/print_font_widths --source-dir SRC

The program lays out the structured job from its table; a width that the
interpreter does not share moves every break after it. The fonts are the
ones the prolog defines (re-encoded Courier, Helvetica and Times-Roman),
measured with stringwidth at 1000 points for all 256 codes.
"""

import argparse
import os
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True  # the build leaves nothing in the source tree
from harness import GS_BASE, Failure, Group  # noqa: E402

FONTS = ["Courier", "Helvetica", "Times-Roman"]


def program_table(widths_tool):
    out = subprocess.run([widths_tool], capture_output=True, check=True).stdout.decode()
    rows = [[int(v) for v in line.split()] for line in out.splitlines()]
    if len(rows) != 3 or any(len(r) != 256 for r in rows):
        raise Failure(f"the table has {[len(r) for r in rows]} widths per font, not 3 x 256")
    return rows


def interpreter_table(source_dir, work):
    """Runs the prolog, selects each font as a job does and measures it."""
    with open(os.path.join(source_dir, "prolog", "POSTSCRI.DLD"), "rb") as f:
        prolog = f.read()
    measure = "".join(
        f"{n}FONT /Vantrel-{name} findfont 1000 scalefont setfont\n"
        "0 1 255 { s exch 0 exch put s stringwidth pop ( ) print 20 string cvs print } for\n"
        "(\\n) print\n" for n, name in enumerate(FONTS, 1))
    job = os.path.join(work, "widths.ps")
    with open(job, "wb") as f:
        f.write(prolog + b"\n/tlxoff 18 def 612 792 DInit /s 1 string def\n" + measure.encode())
    run = subprocess.run([*GS_BASE, "-sDEVICE=nullpage", "-f", job], capture_output=True)
    out = run.stdout.decode()
    rows = [[float(v) for v in line.split()] for line in out.splitlines() if line.strip()]
    if run.returncode != 0 or len(rows) != 3 or any(len(r) != 256 for r in rows):
        raise Failure(f"gs exit {run.returncode}: {(out + run.stderr.decode())[:400]}")
    return rows


def program_set_tables(widths_tool):
    out = subprocess.run([widths_tool, "--sets"], capture_output=True, check=True).stdout.decode()
    rows = [[int(v) for v in line.split()] for line in out.splitlines()]
    if len(rows) != 9 or any(len(r) != 256 for r in rows):
        raise Failure(f"the set tables have {[len(r) for r in rows]} widths, not 9 x 256")
    return rows


def interpreter_set_tables(source_dir, work):
    """The widths that the prolog's font sets 1 to 3 of each font lay out
    by (vset's table, in em), as 1/1000 em: three rows a font."""
    with open(os.path.join(source_dir, "prolog", "POSTSCRI.DLD"), "rb") as f:
        prolog = f.read()
    measure = "".join(
        # vset keeps what it builds in global memory, as the prolog's sets do.
        f"{n}FONT true setglobal {k} vset pop exch pop false setglobal "
        "{ ( ) print 1000 mul 20 string cvs print } forall (\\n) print\n"
        for n in range(1, 4) for k in range(1, 4))
    job = os.path.join(work, "set_widths.ps")
    with open(job, "wb") as f:
        f.write(prolog + b"\n/tlxoff 18 def 612 792 DInit\n" + measure.encode())
    run = subprocess.run([*GS_BASE, "-sDEVICE=nullpage", "-f", job], capture_output=True)
    out = run.stdout.decode()
    rows = [[float(v) for v in line.split()] for line in out.splitlines() if line.strip()]
    if run.returncode != 0 or len(rows) != 9 or any(len(r) != 256 for r in rows):
        raise Failure(f"gs exit {run.returncode}: {(out + run.stderr.decode())[:400]}")
    return rows


def set_names(source_dir):
    """The glyph names of the sets 1 to 3, as the table's generator reads them."""
    sys.path.insert(0, os.path.join(source_dir, "job", "layout"))
    import make_font_widths
    prolog = os.path.join(source_dir, "prolog", "POSTSCRI.DLD")
    return make_font_widths.set_encodings(prolog, make_font_widths.encoding(prolog))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--widths", required=True)
    parser.add_argument("--source-dir", required=True)
    opts = parser.parse_args()
    g = Group("font_widths")
    with tempfile.TemporaryDirectory(prefix="vantrel-widths-") as work:
        with g.case("the program's table and Ghostscript's stringwidth"):
            ours = program_table(opts.widths)
            theirs = interpreter_table(opts.source_dir, work)
            for name, mine, gs_row in zip(FONTS, ours, theirs):
                wrong = [(f"0x{code:02X}", mine[code], round(gs_row[code], 3))
                         for code in range(256) if abs(mine[code] - gs_row[code]) > 0.01]
                g.expect(not wrong, f"{name}: {len(wrong)} codes differ (code, table, gs): "
                                    f"{wrong[:12]}")
        with g.case("the font sets' tables and the widths the prolog lays them out by"):
            ours = program_set_tables(opts.widths)
            theirs = interpreter_set_tables(opts.source_dir, work)
            names = set_names(opts.source_dir)
            for i, (mine, gs_row) in enumerate(zip(ours, theirs)):
                # Only the codes that the set names print.
                wrong = [(f"0x{code:02X}", mine[code], round(gs_row[code], 3))
                         for code in range(256) if names[i % 3][code] != ".notdef"
                         and abs(mine[code] - gs_row[code]) > 0.01]
                g.expect(not wrong, f"{FONTS[i // 3]} set {i % 3 + 1}: {len(wrong)} codes "
                                    f"differ (code, table, gs): {wrong[:12]}")
        with g.case("Courier is 600 units throughout, the others are not"):
            ours = program_table(opts.widths)
            g.expect(set(ours[0]) == {600}, f"Courier widths {sorted(set(ours[0]))}")
            g.expect(len(set(ours[1])) > 20 and len(set(ours[2])) > 20,
                     "Helvetica or Times has hardly any distinct widths")
    print(f"{g.passed} passed, {g.failed} failed")
    return 1 if g.failed or not g.passed else 0


if __name__ == "__main__":
    sys.exit(main())
