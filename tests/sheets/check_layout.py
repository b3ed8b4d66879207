"""Where the text lies on the paper: margins, point sizes, compressed print."""

from harness import (
    BOTH, INCH, Failure, bounding_boxes, bounding_boxes_with, expect_layout, expect_margins,
    group, numbered, print_job, text_of
)


@group("margins")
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


def full_pages():
    """The default pages that must fit, each a name, switches and its lines."""
    return [
        ("portrait, 63 x 80", [], ["0123456789" * 8] * 63),
        ("landscape, 45 x 80", ["/L"], ["0123456789" * 8] * 45),
        ("compressed, 63 x 132", ["/C"], ["0123456789" * 13 + "01"] * 63),
        ("landscape compressed, 45 x 132", ["/L", "/C"], ["0123456789" * 13 + "01"] * 45),
    ]


@group("paper_margins", papers=BOTH)
def group_paper_margins(g, r, paper):
    """Full default pages keep 18 pt of paper on every side, unwrapped, and a
    printer that cannot print the outer 12 pt loses nothing of them."""
    hw = ["-c", "<< /.HWMargins [12 12 12 12] >> setpagedevice"]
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


@group("point_size")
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


@group("compressed", papers=BOTH)
def group_compressed(g, r, paper):
    """/C narrows any font so that 132 columns fit across portrait paper."""
    wide = "0123456789" * 13 + "01"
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
