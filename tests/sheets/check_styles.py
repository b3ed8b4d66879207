"""The family's bold, italic and bold italic fonts, as a row of the
structured job chooses them with St: bold prints heavier than the family's
own font, italic leans, and the font sets in a style print their letters in
that style. The jobs are written by hand from the prolog's procedures, as
the program writes them, and read back from Ghostscript's pixels."""

import os
import re
import subprocess

from harness import BOTH, PAPER_ARGS, PAPERS, Failure, gs, group

RES = 300  # dpi of the rasters
SIZE = 24  # points of the font
LEAD = 34  # points from one baseline to the next
LEFT = 36  # x of the rows, points
TOP = 72  # the first baseline, points below the top edge

SAMPLE = "Hamburgefonstiv 0123"
STEMS = "l   l   l"
# Letters of the sets 1 to 3 (Latin Extended-A from U+0100, Greek from
# U+0384, Cyrillic from U+0400, all at 0x80 on), three blanks apart so that
# each lies alone on the sheet.
SET_LETTERS = {1: ("ČŁŐŘŽčłőž", 0x100), 2: ("ΔΩΨαβλω", 0x384), 3: ("ЖДЯжды", 0x400)}
HOLLOW_BOX = "\\200"  # code 0x80 of set 5


def ps_string(text):
    return "(" + text.replace("\\", "\\\\").replace("(", "\\(").replace(")", "\\)") + ")"


def set_string(letters, first):
    return "(" + "   ".join(f"\\{cp - first + 0x80:03o}" for cp in map(ord, letters)) + ")"


def rows_of_page():
    """The rows of the first page, each a line of PostScript, and what it
    holds: (name, style, PostScript)."""
    rows = []
    for style in range(4):
        rows.append((("sample", style), f"{style} St {ps_string(SAMPLE)}R"))
    for style in range(4):
        rows.append((("stems", style), f"{style} St {ps_string(STEMS)}R"))
    for number, (letters, first) in SET_LETTERS.items():
        for style in (0, 1):
            line = f"{style} St U{number}{set_string(letters, first)}R"
            rows.append((("set", number, style), line))
    for style in (0, 1):
        rows.append((("box", style), f"{style} St U5({HOLLOW_BOX})R"))
        rows.append((("drawn ascii", style), f"{style} St U4{ps_string(SAMPLE)}R"))
    return rows


def write_job(path, source_dir, paper, font):
    """A structured job of two pages in family `font`: the first ends in a
    style and a set other than 0, the second has one row of SAMPLE."""
    width, height = PAPERS[paper]
    with open(os.path.join(source_dir, "prolog", "POSTSCRI.DLD"), "rb") as f:
        prolog = f.read()
    setup = [
        "DBegin", f"{width:g} {height:g} DInit", "Norm", f"{font}FONT",
        f"0 {LEFT} {width - LEFT:g} {height - TOP:g} {LEAD} {SIZE} 1 {SIZE * 0.8:g} 0 Sheet",
    ]
    page1 = ["BP"] + [line for _, line in rows_of_page()] + ["EP"]
    page2 = ["BP", f"{ps_string(SAMPLE)}R", "EP", "DEnd"]
    with open(path, "wb") as f:
        f.write(prolog + ("\n".join(setup + page1 + page2) + "\n").encode())


class Raster:
    """One page as grey levels, 0 black; ink is darker than mid grey."""

    DARK = bytes(1 if v < 128 else 0 for v in range(256))

    def __init__(self, path):
        with open(path, "rb") as f:
            data = f.read()
        m = re.match(rb"P5\s+(?:#[^\n]*\n\s*)*(\d+)\s+(\d+)\s+255\s", data)
        self.width, self.height = int(m.group(1)), int(m.group(2))
        pixels = data[m.end():].translate(self.DARK)
        self.rows = [pixels[y * self.width:(y + 1) * self.width] for y in range(self.height)]

    def band(self, index):
        """The pixel rows of text row `index`: from above its capitals to
        below its descenders."""
        base = (TOP + index * LEAD) * RES / 72
        return self.rows[int(base - 0.85 * SIZE * RES / 72):int(base + 0.3 * SIZE * RES / 72)]


def ink(band):
    return sum(row.count(1) for row in band)


def glyphs(band):
    """The glyphs of a band, as (left, right) pixel columns, split where a
    gap of at least a third of an em has no ink."""
    columns = [any(row[x] for row in band) for x in range(len(band[0]))]
    gap = SIZE * RES / 72 / 3
    spans, start, last = [], None, None
    for x, inked in enumerate(columns):
        if not inked:
            continue
        if start is not None and x - last > gap:
            spans.append((start, last + 1))
            start = None
        if start is None:
            start = x
        last = x
    if start is not None:
        spans.append((start, last + 1))
    return spans


def lean(band, left, right):
    """How far the glyph's stem moves right from 70% to 25% of its height,
    in pixels, and that height: positive for a glyph that leans right."""
    inked = [y for y, row in enumerate(band) if 1 in row[left:right]]
    top, bottom = inked[0], inked[-1]
    height = bottom - top + 1

    def centre(y):
        xs = [x for x in range(left, right) if band[y][x]]
        return sum(xs) / len(xs)

    return centre(top + int(0.25 * height)) - centre(top + int(0.7 * height)), height


