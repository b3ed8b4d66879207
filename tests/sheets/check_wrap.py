"""Lines too wide for the paper: wrapped, marked, and counted on the sheet."""

from harness import (
    BOTH, MARGIN, PAPERS, bounding_boxes, expect_margins, first_difference, group, numbered,
    print_job, printed_lines, text_of
)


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


@group("wrap", papers=BOTH, cost=20)
def group_wrap(g, r, paper):
    """A line wider than the room between the margins goes on at the left
    margin of the next printed line: every character comes back in order."""
    log = log_lines()
    texts = [("log", log, []), ("80 columns", ["0123456789" * 8] * 70, []),
             ("132 columns", ["0123456789" * 13 + "01"] * 70, []),
             ("132 columns compressed", ["0123456789" * 13 + "01"] * 70, ["/C"]),
             ("log, landscape", log, ["/L"]), ("log, P=20", log, ["P=20"])]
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


@group("wrap_mark")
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


@group("wrap_sheets")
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
