#!/usr/bin/env python3
"""Prints jobs written by vantrel with Ghostscript and checks the sheets.

Each group of cases is one CTest test:

    prolog_test.py --vantrel BUILD/vantrel --source-dir SRC GROUP

Ghostscript reads every job with the paper fixed, as a printer would:
  bbox      one bounding box of the marks per printed sheet,
  txtwrite  the text of every shown string with its baseline,
  pdfwrite  a PDF whose fonts pdffonts names.
"""

import argparse
import contextlib
import html
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unicodedata
from dataclasses import dataclass, field

# Sheet sizes in points as Ghostscript has them, width first. "wide" is a
# device that feeds its paper long edge first.
PAPERS = {"letter": (612.0, 792.0), "a4": (595.0, 842.0), "wide": (842.0, 595.0)}
PAPER_ARGS = {
    "letter": ["-sPAPERSIZE=letter"],
    "a4": ["-sPAPERSIZE=a4"],
    "wide": ["-dDEVICEWIDTHPOINTS=842", "-dDEVICEHEIGHTPOINTS=595"],
}
BOTH = ("letter", "a4")
INCH = 72.0
TXT_RES = 720  # txtwrite positions come in whole device pixels
GS_BASE = ["gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-dFIXEDMEDIA"]


class Failure(Exception):
    pass


# ---------------------------------------------------------------- running


class Runner:
    def __init__(self, vantrel, source_dir, work):
        self.vantrel = vantrel
        self.source_dir = source_dir
        self.work = work
        self.count = 0

    def job(self, text, *args):
        """Writes `text` to a file and converts it; returns the job's path."""
        self.count += 1
        folder = os.path.join(self.work, f"job{self.count}")
        os.mkdir(folder)
        with open(os.path.join(folder, "in.txt"), "wb") as f:
            f.write(text)
        run = subprocess.run([self.vantrel, "in.txt", "out.ps", *args], cwd=folder,
                             stdin=subprocess.DEVNULL, capture_output=True)
        if run.returncode != 0:
            raise Failure(f"vantrel {' '.join(args)} exited {run.returncode}: "
                          f"{(run.stdout + run.stderr).decode(errors='replace').strip()}")
        return os.path.join(folder, "out.ps")


def gs(job, device, paper, *extra, before=(), after=()):
    """Runs Ghostscript; a PostScript error or a non-zero exit is a failure."""
    cmd = [*GS_BASE, f"-sDEVICE={device}", *PAPER_ARGS[paper], *extra, *before, "-f", job]
    if after:
        cmd += ["-c", *after]
    run = subprocess.run(cmd, stdin=subprocess.DEVNULL, capture_output=True)
    out = (run.stdout + run.stderr).decode(errors="replace")
    if run.returncode != 0 or re.search(r"^Error|Unrecoverable", out, re.M):
        first = "\n".join(out.splitlines()[:6])
        raise Failure(f"gs -sDEVICE={device} on {paper}: exit {run.returncode}\n{first}")
    return run


# ---------------------------------------------------------------- reading sheets


@dataclass
class Line:
    text: str
    left: float  # start of the baseline, from the sheet's left edge
    base: float  # baseline, from the sheet's top edge
    length: float  # advance of the whole line
    size: float  # font size as the interpreter reports it


@dataclass
class Sheet:
    width: float  # as the text reads: lines run across the width
    height: float
    margins: dict  # sheet edge to the marks: left, right, top, bottom; None if blank
    lines: list = field(default_factory=list)

    def texts(self, lead, top=None):
        """The sheet's text lines, counted in steps of `lead` from the
        baseline `top` (default: its first printed line); lines without
        text come back empty."""
        if not self.lines:
            return []
        first = self.lines[0].base if top is None else top
        out = []
        for line in self.lines:
            index = round((line.base - first) / lead)
            if index < 0:
                raise Failure(f"{line.text!r} printed above the top line")
            out += [""] * (index + 1 - len(out))
            out[index] += line.text
        return out


def bounding_boxes(job, paper):
    err = gs(job, "bbox", paper).stderr.decode()
    return [tuple(map(float, m.groups()))
            for m in re.finditer(r"%%HiResBoundingBox: (\S+) (\S+) (\S+) (\S+)", err)]


SPAN = re.compile(r'<span bbox="(\S+) (\S+) (\S+) (\S+)" font="[^"]*" size="([^"]*)">(.*?)</span>',
                  re.S)
CHAR = re.compile(r'<char [^>]*c="([^"]*)"/>')


def text_spans(job, paper):
    """Per printed sheet, the shown strings: start and end of the baseline in
    device space (points, y downwards), font size and text."""
    out = gs(job, "txtwrite", paper, "-dTextFormat=0", f"-r{TXT_RES}",
             "-sOutputFile=-").stdout.decode()
    pages = []
    for page in out.split("<page>")[1:]:
        spans = []
        for m in SPAN.finditer(page):
            x0, y0, x1, y1 = (float(v) * 72 / TXT_RES for v in m.groups()[:4])
            text = "".join(html.unescape(c) for c in CHAR.findall(m.group(6)))
            spans.append(((x0, y0), (x1, y1), float(m.group(5)), text))
        pages.append(spans)
    return pages