def mask(band, left, right):
    """The glyph's inked pixels, from its leftmost column and topmost row."""
    cells = {(x - left, y) for y, row in enumerate(band) for x in range(left, right) if row[x]}
    top = min(y for _, y in cells)
    return {(x, y - top) for x, y in cells}


def pdf_text(job, paper):
    pdf = job[:-3] + ".pdf"
    run = subprocess.run(["ps2pdf", *PAPER_ARGS[paper], job, pdf], capture_output=True)
    if run.returncode != 0:
        raise Failure(f"ps2pdf: {(run.stdout + run.stderr).decode(errors='replace')[:400]}")
    return subprocess.run(["pdftotext", "-layout", pdf, "-"], capture_output=True,
                          check=True).stdout.decode()


FAMILIES = {1: "Courier", 2: "Helvetica", 3: "Times"}


@group("styles", papers=BOTH)
def group_styles(g, r, paper):
    """In each family, St chooses the style of the strings that follow,
    in the family's own font and in its font sets."""
    rows = rows_of_page()
    at = {name: index for index, (name, _) in enumerate(rows)}
    for font, family in FAMILIES.items():
        job = os.path.join(r.work, f"styles-{paper}-{font}.ps")
        write_job(job, r.source_dir, paper, font)
        out = job[:-3] + "-%d.pgm"
        try:
            gs(job, "pgmraw", paper, f"-r{RES}", f"-sOutputFile={out}")
            page = Raster(out % 1)
            second = Raster(out % 2)
        except Failure as e:
            with g.case(f"{paper} {family}: the job prints"):
                g.expect(False, str(e))
            continue
        weight = {s: ink(page.band(at["sample", s])) for s in range(4)}

        with g.case(f"{paper} {family}: bold is heavier than regular, bold italic than italic"):
            g.expect(weight[1] > 1.2 * weight[0], f"bold {weight[1]} dark pixels, "
                                                  f"regular {weight[0]}")
            g.expect(weight[3] > 1.2 * weight[2], f"bold italic {weight[3]} dark pixels, "
                                                  f"italic {weight[2]}")
            ascii_bold = ink(page.band(at["drawn ascii", 1]))
            ascii_regular = ink(page.band(at["drawn ascii", 0]))
            g.expect(ascii_bold > 1.2 * ascii_regular,
                     f"ASCII in the set of drawn glyphs: bold {ascii_bold} dark pixels, "
                     f"regular {ascii_regular}")

        with g.case(f"{paper} {family}: italic and bold italic lean, regular and bold stand"):
            for style, leans in ((0, False), (1, False), (2, True), (3, True)):
                band = page.band(at["stems", style])
                spans = glyphs(band)
                if not g.expect(len(spans) == 3, f"style {style}: {len(spans)} stems, not 3"):
                    continue
                for left, right in spans:
                    moved, height = lean(band, left, right)
                    # Oblique and italic lean 12 to 16 degrees: the stem moves
                    # about a tenth of its height over the 45% measured.
                    if leans:
                        g.expect(moved > 0.05 * height, f"style {style}: the l leans "
                                                        f"{moved:.1f} px of {height}")
                    else:
                        g.expect(abs(moved) < 0.025 * height, f"style {style}: the l leans "
                                                              f"{moved:.1f} px of {height}")

        with g.case(f"{paper} {family}: the sets in bold print their letters, heavier"):
            box_band = page.band(at["box", 1])
            box_spans = glyphs(box_band)
            g.expect(len(box_spans) == 1, f"{len(box_spans)} hollow boxes, not 1")
            box = mask(box_band, *box_spans[0]) if box_spans else set()
            for number, (letters, _) in SET_LETTERS.items():
                bold_band = page.band(at["set", number, 1])
                bold = ink(bold_band)
                regular = ink(page.band(at["set", number, 0]))
                g.expect(bold > 1.15 * regular,
                         f"set {number}: bold {bold} dark pixels, regular {regular}")
                spans = glyphs(bold_band)
                if not g.expect(len(spans) == len(letters),
                                f"set {number}: {len(spans)} glyphs inked of {len(letters)}"):
                    continue
                for letter, (left, right) in zip(letters, spans):
                    shape = mask(bold_band, left, right)
                    alike = len(shape & box) / len(shape | box)
                    g.expect(alike < 0.6, f"set {number}: {letter} prints as the hollow box "
                                          f"({alike:.0%} of their pixels shared)")

        with g.case(f"{paper} {family}: the next page begins in the family's own font"):
            again = ink(second.band(0))
            g.expect(abs(again - weight[0]) <= 0.01 * weight[0],
                     f"page 2: {again} dark pixels, the regular row of page 1 {weight[0]}")

        with g.case(f"{paper} {family}: the styled rows read back as their letters"):
            text = pdf_text(job, paper)
            lines = [line.strip() for line in text.splitlines() if line.strip()]
            for name, line in zip((n for n, _ in rows), lines):
                if name[0] == "set":
                    want = "   ".join(SET_LETTERS[name[1]][0])
                    g.expect(line.split() == want.split(), f"set {name[1]} style {name[2]} "
                                                           f"reads {line!r}")
                elif name[0] == "sample":
                    g.expect(line == SAMPLE, f"style {name[1]} reads {line!r}")
