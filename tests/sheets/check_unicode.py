"""UTF-8 text beyond code page 1252: letters of Latin Extended-A, Greek and
Cyrillic read back as themselves, box drawing is drawn as joined lines, and
what cannot print is a hollow box that leaves no text behind."""

import os
import re
import subprocess

from harness import BOTH, PAPER_ARGS, Failure, gs, group, print_job

FONTS = (1, 2, 3)

SENTENCES = [
    # Latin Extended-A and the comma-below letters
    "Zażółć gęślą jaźń, Paweł z Łodzi; Příliš žluťoučký kůň úpěl ďábelské ódy.",
    "Árvíztűrő tükörfúrógép; Ștefan și Țara; Ģirts Ķēniņš, Ąžuolas Ėjo Įvykis Ųsas.",
    "Ğüzel İstanbul ılık; Ħamrun Ċittadella; Ĉu ŝi ĝuas ĥoron? Ŵy Ŷ ĳ Ŀ ŀ ŉ Ŋ ŋ ſ.",
    # Greek
    "Ξεσκεπάζω την ψυχοφθόρα βδελυγμία. Καλημέρα, κόσμε! Ϊ Ϋ ΐ ΰ ϊ ϋ Ω Δ μ ς.",
    # Russian, Ukrainian, Belarusian, Serbian, Macedonian
    "Съешь же ещё этих мягких французских булок, да выпей чаю. Ёлка.",
    "Ґанок, їжак, Європа; Ўсе; Ђорђе, Љубица, Њива, Ћуприја, Џак; Ѓ Ќ Ѕ Ѐ Ѝ.",
    # Signs
    "← ↑ → ↓ ↔ ⇒ ≤ ≥ ≠ ≈ ∞ ± × ÷ √ ∑ ∫ ∂ ∆ ∏ µ ° ⟨x⟩ ✓ ✗ № 5",
]


def pdf_text(r, job, paper, *options):
    """The text that pdftotext reads from the job printed through ps2pdf."""
    pdf = job[:-3] + ".pdf"
    run = subprocess.run(["ps2pdf", *PAPER_ARGS[paper], job, pdf], capture_output=True)
    if run.returncode != 0:
        raise Failure(f"ps2pdf: {(run.stdout + run.stderr).decode(errors='replace')[:400]}")
    return subprocess.run(["pdftotext", *options, pdf, "-"], capture_output=True,
                          check=True).stdout.decode()


def lines_of(text):
    return [line for line in text.replace("\f", "").split("\n") if line.strip()]


@group("unicode_letters", papers=BOTH)
def group_letters(g, r, paper):
    """Latin Extended-A, Greek, Cyrillic and the signs come back exactly."""
    text = "\r\n".join(SENTENCES) + "\r\n"
    for font in FONTS:
        with g.case(f"{paper} F={font}"):
            job = r.job(text.encode(), "/U", f"F={font}")
            got = lines_of(pdf_text(r, job, paper))
            g.expect(got == SENTENCES, first_line_difference(got, SENTENCES))
    with g.case(f"{paper}: decomposed letters compose"):
        decomposed = "Pr\u030ci\u0301lis\u030c z\u030clut\u030couc\u030cky\u0301 S\u0326tefan"
        job = r.job(decomposed.encode(), "/U")
        got = lines_of(pdf_text(r, job, paper))
        g.expect(got == ["Příliš žluťoučký Ştefan".replace("Ş", "Ș")], f"read back {got!r}")


def first_line_difference(got, want):
    for n, (a, b) in enumerate(zip(got, want)):
        if a != b:
            at = next((i for i, (x, y) in enumerate(zip(a, b)) if x != y), min(len(a), len(b)))
            return f"line {n + 1} at {at}: {a[at:at + 12]!r}, wanted {b[at:at + 12]!r}"
    return f"{len(got)} lines, wanted {len(want)}"


TREE = """/usr/share/doc
├── base-files
│   ├── README
│   └── changelog.gz
├── bash
│   └── NEWS.gz
└── zlib1g
    └── copyright
"""

TABLE = """┌─────┬─────┐
│ one │ two │
├─────┼─────┤
│ 1   │ 2   │
└─────┴─────┘
"""


