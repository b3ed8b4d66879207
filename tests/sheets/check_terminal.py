"""Terminal text on paper: colours, bold, italic, underline, reverse and
boxes from escape sequences, man-page overstrike, the lone CR, and the
sequences that print nothing, as Ghostscript prints them.

Words are found by Ghostscript's text device; their ink is read from a
png16m render of the same sheet (as raw PPM) inside the word's box.
"""

import os
import shutil
import subprocess

from check_structured import need, run_tool
from harness import BOTH, Failure, group, gs, pdf_fonts, print_job, text_spans

RES = 144  # pixels per inch of the renders: 2 per point


def render(job, paper, first=1):
    """The job's sheet `first` as (width, height, rgb bytes)."""
    out = f"{job}.{first}.ppm"
    gs(job, "ppmraw", paper, f"-r{RES}", f"-dFirstPage={first}", f"-dLastPage={first}",
       f"-sOutputFile={out}")
    with open(out, "rb") as f:
        data = f.read()
    fields = []
    at = 0
    while len(fields) < 4:  # P6 width height maxval, whitespace and comments apart
        while data[at:at + 1].isspace():
            at += 1
        if data[at:at + 1] == b"#":
            at = data.index(b"\n", at)
            continue
        end = at
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[at:end])
        at = end
    width, height = int(fields[1]), int(fields[2])
    return width, height, data[at + 1:]


def words(job, paper, page=0):
    """The shown strings' words on the sheet: text -> (x0, x1, baseline,
    size) in points, y down; the first of each text."""
    found = {}
    for (x0, y0), (x1, _), size, text in text_spans(job, paper)[page]:
        # A string may hold several words; each gets its share by characters.
        step = (x1 - x0) / max(len(text), 1)
        at = 0
        for word in text.split(" "):
            if word and word not in found:
                found[word] = (x0 + at * step, x0 + (at + len(word)) * step, y0, size)
            at += len(word) + 1
    return found


def pixels(image, box):
    """The (r, g, b) in a box (x0, x1, top, bottom) of points."""
    width, height, data = image
    x0, x1, top, bottom = (int(round(v * RES / 72)) for v in box)
    out = []
    for y in range(max(top, 0), min(bottom, height)):
        row = y * width * 3
        for x in range(max(x0, 0), min(x1, width)):
            i = row + x * 3
            out.append((data[i], data[i + 1], data[i + 2]))
    return out


def cell(word):
    """A word's cells, from its capitals to its descenders, short of the rows beside."""
    x0, x1, base, size = word
    return (x0, x1, base - 0.7 * size, base + 0.2 * size)


def ink(colours):
    return [c for c in colours if sum(c) < 600]


def luminance(c):
    def lin(v):
        v /= 255
        return v / 12.92 if v <= 0.04045 else ((v + 0.055) / 1.055) ** 2.4
    return 0.2126 * lin(c[0]) + 0.7152 * lin(c[1]) + 0.0722 * lin(c[2])


def need_word(found, word):
    if word not in found:
        raise Failure(f"{word!r} not printed; printed: {sorted(found)}")
    return found[word]


def job_of(r, text, paper, *args):
    return r.job(text, "/D", f"M={paper}", *args)


FONTS = ((1, "Courier"), (2, "Helvetica"), (3, "Times"))

COLOURS = (
    # word, escape, test of the word's strongest ink
    ("eightred", b"\x1b[31m", lambda c: c[0] > 150 and c[1] < 60 and c[2] < 60),
    ("brightblue", b"\x1b[94m", lambda c: c[2] > 200 and c[0] < 130 and c[1] < 130),
    ("cubeblue", b"\x1b[38;5;21m", lambda c: c[2] > 200 and c[0] < 60 and c[1] < 60),
    ("cubegreen", b"\x1b[38;5;28m", lambda c: c[1] > 100 and c[0] < 60 and c[2] < 60),
    ("truepurple", b"\x1b[38;2;128;0;160m", lambda c: c[0] > 90 and c[2] > 120 and c[1] < 50),
    ("colonorange", b"\x1b[38:2::200:90:0m", lambda c: c[0] > 160 and 50 < c[1] < 130 and
     c[2] < 50),
)


def strongest(colours):
    """The ink farthest from grey: the colour the glyphs are drawn in."""
    drawn = ink(colours)
    if not drawn:
        raise Failure("no ink")
    return max(drawn, key=lambda c: (max(c) - min(c), -sum(c)))


