"""Page ends: which sheets print, text that does not fit a sheet, landscape."""

from harness import BOTH, expect_layout, expect_on_paper, group, numbered, print_job, text_of


@group("sheets", papers=BOTH)
def group_sheets(g, r, paper):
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
    # Counted from the top line of the paper, as a one-line job has it.
    top = print_job(r.job(b"x"), paper)[0].lines[0].base
    for name, text, args, want in cases:
        with g.case(f"{paper}: {name}"):
            sheets = print_job(r.job(text, *args), paper)
            got = [s.texts(12, top) for s in sheets]
            g.expect(got == want, f"sheets {got!r}, expected {want!r}")


@group("overflow")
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


@group("landscape")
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
