"""Structured jobs (/D, /H, M=): the sheets as Ghostscript prints them and
as spoolers (psselect, psnup, page ranges) hand them on.

The job names its pages; every check reads the job's own rows (each
(text)R or (text)W of a page) and holds the printed sheets against them:
the same number of sheets as %%Pages, each row printed where the page puts
it and nowhere else (the prolog's own wrapping would add rows), and the rows
joined back into the text of the input.
"""

import math
import os
import re
import shutil
import subprocess
from dataclasses import dataclass, field

from harness import (
    BOTH, PAPER_ARGS, PAPERS, Failure, expand, expect_margins, first_difference, gs, group,
    numbered, print_job, text_spans
)

# Paper in points, portrait, as M= names it and the job asks for it.
MEDIA = {"letter": ("letter", 612, 792), "a4": ("a4", 595, 842)}
ORIENTATIONS = (("portrait", []), ("landscape", ["/L"]))
DATE = re.compile(r"\d{4}-\d\d-\d\d \d\d:\d\d")

# ---------------------------------------------------------------- the job


@dataclass
class Page:
    number: int
    header: list  # title, date, "Page k of N"; None without /H
    rows: list = field(default_factory=list)  # (text, "R" or "W")


@dataclass
class Job:
    path: str
    data: bytes
    lines: list  # without their CR LF
    pages_comment: int  # %%Pages, from the header or the trailer
    pages: list
    lead: float
    header: bool
    font: int = 1
    size: float = 12.0
    utf8: bool = False

    def row_texts(self, page):
        return [text for text, _ in page.rows]


def ps_strings(line):
    """The PostScript strings on a line, unescaped, as code page 1252 text."""
    out, i = [], 0
    while i < len(line):
        if line[i] != 0x28:
            i += 1
            continue
        i, depth, s = i + 1, 0, bytearray()
        while True:
            b = line[i]
            if b == 0x5C:
                nxt = line[i + 1]
                if 0x30 <= nxt <= 0x37:
                    m = re.match(rb"[0-7]{1,3}", line[i + 1:i + 4])
                    s.append(int(m.group(0), 8) & 0xFF)
                    i += 1 + len(m.group(0))
                    continue
                s.append({0x6E: 10, 0x72: 13, 0x74: 9}.get(nxt, nxt))
                i += 2
                continue
            if b == 0x28:
                depth += 1
            elif b == 0x29:
                if depth == 0:
                    break
                depth -= 1
            s.append(b)
            i += 1
        out.append(bytes(s).decode("cp1252", errors="replace"))
        i += 1
    return out


def read_job(path, lead, header, utf8=False):
    with open(path, "rb") as f:
        data = f.read()
    if not data.endswith(b"\r\n"):
        raise Failure(f"the job does not end with a line end: {data[-20:]!r}")
    lines = data[:-2].split(b"\r\n")
    pages, page, declared = [], None, None
    for line in lines:
        m = re.fullmatch(rb"%%Page: (\d+) (\d+)", line)
        if m:
            page = Page(int(m.group(1)), None)
            pages.append(page)
        elif line == b"%%Trailer":
            page = None
        elif line.startswith(b"%%Pages: ") and line != b"%%Pages: (atend)":
            declared = int(line.split()[1])
        elif page is not None:
            if line.endswith(b")HP"):
                page.header = ps_strings(line)
            elif line.endswith((b")R", b")W")):
                (text,) = ps_strings(line)
                page.rows.append((text, chr(line[-1])))
    if declared is None:
        raise Failure("no %%Pages: N in the job")
    font = next((int(l[:1]) for l in lines if re.fullmatch(rb"[123]FONT", l)), 1)
    size = next((float(l.split()[1]) for l in lines if l.startswith(b"/CurPoint ")), 12.0)
    return Job(path, data, lines, declared, pages, lead, header, font, size, utf8)


# How far the ink of the job's glyphs reaches above and below the baseline,
# in 1/1000 em, by font, of ASCII and of all the font sets (/U): Courier's
# bar, Helvetica's dollar and g, Times' bar; a sign of Symbol, Helvetica's
# A ring and ogonek, Times' Latin Extended-A. The rows keep their ink
# inside the margins, with a tenth of a point for rendering to spare.
INK = {(1, False): (825, 250), (2, False): (770, 218), (3, False): (749, 249),
       (1, True): (916, 250), (2, True): (953, 299), (3, True): (923, 281)}
INK_SLACK = 0.1


def first_baseline(job):
    """The first row's baseline, from the sheet's top edge."""
    return 18 + INK[job.font, job.utf8][0] / 1000 * job.size + INK_SLACK


def text_lines(job):
    """The text lines the rows make, and for each page the index of the
    line it starts with (None when it goes on with a line of the page
    before)."""
    lines, current, starts = [], None, []
    for page in job.pages:
        starts.append(len(lines) if current is None else None)
        for text, kind in page.rows:
            current = (current or "") + text
            if kind == "R":
                lines.append(current)
                current = None
    if current is not None:
        lines.append(current)
    return lines, starts