def print_job(job, paper):
    """Prints the job on `paper` and returns its sheets."""
    boxes = bounding_boxes(job, paper)
    pages = text_spans(job, paper)
    if len(boxes) != len(pages):
        raise Failure(f"bbox saw {len(boxes)} sheets, txtwrite {len(pages)}")
    dev_w, dev_h = PAPERS[paper]
    sheets = []
    for (llx, lly, urx, ury), spans in zip(boxes, pages):
        # Which way the text runs on this sheet, from its longest string.
        direction = "right"
        if spans:
            (x0, y0), (x1, y1), *_ = max(spans, key=lambda s: abs(s[1][0] - s[0][0]) +
                                         abs(s[1][1] - s[0][1]))
            if abs(y1 - y0) > abs(x1 - x0):
                direction = "up" if y1 < y0 else "down"
        turned = direction != "right"
        # Marks, from each edge of the sheet as the text reads.
        if direction == "right":
            m = dict(left=llx, right=dev_w - urx, top=dev_h - ury, bottom=lly)
        elif direction == "up":
            m = dict(left=lly, right=dev_h - ury, top=llx, bottom=dev_w - urx)
        else:
            m = dict(left=dev_h - ury, right=lly, top=dev_w - urx, bottom=llx)
        blank = urx <= llx and ury <= lly
        sheet = Sheet(dev_h if turned else dev_w, dev_w if turned else dev_h,
                      None if blank else m)
        for (x0, y0), (x1, y1), size, text in spans:
            if direction == "right":
                left, base, length = x0, y0, x1 - x0
            elif direction == "up":
                left, base, length = dev_h - y0, x0, y0 - y1
            else:
                left, base, length = y0, dev_w - x0, y1 - y0
            sheet.lines.append(Line(text, left, base, length, size))
        # One line may come in several strings (very long lines are split).
        sheet.lines.sort(key=lambda l: (round(l.base, 1), l.left))
        merged = []
        for line in sheet.lines:
            prev = merged[-1] if merged else None
            if prev and abs(prev.base - line.base) < 0.05 and \
                    abs(prev.left + prev.length - line.left) < 0.5:
                prev.text += line.text
                prev.length += line.length
            else:
                merged.append(line)
        sheet.lines = merged
        sheets.append(sheet)
    return sheets


def pdf_fonts(job, paper):
    pdf = job + ".pdf"
    gs(job, "pdfwrite", paper, f"-sOutputFile={pdf}")
    out = subprocess.run(["pdffonts", pdf], capture_output=True, check=True).stdout.decode()
    return [line.split()[0] for line in out.splitlines()[2:] if line.strip()]


# ---------------------------------------------------------------- fixtures


def expand(line, tab=3):
    """What a line of the text file reads as on paper."""
    out = []
    for b in line:
        if b == 9:
            out.append(" " * tab)
        elif 0x20 <= b <= 0x7F:
            out.append(chr(b))
        else:
            out.append("*")
    return "".join(out)


def numbered(count, width=0):
    """`count` distinct lines, each ended, padded with digits to `width`."""
    lines = []
    for i in range(1, count + 1):
        head = f"line {i:03d} gjpqy"
        lines.append(head + ("0123456789" * 20)[len(head):width])
    return lines


def text_of(lines):
    return b"".join(line.encode() + b"\n" for line in lines)


# ---------------------------------------------------------------- checking


class Group:
    def __init__(self, name):
        self.name = name
        self.passed = 0
        self.failed = 0
        self.problems = []

    @contextlib.contextmanager
    def case(self, name):
        self.problems = []
        try:
            yield
        except Failure as e:
            self.problems.append(str(e))
        except Exception as e:  # a broken sheet breaks the reading of it
            self.problems.append(f"{type(e).__name__}: {e}")
        if self.problems:
            self.failed += 1
            print(f"FAIL {self.name}: {name}")
            for p in self.problems:
                print("     " + p.replace("\n", "\n     "))
        else:
            self.passed += 1
            print(f"ok   {self.name}: {name}")

    def expect(self, cond, message):
        if not cond:
            self.problems.append(message)
        return cond

    def note(self, message):
        print(f"     {message}")


def expect_on_paper(g, sheets, gap=1.0):
    """Every mark lies on the sheet with `gap` points to spare; the bbox
    device clips at the edges, so a mark cut by the paper shows as 0."""
    for n, s in enumerate(sheets, 1):
        if s.margins:
            low = min(s.margins.values())
            g.expect(low > gap, f"sheet {n}: marks {low:.2f} pt from an edge {s.margins}")


def expect_layout(g, sheets, lead, lines_expected, landscape=False, filled=False):
    """Lines in order over the sheets, each sheet turned as asked, every line
    on the paper, every sheet starting at the same top line; `filled`: every
    sheet but the last is full, no more than a line and half an inch of
    paper left below its last line."""
    got = []
    top = None
    for n, s in enumerate(sheets, 1):
        g.expect(s.height < s.width if landscape else s.height > s.width,
                 f"sheet {n}: lines run along the {'short' if landscape else 'long'} edge")
        if not s.lines:
            continue
        top = s.lines[0].base if top is None else top
        g.expect(abs(s.lines[0].base - top) < 0.05,
                 f"sheet {n}: first baseline {s.lines[0].base:.2f}, sheet 1 has {top:.2f}")
        last = s.lines[-1].base
        g.expect(last + 0.2 * lead < s.height, f"sheet {n}: baseline {last:.2f} off the paper")
        if filled and n < len(sheets):
            g.expect(s.height - last < lead + INCH / 2,
                     f"sheet {n} ends {s.height - last:.1f} pt above its bottom edge")
        got += s.texts(lead)
    g.expect(got == lines_expected, "text read back differs: " + first_difference(got, lines_expected))
    expect_on_paper(g, sheets)


