"""The prolog file and the start of every job."""

import os
import re

from harness import group


@group("header")
def group_header(g, r):
    """The prolog file and the start of every job."""
    path = os.path.join(r.source_dir, "prolog", "POSTSCRI.DLD")
    with open(path, "rb") as f:
        prolog = f.read()
    with open(r.job(b"x\n"), "rb") as f:
        job = f.read()
    with g.case("the job starts with %!PS and comment lines"):
        g.expect(job.startswith(b"%!PS\r\n"), f"job starts with {job[:12]!r}")
        comments = job.split(b"\r\n")[1:4]
        g.expect(all(c.startswith(b"%") for c in comments), f"lines 2 to 4: {comments!r}")
    with g.case("the job carries the prolog of the source tree"):
        g.expect(job.startswith(prolog.replace(b"\n", b"\r\n")),
                 "the job's prolog differs from prolog/POSTSCRI.DLD (stale copy in the build?)")
    with g.case("plain ASCII lines: no CR, no Ctrl-Z (it would end the copy)"):
        bad = sorted({b for b in prolog if not (0x20 <= b < 0x7F or b in (9, 10))})
        g.expect(not bad, f"bytes {bad} in the prolog")
    with g.case("no operator that outlives the job, asks for paper or undoes the spooler's setup"):
        code = re.sub(rb"%[^\n]*", b"", prolog)
        for op in (b"exitserver", b"startjob", b"setpagedevice", b"setsystemparams",
                   b"setdevparams", b"serverdict", b"statusdict", b"initgraphics",
                   b"initmatrix", b"setmatrix", b"erasepage"):
            g.expect(not re.search(rb"\b" + op + rb"\b", code), f"prolog uses {op.decode()}")
