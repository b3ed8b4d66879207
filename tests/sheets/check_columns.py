"""Listings: text columns side by side on a sheet (C=) and line numbers
(/N, N=), as Ghostscript prints them.

The job's setup says where the columns are; every check reads the printed
sheets back by those places alone: which column a string is in, whether it
is a line number (digits that end where the numbers end) or a row's text
(starting where the rows start), and holds them against the input.
"""

import os
import re

from check_structured import expected_lines, need, run_tool
from harness import (
    BOTH, Failure, expand, expect_margins, first_difference, group, numbered, print_job, text_of
)

NUMBER = re.compile(r"\d+")


def setup_of(job):
    """The sheet and its columns as the job's setup gives them: the rows'
    left, the first baseline from the top, the lead, the header's rows,
    and the columns' pitch, numbers' end and rows' start."""
    with open(job, "rb") as f:
        data = f.read()
    sheet = re.search(rb"\r\n(\d) (\S+) (\S+) (\S+) (\S+) (\S+) \S+ \S+ (\d+) Sheet\r\n", data)
    columns = re.search(rb"\r\n(\S+) (\S+) (\S+) (\S+) Columns\r\n", data)
    turn, left, limit, top, lead, size, hrows = (float(v) for v in sheet.groups())
    pitch, nend, tstart, _ = (float(v) for v in columns.groups()) if columns else (0, 0, 0, 0)
    return dict(left=left, limit=limit, top=top, lead=lead, size=size, hrows=int(hrows),
                pitch=pitch, nend=nend, tstart=tstart, data=data)


def column_rows(data):
    """The rows of a full column, as the job's first page has them before
    its first NC."""
    page = data.split(b"%%Page: 1 1\r\n", 1)[1].split(b"\r\nNC\r\n", 1)[0]
    return sum(1 for line in page.split(b"\r\n") if line.endswith((b")R", b")W")))