def first_difference(got, want):
    for i, (a, b) in enumerate(zip(got, want)):
        if a != b:
            return f"line {i + 1}: {a!r} != {b!r}"
    return f"{len(got)} lines, {len(want)} expected"


# ---------------------------------------------------------------- groups


def group_header(g, r):
    """The prolog file and the start of every job."""
    path = os.path.join(r.source_dir, "prolog", "POSTSCRI.DLD")
    with open(path, "rb") as f:
        prolog = f.read()
    with open(r.job(b"x\n"), "rb") as f:
        job = f.read()
    with g.case("the job starts with %!PS and comment lines"):
        g.expect(job.startswith(b"%!PS\r\n"), f"job starts with {job[:12]!r}")
        comments = job.split(b"\r\n")[1:4]
        g.expect(all(c.startswith(b"%") for c in comments), f"lines 2 to 4: {comments!r}")
    with g.case("the job carries the prolog of the source tree"):
        g.expect(job.startswith(prolog.replace(b"\n", b"\r\n")),
                 "the job's prolog differs from prolog/POSTSCRI.DLD (stale copy in the build?)")
    with g.case("plain ASCII lines: no CR, no Ctrl-Z (it would end the copy)"):
        bad = sorted({b for b in prolog if not (0x20 <= b < 0x7F or b in (9, 10))})
        g.expect(not bad, f"bytes {bad} in the prolog")
    with g.case("no operator that outlives the job, asks for paper or undoes the spooler's setup"):
        code = re.sub(rb"%[^\n]*", b"", prolog)
        for op in (b"exitserver", b"startjob", b"setpagedevice", b"setsystemparams",
                   b"setdevparams", b"serverdict", b"statusdict", b"initgraphics",
                   b"initmatrix", b"setmatrix", b"erasepage"):
            g.expect(not re.search(rb"\b" + op + rb"\b", code), f"prolog uses {op.decode()}")


TEXT_LINES = [
    b"Printable ASCII:",
    b" !\"#$%&'()*+,-./0123456789:;<=>?",
    b"@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_",
    b"`abcdefghijklmnopqrstuvwxyz{|}~",
    b"It's `quoted' -- a-b (paren) \\back\\slash\\",
    b"",
    b"\tTab\t\tstops",
    b"ctrl \x01\x1b\x0d high \x80\xe9\xff end",
]


def group_text(g, r):
    """Every printable byte reads back as itself; quotes stay ASCII."""
    text = b"".join(line + b"\n" for line in TEXT_LINES)
    cases = [(f"F={font}{' /C' if cmp else ''}", [f"F={font}"] + (["/C"] if cmp else []), 3)
             for font in (1, 2, 3) for cmp in (False, True)]
    cases += [("T=8 P=9.5", ["T=8", "P=9.5"], 8), ("/L", ["/L"], 3)]
    for paper in BOTH:
        for name, args, tab in cases:
            with g.case(f"{paper} {name}"):
                lead = 9.5 if "P=9.5" in args else 12
                sheets = print_job(r.job(text, *args), paper)
                want = [expand(line, tab) for line in TEXT_LINES]
                g.expect(len(sheets) == 1, f"{len(sheets)} sheets")
                got = sheets[0].texts(lead) if sheets else []
                g.expect(got == want, first_difference(got, want))
                # Curly quotes would come back as U+2018/U+2019, a minus as U+2212.
                odd = sorted({c for line in got for c in line if ord(c) > 0x7E})
                g.expect(not odd, f"non-ASCII characters read back: {odd}")


def group_sheets(g, r):
    """A sheet is printed at each page end that has something on it."""
    cases = [
        ("empty text", b"", [], []),
        ("one line without a line end", b"a", [], [["a"]]),
        ("a single empty line (a line end is content)", b"\n", [], [[]]),
        ("a line of blanks", b"   \f", [], [["   "]]),
        ("a form feed alone", b"\f", [], []),
        ("text ending in a form feed", b"a\nb\f", [], [["a", "b"]]),
        ("line end, then form feed at the end", b"a\n\f", [], [["a"]]),
        ("two form feeds in a row", b"a\f\fb\n", [], [["a"], ["b"]]),
        ("form feed inside a line", b"ab\fcd", [], [["ab"], ["cd"]]),
        ("a form feed, then a line end", b"a\f\nb", [], [["a"], ["", "b"]]),
    ]
    for n, args in ((63, []), (45, ["/L"]), (10, ["L=10"]), (20, ["L=20", "/L"])):
        lines = numbered(2 * n + 1)
        cases += [
            (f"{n} lines fill a sheet {' '.join(args)}", text_of(lines[:n]), args, [lines[:n]]),
            (f"{n + 1} lines {' '.join(args)}", text_of(lines[:n + 1]), args,
             [lines[:n], lines[n:n + 1]]),
            (f"{2 * n + 1} lines {' '.join(args)}", text_of(lines), args,
             [lines[:n], lines[n:2 * n], lines[2 * n:]]),
        ]
    for paper in BOTH:
        # Counted from the top line of the paper, as a one-line job has it.
        top = print_job(r.job(b"x"), paper)[0].lines[0].base
        for name, text, args, want in cases:
            with g.case(f"{paper}: {name}"):
                sheets = print_job(r.job(text, *args), paper)
                got = [s.texts(12, top) for s in sheets]
                g.expect(got == want, f"sheets {got!r}, expected {want!r}")


