#!/usr/bin/env python3
"""Writes job/layout/font_widths.cpp: the advance widths, in 1/1000 em, of
the 256 codes of the prolog's encoding (vEnc) in the job's three families,
each in its four styles (regular, bold, italic, bold italic), and of the
font sets 1 to 3 in each.

The widths come from the AFM files of the URW base 35 fonts (Debian's
fonts-urw-base35), which are metric-compatible with the standard
PostScript fonts and are the ones Ghostscript uses for them:
NimbusMonoPS-Regular, -Bold, -Italic and -BoldItalic for Courier,
Courier-Bold, Courier-Oblique and Courier-BoldOblique; NimbusSans-* for
Helvetica, Helvetica-Bold, Helvetica-Oblique and Helvetica-BoldOblique;
NimbusRoman-* for Times-Roman, Times-Bold, Times-Italic and
Times-BoldItalic. The encoding is read from the
prolog: StandardEncoding with quotesingle at 0x27 and grave at 0x60, and
the names it puts at 0x80 to 0xFF. A code without a glyph (.notdef)
takes the width of the font's .notdef, as it prints.

Usage: python3 job/layout/make_font_widths.py [AFM-DIR] > job/layout/font_widths.cpp
"""

import pathlib
import re
import sys

# By family, the fonts of the styles 0 to 3 (regular, bold, italic, bold
# italic) and the AFM of each.
FAMILIES = [
    [
        ("Courier", "NimbusMonoPS-Regular"),
        ("Courier-Bold", "NimbusMonoPS-Bold"),
        ("Courier-Oblique", "NimbusMonoPS-Italic"),
        ("Courier-BoldOblique", "NimbusMonoPS-BoldItalic"),
    ],
    [
        ("Helvetica", "NimbusSans-Regular"),
        ("Helvetica-Bold", "NimbusSans-Bold"),
        ("Helvetica-Oblique", "NimbusSans-Italic"),
        ("Helvetica-BoldOblique", "NimbusSans-BoldItalic"),
    ],
    [
        ("Times-Roman", "NimbusRoman-Regular"),
        ("Times-Bold", "NimbusRoman-Bold"),
        ("Times-Italic", "NimbusRoman-Italic"),
        ("Times-BoldItalic", "NimbusRoman-BoldItalic"),
    ],
]

# StandardEncoding from 0x20 to 0x7E, as the prolog changes it.
ASCII_NAMES = (
    "space exclam quotedbl numbersign dollar percent ampersand quotesingle "
    "parenleft parenright asterisk plus comma hyphen period slash "
    "zero one two three four five six seven eight nine colon semicolon "
    "less equal greater question at "
    "A B C D E F G H I J K L M N O P Q R S T U V W X Y Z "
    "bracketleft backslash bracketright asciicircum underscore grave "
    "a b c d e f g h i j k l m n o p q r s t u v w x y z "
    "braceleft bar braceright asciitilde"
).split()


def encoding(prolog_path):
    """The 256 glyph names of vEnc."""
    names = [".notdef"] * 256
    for offset, name in enumerate(ASCII_NAMES):
        names[0x20 + offset] = name
    text = pathlib.Path(prolog_path).read_text(encoding="latin-1")
    high = re.search(r"^128 \[(.*?)^\]", text, re.S | re.M)
    if high is None:
        sys.exit("no 128 [ ... ] list of the high codes in " + prolog_path)
    high_names = re.findall(r"/([^\s/\]]+)", high.group(1))
    if len(high_names) != 128:
        sys.exit(f"{len(high_names)} names at 0x80 to 0xFF in {prolog_path}, not 128")
    names[0x80:] = high_names
    return names


