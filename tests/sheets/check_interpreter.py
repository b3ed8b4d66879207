"""The interpreter after a job: no error, nothing left on the stack, memory given back."""

import re

from harness import BOTH, expand, first_difference, group, gs, print_job


def awkward_text():
    """Every byte value, DEL, strings far past 64 KiB, pages of all kinds."""
    text = b"".join([
        bytes(b for b in range(256) if b != 0x1A), b"\n",
        b"".join(bytes([b, b]) + b"\n" for b in range(256) if b not in (0x0A, 0x1A)),
        b"\x7f" * 80 + b"\n",
        b"(" * 70000 + b"\\" * 70000 + b"\n",
        b"x" * 200000 + b"\n",
        b"\f\f\n\f" * 3,
        b"\t" * 1000 + b"\r\r\n",
    ])
    return text


@group("no_errors", papers=BOTH, cost=15)
def group_no_errors(g, r, paper):
    """Nothing the program can write stops the interpreter or leaves junk."""
    text = awkward_text()
    option_sets = [[], ["/L", "/C", "F=3", "P=99.99"], ["F=2", "P=1", "L=128", "T=10"],
                   ["/C", "P=6", "L=10"]]
    for args in option_sets:
        for name, data in (("every byte, long lines", text), ("empty text", b"")):
            with g.case(f"{paper} {' '.join(args) or 'default'}: {name}"):
                job = r.job(data, *args)
                run = gs(job, "bbox", paper, after=["count (STACK=) print =="])
                out = run.stdout.decode(errors="replace")
                g.expect("STACK=0" in out, f"operand stack after the job: {out.strip()!r}")
    with g.case(f"{paper}: every byte reads back as itself or *"):
        line = bytes(b for b in range(256) if b not in (0x0A, 0x0C, 0x1A))
        sheets = print_job(r.job(line), paper)
        got = sheets[0].texts(12) if sheets else []
        # DEL has no glyph in the standard encoding; what it reads back as is
        # the reader's business.
        got = ["".join(got).replace("\x7f", "")]
        want = [expand(line).replace("\x7f", "")]
        g.expect(got == want, first_difference(got, want))


@group("memory")
def group_memory(g, r):
    """VM taken by the text strings comes back at every page end (printers
    without garbage collection would run out on long jobs)."""
    line = b"The quick brown fox (jumps) over the lazy dog's back, 0123456789.\n"
    used = {}
    for pages in (5, 50):
        with g.case(f"{pages} sheets with the garbage collector off"):
            job = r.job(line * 63 * pages)
            run = gs(job, "bbox", "letter", before=["-c", "-2 vmreclaim"],
                     after=["vmstatus pop exch pop (USED=) print =="])
            used[pages] = int(re.search(r"USED=(\d+)", run.stdout.decode()).group(1))
    with g.case("memory after 50 sheets as after 5"):
        growth = used.get(50, 0) - used.get(5, 0)
        g.note(f"VM used after 5 sheets {used.get(5)}, after 50 sheets {used.get(50)}")
        g.expect(growth < 16384, f"VM grew by {growth} bytes over 45 more sheets")