def expected_lines(text, tab=3, ctrl_z_is_text=False):
    """What the input reads as, by form feed: a list of pages' lines; a
    line end just before a form feed or the end opens no further line."""
    if not ctrl_z_is_text and b"\x1a" in text:
        text = text[:text.index(b"\x1a")]
    text = text.replace(b"\r\n", b"\n")
    out = []
    for chunk in text.split(b"\f"):
        lines = chunk.split(b"\n")
        if lines[-1] == b"":
            lines.pop()
        if lines:
            out.append([expand(line, tab) for line in lines])
    return out


# ---------------------------------------------------------------- the sheets


def rows_on(sheet, job):
    """A printed sheet as {row: text} for the rows that print something, and
    the header's strings; fails where a line is off the rows' baselines."""
    lead, header, top = job.lead, job.header, first_baseline(job)
    rows, head = {}, []
    for line in sheet.lines:
        index = round((line.base - top) / lead)
        if abs(line.base - top - index * lead) > 0.1:
            raise Failure(f"{line.text[:40]!r} printed {line.base:.2f} pt from the top, "
                          f"off the rows of {lead} pt")
        if header and index == 0:
            head.append(line.text)
        else:
            rows[index] = rows.get(index, "") + line.text
    return rows, head


def as_read(text):
    """Ghostscript's text extraction reads the no-break space as a blank and
    the soft hyphen as a hyphen."""
    return text.replace("\xa0", " ").replace("\xad", "-")


def page_rows(job, page):
    first = 2 if job.header else 0
    return {first + i: as_read(t) for i, t in enumerate(job.row_texts(page)) if t}


def expect_sheets_as_pages(g, job, sheets, numbers=None):
    """Each printed sheet holds the rows of its page of the job, where the
    page puts them; `numbers` gives the page (from 1) of each sheet."""
    numbers = numbers or list(range(1, len(job.pages) + 1))
    if not g.expect(len(sheets) == len(numbers),
                    f"{len(sheets)} sheets printed, {len(numbers)} expected"):
        return
    for sheet, k in zip(sheets, numbers):
        page = job.pages[k - 1]
        rows, head = rows_on(sheet, job)
        want = page_rows(job, page)
        if rows != want:
            extra = sorted(set(rows) - set(want))
            diff = [(i, rows.get(i), want.get(i)) for i in sorted(set(rows) | set(want))
                    if rows.get(i) != want.get(i)]
            g.expect(False, f"sheet of page {k}: rows differ (row, printed, job) {diff[:3]}"
                            + (f"; rows the page has not: {extra[:5]}" if extra else ""))
        if job.header:
            g.expect(head == page.header,
                     f"sheet of page {k}: header {head!r}, the page has {page.header!r}")


def rows_that_fit(job, paper, landscape, length=None):
    _, w, h = MEDIA[paper]
    sh = w if landscape else h
    above, below = INK[job.font, job.utf8]
    ink = (above + below) / 1000 * job.size + 2 * INK_SLACK
    rows = math.floor((sh - 36 - ink + 0.01) / job.lead) + 1 - (2 if job.header else 0)
    return min(rows, length) if length else rows


def expect_layout(g, job, want_pages, paper, landscape, length=None):
    """The rows make the text again, each form feed starts a page, and a
    page ends short only where the text has a form feed (or at the end)."""
    got, starts = text_lines(job)
    want = [line for chunk in want_pages for line in chunk]
    g.expect(got == want, "text from the job's rows: " + first_difference(got, want)[:300])
    chunk_starts, n = set(), 0
    for chunk in want_pages:
        chunk_starts.add(n)
        n += len(chunk)
    page_starts = {s for s in starts if s is not None}
    g.expect(chunk_starts <= page_starts,
             "lines after a form feed that start no page: "
             f"{sorted(chunk_starts - page_starts)[:5]}")
    fit = rows_that_fit(job, paper, landscape, length)
    counts = [len(p.rows) for p in job.pages]
    fullest = max(counts, default=0)
    for i, count in enumerate(counts[:-1]):
        at_form_feed = starts[i + 1] in chunk_starts
        g.expect(count <= fit, f"page {i + 1} has {count} rows, {fit} fit")
        if not at_form_feed:
            g.expect(count == fit and count >= 0.9 * fullest,
                     f"page {i + 1} ends with {count} rows of {fit} (fullest {fullest}) "
                     "where the text has no form feed")


def expect_pages_comment(g, job, sheets):
    g.expect(job.pages_comment == len(job.pages) == len(sheets),
             f"%%Pages: {job.pages_comment}, {len(job.pages)} %%Page comments, "
             f"{len(sheets)} sheets printed")