@group("terminal_colours", papers=BOTH, cost=10)
def group_colours(g, r, paper):
    """Colours where the escapes put them, in 8, 16, 256 and 24-bit forms,
    with ";" and ":"; plain words beside them stay black; in every family."""
    line = b"\n".join(esc + word.encode() + b"\x1b[0m plain" + word.encode()
                      for word, esc, _ in COLOURS)
    for font, name in FONTS:
        with g.case(f"{paper} {name}"):
            job = job_of(r, line + b"\n", paper, f"F={font}")
            image = render(job, paper)
            found = words(job, paper)
            for word, _, test in COLOURS:
                c = strongest(pixels(image, cell(need_word(found, word))))
                g.expect(test(c), f"{word}: ink {c}")
                plain = strongest(pixels(image, cell(need_word(found, "plain" + word))))
                g.expect(max(plain) - min(plain) < 40 and sum(plain) < 200,
                         f"plain{word}: ink {plain}, not black")


@group("terminal_styles", papers=BOTH, cost=10)
def group_styles(g, r, paper):
    """Bold heavier than regular, man-page overstrike bold, an underline
    under its word alone, strike through it, italic in the family's
    italic font, reverse as white on black, a background box, light ink
    darkened; in every family."""
    text = (b"regular \x1b[1mboldface\x1b[0m N\bNA\bAM\bME\bE NAME "
            b"\x1b[4munderlined\x1b[0m bare \x1b[9mstruck\x1b[0m\n"
            b"\x1b[7mreversed\x1b[0m \x1b[43mboxed\x1b[0m \x1b[97mwhite\x1b[0m "
            b"\x1b[93myellow\x1b[0m \x1b[3mslanted\x1b[0m\n")
    italic = {1: "Oblique", 2: "Oblique", 3: "Italic"}
    for font, name in FONTS:
        with g.case(f"{paper} {name}"):
            job = job_of(r, text, paper, f"F={font}")
            image = render(job, paper)
            found = words(job, paper)
            printed = " ".join(l.text for s in print_job(job, paper) for l in s.lines).split()
            g.expect(printed == "regular boldface NAME NAME underlined bare struck reversed "
                     "boxed white yellow slanted".split(), f"text {printed}")

            def weight(word):
                x0, x1, base, size = need_word(found, word)
                return len(ink(pixels(image, cell(found[word])))) / max(x1 - x0, 1)

            g.expect(weight("boldface") > 1.1 * weight("regular"),
                     f"bold {weight('boldface'):.1f} against regular {weight('regular'):.1f}")
            # The overstruck NAME (the first) against the plain one.
            x0, x1, base, size = need_word(found, "NAME")
            spans = [s for s in text_spans(job, paper)[0] if "NAME" in s[3]]
            g.expect(len(spans) == 2, f"NAME in {len(spans)} strings")
            if len(spans) == 2:
                boxes = [(s[0][0], s[1][0], s[0][1], s[2]) for s in spans]
                heavy, light = (len(ink(pixels(image, cell(b)))) for b in boxes)
                g.expect(heavy > 1.1 * light, f"overstruck NAME {heavy} against {light}")

            def line_under(word, low, high):
                """Rows of ink across 90% of the word, low to high points under
                the baseline (negative: above)."""
                x0, x1, base, size = need_word(found, word)
                hits = 0
                for dy in range(int(low * 2), int(high * 2) + 1):
                    row = pixels(image, (x0 + 0.5, x1 - 0.5, base + dy / 2, base + dy / 2 + 0.5))
                    if row and len(ink(row)) >= 0.9 * len(row):
                        hits += 1
                return hits

            g.expect(line_under("underlined", 0.5, 3.5) > 0, "no line under the underlined word")
            g.expect(line_under("bare", 0.5, 3.5) == 0, "a line under the word after it")
            g.expect(line_under("struck", -4.5, -2) > 0, "no line through the struck word")
            rev = pixels(image, cell(need_word(found, "reversed")))
            dark = sum(1 for c in rev if sum(c) < 150)
            white = sum(1 for c in rev if sum(c) > 700)
            g.expect(dark > 0.5 * len(rev) and white > 0.05 * len(rev),
                     f"reverse: {dark} dark, {white} white of {len(rev)}")
            box = pixels(image, cell(need_word(found, "boxed")))
            yellow = sum(1 for c in box if c[0] > 150 and c[1] > 150 and c[2] < 80)
            g.expect(yellow > 0.5 * len(box), f"background: {yellow} yellow of {len(box)}")
            for word in ("white", "yellow"):
                c = min(ink(pixels(image, cell(need_word(found, word)))), key=luminance)
                g.expect(luminance(c) < 0.25, f"{word}: ink {c} too light on white")
            fonts = pdf_fonts(job, paper)
            g.expect(any(italic[font] in f for f in fonts), f"no italic font among {fonts}")


