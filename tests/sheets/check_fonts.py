"""The font each job prints with."""

import re

from harness import BOTH, group, pdf_fonts, text_of


@group("fonts")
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