def read_sheets(job, paper, full=True, per_column=None, pieces=False):
    """Per printed sheet: the header's strings, and each column as a list of
    rows (number or None, text), top to bottom; and the sheets as printed.
    Rows that print nothing are empty: those between printed ones, and with
    `full` (a text without form feeds) those that fill every column but the
    last of the last sheet, `per_column` rows if given. Ghostscript's text
    device places strings to a tenth of a point. With `pieces`, a row may
    print in several strings (font sets), its first not where the row
    starts when blanks begin it."""
    geo = setup_of(job)
    if per_column is None:
        per_column = column_rows(geo["data"]) if full and geo["pitch"] else 0
    sheets = print_job(job, paper)
    out = []
    for n, sheet in enumerate(sheets, 1):
        header, columns = [], {}
        top = sheet.height - geo["top"]
        for line in sheet.lines:
            index = round((line.base - top) / geo["lead"])
            if abs(line.base - top - index * geo["lead"]) > 0.1:
                raise Failure(f"sheet {n}: {line.text[:30]!r} off the rows")
            if geo["hrows"] and index == 0:
                header.append(line.text)
                continue
            column = 0
            if geo["pitch"]:
                column = int((line.left - geo["left"] + 1) // geo["pitch"])
            origin = geo["left"] + column * geo["pitch"]
            rows = columns.setdefault(column, {})
            number, text = rows.get(index, (None, None))
            right = line.left + line.length
            if geo["nend"] and NUMBER.fullmatch(line.text) and abs(right - origin - geo["nend"]) < 0.3:
                if number is not None:
                    raise Failure(f"sheet {n}: two numbers on a row")
                number = int(line.text)
            elif abs(line.left - origin - geo["tstart"]) < 0.11 or (
                    pieces and line.left > origin + geo["tstart"]):
                text = line.text if text is None else text + line.text
            else:
                raise Failure(f"sheet {n} column {column + 1}: {line.text[:30]!r} starts at "
                              f"{line.left - origin:.2f} pt, the rows at {geo['tstart']:.2f}")
            rows[index] = (number, text)
        filled = []
        for c in sorted(columns):
            rows = columns[c]
            last = max(rows)
            if per_column and (n < len(sheets) or c < max(columns)):
                last = max(last, geo["hrows"] + per_column - 1)
            filled.append([(rows.get(i, (None, None))[0], rows.get(i, (None, None))[1] or "")
                           for i in range(geo["hrows"], last + 1)])
        out.append((header, filled))
    return out, sheets, geo


def joined_lines(read):
    """The text's lines from the printed rows: a numbered row begins a line,
    a row without a number goes on with the line before."""
    lines = []
    for _, columns in read:
        for column in columns:
            for number, text in column:
                if number is not None or not lines:
                    lines.append([number, text])
                else:
                    lines[-1][1] += text
    return lines


def listing():
    """C as people print it, with tabs and empty lines, and lines of
    exactly 80 characters, which a column must hold without a wrap."""
    body = []
    for n in range(60):
        body += [f"/* The {n}th block: its count, or -1. */", f"static long\tblock_{n}(int fd)",
                 "{", f"\tlong\ttotal = {n};\t/* bytes so far */", "\treturn total;", "}", "",
                 ("/* %03d " % n + "=" * 80)[:77] + " */"]
    return text_of(body)


@group("columns", papers=BOTH, cost=15)
def group_columns(g, r, paper):
    """C=2 /L: two columns filled top to bottom and left to right, the text
    in order, an 80-character line in one row, about half the sheets of one
    column, the margins kept; psselect prints any sheet alone. C=3 and C=4
    the same in their columns."""
    need("psselect")
    text = listing()
    want = [line for chunk in expected_lines(text) for line in chunk]
    one = r.job(text, f"M={paper}", "/D")
    with open(one, "rb") as f:
        one_sheets = f.read().count(b"\r\n%%Page: ")
    for args in (["C=2", "/L"], ["C=2", "/L", "/H"], ["C=3", "/L"], ["C=4", "/L"], ["C=2"],
                 ["C=3", "F=2"], ["C=2", "/L", "/C"]):
        with g.case(f"{paper} {' '.join(args)}"):
            job = r.job(text, f"M={paper}", *args)
            read, sheets, geo = read_sheets(job, paper)
            columns = int(args[0][2:])
            got = [text for _, cols in read for col in cols for _, text in col]
            g.expect(got == want, "text read back: " + first_difference(got, want))
            g.expect(b")W\r\n" not in geo["data"], "a row was wrapped")
            for k, (_, cols) in enumerate(read[:-1], 1):
                g.expect(len(cols) == columns and len({len(c) for c in cols}) == 1,
                         f"sheet {k}: columns of {[len(c) for c in cols]} rows")
            expect_margins(g, sheets)
            if args == ["C=2", "/L"]:
                g.expect(len(sheets) <= 0.55 * one_sheets,
                         f"{len(sheets)} sheets, {one_sheets} in one column")
                g.expect(6.5 < geo["size"] < 8.5, f"{geo['size']} points")
            if "/H" in args:
                pages = [h[-1] for h, _ in read]
                g.expect(pages == [f"Page {k} of {len(read)}" for k in range(1, len(read) + 1)],
                         f"headers {pages[:3]}")
            if len(read) > 2 and columns == 2:
                out = job + ".p2.ps"
                run_tool("psselect", "-q", "-p2", job, out)
                alone, _, _ = read_sheets(out, paper, per_column=column_rows(geo["data"]))
                g.expect(alone == [read[1]], "psselect -p2 prints another sheet than the job's "
                                             "second")
    with g.case(f"{paper} C=2: a form feed goes on in the next column"):
        text = text_of(numbered(30)) + b"\f" + text_of(numbered(5))
        read, _, _ = read_sheets(r.job(text, f"M={paper}", "C=2"), paper, full=False)
        g.expect(len(read) == 1 and [len(c) for c in read[0][1]] == [30, 5],
                 f"rows by column: {[[len(c) for c in cols] for _, cols in read]}")


@group("column_refusals")
def group_refusals(g, r):
    """C= takes 0 to 4, N= 0 to 9999; any other value is refused with its
    range, status 1, and no file."""
    cases = [("C=5", b"\r\nColumns must be between 1 and 4\r\n"),
             ("C=x", b"\r\nColumns must be between 1 and 4\r\n"),
             ("c=-1", b"\r\nColumns must be between 1 and 4\r\n"),
             ("N=x", b"\r\nLine number interval must be between 1 and 9999\r\n"),
             ("N=10000", b"\r\nLine number interval must be between 1 and 9999\r\n")]
    for arg, message in cases:
        with g.case(arg):
            folder, status, said = r.attempt(b"a\n", arg, "M=letter")
            g.expect(status == 1, f"exit {status}")
            g.expect(said == message, f"said {said!r}")
            g.expect(not os.path.exists(os.path.join(folder, "out.ps")), "out.ps was created")


def numbered_text():
    """Lines to number: short ones, empty ones, and long ones that wrap."""
    lines = []
    for n in range(1, 301):
        if n % 17 == 0:
            lines.append("")
        elif n % 11 == 0:
            lines.append(f"long {n} " + "wrap-me " * (15 + n % 30))
        else:
            lines.append(f"line {n}\tvalue = {n * 7};")
    return text_of(lines)


@group("line_numbers", papers=BOTH, cost=15)
def group_line_numbers(g, r, paper):
    """/N and N=5: the numbers in order, right-aligned, on the first row of
    a line only, the text starting at the same place on every row of a
    column, each column with its own numbers."""
    text = numbered_text()
    lines = text.decode().split("\n")[:-1]
    for args in (["/N"], ["N=5"], ["C=2", "/L", "/N"], ["C=2", "/L", "N=5"], ["C=3", "/N", "F=3"],
                 ["/N", "/L", "F=2"]):
        step = 5 if "N=5" in args else 1
        with g.case(f"{paper} {' '.join(args)}"):
            job = r.job(text, f"M={paper}", *args)
            read, sheets, _ = read_sheets(job, paper)
            got = joined_lines(read)
            numbers = [n for n, _ in got]
            texts = [t for _, t in got]
            if step == 1:
                g.expect(numbers == list(range(1, len(lines) + 1)),
                         f"numbers {numbers[:12]}... ({len(numbers)})")
                g.expect(texts == [expand(line.encode()) for line in lines],
                         "lines read back: " + first_difference(texts, [expand(l.encode())
                                                                        for l in lines]))
            else:
                shown = [n for _, cols in read for col in cols for n, _ in col if n is not None]
                g.expect(shown == list(range(5, len(lines) + 1, 5)), f"numbers {shown[:12]}")
                # A numbered row is the first of its line.
                starts = [(n, t) for _, cols in read for col in cols for n, t in col
                          if n is not None]
                g.expect(all(expand(lines[n - 1].encode()).startswith(t) for n, t in starts),
                         "a number on a row that does not begin its line")
            unnumbered = sum(1 for _, cols in read for col in cols for n, _ in col if n is None)
            g.expect(unnumbered > 10, f"only {unnumbered} rows without a number")
            columns = int(args[0][2:]) if args[0].startswith("C=") else 1
            for k, (_, cols) in enumerate(read[:-1], 1):
                g.expect(len(cols) == columns and all(any(n for n, _ in c) for c in cols),
                         f"sheet {k}: {len(cols)} columns, or one without numbers")
            expect_margins(g, sheets)


@group("listing_everything", papers=BOTH, cost=10)
def group_everything(g, r, paper):
    """C=2 /L /N /H /U /T with tabs, long lines, form feeds and letters of
    the font sets: Ghostscript prints it without an error and every line
    comes back, numbered, in order."""
    # Letters of sets 1 to 3: Ghostscript's text device reads the drawn
    # box-drawing glyphs twice.
    scripts = ["Съешь же ещё этих мягких французских булок", "Αθήνα καλημέρα",
               "Zażółć gęślą jaźń", "Łódź, Kraków", "naïve café"]
    lines = []
    for n in range(1, 401):
        if n % 50 == 0:
            lines.append("\f")
        elif n % 13 == 0:
            lines.append(f"{n}\t" + " ".join(scripts) * 3)
        else:
            lines.append(f"{n}\t{scripts[n % len(scripts)]}\tend")
    text = "\n".join(lines).encode() + b"\n"
    for args in (["C=2", "/L", "/N", "/H", "/U", "/T"], ["C=4", "/N", "/H", "/U", "/T", "F=2"]):
        with g.case(f"{paper} {' '.join(args)}"):
            job = r.job(text, f"M={paper}", *args)
            read, sheets, _ = read_sheets(job, paper, full=False, pieces=True)
            got = joined_lines(read)
            want = []
            for line in lines:
                col, out = 0, ""
                for ch in line.replace("\f", ""):
                    if ch == "\t":
                        out += " " * (8 - col % 8)
                        col += 8 - col % 8
                    else:
                        out += ch
                        col += 1
                want.append(out)
            g.expect([n for n, _ in got] == list(range(1, len(lines) + 1)),
                     f"numbers {[n for n, _ in got][:10]}")
            # The text device leaves out blanks between strings: the
            # letters are held against each other.
            got_text = ["".join(t.split()) for _, t in got]
            want_text = ["".join(t.split()) for t in want]
            g.expect(got_text == want_text, "lines read back: " + first_difference(got_text,
                                                                                    want_text))
            expect_margins(g, sheets)