@group("terminal_lines", papers=BOTH, cost=10)
def group_lines(g, r, paper):
    """The text that a terminal shows: a progress line's last state, old
    Mac text with all its lines, hyperlinks, titles, cursor moves and
    character sets leaving nothing, a broken ESC a "*", the classic job as
    it was."""
    cases = [
        ("progress", b"Reading 10%\rReading 20%\rReading 100%\ndone\n",
         ["Reading 100%", "done"]),
        ("progress erased", b"long progress line\rshort\x1b[K\n", ["short"]),
        ("mac", b"one\rtwo\rthree\r", ["one", "two", "three"]),
        ("sequences", b"\x1b]8;;http://example.org/\x1b\\link\x1b]8;;\x1b\\ "
         b"\x1b]0;title\x07\x1b[2J\x1b[H\x1b(Bok\x1b[?25h\n", ["link ok"]),
        ("broken", b"a\x1b\x01b c\x1b[31\n", ["a**b c*[31"]),
    ]
    for name, text, want in cases:
        for font, family in FONTS:
            with g.case(f"{paper} {family} {name}"):
                job = job_of(r, text, paper, f"F={font}")
                lines = [l.text for s in print_job(job, paper) for l in s.lines]
                g.expect(lines == want, f"printed {lines}, wanted {want}")
    with g.case(f"{paper} classic job"):
        job = r.job(b"\x1b[31mred\x1b[0m x\by\rz\n")
        lines = [l.text for s in print_job(job, paper) for l in s.lines]
        g.expect(lines == ["*[31mred*[0m x*y*z"], f"classic job printed {lines}")


@group("terminal_pages", cost=10)
def group_pages(g, r):
    """A colour begun on one page shows on the next printed alone
    (psselect), and the text comes back in order through ps2pdf and
    pdftotext."""
    need("psselect", "ps2pdf", "pdftotext")
    text = b"\x1b[31m" + b"".join(b"red line %d\n" % n for n in range(150))
    for paper in BOTH:
        for font, family in FONTS:
            with g.case(f"{paper} {family} psselect -p2"):
                job = job_of(r, text, paper, f"F={font}")
                alone = job + ".p2.ps"
                run_tool("psselect", "-q", "-p2", job, alone)
                image = render(alone, paper)
                c = strongest(pixels(image, (0, 1000, 0, 1000)))
                g.expect(c[0] > 150 and c[1] < 60 and c[2] < 60, f"page 2 alone in {c}")
    styled = (b"\x1b[1;34mint\x1b[0m \x1b[32mmain\x1b[0m(\x1b[33mvoid\x1b[0m) {\n"
              b"    N\bNA\bAM\bME\bE \x1b[4mlink\x1b[24m \x1b[7mrev\x1b[27m\n"
              b"10%\r100%\n}\n")
    for font, family in FONTS:
        with g.case(f"a4 {family} ps2pdf and pdftotext"):
            job = job_of(r, styled, "a4", f"F={font}")
            pdf = job + ".pdf"
            run_tool("ps2pdf", "-sPAPERSIZE=a4", job, pdf)
            out = subprocess.run(["pdftotext", "-layout", pdf, "-"], capture_output=True,
                                 check=True).stdout.decode()
            lines = [" ".join(l.split()) for l in out.splitlines() if l.strip()]
            want = ["int main(void) {", "NAME link rev", "100%", "}"]
            g.expect(lines == want, f"pdftotext read {lines}")


@group("terminal_man_page", cost=5)
def group_man_page(g, r):
    """A manual page as man writes it into a pipe with MAN_KEEP_FORMATTING=1:
    its overstrike back as bold and underlined words, no "*" between the
    letters; a fixture of nroff's overstrike where man is not installed."""
    text = None
    if shutil.which("man"):
        run = subprocess.run(["man", "-P", "cat", "ls"], capture_output=True,
                             env={**os.environ, "MAN_KEEP_FORMATTING": "1", "LANG": "C.UTF-8",
                                  "MANWIDTH": "80"})
        if run.returncode == 0 and b"\b" in run.stdout:
            text = run.stdout
    if text is None:
        text = b"N\bNA\bAM\bME\bE\n       ls - list directory contents\n\n" \
               b"S\bSY\bYN\bNO\bOP\bPS\bSI\bIS\bS\n       l\bls\bs [_\bO_\bP_\bT_\bI_\bO_\bN]\n"
    for font, family in FONTS:
        with g.case(f"a4 {family}"):
            job = job_of(r, text, "a4", f"F={font}", "/U")
            lines = [l.text for s in print_job(job, "a4") for l in s.lines]
            g.expect("NAME" in lines and "SYNOPSIS" in lines, f"no NAME or SYNOPSIS in {lines[:6]}")
            g.expect(not any("N*N" in l or "_*" in l for l in lines), "overstrike printed as *")
            fonts = pdf_fonts(job, "a4")
            g.expect(any("Bold" in f for f in fonts), f"no bold font among {fonts}")
            with open(job, "rb") as f:
                data = f.read()
            g.expect(b" 5 Y(" in data or b" 4 Y(" in data, "no underlined run in the job")