def raster(job, paper, resolution=150):
    """The first sheet as rows of grey levels, 0 black, at `resolution` dpi."""
    out = job[:-3] + ".pgm"
    gs(job, "pgmraw", paper, f"-r{resolution}", f"-sOutputFile={out}", "-dFirstPage=1",
       "-dLastPage=1")
    with open(out, "rb") as f:
        data = f.read()
    m = re.match(rb"P5\s+(?:#[^\n]*\n\s*)*(\d+)\s+(\d+)\s+255\s", data)
    width, height = int(m.group(1)), int(m.group(2))
    pixels = data[m.end():]
    return [pixels[y * width:(y + 1) * width] for y in range(height)]


def longest_run(values):
    best = run = 0
    for v in values:
        run = run + 1 if v < 128 else 0
        best = max(best, run)
    return best


@group("unicode_drawing", papers=BOTH)
def group_drawing(g, r, paper):
    """Box drawing prints as lines, never as stars: a row of 40 light
    horizontals is one unbroken line, a column of six verticals too."""
    for font in FONTS:
        with g.case(f"{paper} F={font}: tree and table print no star"):
            job = r.job((TREE + TABLE).encode(), "/U", f"F={font}")
            text = pdf_text(r, job, paper)
            g.expect("*" not in text, f"a star in {text!r}")
            with open(job, "rb") as f:
                body = f.read().split(f"{font}FONT\r\n".encode(), 1)[1]
                g.expect(b"*" not in body, "a star in the body")
        with g.case(f"{paper} F={font}: 40 horizontals and 6 verticals unbroken at 150 dpi"):
            text = "x\r\n" + "─" * 40 + "\r\n" + "│\r\n" * 6
            rows = raster(r.job(text.encode(), "/U", f"F={font}"), paper)
            cell = 7.2 * 150 / 72 * 0.96  # A4 narrows the font a little
            across = max(longest_run(row) for row in rows)
            g.expect(across >= 40 * cell - 2, f"longest horizontal run {across} px, "
                                              f"40 cells are {40 * cell:.0f}")
            columns = [bytes(row[x] for row in rows) for x in range(len(rows[0]))]
            down = max(longest_run(column) for column in columns)
            g.expect(down >= 6 * 25 - 2, f"longest vertical run {down} px, six lines are 150")


@group("unicode_columns", papers=BOTH)
def group_columns(g, r, paper):
    """In Courier every character of the other sets takes one column, and
    the text after it in the same string keeps to the columns."""
    rows = ["├── changelog", "│   Łódź Ωμέγα Жук → ≤", "    changelog", "    Lodz Omega Zuk x y"]
    with g.case(f"{paper}: words after box drawing start where they do after blanks"):
        job = r.job("\r\n".join(rows).encode() + b"\r\n", "/U")
        words = re.findall(r'xMin="([\d.]+)"[^>]*xMax="([\d.]+)"[^>]*>([^<]*)</word>',
                           pdf_text(r, job, paper, "-bbox"))
        spans = {w: (float(a), float(b)) for a, b, w in words}
        for drawn, plain in (("changelog", "changelog"), ("Łódź", "Lodz"), ("Ωμέγα", "Omega"),
                             ("Жук", "Zuk"), ("≤", "y")):
            if g.expect(drawn in spans and plain in spans, f"words {sorted(spans)}"):
                g.expect(abs(spans[drawn][1] - spans[plain][1]) < 0.5,
                         f"{drawn} ends at {spans[drawn][1]:.2f}, {plain} at {spans[plain][1]:.2f}")


@group("unicode_boxes", papers=BOTH)
def group_boxes(g, r, paper):
    """Characters that cannot print leave no text but ink in their cells;
    wide ones take two columns, so tab stops after them still align."""
    texts = {"CJK": "漢字かな", "emoji": "😀🎉", "Devanagari": "देवनागरी",
             "stray bytes": b"\xff\x80\xc3".decode("latin-1")}
    for name, sample in texts.items():
        with g.case(f"{paper}: {name}"):
            data = sample.encode("latin-1") if name == "stray bytes" else sample.encode()
            job = r.job(b"|" + data + b"|\r\n", "/U")
            got = pdf_text(r, job, paper).split()
            g.expect(got == ["|", "|"], f"read back {got!r}")
            rows = raster(job, paper)
            band = [row for row in rows[30:70]]
            inked = sum(1 for row in band for v in row[80:400] if v < 128)
            g.expect(inked > 50, f"{inked} dark pixels between the bars")
    with g.case(f"{paper}: /T stops after wide characters"):
        job = r.job("漢字\tX\r\nabcdefghX\r\n".encode(), "/U", "/T")
        words = re.findall(r'xMax="([\d.]+)"[^>]*>([^<]*)</word>',
                           pdf_text(r, job, paper, "-bbox"))
        ends = {w: float(x) for x, w in words}
        g.expect(set(ends) == {"X", "abcdefghX"}, f"words {words}")
        if len(ends) == 2:
            g.expect(abs(ends["X"] - ends["abcdefghX"]) < 0.1, f"X ends at {ends}")