def check_job(g, job, paper, want_pages, landscape, length=None):
    sheets = print_job(job.path, paper)
    expect_pages_comment(g, job, sheets)
    expect_sheets_as_pages(g, job, sheets)
    expect_layout(g, job, want_pages, paper, landscape, length)
    expect_margins(g, sheets)
    return sheets


def structured(r, text, paper, *args, lead=12.0):
    path = r.job(text, f"M={paper}", *args)
    return read_job(path, lead, "/H" in args or any(a.startswith("H=") for a in args),
                    "/U" in args)


# ---------------------------------------------------------------- texts


def long_log():
    """A log of short lines and of lines far wider than the paper, with
    words of every width, so that Helvetica and Times break by measure."""
    words = ["2026-12-22", "10:41:07", "status", "half-configured", "libwww-perl:all",
             "6.68-1", "(upgrade)", "W", "i", "mmm", "/usr/share/doc/", "[OK]", "x_y", "\\n"]
    out, k = [], 1
    for n in range(1, 181):
        width = 3000 if n == 100 else (60 + (n * 37) % 340 if n % 4 == 0 else 20 + n % 50)
        line = f"{n:04d} "
        while len(line) < width:
            line += words[k % len(words)] + " "
            k = k * 7 + 3
        out.append(line[:width])
    return "\n".join(out).encode() + b"\n"


def form_feed_text():
    """Numbered lines with form feeds: after a few lines, two in a row, in
    the middle of a line, before an empty line, and at the end."""
    lines = [line.encode() for line in numbered(160, 70)]
    return (b"\n".join(lines[:10]) + b"\n\f" + b"\n".join(lines[10:20]) + b"\n\f\f" +
            b"\n".join(lines[20:100]) + b"\n" + lines[100][:30] + b"\f" + lines[100][30:] +
            b"\n\f\n" + b"\n".join(lines[101:160]) + b"\n\f")


def c_text():
    """C with tabs at the starts of lines and between the words."""
    body = [
        "/* Copies the blocks of a file; returns the count or -1. */",
        "static long\tcopy_blocks(int from, int to, char *buf, size_t size)",
        "{",
        "\tlong\ttotal = 0;\t/* bytes so far */",
        "\tfor (;;) {",
        "\t\tssize_t n = read(from, buf, size);",
        "\t\tif (n <= 0)",
        "\t\t\treturn n < 0 ? -1 : total;\t\t/* the end, or an error that the caller reports */",
        "\t\tif (write_all(to, buf, (size_t)n) != 0) return -1;",
        "\t\ttotal += n;",
        "\t}",
        "}",
        "",
    ]
    out = []
    for i in range(16):
        out += [line.replace("copy_blocks", f"copy_blocks_{i}") for line in body]
    return "\r\n".join(out).encode() + b"\r\n"


TEXTS = [("log of long lines", long_log, []), ("text with form feeds", form_feed_text, []),
         ("C text with tabs, header", c_text, ["/H"]),
         ("text with form feeds, L=40", form_feed_text, ["L=40"])]


# ---------------------------------------------------------------- groups


def need(*tools):
    missing = [t for t in tools if not shutil.which(t)]
    if missing:
        raise Failure(f"{' '.join(missing)} not found: install the Debian packages psutils, "
                      "ghostscript and poppler-utils")


@group("structured_layout", papers=BOTH, cost=15)
def group_layout(g, r, paper):
    """Every font, portrait and landscape, normal and compressed."""
    for font in (1, 2, 3):
        for _, turn in ORIENTATIONS:
            for cmp in ([], ["/C"]):
                for name, make, extra in TEXTS:
                    args = [f"F={font}", *turn, *cmp, *extra]
                    with g.case(f"{paper} {' '.join(args)}: {name}"):
                        text = make()
                        job = structured(r, text, paper, "/D", *args)
                        length = 40 if "L=40" in extra else None
                        check_job(g, job, paper, expected_lines(text), bool(turn), length)