def group_margins(g, r):
    """Where a full sheet of 12-point Courier lies on the paper."""
    for paper in BOTH:
        for landscape in (False, True):
            n = 45 if landscape else 63
            lines = [("0123456789" * 8)] * n  # 80 columns
            args = ["/L"] if landscape else []
            with g.case(f"{paper} {'landscape' if landscape else 'portrait'}: {n} lines of 80 columns"):
                sheets = print_job(r.job(text_of(lines), *args), paper)
                if not g.expect(len(sheets) == 1, f"{len(sheets)} sheets"):
                    continue
                s = sheets[0]
                expect_layout(g, sheets, 12, lines, landscape)
                g.expect(all(18 <= l.left < 18.5 for l in s.lines),
                         f"lines start at {sorted({round(l.left, 2) for l in s.lines})}, "
                         "not at tlxoff 18")
                steps = {round(b.base - a.base, 2) for a, b in zip(s.lines, s.lines[1:])}
                g.expect(steps == {12.0}, f"line spacing {steps}")
                m = s.margins
                g.expect(m["top"] < INCH / 2, f"first line {m['top']:.1f} pt below the top edge")
                g.note(f"marks from the edges: top {m['top']:.1f}, bottom {m['bottom']:.1f}, "
                       f"left {m['left']:.1f}, right {m['right']:.1f}; "
                       f"first baseline {s.lines[0].base:.2f}")


MARGIN = 18.0  # every sheet keeps at least this much paper around its marks


def expect_margins(g, sheets):
    for n, s in enumerate(sheets, 1):
        if s.margins:
            low = {k: round(v, 2) for k, v in s.margins.items() if v < MARGIN}
            g.expect(not low, f"sheet {n}: marks nearer than {MARGIN} pt to an edge: {low}")


def full_pages():
    """The default pages that must fit, each a name, switches and its lines."""
    return [
        ("portrait, 63 x 80", [], ["0123456789" * 8] * 63),
        ("landscape, 45 x 80", ["/L"], ["0123456789" * 8] * 45),
        ("compressed, 63 x 132", ["/C"], ["0123456789" * 13 + "01"] * 63),
        ("landscape compressed, 45 x 132", ["/L", "/C"], ["0123456789" * 13 + "01"] * 45),
    ]


def group_paper_margins(g, r):
    """Full default pages keep 18 pt of paper on every side, unwrapped, and a
    printer that cannot print the outer 12 pt loses nothing of them."""
    hw = ["-c", "<< /.HWMargins [12 12 12 12] >> setpagedevice"]
    for paper in BOTH:
        for font in (1, 2, 3):
            for name, args, lines in full_pages():
                with g.case(f"{paper} F={font} {name}"):
                    # Real characters, ascenders and descenders on the first and last line.
                    text = [("gjpqy_([{" + line)[:len(line)] for line in lines]
                    job = r.job(text_of(text), f"F={font}", *args)
                    sheets = print_job(job, paper)
                    g.expect(len(sheets) == 1, f"{len(sheets)} sheets")
                    expect_layout(g, sheets, 12, text, "/L" in args)
                    expect_margins(g, sheets)
                    clipped = bounding_boxes_with(job, paper, hw)
                    g.expect(clipped == bounding_boxes(job, paper),
                             f"with hardware margins of 12 pt the marks are {clipped}, "
                             f"without {bounding_boxes(job, paper)}")
                    if font == 1 and sheets and sheets[0].margins:
                        m = sheets[0].margins
                        g.note(", ".join(f"{k} {v:.1f}" for k, v in m.items()))


def bounding_boxes_with(job, paper, before):
    err = gs(job, "bbox", paper, before=before).stderr.decode()
    return [tuple(map(float, m.groups()))
            for m in re.finditer(r"%%HiResBoundingBox: (\S+) (\S+) (\S+) (\S+)", err)]


def log_lines():
    """A log with lines of 100, 300 and 10,000 characters among short ones:
    words of every width, so that Helvetica and Times break by measure."""
    words = ["2026-12-22", "10:41:07", "status", "half-configured", "libwww-perl:all",
             "6.68-1", "(upgrade)", "W", "i", "mmm", "/usr/share/doc/", "[OK]", "x_y"]

    def line(n, seed):
        out, k = [], seed
        while len(" ".join(out)) < n:
            out.append(words[k % len(words)])
            k = k * 7 + 3
        return " ".join(out)[:n]

    return ["Start-Date: 2026-12-22  10:41:07", line(100, 1), "", line(300, 2),
            "Commandline: apt-get upgrade", line(10000, 3), "End-Date: 2026-12-22", line(81, 4)]


def printed_lines(sheets, lead):
    return [t for s in sheets for t in s.texts(lead)]