@group("unicode_code_page", papers=BOTH)
def group_code_page(g, r, paper):
    """Code page 1252 text with /U needs no other font set."""
    text = "Rémy “q” œuvre Ÿ € — naïve façade\r\n"
    with g.case(f"{paper}: code page 1252"):
        job = r.job(text.encode(), "/U")
        with open(job, "rb") as f:
            body = f.read().split(b"1FONT\r\n", 1)[1]
        g.expect(re.search(rb"\)show\r\nU\d\(", body) is None, f"a font set in {body!r}")
        got = lines_of(pdf_text(r, job, paper))
        g.expect(got == [text.strip()], f"read back {got!r}")


# A Courier without some letters of the other sets, as a printer's font may
# be: the prolog composes the Latin ones and draws the box for the others.
HIDE_GLYPHS = ("true setglobal /Courier findfont dup length dict copy dup /FID undef "
               "dup /CharStrings 2 copy get dup length dict copy "
               "dup /zacute undef dup /Scommaaccent undef dup /uni021B undef "
               "dup /ecaron undef dup /dcaron undef dup /Aogonek undef dup /afii10017 undef "
               "put /Courier exch definefont pop false setglobal")


@group("unicode_fallback")
def group_fallback(g, r):
    """Letters that the font lacks are composed from their parts or boxed."""
    text = "źȘțěďĄ Абв\r\n"
    for paper in BOTH:
        with g.case(f"{paper}: letters composed or boxed read back, and each is inked"):
            job = r.job(text.encode(), "/U")
            pdf = job[:-3] + ".pdf"
            gs(job, "pdfwrite", paper, f"-sOutputFile={pdf}", before=["-c", HIDE_GLYPHS])
            got = subprocess.run(["pdftotext", pdf, "-"], capture_output=True,
                                 check=True).stdout.decode().split()
            g.expect(got == text.split(), f"read back {got!r}")
            out = job[:-3] + ".pgm"
            gs(job, "pgmraw", paper, "-r150", f"-sOutputFile={out}", before=["-c", HIDE_GLYPHS])
            with open(out, "rb") as f:
                data = f.read()
            m = re.match(rb"P5\s+(?:#[^\n]*\n\s*)*(\d+)\s+(\d+)\s+255\s", data)
            width = int(m.group(1))
            pixels = data[m.end():]
            # The six composed letters and the box of the missing Cyrillic one.
            cell = 7.2 * 150 / 72 * (0.97 if paper == "a4" else 1.0)
            for n in (0, 1, 2, 3, 4, 5, 7):
                x0 = int(37 + 0.4 + n * cell)
                ink = sum(1 for y in range(30, 75) for x in range(x0 + 2, x0 + int(cell) - 2)
                          if pixels[y * width + x] < 128)
                g.expect(ink > 15, f"cell {n}: {ink} dark pixels")


@group("unicode_wrap", papers=BOTH)
def group_wrap(g, r, paper):
    """Long lines of letters of the other sets wrap inside the margins by
    their own widths, and every letter comes back in order."""
    words = ["Съешь", "же", "ещё", "этих", "мягких", "Καλημέρα", "κόσμε", "Łódź", "żółć",
             "├──", "│", "→", "≤", "漢字", "x"]
    line = " ".join(words[(k * 7 + 3) % len(words)] for k in range(120))
    for font in FONTS:
        for args in ([], ["/C"], ["/L"]):
            with g.case(f"{paper} F={font} {' '.join(args)}: {len(line)} characters"):
                sheets = print_job(r.job((line + "\r\n").encode(), "/U", f"F={font}", *args),
                                   paper)
                # The tonos of Helvetica's and Courier's Greek reaches a few
                # hundredths of a point above the line that the margin allows.
                for n, sheet in enumerate(sheets, 1):
                    low = {k: round(v, 2) for k, v in (sheet.margins or {}).items() if v < 17.9}
                    g.expect(not low, f"sheet {n}: marks near an edge: {low}")
                got = pdf_text(r, r.job((line + "\r\n").encode(), "/U", f"F={font}", *args),
                               paper, "-raw")
                wanted = "".join(line.replace("漢字", "").split())
                got = "".join(got.split())
                at = next((i for i, (a, b) in enumerate(zip(got, wanted)) if a != b),
                          min(len(got), len(wanted)))
                g.expect(got == wanted, f"at {at}: {got[at:at + 10]!r}, wanted "
                                        f"{wanted[at:at + 10]!r}")
                g.expect(len(sheets) == 1 and len(sheets[0].lines) > 3,
                         f"{[len(s.lines) for s in sheets]} printed lines")