@group("structured_dsc")
def group_dsc(g, r):
    """The comments that spoolers go by, where they expect them."""
    text = form_feed_text()
    cases = [("/D", ["/D"]), ("/H /L", ["/H", "/L"]), ("M= alone", []),
             ("H=title /C F=2", ["H=Notes (draft)", "/C", "F=2"])]
    for paper in BOTH:
        name, w, h = MEDIA[paper]
        for label, args in cases:
            with g.case(f"{paper} {label}"):
                job = structured(r, text, paper, *args)
                data, lines = job.data, job.lines
                g.expect(b"\x04" not in data, "a 0x04 byte in the job")
                g.expect(b"\n" not in data.replace(b"\r\n", b""), "a line end without its CR")
                g.expect(lines[0] == b"%!PS-Adobe-3.0", f"first line {lines[0]!r}")
                end = lines.index(b"%%EndComments")
                head = lines[1:end]
                keys = [l.split(b":")[0] for l in head]
                for key in (b"%%Creator", b"%%Title", b"%%CreationDate", b"%%Pages",
                            b"%%DocumentMedia", b"%%Orientation"):
                    g.expect(keys.count(key) == 1, f"{key.decode()} {keys.count(key)} times in "
                                                   "the header comments")
                g.expect(all(l.startswith(b"%%") for l in head), "a header line without %%")
                g.expect(f"%%DocumentMedia: {name} {w} {h} 0 () ()".encode() in head,
                         f"media comment for {paper} missing: {head}")
                orientation = b"Landscape" if "/L" in args else b"Portrait"
                g.expect(b"%%Orientation: " + orientation in head, "orientation comment")
                order = [b"%%EndComments", b"%%BeginProlog", b"%%EndProlog", b"%%BeginSetup",
                         b"%%EndSetup", b"%%Page: 1 1", b"%%Trailer", b"%%EOF"]
                where = [lines.index(l) if l in lines else -1 for l in order]
                g.expect(-1 not in where and where == sorted(where),
                         f"sections out of order: {dict(zip(order, where))}")
                g.expect(lines[-1] == b"%%EOF", f"last line {lines[-1]!r}")
                prolog = lines[where[1] + 1:where[2]]
                g.expect(not any(l.startswith((b"%%", b"%!")) for l in prolog),
                         "a DSC comment inside the prolog")
                setup = lines[where[3] + 1:where[4]]
                feature = f"%%BeginFeature: *PageSize {name}".encode()
                g.expect(feature in setup and
                         setup[setup.index(feature) + 1] ==
                         f"<< /PageSize [{w} {h}] >> userdict /CUPSsetpagedevice known "
                         "{ CUPSsetpagedevice } { setpagedevice } ifelse".encode() and
                         setup[setup.index(feature) + 2] == b"%%EndFeature",
                         f"paper request in the setup: {setup[:6]}")
                numbers = [int(m.group(1)) for l in lines
                           if (m := re.fullmatch(rb"%%Page: (\d+) \1", l))]
                g.expect(numbers == list(range(1, len(numbers) + 1)),
                         f"%%Page numbers {numbers[:10]}")
                g.expect(len([l for l in lines if l.startswith(b"%%Page:")]) == len(numbers),
                         "a %%Page comment not of the form k k")
                g.expect(job.pages_comment == len(numbers),
                         f"%%Pages: {job.pages_comment}, {len(numbers)} pages")
                # Each page opens with BP or HP and closes with EP.
                bodies = b"\r\n".join(lines).split(b"%%Page: ")[1:]
                for k, body in enumerate(bodies, 1):
                    rows = body.split(b"\r\n")[1:]
                    rows = rows[:rows.index(b"%%Trailer")] if k == len(bodies) else rows[:-1]
                    opener = b"HP" if job.header else b"BP"
                    if not g.expect(rows and rows[0].endswith(opener) and rows[-1] == b"EP",
                                    f"page {k} runs from {rows[:1]!r} to {rows[-1:]!r}"):
                        break


@group("structured_safety_net", papers=BOTH, cost=25)
def group_safety_net(g, r, paper):
    """The prolog's own wrapping never takes a row the program laid out:
    for each font, both papers, portrait and landscape, compressed and
    several sizes, the rows print as the job has them and the sheets
    number %%Pages. The text is every printable code, in long lines whose
    rows end anywhere, and lines as wide as a row can hold."""
    printable = [chr(c) for c in range(0x20, 0x7F)]
    # The letters of code page 1252, as UTF-8 for /U.
    high = [bytes([c]).decode("cp1252") for c in range(0xA0, 0x100)]
    high += list("€‚ƒ„…†‡ˆ‰Š‹ŒŽ‘’“”•–—˜™š›œžŸ")
    seed = 12345

    def shuffled(chars, n):
        nonlocal seed
        out = []
        for _ in range(n):
            seed = (seed * 1103515245 + 12345) % 2 ** 31
            out.append(chars[seed % len(chars)])
        return "".join(out)

    lines = [shuffled(printable, 700) for _ in range(6)] + ["W" * 300, "i" * 900, "m" * 400]
    lines += [shuffled(printable + high, 500) for _ in range(4)]
    text = "\n".join(lines).encode() + b"\n"
    sizes = [(12.0, []), (7.5, ["P=7.5"]), (20.0, ["P=20"])]
    for font in (1, 2, 3):
        for _, turn in ORIENTATIONS:
            for cmp in ([], ["/C"]):
                for lead, size in sizes:
                    args = ["/U", f"F={font}", *turn, *cmp, *size]
                    with g.case(f"{paper} {' '.join(args)}"):
                        job = structured(r, text, paper, "/D", *args, lead=lead)
                        sheets = print_job(job.path, paper)
                        expect_pages_comment(g, job, sheets)
                        expect_sheets_as_pages(g, job, sheets)
                        expect_side_margins(g, sheets)
                        wraps = sum(k == "W" for p in job.pages for _, k in p.rows)
                        g.expect(wraps > 10, f"only {wraps} rows cut by wrapping")


