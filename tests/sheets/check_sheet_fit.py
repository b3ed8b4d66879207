"""Structured jobs whose layout only just fits on the sheet, or does not:
each page of the job is one printed sheet, whatever the paper, margins,
size, spacing or column width; a layout that cannot fit is refused before
any file is touched; and no ink comes within the margins.
"""

import os

from harness import BOTH, MARGIN, bounding_boxes, expect_margins, group, print_job


NO_ROOM = b"\r\nThe margins leave less than an inch of the paper for the text\r\n"
NO_CHARACTER = (b"\r\nA character of this size does not fit between the left and right "
                b"margins\r\n")
NO_ROW = b"\r\nA row of this size does not fit between the top and bottom margins\r\n"


@group("sheet_fit")
def group_fit(g, r):
    """Layouts at the edge of fitting print one sheet per %%Page; those past
    it are refused with their reason and status 1, and leave no file."""
    text = b"".join(b"%03d " % n + b"Wg|" * (n % 40) + b"\n" for n in range(60))
    refused = [
        (["M=108x108", "P=99.99"], NO_ROW),
        (["M=72x72"], NO_ROOM),
        (["M=72x72", "E=18"], NO_ROOM),
        # 612 - 270 - 271 leaves less than an inch across.
        (["M=Letter", "E=270,271,18,18"], NO_ROOM),
        (["M=140x140", "P=99.99"], NO_ROW),
        (["M=300x150", "/L", "P=40", "/H"], NO_ROW),
        (["M=Letter", "S=99.99", "/H", "E=18,18,18,600"], NO_ROW),
        (["M=168x400", "W=99.99"], NO_CHARACTER),
        (["M=A4", "W=30", "/U", "E=18,504,18,18"], NO_CHARACTER),
    ]
    for args, message in refused:
        with g.case(f"refused: {' '.join(args)}"):
            folder, status, said = r.attempt(text, *args)
            g.expect(status == 1, f"exit {status}")
            g.expect(said == message, f"said {said!r}")
            g.expect(not os.path.exists(os.path.join(folder, "out.ps")), "out.ps was created")
    fitting = [
        ["M=612x144", "P=99.99"],
        ["M=A6", "P=99.99", "/H"],
        ["M=A5", "P=40", "/L"],
        ["M=A4", "W=30", "E=18,480,18,18", "/U"],
        ["M=Letter", "S=99.99", "E=18,18,18,600"],
        ["M=200x300", "F=2", "P=24", "/U", "/H"],
        ["M=Letter", "E=18,18,300,300", "F=3", "/C"],
    ]
    for args in fitting:
        with g.case(f"one sheet per page: {' '.join(args)}"):
            folder, status, said = r.attempt(text, *args)
            if not g.expect(status == 0, f"exit {status}: {said!r}"):
                continue
            job = os.path.join(folder, "out.ps")
            with open(job, "rb") as f:
                pages = f.read().count(b"\r\n%%Page: ")
            sheets = len(bounding_boxes(job, "letter"))
            g.expect(pages > 1 and sheets == pages, f"{pages} %%Page, {sheets} sheets")


# Lines of the glyphs that reach highest and lowest in each font: Courier's
# and Times' bar, Helvetica's dollar and g, and in the font sets the A ring,
# the letters with an ogonek and a sign of Symbol.
ASCII_TALL = "|$g(){}[]_jpqy"
SETS_TALL = ASCII_TALL + "ÅǺĄąĘęŲųΆΏЙ∫√∑"


@group("ink_margins", papers=BOTH, cost=10)
def group_ink(g, r, paper):
    """No ink of a tall glyph or a descender comes within 18 points of the
    sheet's edges, on the first row and the last, in every family, with and
    without UTF-8, the header and landscape."""
    for font in (1, 2, 3):
        for utf8 in (False, True):
            line = SETS_TALL if utf8 else ASCII_TALL
            text = "".join(f"{line} {n}\n" for n in range(150)).encode()
            for extra in ([], ["/H"], ["/L"]):
                args = [f"F={font}", f"M={paper}", "/D", *(["/U"] if utf8 else []), *extra]
                with g.case(" ".join(args)):
                    sheets = print_job(r.job(text, *args), paper)
                    expect_margins(g, sheets)
                    # The rows fill the sheet: the last row's ink is less than a
                    # row above the bottom margin.
                    low = sheets[0].margins["bottom"]
                    g.expect(low < MARGIN + 13, f"the first sheet's text ends {low:.1f} pt "
                                                "above the bottom edge")
