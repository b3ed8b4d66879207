"""Characters on paper: every printable byte, code page 1252, UTF-8 with tab stops."""

import os
import unicodedata

from harness import BOTH, expand, expect_margins, first_difference, group, print_job, printed_lines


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


@group("text")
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


@group("encoding")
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


@group("utf8_tabs")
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