def expect_side_margins(g, sheets):
    """No row reaches into the margins at the sides or the bottom. (Capitals
    with accents on the first row reach a point or so above the top margin:
    the rows are as high as the font's size. Times' j reaches 0.07 em to the
    left of its origin, as far as the rows start inside the margin: the
    bounding box device may see it a hair inside.)"""
    for n, s in enumerate(sheets, 1):
        if s.margins:
            low = {k: round(v, 2) for k, v in s.margins.items() if v < 17.95 and k != "top"}
            g.expect(not low, f"sheet {n}: marks nearer than 18 pt to an edge: {low}")


def hand_made(r, paper, font, pages, landscape=False):
    """A structured job written by hand around the prolog of the source tree
    and the setup of the program's own job for the paper and font: `pages`
    is a list of pages, each a list of (text, "R" or "W")."""
    name, w, h = MEDIA[paper]
    with open(r.job(b"x\n", f"M={paper}", f"F={font}", *(["/L"] if landscape else [])),
              "rb") as f:
        job = f.read().decode("latin-1").replace("\r\n", "\n")
    head = job[:job.index("%%EndSetup\n") + len("%%EndSetup\n")]
    esc = lambda t: t.replace("\\", "\\\\").replace("(", "\\(").replace(")", "\\)")
    body = [f"%%Page: {k} {k}\nBP\n" + "".join(f"({esc(t)}){kind}\n" for t, kind in rows) + "EP\n"
            for k, rows in enumerate(pages, 1)]
    job = (head.replace("%%Pages: (atend)", f"%%Pages: {len(pages)}") + "".join(body) +
           "%%Trailer\nDEnd\n%%EOF\n")
    r.count += 1
    path = os.path.join(r.work, f"hand{r.count}.ps")
    with open(path, "wb") as f:
        f.write(job.replace("\n", "\r\n").encode("latin-1"))
    return path


@group("structured_safety_wrap", papers=BOTH)
def group_safety_wrap(g, r, paper):
    """Rows that do not fit, as a program with other widths than the
    printer's would write them: the prolog narrows each to the room
    between the margins, in its own row, and loses no character; every
    page stays one sheet."""
    long = "".join(chr(0x41 + i % 26) for i in range(300))
    for font in (1, 2, 3):
        for landscape in (False, True):
            label = f"{paper} F={font}{' /L' if landscape else ''}"
            with g.case(f"{label}: a row of 300 characters, as R and as W"):
                page = [("first", "R"), (long, "R"), ("middle", "R"), (long, "W"),
                        ("end of the line", "R")]
                sheets = print_job(hand_made(r, paper, font, [page, [("next page", "R")]],
                                             landscape), paper)
                got = [line.text for s in sheets for line in s.lines]
                want = [t for t, _ in page] + ["next page"]
                g.expect(got == want, "rows read back: " + first_difference(got, want))
                g.expect(len(sheets) == 2, f"{len(sheets)} sheets for 2 pages")
                expect_margins(g, sheets)


def with_gs_args(paper, *extra):
    """A paper name for gs() and print_job that adds `extra` to the
    command line."""
    name = f"{paper} {' '.join(extra)}"
    PAPERS[name] = PAPERS[paper]
    PAPER_ARGS[name] = [*PAPER_ARGS[paper], *extra]
    return name


def two_up_halves(spans, paper):
    """The strings of a sheet that holds two pages, each page's in reading
    order, the page read first first. The pages share the sheet's long
    edge; text may run any way on it, lines follow each other at a right
    angle to it. Strings that touch on one line are one."""
    if not spans:
        return [], []
    (x0, y0), (x1, y1), *_ = max(spans, key=lambda s: abs(s[1][0] - s[0][0]) +
                                 abs(s[1][1] - s[0][1]))
    d = (round((x1 - x0) / (abs(x1 - x0) + abs(y1 - y0))),
         round((y1 - y0) / (abs(x1 - x0) + abs(y1 - y0))))
    n = (-d[1], d[0])  # the next line, in device space with y downwards
    along = lambda p, v: p[0] * v[0] + p[1] * v[1]
    middle = PAPERS[paper][1] / 2
    halves = ([], [])
    for start, end, _, text in spans:
        halves[(start[1] + end[1]) / 2 > middle].append(
            (along(start, n), along(start, d), along(end, d), text))
    # Read first: the half further up or left as the text reads.
    if along((0, middle + 1), d) + along((0, middle + 1), n) < \
            along((0, middle - 1), d) + along((0, middle - 1), n):
        halves = halves[::-1]
    out = []
    for half in halves:
        lines = []
        for line, left, right, text in sorted(half, key=lambda p: (round(p[0], 1), p[1])):
            if lines and abs(lines[-1][0] - line) < 0.05 and abs(lines[-1][2] - left) < 0.3:
                lines[-1] = (line, lines[-1][1], right, lines[-1][3] + text)
            else:
                lines.append((line, left, right, text))
        out.append([t for *_, t in lines])
    return out