def group_wrap(g, r):
    """A line wider than the room between the margins goes on at the left
    margin of the next printed line: every character comes back in order."""
    log = log_lines()
    texts = [("log", log, []), ("80 columns", ["0123456789" * 8] * 70, []),
             ("132 columns", ["0123456789" * 13 + "01"] * 70, []),
             ("132 columns compressed", ["0123456789" * 13 + "01"] * 70, ["/C"]),
             ("log, landscape", log, ["/L"]), ("log, P=20", log, ["P=20"])]
    for paper in BOTH:
        for font in (1, 2, 3):
            for name, lines, args in texts:
                with g.case(f"{paper} F={font}: {name}"):
                    lead = 20 if "P=20" in args else 12
                    sheets = print_job(r.job(text_of(lines), f"F={font}", *args), paper)
                    got = printed_lines(sheets, lead)
                    g.expect("".join(got) == "".join(lines),
                             "characters lost or out of order: " +
                             first_difference(["".join(got)], ["".join(lines)])[:300])
                    for n, s in enumerate(sheets, 1):
                        g.expect(all(18 <= l.left < 20 for l in s.lines),
                                 f"sheet {n}: a printed line starts at "
                                 f"{min(l.left for l in s.lines):.2f} pt")
                    expect_margins(g, sheets)
                    if name == "log":
                        g.note(f"{len(got)} printed lines on {len(sheets)} sheets")
    # Courier wraps by the column: 79 characters and the mark, then the rest.
    for paper in BOTH:
        with g.case(f"{paper}: Courier breaks after column 79"):
            lines = ["a" * 80, "b" * 81, "c" * 300]
            got = printed_lines(print_job(r.job(text_of(lines)), paper), 12)
            want = ["a" * 80, "b" * 79, "bb", "c" * 79, "c" * 79, "c" * 79, "c" * 63]
            g.expect(got == want, f"printed lines of {[len(t) for t in got]} characters")
        with g.case(f"{paper}: a line handed over in strings of 65,535 characters"):
            line = "".join(chr(0x41 + i % 26) for i in range(140000))
            sheets = print_job(r.job(line.encode() + b"\n", "F=2"), paper)
            got = "".join(printed_lines(sheets, 12))
            g.expect(got == line, first_difference([got], [line])[:200])
            expect_margins(g, sheets)
            g.note(f"{len(sheets)} sheets")


def mark_boxes(r, paper, blanks, *args):
    """Lines of blanks have no ink: what prints is the marks of the wraps."""
    job = r.job(b"".join(b" " * n + b"\n" for n in blanks), *args)
    return bounding_boxes(job, paper)


def group_wrap_mark(g, r):
    """Each printed line that a wrap continues carries a small mark at its
    right end, inside the margins; a line that fits has none."""
    for paper in BOTH:
        width, height = PAPERS[paper]
        with g.case(f"{paper}: 80 blanks fit and are not marked"):
            boxes = mark_boxes(r, paper, [80, 80])
            g.expect(len(boxes) == 1 and boxes[0][2] <= boxes[0][0], f"marks {boxes}")
        for font in (1, 2, 3):
            with g.case(f"{paper} F={font}: the first and third of five lines wrap"):
                boxes = mark_boxes(r, paper, [200, 10, 200, 10, 10], f"F={font}")
                if not g.expect(len(boxes) == 1 and boxes[0][2] > boxes[0][0], f"marks {boxes}"):
                    continue
                llx, lly, urx, ury = boxes[0]
                g.expect(urx <= width - MARGIN and llx > width - MARGIN - 12,
                         f"marks from {llx:.1f} to {urx:.1f} pt across")
                # The first printed line is marked, and so is the line the
                # third text line starts on, no less than three lines below.
                g.expect(ury > height - 18 - 12 and height - lly > 18 + 3 * 12,
                         f"marks from {height - ury:.1f} to {height - lly:.1f} pt below the top")
        with g.case(f"{paper}: Courier marks one line of 81 blanks, two of 160"):
            one = mark_boxes(r, paper, [81])[0]
            two = mark_boxes(r, paper, [160])[0]
            g.expect(abs((two[3] - two[1]) - (one[3] - one[1]) - 12) < 0.1,
                     f"marks {one} and {two}: not one line apart")


def group_wrap_sheets(g, r):
    """A wrapped line takes room like any other: the sheet count, and the
    printed lines on each sheet, for pages whose wraps cross a sheet end."""
    short = numbered(140)
    cases = [  # name, text, switches, printed lines per sheet on letter, on a4
        ("63 lines, the last of 200 characters", short[:62] + ["w" * 200], [], [63, 2], [65]),
        ("line 10 of 10,000 characters, then a short page",
         short[:9] + ["w" * 10000] + short[9:62] + ["\f"] + short[62:67], [],
         [63, 63, 63, 5], [67, 67, 55, 5]),
        ("L=62, the last line wraps onto the sheet's last line",
         short[:61] + ["w" * 81] + short[61:63],
         ["L=62"], [63, 2], [63, 2]),
        ("/L: line 45 of 10,000 characters", short[:44] + ["w" * 10000] + short[44:46],
         ["/L"], [48, 48, 46, 2], [46, 46, 43, 2]),
    ]
    for paper in BOTH:
        for name, lines, args, letter, a4 in cases:
            with g.case(f"{paper}: {name}"):
                text = b"".join(l.encode() if l == "\f" else l.encode() + b"\n" for l in lines)
                sheets = print_job(r.job(text, *args), paper)
                want = letter if paper == "letter" else a4
                got = [len(s.texts(12, s.lines[0].base)) if s.lines else 0 for s in sheets]
                g.expect(got == want, f"printed lines per sheet {got}, expected {want}")
                want_text = "".join(l for l in lines if l != "\f")
                g.expect("".join(printed_lines(sheets, 12)) == want_text, "text differs")
                expect_margins(g, sheets)


ENCODED = "(R\\351my \\200 \\223q\\224 \\234uvre \\212\\237\\246\\255)show\r\n"


