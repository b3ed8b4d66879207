#!/usr/bin/env python3
"""Holds the program's glyph-width table against the widths Ghostscript
gives the prolog's fonts, code by code.

    font_widths_test.py --widths BUILD/tests/print_font_widths --source-dir SRC

The program lays out the structured job from its tables; a width that the
interpreter does not share moves every break after it. The fonts are the
ones the prolog shows a page's strings in (re-encoded Courier, Helvetica
and Times-Roman, and their bold, italic and bold italic fonts, as St
chooses them), measured with stringwidth at 1000 points for all 256
codes; the font sets by the tables the prolog lays them out by.
"""

import argparse
import os
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True  # the build leaves nothing in the source tree
from harness import GS_BASE, Failure, Group  # noqa: E402

FONTS = ["Courier", "Helvetica", "Times-Roman"]
STYLES = ["regular", "bold", "italic", "bold italic"]
# A sheet whose font is 1000 points high and as wide: a string's width in
# it is its width in 1/1000 em.
SHEET = "/tlxoff 18 def 612 792 DInit {font}FONT 0 0 1000 0 1000 1000 1 10 0 Sheet\n"


def tables(widths_tool, style, sets=False):
    """The program's tables in the style: one row a font, or three with sets."""
    args = [widths_tool, "--style", str(style)] + (["--sets"] if sets else [])
    out = subprocess.run(args, capture_output=True, check=True).stdout.decode()
    rows = [[int(v) for v in line.split()] for line in out.splitlines()]
    count = 9 if sets else 3
    if len(rows) != count or any(len(r) != 256 for r in rows):
        raise Failure(f"style {style}: the table has {[len(r) for r in rows]} widths, "
                      f"not {count} x 256")
    return rows


def run_prolog(source_dir, work, name, body, count):
    """Runs the prolog and then body, which prints rows of numbers."""
    with open(os.path.join(source_dir, "prolog", "POSTSCRI.DLD"), "rb") as f:
        prolog = f.read()
    job = os.path.join(work, name)
    with open(job, "wb") as f:
        f.write(prolog + b"\n/s 1 string def\n" + body.encode())
    run = subprocess.run([*GS_BASE, "-sDEVICE=nullpage", "-f", job], capture_output=True)
    out = run.stdout.decode()
    rows = [[float(v) for v in line.split()] for line in out.splitlines() if line.strip()]
    if run.returncode != 0 or len(rows) != count or any(len(r) != 256 for r in rows):
        raise Failure(f"gs exit {run.returncode}: {(out + run.stderr.decode())[:400]}")
    return rows


def interpreter_table(source_dir, work, style):
    """The widths of the font that a page's strings show in after "style St"
    in each family, measured with stringwidth for all 256 codes."""
    measure = "".join(
        SHEET.format(font=n) + f"BP {style} St\n"
        "0 1 255 { s exch 0 exch put s stringwidth pop ( ) print 20 string cvs print } for\n"
        "(\\n) print EP\n" for n in range(1, 4))
    return run_prolog(source_dir, work, f"widths{style}.ps", measure, 3)


def interpreter_set_tables(source_dir, work, style):
    """The widths that the prolog's font sets 1 to 3 of each family lay out
    by after "style St" and the set's Un (the table dshow sums, in em), as
    1/1000 em: three rows a family."""
    measure = "".join(
        SHEET.format(font=n) + f"BP {style} St U{k} "
        "wt { ( ) print 1000 mul 20 string cvs print } forall (\\n) print EP\n"
        for n in range(1, 4) for k in range(1, 4))
    return run_prolog(source_dir, work, f"set_widths{style}.ps", measure, 9)


def differences(mine, gs_row, codes):
    return [(f"0x{code:02X}", mine[code], round(gs_row[code], 3))
            for code in codes if abs(mine[code] - gs_row[code]) > 0.01]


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
        for style, style_name in enumerate(STYLES):
            with g.case(f"{style_name}: the program's table and Ghostscript's stringwidth"):
                ours = tables(opts.widths, style)
                theirs = interpreter_table(opts.source_dir, work, style)
                for name, mine, gs_row in zip(FONTS, ours, theirs):
                    wrong = differences(mine, gs_row, range(256))
                    g.expect(not wrong, f"{name} {style_name}: {len(wrong)} codes differ "
                                        f"(code, table, gs): {wrong[:12]}")
        names = set_names(opts.source_dir)
        for style, style_name in enumerate(STYLES):
            with g.case(f"{style_name}: the font sets' tables and the widths the prolog "
                        "lays them out by"):
                ours = tables(opts.widths, style, sets=True)
                theirs = interpreter_set_tables(opts.source_dir, work, style)
                for i, (mine, gs_row) in enumerate(zip(ours, theirs)):
                    # Only the codes that the set names print.
                    codes = [c for c in range(256) if names[i % 3][c] != ".notdef"]
                    wrong = differences(mine, gs_row, codes)
                    g.expect(not wrong, f"{FONTS[i // 3]} {style_name} set {i % 3 + 1}: "
                                        f"{len(wrong)} codes differ (code, table, gs): "
                                        f"{wrong[:12]}")
        with g.case("Courier is 600 units throughout, the others are not; bold is wider"):
            regular, bold, italic = (tables(opts.widths, style) for style in range(3))
            for style, ours in enumerate((regular, bold, italic)):
                g.expect(set(ours[0]) == {600},
                         f"Courier {STYLES[style]} widths {sorted(set(ours[0]))}")
                g.expect(len(set(ours[1])) > 20 and len(set(ours[2])) > 20,
                         f"Helvetica or Times {STYLES[style]} has hardly any distinct widths")
            # Helvetica-Oblique keeps Helvetica's widths; Times-Italic has its own.
            for font in (1, 2):
                g.expect(sum(bold[font][0x41:0x7B]) > sum(regular[font][0x41:0x7B]),
                         f"{FONTS[font]}: the bold letters are no wider than the regular")
            g.expect(italic[1] == regular[1], "Helvetica-Oblique's widths are not Helvetica's")
            g.expect(italic[2] != regular[2], "Times-Italic has the widths of Times-Roman")
    print(f"{g.passed} passed, {g.failed} failed")
    return 1 if g.failed or not g.passed else 0


if __name__ == "__main__":
    sys.exit(main())
