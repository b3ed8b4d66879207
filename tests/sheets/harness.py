"""The harness of the sheet tests: runs vantrel, prints its jobs with
Ghostscript and reads the sheets back.

Each file check_*.py beside this one holds the groups of one concern and
registers each with @group("name"), or @group("name", papers=BOTH) for one
group per paper; prolog_test.py imports them all, lists the groups for
CTest and runs one group as one test:

    prolog_test.py --list
    prolog_test.py --vantrel BUILD/vantrel --source-dir SRC GROUP

A group is a function of a Group (its cases and their checks) and a Runner
(which converts a text with the real program).

Ghostscript reads every job with the paper fixed, as a printer would:
  bbox      one bounding box of the marks per printed sheet,
  txtwrite  the text of every shown string with its baseline,
  pdfwrite  a PDF whose fonts pdffonts names.
"""

import argparse
import contextlib
import glob
import html
import importlib
import os
import re
import shutil
import subprocess
import sys
import tempfile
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

    def attempt(self, text, *args):
        """Converts `text` in a folder of its own, whatever comes of it: the
        folder, the exit status and the console output."""
        self.count += 1
        folder = os.path.join(self.work, f"job{self.count}")
        os.mkdir(folder)
        with open(os.path.join(folder, "in.txt"), "wb") as f:
            f.write(text)
        run = subprocess.run([self.vantrel, "in.txt", "out.ps", *args], cwd=folder,
                             stdin=subprocess.DEVNULL, capture_output=True)
        return folder, run.returncode, run.stdout + run.stderr

    def job(self, text, *args):
        """Writes `text` to a file and converts it; returns the job's path."""
        folder, status, said = self.attempt(text, *args)
        if status != 0:
            raise Failure(f"vantrel {' '.join(args)} exited {status}: "
                          f"{said.decode(errors='replace').strip()}")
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


def bounding_boxes_with(job, paper, before):
    err = gs(job, "bbox", paper, before=before).stderr.decode()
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


def printed_lines(sheets, lead):
    return [t for s in sheets for t in s.texts(lead)]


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


MARGIN = 18.0  # every sheet keeps at least this much paper around its marks


def expect_margins(g, sheets):
    for n, s in enumerate(sheets, 1):
        if s.margins:
            low = {k: round(v, 2) for k, v in s.margins.items() if v < MARGIN}
            g.expect(not low, f"sheet {n}: marks nearer than {MARGIN} pt to an edge: {low}")


# ---------------------------------------------------------------- groups

GROUPS = {}  # name: (function of the group and its runner, seconds it takes or None)


def group(name, papers=None, cost=None):
    """Registers `function(g, r)` as the group `name`. With `papers`, one
    group per paper, `name.PAPER`, each calling `function(g, r, paper)`:
    a long group split this way shares its time out in a parallel run.
    `cost`, the seconds a group takes, lets a parallel run of a fresh build
    start the long groups first."""
    def register(function):
        if papers:
            runs = {f"{name}.{p}": lambda g, r, p=p: function(g, r, p) for p in papers}
        else:
            runs = {name: function}
        for n, run in runs.items():
            if n in GROUPS:
                raise RuntimeError(f"two groups named {n}")
            GROUPS[n] = (run, cost)
        return function
    return register


def load_groups():
    """Imports every check_*.py beside this file; each registers its groups."""
    folder = os.path.dirname(os.path.abspath(__file__))
    if folder not in sys.path:
        sys.path.insert(0, folder)
    for path in sorted(glob.glob(os.path.join(folder, "check_*.py"))):
        importlib.import_module(os.path.splitext(os.path.basename(path))[0])


def main():
    load_groups()
    parser = argparse.ArgumentParser(description="Prints jobs of vantrel with Ghostscript "
                                     "and checks the sheets.")
    parser.add_argument("--list", action="store_true",
                        help="print the groups, one a line, each with its cost if it has one")
    parser.add_argument("--vantrel")
    parser.add_argument("--source-dir")
    parser.add_argument("group", nargs="?", choices=sorted(GROUPS))
    opts = parser.parse_args()
    if opts.list:
        for name, (_, cost) in sorted(GROUPS.items()):
            print(name if cost is None else f"{name} {cost}")
        return 0
    if not (opts.vantrel and opts.source_dir and opts.group):
        parser.error("--vantrel, --source-dir and a group are required")
    for tool in ("gs", "pdffonts"):
        if not shutil.which(tool):
            print(f"{tool} not found: install the Debian packages ghostscript and poppler-utils")
            return 1
    version = subprocess.run(["gs", "--version"], capture_output=True).stdout.decode().strip()
    print(f"Ghostscript {version}")
    with tempfile.TemporaryDirectory(prefix="vantrel-prolog-") as work:
        g = Group(opts.group)
        try:
            GROUPS[opts.group][0](g, Runner(os.path.abspath(opts.vantrel), opts.source_dir, work))
        except Failure as e:  # outside a case: the group cannot go on
            print(f"FAIL {opts.group}: {e}")
            return 1
    print(f"{g.passed} passed, {g.failed} failed")
    return 1 if g.failed or not g.passed else 0