def hand_job(r, font, body):
    """The prolog, the setup of one font and a body written by hand."""
    path = os.path.join(r.source_dir, "prolog", "POSTSCRI.DLD")
    with open(path, "rb") as f:
        prolog = f.read().replace(b"\n", b"\r\n")
    r.count += 1
    job = os.path.join(r.work, f"hand{r.count}.ps")
    with open(job, "wb") as f:
        f.write(prolog + f"/tlxoff 18 def \r\nInit\r\nNorm\r\n{font}FONT\r\n".encode() +
                body.encode("latin-1") + b"FF \r\n\x04")
    return job


def group_encoding(g, r):
    """Codes 0x80 to 0xFF print as Windows code page 1252 has them, measured
    at their real widths when they wrap."""
    want = "Rémy € “q” œuvre ŠŸ¦-"
    for paper in BOTH:
        for font in (1, 2, 3):
            with g.case(f"{paper} F={font}: {want}"):
                sheets = print_job(hand_job(r, font, ENCODED), paper)
                got = sheets[0].texts(12) if sheets else []
                g.expect(got == [want], f"read back {got!r}")
            with g.case(f"{paper} F={font}: 300 em dashes and ellipses wrap inside the margins"):
                body = "(" + "\\227\\205" * 150 + ")show\r\nCRLF\r\n"
                sheets = print_job(hand_job(r, font, body), paper)
                got = printed_lines(sheets, 12)
                g.expect("".join(got) == "—…" * 150, f"read back {[len(t) for t in got]}")
                g.expect(len(got) > 3, f"{len(got)} printed lines")
                expect_margins(g, sheets)


UTF8_LISTING = ["name\tqty\tprice", "Jean-Luc Rémy\t3\t12 €", "œuvre\t12\t0.5",
                "bolts\t1200\t0.12", "“Žofie”\t—\t…"]


def group_utf8_tabs(g, r):
    """UTF-8 text with /U /T reads back as its letters, tabs at stops of 8."""
    text = "\ufeff" + "\r\n".join(UTF8_LISTING) + "\r\n"
    want = [line.expandtabs(8) for line in UTF8_LISTING]
    for paper in BOTH:
        for font in (1, 3):
            with g.case(f"{paper} F={font}: /U /T listing"):
                sheets = print_job(r.job(text.encode(), "/U", "/T", f"F={font}"), paper)
                got = printed_lines(sheets, 12)
                g.expect(got == want, f"read back {got!r}")
                if font == 1 and sheets:
                    # Courier: each character, accented or not, one advance.
                    steps = [l.length / len(l.text) for l in sheets[0].lines]
                    g.expect(max(steps) - min(steps) < 0.01,
                             f"advances per character {min(steps):.3f} to {max(steps):.3f}")
        with g.case(f"{paper}: decomposed letters print composed"):
            decomposed = unicodedata.normalize("NFD", text)
            sheets = print_job(r.job(decomposed.encode(), "/U", "/T"), paper)
            got = printed_lines(sheets, 12)
            g.expect(got == want, f"read back {got!r}")
        with g.case(f"{paper}: without /U the same bytes print as stars"):
            sheets = print_job(r.job("Rémy\tx\r\n".encode(), "/T"), paper)
            got = printed_lines(sheets, 12)
            g.expect(got == ["R**my   x"], f"read back {got!r}")


def group_landscape(g, r):
    """Landscape survives every page end; portrait means short lines."""
    lines = numbered(25, 100)
    text = text_of(lines) + b"\f" + text_of(numbered(3, 100))
    want = [lines[:10], lines[10:20], lines[20:], numbered(3, 100)]
    for paper in BOTH:
        with g.case(f"{paper}: /L L=10, full pages and a form feed"):
            sheets = print_job(r.job(text, "/L", "L=10"), paper)
            g.expect([s.texts(12) for s in sheets] == want, "text per sheet differs")
            for n, s in enumerate(sheets, 1):
                g.expect(s.width > s.height, f"sheet {n} is not landscape")
                g.expect(all(18 <= l.left < 18.5 for l in s.lines), f"sheet {n}: left margin")
            expect_on_paper(g, sheets)
            if sheets and sheets[0].margins:
                g.note(f"top margin {sheets[0].margins['top']:.1f} pt, "
                       f"left {sheets[0].margins['left']:.1f} pt")
    # A device whose paper is wider than tall: the job still decides.
    for args, landscape in (([], False), (["/L"], True)):
        with g.case(f"paper fed long edge first{' /L' if landscape else ''}"):
            sheets = print_job(r.job(text, "L=10", *args), "wide")
            g.expect(len(sheets) == 4, f"{len(sheets)} sheets")
            for n, s in enumerate(sheets, 1):
                g.expect((s.width > s.height) == landscape,
                         f"sheet {n}: {s.width:.0f} wide, {s.height:.0f} high")


def ink_width(sheet):
    """How far the marks reach along the lines, as the bbox device saw them:
    the printed width itself, whatever an interpreter's text extraction
    makes of a scaled font."""
    return sheet.width - sheet.margins["left"] - sheet.margins["right"]


