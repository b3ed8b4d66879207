"""Files that hold several jobs of vantrel one after another, as
`vantrel notes.txt - >> jobs.ps` makes them: they print the same sheets as
the jobs one by one. Each job's prolog runs again in the same interpreter:
nothing that a job before it left may change what it prints.
"""

import os
import re
import subprocess

from harness import BOTH, Failure, gs, group, numbered, print_job, text_of


def job_to_stdout(r, text, *args):
    """The job as the program writes it to its standard output."""
    r.count += 1
    folder = os.path.join(r.work, f"out{r.count}")
    os.mkdir(folder)
    with open(os.path.join(folder, "in.txt"), "wb") as f:
        f.write(text)
    run = subprocess.run([r.vantrel, "in.txt", "-", *args], cwd=folder, capture_output=True,
                         stdin=subprocess.DEVNULL)
    if run.returncode != 0:
        raise Failure(f"vantrel in.txt - {' '.join(args)}: exit {run.returncode}")
    return run.stdout


def sheets_read(path, paper):
    """Per sheet: its marks and its lines of text with their places."""
    return [(s.margins, [(l.text, round(l.left, 1), round(l.base, 1)) for l in s.lines])
            for s in print_job(path, paper)]


def expect_same_sheets(g, r, jobs, paper):
    """The file of all jobs prints the sheets of each job alone, in order."""
    alone = []
    for n, job in enumerate(jobs):
        path = os.path.join(r.work, f"alone{r.count}-{n}.ps")
        with open(path, "wb") as f:
            f.write(job)
        alone += sheets_read(path, paper)
    together = os.path.join(r.work, f"together{r.count}.ps")
    with open(together, "wb") as f:
        f.write(b"".join(jobs))
    got = sheets_read(together, paper)
    if not g.expect(len(got) == len(alone), f"{len(got)} sheets, the jobs alone print "
                                            f"{len(alone)}"):
        return together
    for n, (a, b) in enumerate(zip(got, alone), 1):
        if a != b:
            g.expect(False, f"sheet {n} differs: {a[1][:2]} against {b[1][:2]}"
                            f"{'' if a[0] == b[0] else f', marks {a[0]} against {b[0]}'}")
            break
    return together


def texts(k):
    """The text of the k-th job: its own lines, a long one that wraps, a
    form feed and a second page."""
    lines = [f"job {k} {line}" for line in numbered(30 + 7 * k)]
    return text_of(lines[:20]) + b"(" * (150 + k) + b"\n\f" + text_of(lines[20:])


@group("concatenated", papers=BOTH)
def group_jobs(g, r, paper):
    """Ten jobs of a kind, and the kinds mixed."""
    kinds = [
        ("ten classic jobs", [[f"F={k % 3 + 1}"] + (["/L"] if k % 4 == 3 else [])
                              for k in range(10)]),
        ("ten structured jobs", [["/D", f"M={paper}", f"F={k % 3 + 1}"] +
                                 (["/H"] if k % 2 else []) + (["/L"] if k % 4 == 3 else [])
                                 for k in range(10)]),
        ("classic and structured in turn", [[] if k % 2 else ["/H", f"M={paper}", "/C"]
                                            for k in range(6)]),
    ]
    for name, arg_lists in kinds:
        with g.case(f"{paper}: {name}"):
            jobs = [job_to_stdout(r, texts(k), *args) for k, args in enumerate(arg_lists)]
            together = expect_same_sheets(g, r, jobs, paper)
            # Nothing piles up from job to job: the interpreter ends as
            # after the last job alone.
            probe = ["countdictstack (DICTS=) print == vmstatus pop pop (SAVES=) print == "
                     "count (STACK=) print =="]
            last = os.path.join(r.work, f"last{r.count}.ps")
            with open(last, "wb") as f:
                f.write(jobs[-1])
            after_all = gs(together, "nullpage", paper, after=probe).stdout.decode()
            after_one = gs(last, "nullpage", paper, after=probe).stdout.decode()
            g.expect(after_all == after_one and "STACK=0" in after_all,
                     f"after all jobs {after_all.split()}, after the last alone "
                     f"{after_one.split()}")


@group("appended")
def group_appended(g, r):
    """`vantrel notes.txt - >> jobs.ps` through a shell, as the README has it."""
    for paper in BOTH:
        with g.case(f"{paper}: three jobs appended to one file"):
            folder = os.path.join(r.work, f"appended-{paper}")
            os.mkdir(folder)
            with open(os.path.join(folder, "notes.txt"), "wb") as f:
                f.write(texts(1))
            script = (f'"$1" notes.txt - >> jobs.ps && "$1" notes.txt - /H M={paper} >> jobs.ps'
                      ' && "$1" notes.txt - >> jobs.ps')
            run = subprocess.run(["sh", "-c", script, "sh", r.vantrel], cwd=folder,
                                 capture_output=True, stdin=subprocess.DEVNULL)
            g.expect(run.returncode == 0, f"exit {run.returncode}: {run.stderr.decode()[:200]}")
            sheets = print_job(os.path.join(folder, "jobs.ps"), paper)
            lines = [l.text for s in sheets for l in s.lines]
            first = [l for l in lines if l.startswith("job 1 line 001")]
            g.expect(len(first) == 3, f"the first line printed {len(first)} times")
            g.expect(len([l for l in lines if re.fullmatch(r"Page \d of \d", l)]) >= 2,
                     "no header of the structured job")


def page_sizes(path):
    """The page size of every printed sheet, with the paper not fixed: a
    printer that has every paper a job asks for."""
    hook = ("<< /EndPage { exch pop 2 ne { currentpagedevice /PageSize get aload pop "
            "cvi exch cvi exch (SIZE ) print exch =only ( ) print = } if true } >> setpagedevice")
    run = subprocess.run(["gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=nullpage",
                          "-sPAPERSIZE=a4", "-c", hook, "-f", path],
                         stdin=subprocess.DEVNULL, capture_output=True)
    if run.returncode != 0:
        raise Failure(f"gs exit {run.returncode}: {run.stdout[:300]!r}")
    return re.findall(r"SIZE (\d+ \d+)", run.stdout.decode())


@group("page_device")
def group_page_device(g, r):
    """A structured job leaves the page device as it found it: the job after
    it in the same file prints on the paper it would alone."""
    one = text_of(numbered(3))
    kinds = [
        ("A5 structured, then classic", [["M=A5", "/D"], []], ["420 595", "595 842"]),
        ("A5 structured, then Letter structured", [["M=A5", "/D"], ["M=Letter", "/D"]],
         ["420 595", "612 792"]),
        ("A5 with a header, then classic twice", [["M=A5", "/H"], [], ["/L"]],
         ["420 595", "595 842", "595 842"]),
        ("classic, Letter structured, classic", [[], ["M=Letter", "/L"], []],
         ["595 842", "612 792", "595 842"]),
    ]
    for name, arg_lists, want in kinds:
        with g.case(name):
            path = os.path.join(r.work, f"device{r.count}.ps")
            with open(path, "wb") as f:
                f.write(b"".join(job_to_stdout(r, one, *args) for args in arg_lists))
            got = page_sizes(path)
            g.expect(got == want, f"page sizes {got}, expected {want}")