def page_texts(job, page):
    """A page's printed strings from the top: the header's, then the rows'."""
    return (page.header or []) + [t for t in job.row_texts(page) if t]


def run_tool(*cmd):
    run = subprocess.run(cmd, capture_output=True)
    if run.returncode != 0:
        raise Failure(f"{' '.join(cmd)}: exit {run.returncode}: {run.stderr.decode()[-300:]}")


@group("structured_spoolers", cost=10)
def group_spoolers(g, r):
    """psselect, psnup and Ghostscript's page range give the sheets of the
    pages they pick, with the text of those pages."""
    need("psselect", "psnup")
    cases = [("letter", [], long_log), ("a4", ["/H"], long_log),
             ("letter", ["/L", "/C", "F=2"], form_feed_text), ("a4", ["/H", "/L", "F=3"], c_text)]
    for paper, args, make in cases:
        label = f"{paper} {' '.join(args)}: {make.__name__}"
        job = structured(r, make(), paper, "/D", *args)
        n = len(job.pages)
        picks = sorted({1, 2, n // 2, n})
        with g.case(f"{label}: gs -dFirstPage -dLastPage"):
            g.expect(n >= 4, f"{n} pages")
            for k in picks:
                sheets = print_job(job.path, with_gs_args(paper, f"-dFirstPage={k}",
                                                          f"-dLastPage={k}"))
                expect_sheets_as_pages(g, job, sheets, [k])
        with g.case(f"{label}: psselect -p k"):
            for k in picks:
                out = f"{job.path}.p{k}.ps"
                run_tool("psselect", "-q", f"-p{k}", job.path, out)
                expect_sheets_as_pages(g, job, print_job(out, paper), [k])
        with g.case(f"{label}: psselect -r"):
            out = job.path + ".r.ps"
            run_tool("psselect", "-q", "-r", job.path, out)
            expect_sheets_as_pages(g, job, print_job(out, paper), list(range(n, 0, -1)))
        with g.case(f"{label}: psselect -p of pages out of order"):
            order = [3, 1, n, 2]
            out = job.path + ".o.ps"
            run_tool("psselect", "-q", "-p" + ",".join(map(str, order)), job.path, out)
            expect_sheets_as_pages(g, job, print_job(out, paper), order)
        with g.case(f"{label}: showpage replaced after the prolog"):
            # As a spooler that marks or counts the sheets in the job's setup.
            with open(job.path, "rb") as f:
                data = f.read()
            mark = (b"userdict /showpage { gsave initgraphics /Courier findfont 8 scalefont "
                    b"setfont 2 2 moveto (spooled) show grestore systemdict /showpage get exec } "
                    b"put\r\n%%EndSetup")
            out = job.path + ".spooled.ps"
            with open(out, "wb") as f:
                f.write(data.replace(b"%%EndSetup", mark, 1))
            sheets = text_spans(out, paper)
            marked = sum(any(s[3] == "spooled" for s in spans) for spans in sheets)
            g.expect(len(sheets) == n == marked,
                     f"{len(sheets)} sheets, {marked} of them through the spooler's showpage")
        with g.case(f"{label}: psnup -2"):
            out = job.path + ".2up.ps"
            run_tool("psnup", "-q", "-2", f"-p{paper}", f"-P{paper}", job.path, out)
            sheets = text_spans(out, paper)
            g.expect(len(sheets) == (n + 1) // 2, f"{len(sheets)} sheets for {n} pages")
            for i, spans in enumerate(sheets):
                first, second = two_up_halves(spans, paper)
                want = page_texts(job, job.pages[2 * i])
                want2 = page_texts(job, job.pages[2 * i + 1]) if 2 * i + 1 < n else []
                g.expect((first, second) == (want, want2), f"sheet {i + 1}: " + first_difference(
                    first + ["|"] + second, want + ["|"] + want2)[:200])


def string_difference(got, want):
    i = next((k for k, (a, b) in enumerate(zip(got, want)) if a != b), min(len(got), len(want)))
    return (f"{len(got)} characters, {len(want)} expected; from {i}: "
            f"{got[max(0, i - 30):i + 30]!r} != {want[max(0, i - 30):i + 30]!r}")


PSTOPS = "/usr/lib/cups/filter/pstops"


@group("structured_pstops", cost=10)
def group_pstops(g, r):
    """CUPS's pstops, which every PostScript queue runs the job through:
    page ranges, reverse order, two pages a sheet and collated copies give
    the right sheets, and each page is counted for the quotas."""
    if not os.access(PSTOPS, os.X_OK):
        raise Failure(f"no {PSTOPS}: install the Debian package cups-core-drivers")
    for paper, args in (("letter", ["/H"]), ("a4", ["/L", "/C", "F=2"])):
        job = structured(r, long_log(), paper, "/D", *args)
        n = len(job.pages)
        cases = [("as it is", 1, "", list(range(1, n + 1))),
                 ("page-ranges=2-3", 1, "page-ranges=2-3", [2, 3]),
                 ("outputorder=reverse", 1, "outputorder=reverse", list(range(n, 0, -1))),
                 ("two collated copies", 2, "collate", list(range(1, n + 1)) * 2),
                 ("number-up=2", 1, "number-up=2", None)]
        for name, copies, options, numbers in cases:
            with g.case(f"{paper} {' '.join(args)}: {name}"):
                out = f"{job.path}.pstops{r.count}.ps"
                r.count += 1
                with open(out, "wb") as f:
                    run = subprocess.run([PSTOPS, "1", "user", "title", str(copies), options,
                                          job.path], stdout=f, stderr=subprocess.PIPE,
                                         env={**os.environ, "PPD": ""})
                g.expect(run.returncode == 0, f"pstops exit {run.returncode}")
                counted = len(re.findall(rb"^PAGE: ", run.stderr, re.M))
                if numbers is not None:
                    g.expect(counted == len(numbers), f"pstops counted {counted} pages")
                    expect_sheets_as_pages(g, job, print_job(out, paper), numbers)
                    continue
                sheets = text_spans(out, paper)
                g.expect(len(sheets) == (n + 1) // 2, f"{len(sheets)} sheets for {n} pages")
                for i, spans in enumerate(sheets):
                    first, second = two_up_halves(spans, paper)
                    want = page_texts(job, job.pages[2 * i])
                    want2 = page_texts(job, job.pages[2 * i + 1]) if 2 * i + 1 < n else []
                    g.expect((first, second) == (want, want2), f"sheet {i + 1}: " +
                             first_difference(first + ["|"] + second, want + ["|"] + want2)[:200])


def ps2pdf_text(job, paper):
    pdf = job + ".pdf"
    run_tool("ps2pdf", f"-sPAPERSIZE={paper}", job, pdf)
    # -raw: in the order of the page, and a hyphen at the end of a row
    # stays (pdftotext otherwise joins the word across the rows).
    return subprocess.run(["pdftotext", "-raw", "-enc", "UTF-8", pdf, "-"], capture_output=True,
                          check=True).stdout.decode()


@group("structured_pdf_text", papers=BOTH)
def group_pdf_text(g, r, paper):
    """Every character comes back, in order, through ps2pdf and pdftotext
    (blanks aside: pdftotext spaces words as it sees fit)."""
    need("ps2pdf", "pdftotext")
    texts = [("log of long lines", long_log()), ("form feeds", form_feed_text()),
             ("C text with tabs", c_text())]
    for font in (1, 2, 3):
        for name, text in texts:
            for args in ([], ["/L", "/C"], ["/H"]):
                with g.case(f"{paper} F={font} {' '.join(args)}: {name}"):
                    job = structured(r, text, paper, "/D", f"F={font}", *args)
                    pages = ps2pdf_text(job.path, paper).split("\f")
                    if job.header:
                        # The header's strings open each page: take them off.
                        for k, page in enumerate(job.pages):
                            for s in page.header:
                                g.expect(s in pages[k], f"page {k + 1}: no {s!r}")
                                pages[k] = pages[k].replace(s, "", 1)
                    got = re.sub(r"\s+", "", "".join(pages))
                    want = re.sub(r"\s+", "", "".join(
                        line for chunk in expected_lines(text) for line in chunk))
                    g.expect(got == want, "text read back: " + string_difference(got, want))


@group("structured_header", cost=10)
def group_header(g, r):
    """The title, the date and "Page k of N" on every sheet, in a smaller
    size of the text's font, above the text."""
    text = form_feed_text()
    long_title = "a-very-long-folder-name/" * 6 + "file.txt"
    cases = [([], "in.txt", 12.0), (["H=Notes (draft) \\ 1"], "Notes (draft) \\ 1", 12.0),
             (["H=" + long_title], long_title, 12.0), (["P=40"], "in.txt", 40.0),
             (["P=6", "/C"], "in.txt", 6.0)]
    for paper in BOTH:
        for font in (1, 2, 3):
            for extra, title, lead in cases:
                for turn in ([], ["/L"]):
                    with g.case(f"{paper} F={font} {' '.join(turn + extra)[:40]}"):
                        job = structured(r, text, paper, "/H", f"F={font}", *turn, *extra,
                                         lead=lead)
                        n = len(job.pages)
                        sheets = print_job(job.path, paper)
                        expect_pages_comment(g, job, sheets)
                        for k, (page, sheet) in enumerate(zip(job.pages, sheets), 1):
                            g.expect(page.header is not None and page.header[0] == title and
                                     DATE.fullmatch(page.header[1]) and
                                     page.header[2] == f"Page {k} of {n}",
                                     f"page {k}: header strings {page.header!r}")
                            _, head = rows_on(sheet, job)
                            g.expect(head == page.header, f"sheet {k}: header {head!r}")
                            top = min(l.base for l in sheet.lines)
                            heads = sorted((l for l in sheet.lines if abs(l.base - top) < 0.1),
                                           key=lambda l: l.left)
                            size = max(l.size for l in sheet.lines)
                            g.expect(all(l.size < size for l in heads),
                                     f"sheet {k}: header size {[l.size for l in heads]}, "
                                     f"text {size}")
                            if not g.expect(len(heads) == 3, f"sheet {k}: header {heads}"):
                                continue
                            g.expect(heads[2].left + heads[2].length <= sheet.width - 18 and
                                     heads[0].left >= 18,
                                     f"sheet {k}: header from {heads[0].left:.1f} to "
                                     f"{heads[2].left + heads[2].length:.1f} pt across")
                            g.expect(heads[0].left + heads[0].length <= heads[1].left and
                                     heads[1].left + heads[1].length <= heads[2].left,
                                     f"sheet {k}: header strings overlap: " + ", ".join(
                                         f"{l.text!r} {l.left:.1f}+{l.length:.1f}" for l in heads))
                        expect_margins(g, sheets)
    with g.case("standard input"):
        folder = os.path.join(r.work, "stdin")
        os.mkdir(folder)
        run = subprocess.run([r.vantrel, "-", "out.ps", "/H", "M=letter"], cwd=folder,
                             input=b"one\r\ntwo\r\n", capture_output=True)
        g.expect(run.returncode == 0, f"exit {run.returncode}")
        job = read_job(os.path.join(folder, "out.ps"), 12.0, True)
        sheets = print_job(job.path, "letter")
        g.expect(len(sheets) == 1 and rows_on(sheets[0], job)[1][0::2] ==
                 ["standard input", "Page 1 of 1"], f"header {job.pages[0].header}")


@group("ctrl_z")
def group_ctrl_z(g, r):
    """/Z: the byte 0x1A is a control byte like the others and the text
    goes on to the end of the file; without /Z it ends the text."""
    text = b"before\r\nhalf\x1a way\r\nafter\r\n" + b"\n".join(
        line.encode() for line in numbered(70)) + b"\n"
    for paper in BOTH:
        for args in (["/D"], ["/H", "F=2"], []):
            with g.case(f"{paper} {' '.join(args) or 'classic'} /Z"):
                if args:
                    job = structured(r, text, paper, "/Z", *args)
                    check_job(g, job, paper, expected_lines(text, ctrl_z_is_text=True), False)
                    g.expect(len(job.pages) == 2, f"{len(job.pages)} pages")
                else:
                    sheets = print_job(r.job(text, "/Z"), paper)
                    got = [t for s in sheets for t in s.texts(12)]
                    want = expected_lines(text, ctrl_z_is_text=True)[0]
                    g.expect(got == want, first_difference(got, want))
            with g.case(f"{paper} {' '.join(args) or 'classic'} without /Z"):
                if args:
                    job = structured(r, text, paper, *args)
                    check_job(g, job, paper, expected_lines(text), False)
                    g.expect(text_lines(job)[0] == ["before", "half"], "text after 0x1A printed")
                else:
                    sheets = print_job(r.job(text), paper)
                    got = [t for s in sheets for t in s.texts(12)]
                    g.expect(got == ["before", "half"], f"read back {got!r}")


@group("structured_memory")
def group_memory(g, r):
    """Each page's restore gives back what its text took: printers without a
    garbage collector print long structured jobs too."""
    line = "The quick brown fox (jumps) over the lazy dog's back, 0123456789."
    for args in (["/D"], ["/H"], ["/D", "F=2", "/L"]):
        used = {}
        for pages in (5, 50):
            with g.case(f"{' '.join(args)}: {pages} pages with the garbage collector off"):
                job = structured(r, (line + "\n").encode() * 63 * pages, "letter", *args)
                # Ghostscript keeps what it parses of the %%Page comments in
                # its global memory: a printer's interpreter does not read
                # them, and here they are not parsed either.
                run = gs(job.path, "nullpage", "letter",
                         before=["-c", "-2 vmreclaim << /ProcessDSCComment null >> setuserparams"],
                         after=["vmstatus pop exch pop (USED=) print =="])
                used[pages] = int(re.search(r"USED=(\d+)", run.stdout.decode()).group(1))
        with g.case(f"{' '.join(args)}: memory after 50 pages as after 5"):
            growth = used.get(50, 0) - used.get(5, 0)
            g.note(f"VM used after 5 pages {used.get(5)}, after 50 {used.get(50)}")
            g.expect(growth < 16384, f"VM grew by {growth} bytes over 45 more pages")