def compression(r, paper, *args):
    """Width of three compressed lines against the same lines at normal
    width, and both widths in points; the lines are short enough to fit the paper at normal width, so
    that neither is cut at the sheet's edge."""
    text = text_of(["0123456789" * 4] * 3)
    normal = print_job(r.job(text, *args), paper)
    cmp = print_job(r.job(text, *args, "/C"), paper)
    if not (normal and cmp and normal[0].margins and cmp[0].margins):
        raise Failure(f"{args}: nothing printed")
    widths = ink_width(cmp[0]), ink_width(normal[0])
    return widths[0] / widths[1], "{:.1f} pt against {:.1f} pt".format(*widths)


def group_compressed(g, r):
    """/C narrows any font so that 132 columns fit across portrait paper."""
    wide = "0123456789" * 13 + "01"
    for paper in BOTH:
        for font in (1, 2, 3):
            with g.case(f"{paper} F={font}: 132 columns of digits"):
                text = text_of([wide] * 70)
                normal = print_job(r.job(text, f"F={font}"), paper)
                cmp = print_job(r.job(text, f"F={font}", "/C"), paper)
                expect_layout(g, cmp, 12, [wide] * 70)
                if not (normal and cmp and normal[0].lines and cmp[0].lines):
                    raise Failure("nothing printed")
                widths = {round(ink_width(s), 1) for s in cmp}
                g.expect(len(widths) == 1, f"width changes between sheets: {widths}")
                ratio, widths = compression(r, paper, f"F={font}")
                g.expect(0.5 < ratio < 0.65,
                         f"compressed to {ratio:.3f} of the normal width ({widths})")
                g.expect(cmp[0].lines[0].size == normal[0].lines[0].size,
                         "compression changed the height of the font")
                if font == 1:
                    g.note(f"132 columns end {cmp[0].margins['right']:.1f} pt from the right edge "
                           f"(width {ratio:.3f} of normal: {widths})")
        with g.case(f"{paper}: compression kept by NewFont and landscape"):
            for args in (["P=6"], ["P=20", "F=3"], ["/L"]):
                ratio, widths = compression(r, paper, *args)
                g.expect(0.5 < ratio < 0.65, f"{args}: width {ratio:.3f} of normal ({widths})")


def group_point_size(g, r):
    """NewFont sets size and spacing, keeps font, width and top line."""
    for paper in BOTH:
        # Between margins of 18 pt: 126 lines on Letter, the 128 of L= on A4.
        full = 126 if paper == "letter" else 128
        with g.case(f"{paper}: {full} lines of 6 points on one sheet"):
            lines = numbered(full)
            sheets = print_job(r.job(text_of(lines), "P=6", f"L={full}"), paper)
            g.expect(len(sheets) == 1, f"{len(sheets)} sheets")
            expect_layout(g, sheets, 6, lines)
            if sheets:
                g.note(f"bottom margin {sheets[0].margins['bottom']:.1f} pt")
        tops = {}
        for size, font in ((6, 1), (9.5, 2), (12, 3), (20, 1), (48, 2)):
            with g.case(f"{paper}: P={size} F={font}"):
                lines = numbered(5)
                sheets = print_job(r.job(text_of(lines), f"P={size}", f"F={font}"), paper)
                expect_layout(g, sheets, size, lines)
                s = sheets[0]
                g.expect({l.size for l in s.lines} == {float(size)},
                         f"font sizes {sorted({l.size for l in s.lines})}")
                steps = {round(b.base - a.base, 2) for a, b in zip(s.lines, s.lines[1:])}
                g.expect(steps == {float(size)}, f"line spacing {steps}")
                g.expect(s.margins["top"] < INCH / 2,
                         f"first line {s.margins['top']:.1f} pt below the top edge")
                tops[size] = s.margins["top"]
        g.note("top margin by size: " + ", ".join(f"{k}: {v:.1f}" for k, v in tops.items()))


def group_overflow(g, r):
    """No line falls off the bottom: the text goes on on a new sheet."""
    cases = [
        ("P=30, 63 lines a page", ["P=30"], 30, 63),
        ("P=99.99, 20 lines", ["P=99.99", "F=3"], 99.99, 20),  # of 8 characters: no wrap
        ("P=13 L=128", ["P=13", "L=128"], 13, 128),
        ("12 points L=128", ["L=128"], 12, 128),
        ("/L P=40, 45 lines a page", ["/L", "P=40", "F=2"], 40, 45),
        ("/L L=100", ["/L", "L=100"], 12, 100),
    ]
    for paper in BOTH:
        for name, args, lead, n in cases:
            with g.case(f"{paper}: {name}"):
                lines = [line[:8] for line in numbered(n)] if lead > 50 else numbered(n)
                sheets = print_job(r.job(text_of(lines), *args), paper)
                g.expect(len(sheets) >= 2, f"{len(sheets)} sheet")
                expect_layout(g, sheets, lead, lines, "/L" in args, filled=True)
                g.note("lines per sheet: " + " ".join(str(len(s.lines)) for s in sheets))


def group_fonts(g, r):
    """pdffonts names the one font each job prints with (Ghostscript's own
    fonts may stand in for the standard ones under their own names)."""
    courier, helvetica, times = ("Courier|NimbusMonoPS-Regular", "Helvetica|NimbusSans-Regular",
                                 "Times-Roman|NimbusRoman-Regular")
    cases = [
        ([], courier),
        (["F=2"], helvetica),
        (["F=3"], times),
        (["/C"], courier),
        (["F=2", "/C", "/L", "P=20"], helvetica),
        (["F=3", "P=7.5"], times),
    ]
    text = text_of(["The quick brown fox", "jumps over the lazy dog's back"])
    for paper in BOTH:
        for args, pattern in cases:
            with g.case(f"{paper} {' '.join(args) or 'default'}"):
                names = pdf_fonts(r.job(text, *args), paper)
                g.expect(len(names) == 1 and re.fullmatch(r"([A-Z]{6}\+)?(" + pattern + ")",
                                                          names[0]), f"fonts {names}")