@group("unicode_sheets", papers=BOTH)
def group_sheets(g, r, paper):
    """A sheet that the prolog starts inside a page of the text, for a page
    longer than the sheet or a line wrapped past its end, goes on in the
    font set of the string."""
    words = ["Съешь", "же", "ещё", "этих", "мягких", "булок", "да", "выпей", "чаю"]
    lines = [" ".join(words[(n + k) % len(words)] for k in range(8)) for n in range(150)]
    lines[40] = lines[40] * 12
    text = "\r\n".join(lines) + "\r\n"
    for args in (["P=20"], ["F=2", "P=20"], ["/L"]):
        with g.case(f"{paper} {' '.join(args)}"):
            got = "".join(pdf_text(r, r.job(text.encode(), "/U", *args), paper, "-raw").split())
            wanted = "".join(text.split())
            at = next((i for i, (a, b) in enumerate(zip(got, wanted)) if a != b),
                      min(len(got), len(wanted)))
            g.expect(got == wanted, f"at {at}: {got[at:at + 10]!r}, wanted {wanted[at:at + 10]!r}")


def structured_rows(job):
    """The rows of each page of a structured job: a row's strings may be
    several, in different font sets, and only its last one ends in R or W."""
    with open(job, "rb") as f:
        lines = f.read().split(b"\r\n")
    pages = []
    for line in lines:
        if line == b"BP":
            pages.append([])
        elif pages and line.endswith((b")R", b")W")) and not line.startswith(b"%"):
            pages[-1].append(chr(line[-1]))
    declared = [int(l.split()[1]) for l in lines if l.startswith(b"%%Pages: ") and
                l != b"%%Pages: (atend)"]
    return pages, declared[0] if declared else None


@group("unicode_structured", papers=BOTH)
def group_structured(g, r, paper):
    """A structured job of Latin Extended-A, Greek and Russian in lines of
    one to four rows over several pages: each font prints every letter as
    itself, one printed line for each row of the job (the prolog's own
    wrapping took none), and as many sheets as %%Pages."""
    sentences = SENTENCES[:5]
    lines = [" ".join([sentences[i % 5]] * (1 + i % 4)) for i in range(100)]
    text = "\r\n".join(lines) + "\r\n"
    for font in FONTS:
        for args in ([], ["/C"], ["P=17"]):
            with g.case(f"{paper} F={font} {' '.join(args)}"):
                job = r.job(text.encode(), "/D", "/U", f"M={paper}", f"F={font}", *args)
                pages, declared = structured_rows(job)
                sheets = print_job(job, paper)
                g.expect(declared == len(pages) == len(sheets),
                         f"%%Pages: {declared}, {len(pages)} pages, {len(sheets)} sheets")
                printed = [lines_of(p) for p in pdf_text(r, job, paper).split("\f")[:len(pages)]]
                counts = [len(p) for p in printed]
                g.expect(counts == [len(p) for p in pages],
                         f"printed lines by page {counts}, rows {[len(p) for p in pages]}")
                g.expect(sum(k == "W" for p in pages for k in p) > 20, "too few rows cut")
                # A row cut at a blank leaves it at the row's end, which
                # pdftotext drops: the letters are held against each other.
                got = "".join("".join(line.split()) for p in printed for line in p)
                want = "".join(text.split())
                g.expect(got == want, first_line_difference([got], [want]))
    with g.case(f"{paper}: a page starts in the family's own font"):
        # The page before ends in the Cyrillic set; "Á" is of code page 1252.
        text = "Ёлка\fÁrvíztűrő\f\u0416\r\n"
        job = r.job(text.encode(), "/D", "/U", f"M={paper}", "F=2")
        got = [lines_of(p) for p in pdf_text(r, job, paper).split("\f")[:3]]
        g.expect(got == [["Ёлка"], ["Árvíztűrő"], ["Ж"]], f"read back {got!r}")