def set_encodings(prolog_path, names):
    """The 256 glyph names of each of the fonts vEnc1 to vEnc3 (Latin
    Extended-A, Greek, Cyrillic): ASCII as vEnc, then the names that each
    "code [ names ] vputs" puts from its code on. A loop
    "0 1 31 { dup 5 gt { 1 add } if N add vafii } for" names afiiN on,
    skipping the seventh."""
    text = pathlib.Path(prolog_path).read_text(encoding="latin-1")
    sets = []
    for number in (1, 2, 3):
        body = re.search(rf"^/vEnc{number} vuenc (.*?) def$", text, re.S | re.M)
        if body is None:
            sys.exit(f"no vEnc{number} in {prolog_path}")
        set_names = [".notdef"] * 256
        set_names[0x20:0x7F] = names[0x20:0x7F]
        for start, items in re.findall(r"(\d+) \[(.*?)\] vputs", body.group(1), re.S):
            code = int(start)
            for loop, name in re.findall(
                r"(0 1 31 \{ dup 5 gt \{ 1 add \} if \d+ add vafii \} for)|/([^\s/\]]+)", items
            ):
                if loop:
                    first = int(re.search(r"if (\d+) add", loop).group(1))
                    for i in range(32):
                        set_names[code] = f"afii{first + i + (1 if i > 5 else 0)}"
                        code += 1
                else:
                    set_names[code] = name
                    code += 1
        sets.append(set_names)
    return sets


def widths(afm_path):
    """Glyph name -> advance width, from the AFM's character metrics."""
    table = {}
    for line in pathlib.Path(afm_path).read_text(encoding="latin-1").splitlines():
        match = re.match(r"C\s+-?\d+\s*;\s*WX\s+(\d+)\s*;\s*N\s+(\S+)\s*;", line)
        if match:
            table[match.group(2)] = int(match.group(1))
    return table


def table_lines(row, indent):
    """One table of 256 widths as C++ initializer lines, 16 to a line."""
    lines = [indent + "{{"]
    for start in range(0, 256, 16):
        values = ", ".join(f"{w:4d}" for w in row[start : start + 16])
        lines.append(f"{indent}    {values},  // 0x{start:02X}")
    lines.append(indent + "}},")
    return lines


def main():
    afm_dir = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else "/usr/share/fonts/type1/urw-base35")
    root = pathlib.Path(__file__).resolve().parents[2]
    prolog = root / "prolog" / "POSTSCRI.DLD"
    names = encoding(prolog)
    sets = set_encodings(prolog, names)
    out = [
        "// Generated by job/layout/make_font_widths.py from the AFM files of",
        "// fonts-urw-base35 (NimbusMonoPS, NimbusSans and NimbusRoman, each",
        "// Regular, Bold, Italic and BoldItalic: the metrics of Courier,",
        "// Helvetica and Times-Roman and of their bold, oblique or italic and",
        "// bold oblique or bold italic fonts) and the encoding of",
        "// prolog/POSTSCRI.DLD. Do not edit.",
        '#include "job/layout/font_widths.h"',
        "",
        "// clang-format off",
        "constexpr std::array<std::array<FontWidths, 4>, 3> kStyledFontWidths = {{",
    ]
    for family in FAMILIES:
        out.append("    {{")
        for font, afm in family:
            table = widths(afm_dir / f"{afm}.afm")
            notdef = table[".notdef"]
            out.append(f"        // {font} ({afm})")
            out += table_lines([table.get(name, notdef) for name in names], " " * 8)
        out.append("    }},")
    out.append("}};")
    out.append("")
    out.append("constexpr std::array<std::array<std::array<FontWidths, 3>, 4>, 3> "
               "kStyledSetWidths = {{")
    for family in FAMILIES:
        out.append("    {{")
        for font, afm in family:
            table = widths(afm_dir / f"{afm}.afm")
            notdef = table[".notdef"]
            out.append(f"        // {font} ({afm})")
            out.append("        {{")
            for number, set_names in enumerate(sets, 1):
                # Courier's sets keep its one width, as the prolog lays them out.
                # A letter that the font lacks is drawn from its base letter.
                row = [
                    600 if font.startswith("Courier")
                    else table.get(name, table.get(name[0], notdef))
                    for name in set_names
                ]
                out.append(f"            // set {number}")
                out += table_lines(row, " " * 12)
            out.append("        }},")
        out.append("    }},")
    out.append("}};")
    out.append("// clang-format on")
    print("\n".join(out))


if __name__ == "__main__":
    main()