def awkward_text():
    """Every byte value, DEL, strings far past 64 KiB, pages of all kinds."""
    text = b"".join([
        bytes(b for b in range(256) if b != 0x1A), b"\n",
        b"".join(bytes([b, b]) + b"\n" for b in range(256) if b not in (0x0A, 0x1A)),
        b"\x7f" * 80 + b"\n",
        b"(" * 70000 + b"\\" * 70000 + b"\n",
        b"x" * 200000 + b"\n",
        b"\f\f\n\f" * 3,
        b"\t" * 1000 + b"\r\r\n",
    ])
    return text


def group_no_errors(g, r):
    """Nothing the program can write stops the interpreter or leaves junk."""
    text = awkward_text()
    option_sets = [[], ["/L", "/C", "F=3", "P=99.99"], ["F=2", "P=1", "L=128", "T=10"],
                   ["/C", "P=6", "L=10"]]
    for paper in BOTH:
        for args in option_sets:
            for name, data in (("every byte, long lines", text), ("empty text", b"")):
                with g.case(f"{paper} {' '.join(args) or 'default'}: {name}"):
                    job = r.job(data, *args)
                    run = gs(job, "bbox", paper, after=["count (STACK=) print =="])
                    out = run.stdout.decode(errors="replace")
                    g.expect("STACK=0" in out, f"operand stack after the job: {out.strip()!r}")
    with g.case("every byte reads back as itself or *"):
        line = bytes(b for b in range(256) if b not in (0x0A, 0x0C, 0x1A))
        sheets = print_job(r.job(line), "letter")
        got = sheets[0].texts(12) if sheets else []
        # DEL has no glyph in the standard encoding; what it reads back as is
        # the reader's business.
        got = ["".join(got).replace("\x7f", "")]
        want = [expand(line).replace("\x7f", "")]
        g.expect(got == want, first_difference(got, want))


def group_memory(g, r):
    """VM taken by the text strings comes back at every page end (printers
    without garbage collection would run out on long jobs)."""
    line = b"The quick brown fox (jumps) over the lazy dog's back, 0123456789.\n"
    used = {}
    for pages in (5, 50):
        with g.case(f"{pages} sheets with the garbage collector off"):
            job = r.job(line * 63 * pages)
            run = gs(job, "bbox", "letter", before=["-c", "-2 vmreclaim"],
                     after=["vmstatus pop exch pop (USED=) print =="])
            used[pages] = int(re.search(r"USED=(\d+)", run.stdout.decode()).group(1))
    with g.case("memory after 50 sheets as after 5"):
        growth = used.get(50, 0) - used.get(5, 0)
        g.note(f"VM used after 5 sheets {used.get(5)}, after 50 sheets {used.get(50)}")
        g.expect(growth < 16384, f"VM grew by {growth} bytes over 45 more sheets")


def group_render(g, r):
    """The sample renders to PNG in all three styles, and the wrapped listing."""
    script = os.path.join(r.source_dir, "examples", "render.sh")
    out = os.path.join(r.work, "render")
    with g.case("examples/render.sh"):
        run = subprocess.run(["bash", script, r.vantrel, out], capture_output=True)
        g.expect(run.returncode == 0, f"exit {run.returncode}: {run.stderr.decode()[-400:]}")
        for name in ("sample-portrait", "sample-landscape", "sample-compressed", "listing"):
            png = os.path.join(out, f"{name}-1.png")
            ok = os.path.exists(png) and open(png, "rb").read(8) == b"\x89PNG\r\n\x1a\n"
            g.expect(ok, f"no {png}")


GROUPS = {
    "header": group_header,
    "text": group_text,
    "sheets": group_sheets,
    "margins": group_margins,
    "landscape": group_landscape,
    "compressed": group_compressed,
    "point_size": group_point_size,
    "overflow": group_overflow,
    "fonts": group_fonts,
    "no_errors": group_no_errors,
    "memory": group_memory,
    "render": group_render,
    "paper_margins": group_paper_margins,
    "wrap": group_wrap,
    "wrap_mark": group_wrap_mark,
    "wrap_sheets": group_wrap_sheets,
    "encoding": group_encoding,
    "utf8_tabs": group_utf8_tabs,
}


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--vantrel", required=True)
    parser.add_argument("--source-dir", required=True)
    parser.add_argument("group", choices=sorted(GROUPS))
    opts = parser.parse_args()
    for tool in ("gs", "pdffonts"):
        if not shutil.which(tool):
            print(f"{tool} not found: install the Debian packages ghostscript and poppler-utils")
            return 1
    version = subprocess.run(["gs", "--version"], capture_output=True).stdout.decode().strip()
    print(f"Ghostscript {version}")
    with tempfile.TemporaryDirectory(prefix="vantrel-prolog-") as work:
        g = Group(opts.group)
        GROUPS[opts.group](g, Runner(os.path.abspath(opts.vantrel), opts.source_dir, work))
    print(f"{g.passed} passed, {g.failed} failed")
    return 1 if g.failed or not g.passed else 0


if __name__ == "__main__":
    sys.exit(main())
