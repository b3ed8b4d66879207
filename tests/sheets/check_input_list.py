"""Several inputs in one job (/B): each file printed as its own job with a
header would print it, one after the other, each from a new sheet."""

import os
import re
import subprocess

from harness import BOTH, Failure, group, numbered, print_job, text_of

PAGES = re.compile(rb"^%%Pages: (\d+)\r$", re.M)


def listing():
    """A C text, a short one whose name has a blank, and a log whose long
    lines wrap."""
    c_lines = [f"/* {n:03d} */ int value_{n} = {n} * 2;" for n in range(1, 131)]
    log = [f"2027-01-02 10:{n % 60:02d}:00 status half-configured " + "pkg-" * 30 + str(n)
           for n in range(1, 41)]
    return [
        ("main.c", text_of(c_lines)),
        ("read me.txt", b"a short note\n\nwith an empty line\n"),
        ("dpkg.log", text_of(log)),
    ]


def run_vantrel(r, folder, args, stdin=None):
    run = subprocess.run([r.vantrel, *args], cwd=folder, input=stdin, capture_output=True)
    if run.returncode != 0:
        raise Failure(f"vantrel {' '.join(args)} exited {run.returncode}: "
                      f"{(run.stdout + run.stderr).decode(errors='replace').strip()}")
    return os.path.join(folder, args[1])


def folder_of(r, files):
    r.count += 1
    folder = os.path.join(r.work, f"list{r.count}")
    os.mkdir(folder)
    for name, text in files:
        with open(os.path.join(folder, name), "wb") as f:
            f.write(text)
    return folder


def sheet_texts(sheets):
    return [[line.text for line in sheet.lines] for sheet in sheets]


def pages_comment(job):
    with open(job, "rb") as f:
        return [int(n) for n in PAGES.findall(f.read())]


@group("input_list", papers=BOTH, cost=20)
def group_input_list(g, r, paper):
    """/B /H: the sheets of every file, with its own header, as the file's
    own /H job prints them, in the order listed; %%Pages the sum."""
    files = listing()
    folder = folder_of(r, files)
    names = [name for name, _ in files]
    with open(os.path.join(folder, "list"), "wb") as f:
        f.write(b"".join(name.encode() + b"\r\n" for name in names))
    for args in (["/H"], ["/H", "/L"], []):
        label = " ".join(args) or "no header"
        with g.case(f"{paper}: {label}: each file as its own job prints it"):
            alone = []
            for n, name in enumerate(names):
                job = run_vantrel(r, folder, [name, f"alone{n}.ps", "/D", f"M={paper}", *args])
                alone.append(sheet_texts(print_job(job, paper)))
            job = run_vantrel(r, folder, ["list", "all.ps", "/B", f"M={paper}", *args])
            sheets = sheet_texts(print_job(job, paper))
            want = [sheet for each in alone for sheet in each]
            g.expect(len(sheets) == len(want), f"{len(sheets)} sheets, expected {len(want)}")
            for n, (got, expected) in enumerate(zip(sheets, want), 1):
                if not g.expect(got == expected, f"sheet {n}: {got[:3]!r}, expected {expected[:3]!r}"):
                    break
            g.expect(pages_comment(job)[-1:] == [len(want)],
                     f"%%Pages {pages_comment(job)}, expected {len(want)}")
            if args:
                # The header of each file's sheets: its name and its own count.
                headers = [" ".join(sheet[:3]) for sheet in sheets]
                k = 0
                for name, each in zip(names, alone):
                    for page in range(1, len(each) + 1):
                        g.expect(name in headers[k] and f"Page {page} of {len(each)}" in headers[k],
                                 f"sheet {k + 1}: header {headers[k]!r}")
                        k += 1
    with g.case(f"{paper}: the list from standard input"):
        listed = "".join(name + "\n" for name in names).encode()
        from_file = sheet_texts(print_job(run_vantrel(
            r, folder, ["list", "a.ps", "/B", "/H", f"M={paper}"]), paper))
        from_stdin = sheet_texts(print_job(run_vantrel(
            r, folder, ["-", "b.ps", "/B", "/H", f"M={paper}"], stdin=listed), paper))
        g.expect(from_stdin == from_file, "the list from standard input prints otherwise")
    with g.case(f"{paper}: every line of every file comes back in order"):
        lines = numbered(80)
        small = folder_of(r, [("one", text_of(lines[:70])), ("two", text_of(lines[70:]))])
        with open(os.path.join(small, "list"), "wb") as f:
            f.write(b"one\ntwo\n")
        sheets = print_job(run_vantrel(r, small, ["list", "o.ps", "/B", f"M={paper}"]), paper)
        got = [line.text for sheet in sheets for line in sheet.lines]
        g.expect(got == lines, f"{len(got)} lines back, first {got[:2]!r}")
        # 63 rows on a sheet: the second file begins the third sheet.
        g.expect(len(sheets) == 3 and sheets[2].lines[0].text == lines[70],
                 f"{len(sheets)} sheets: the second file must begin a new one")
