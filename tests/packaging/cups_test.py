#!/usr/bin/env python3
"""Prints through a real CUPS server with the packaged filter.

    cups_test.py --build-dir BUILD [--cpack CPACK] [--root ROOT] GROUP

The packages are made with cpack from BUILD and unpacked into a scratch
root (or ROOT is used as it is), never into the live system. Groups:

  filter  the installed filter run by hand as CUPS runs it: its job for the
          options and the queue's PPD, its messages and its exit status;
  server  a private cupsd on a loopback port whose PostScript queues (the
          PPD of fixtures/a4-letter.ppd, Letter and A4) print into files: a
          job piped from vantrel to lp, then a table of job options printed
          through the filter and pstops, each read back with Ghostscript
          sheet by sheet (text, paper, margins, header, duplex request), with
          page_log, job-impressions-completed and a page quota checked; a
          queue that prints PWG raster (fixtures/raster-a4-letter.ppd, no
          pstops in its chain) with the pages turned, read back from the
          raster; CUPS's generic PostScript PPD with number-up and a paper
          of the job's; options that the job cannot take;
  stock   the same table on a server without the package, where CUPS's own
          texttopdf prints text: what users get without vantrel.

The server groups end with status 77 (skipped) only when cupsd is there
but cannot start without root; as root, or with CUPS missing, they fail.
"""

import argparse
import contextlib
import glob
import os
import re
import shutil
import signal
import socket
import statistics
import subprocess
import sys
import tempfile
import time
from dataclasses import dataclass

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "sheets"))
from harness import Failure, Group, bounding_boxes, print_job, text_spans  # noqa: E402

SKIP = 77
FILTER = "usr/lib/cups/filter/vantreltops"
CONVS = "usr/share/cups/mime/vantrel.convs"
PROGRAM = "usr/bin/vantrel"
START_SECONDS = 30
JOB_SECONDS = 60


def run(cmd, **kwargs):
    return subprocess.run(cmd, capture_output=True, timeout=120, **kwargs)


def numbered_lines(count, word):
    return [f"{word} {n:03d} of {count}" for n in range(1, count + 1)]


def text_file(path, lines):
    with open(path, "w", encoding="ascii") as f:
        f.write("".join(line + "\n" for line in lines))


# ---------------------------------------------------------------- packages


def unpack_packages(cpack, build_dir, work):
    """Makes the packages and unpacks both into a scratch root."""
    out = os.path.join(work, "pkg")
    pack = run([cpack, "--config", os.path.join(build_dir, "CPackConfig.cmake"), "-B", out])
    if pack.returncode != 0:
        raise Failure(f"cpack failed:\n{(pack.stdout + pack.stderr).decode(errors='replace')}")
    root = os.path.join(work, "root")
    for deb in sorted(glob.glob(os.path.join(out, "*.deb"))):
        subprocess.run(["dpkg-deb", "-x", deb, root], check=True)
    return root


# ---------------------------------------------------------------- the filter by hand


def undated(job):
    """A job without its creation date, which is the minute it was written
    for a text on standard input."""
    return re.sub(rb"%%CreationDate: [^\r\n]*", b"%%CreationDate:", job)


def group_filter(g, root, work):
    filt = os.path.join(root, FILTER)
    program = os.path.join(root, PROGRAM)
    text = os.path.join(work, "hand.txt")
    text_file(text, numbered_lines(5, "line"))

    def direct(*switches):
        with open(text, "rb") as f:
            return undated(run([program, "-", "-", *switches], stdin=f).stdout)

    # The job is vantrel's for the switches that the options and the queue's
    # paper ask for, whether the text comes as a named file or on standard
    # input; without a PPD the media option names the paper. pstops turns
    # the pages on a PostScript queue; where no pstops follows (a raster
    # queue, or the filter run by hand) the job turns them itself. An option
    # value that the job cannot take is left out, with CUPS's message for it.
    structured = ["/D", "/U", "/T", "/Z"]
    raster = "image/pwg-raster"
    cases = [
        ("", PPD, POSTSCRIPT_QUEUE, structured + ["M=Letter", "E=18,18,42,30"], []),
        ("media=A4", PPD, POSTSCRIPT_QUEUE, structured + ["M=A4", "E=24,20,24,22"], []),
        ("landscape cpi=12 lpi=8", PPD, POSTSCRIPT_QUEUE,
         structured + ["M=Letter", "/L", "/O", "E=30,42,18,18", "W=6", "S=9", "P=9"], []),
        ("landscape cpi=12 lpi=8", PPD, raster,
         structured + ["M=Letter", "/L", "E=42,42,18,18", "W=6", "S=9", "P=9"], []),
        ("orientation-requested=5 prettyprint", None, POSTSCRIPT_QUEUE,
         structured + ["/R", "/O", "/H", "H=title"], []),
        ("orientation-requested=5", None, None, structured + ["/R"], []),
        ("nolandscape media=a4 page-left=72", None, POSTSCRIPT_QUEUE,
         structured + ["M=A4", "E=72,18,18,18"], []),
        ("cpi=abc lpi=0 page-left=700 page-top=100", PPD, POSTSCRIPT_QUEUE,
         structured + ["M=Letter", "E=18,18,100,30"],
         ["ERROR: Unsupported page-left value 700, using the default.",
          "ERROR: Unsupported cpi value abc, using the default.",
          "ERROR: Unsupported lpi value 0, using the default."]),
        ("cpi=0", PPD, POSTSCRIPT_QUEUE, structured + ["M=Letter", "E=18,18,42,30"],
         ["ERROR: Unsupported cpi value 0, using the default."]),
    ]
    for options, ppd, final, switches, errors in cases:
        want = direct(*switches)
        env = dict(os.environ)
        env.pop("PPD", None)
        env.pop("FINAL_CONTENT_TYPE", None)
        if ppd:
            env["PPD"] = ppd
        if final:
            env["FINAL_CONTENT_TYPE"] = final
        for named in (True, False):
            with g.case(f"options {options!r}, {'a PPD' if ppd else 'no PPD'}, "
                        f"ending in {final}, text {'named' if named else 'on stdin'}"):
                with open(text, "rb") as f:
                    args = [filt, "7", "user", "title", "1", options] + ([text] if named else [])
                    got = run(args, stdin=subprocess.DEVNULL if named else f, env=env)
                g.expect(got.returncode == 0, f"exit {got.returncode}: {got.stderr!r}")
                g.expect(undated(got.stdout) == want, "the job differs from vantrel's own")
                lines = got.stderr.decode().splitlines()
                g.expect([line for line in lines if not line.startswith("INFO: ")] == errors,
                         f"messages {lines}")
                g.expect(not any(line.startswith("PAGE:") for line in lines), "a PAGE: line")

    # A title or a name that looks like a switch or a shell command stays
    # what it is: the filter hands nothing to a shell and no name to vantrel.
    with g.case("title and options are data"):
        odd = os.path.join(work, "L=10 $(touch pwned)")
        shutil.copy(text, odd)
        got = run([filt, "7", "user", "/L;touch pwned", "1", "x=`touch pwned` prettyprint", odd],
                  cwd=work)
        g.expect(got.returncode == 0, f"exit {got.returncode}: {got.stderr!r}")
        g.expect(undated(got.stdout) == direct(*structured, "/H", "H=/L;touch pwned"),
                 "the job differs from vantrel's own")
        g.expect(not os.path.exists(os.path.join(work, "pwned")), "a shell ran")

    with g.case("a file that cannot be opened"):
        got = run([filt, "7", "user", "title", "1", "", os.path.join(work, "missing.txt")])
        g.expect(got.returncode != 0, "exit 0")
        g.expect(got.stdout == b"", "a job was written")
        g.expect(got.stderr.decode().startswith("ERROR: "), f"stderr {got.stderr!r}")

    with g.case("vantrel fails: its message comes back as an error"):
        # A prolog that cannot be read makes vantrel fail on any text.
        broken = os.path.join(work, "broken")
        shutil.copytree(root, broken, symlinks=True)
        os.remove(os.path.join(broken, "usr/lib/vantrel/POSTSCRI.DLD"))
        got = run([os.path.join(broken, FILTER), "7", "user", "title", "1", "", text])
        g.expect(got.returncode != 0, "exit 0")
        lines = got.stderr.decode().splitlines()
        errors = [line for line in lines if line.startswith("ERROR: ")]
        g.expect(all(line.startswith(("ERROR: ", "DEBUG: ")) for line in lines),
                 f"message without its level: {got.stderr!r}")
        # CUPS gives the job the last error as its reason.
        g.expect(lines and lines[-1].startswith("ERROR: "), f"stderr {got.stderr!r}")
        g.expect(any("POSTSCRI.DLD" in line for line in errors), f"stderr {got.stderr!r}")

    with g.case("wrong number of arguments"):
        got = run([filt, "7", "user", "title", "1"])
        g.expect(got.returncode != 0, "exit 0")
        g.expect(b"Usage:" in got.stderr, f"stderr {got.stderr!r}")


# ---------------------------------------------------------------- a private cupsd

FIXTURES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "fixtures")
PPD = os.path.join(FIXTURES, "a4-letter.ppd")
RASTER_PPD = os.path.join(FIXTURES, "raster-a4-letter.ppd")
GENERIC_PPD = "drv:///sample.drv/generic.ppd"
# What a PostScript queue's chain ends in, pstops coming next after the filter.
POSTSCRIPT_QUEUE = "application/vnd.cups-postscript"
# The fixture's papers: size, and the imageable area as llx lly urx ury.
QUEUE_PAPERS = {
    "letter": ((612.0, 792.0), (12.0, 30.0, 600.0, 750.0)),
    "a4": ((595.0, 842.0), (24.0, 22.0, 575.0, 818.0)),
}
LEAST_WHITE = 18.0
# What the package adds to the system's folders; a stock server has none of it.
OWN_FILES = {"filter": ("vantreltops", FILTER), "mime": ("vantrel.convs", CONVS)}


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def link_contents(source, target, leave_out=()):
    """A folder of links to everything in `source` but `leave_out`."""
    os.makedirs(target, exist_ok=True)
    for name in os.listdir(source):
        if name not in leave_out:
            os.symlink(os.path.join(source, name), os.path.join(target, name))


def link_system_folder(source, target, folder, root):
    """Links to everything in `source`, but `folder` is a folder of links of
    its own without the package's file, which the system may hold when the
    packages are installed; with `root`, the file comes from there."""
    own_name, own_path = OWN_FILES[folder]
    link_contents(source, target, leave_out=(folder,))
    link_contents(os.path.join(source, folder), os.path.join(target, folder),
                  leave_out=(own_name,))
    if root is not None:
        os.symlink(os.path.join(root, own_path), os.path.join(target, folder, own_name))


class Server:
    """cupsd in the foreground with every folder of its own below `base`;
    with `root`, the packaged filter from there takes text, else CUPS's own
    texttopdf does."""

    def __init__(self, base, root):
        self.base = base
        self.port = free_port()
        self.host = f"127.0.0.1:{self.port}"
        self.log = os.path.join(base, "log", "error_log")
        self.page_log = os.path.join(base, "log", "page_log")
        self.output = os.path.join(base, "cupsd.out")
        self.process = None
        self._lay_out(root)

    def _lay_out(self, root):
        b = self.base
        for name in ("conf", "spool", "spool/tmp", "cache", "state", "log", "printed"):
            os.makedirs(os.path.join(b, name))
        # The backend runs as lp and must write the printed files.
        os.chmod(os.path.join(b, "printed"), 0o777)
        link_system_folder("/usr/lib/cups", os.path.join(b, "bin"), "filter", root)
        link_system_folder("/usr/share/cups", os.path.join(b, "data"), "mime", root)
        with open(os.path.join(b, "conf/cups-files.conf"), "w") as f:
            f.write(f"""ServerRoot {b}/conf
ServerBin {b}/bin
DataDir {b}/data
RequestRoot {b}/spool
TempDir {b}/spool/tmp
CacheDir {b}/cache
StateDir {b}/state
DocumentRoot /usr/share/cups/doc-root
ErrorLog {self.log}
AccessLog {b}/log/access_log
PageLog {self.page_log}
FileDevice Yes
User lp
Group lp
SystemGroup root
""")
        with open(os.path.join(b, "conf/cupsd.conf"), "w") as f:
            f.write(f"""LogLevel debug
Listen {self.host}
Browsing No
DefaultAuthType None
WebInterface No
PageLogFormat %p %j %P %C
<Location />
  Order allow,deny
  Allow from 127.0.0.1
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
""")

    def start(self):
        """Starts cupsd and waits until it answers; False when it ended."""
        conf = os.path.join(self.base, "conf")
        # Its own output goes to a file: a pipe that nobody reads could fill
        # and stop it.
        with open(self.output, "wb") as out:
            self.process = subprocess.Popen(
                ["cupsd", "-f", "-c", f"{conf}/cupsd.conf", "-s", f"{conf}/cups-files.conf"],
                stdin=subprocess.DEVNULL, stdout=out, stderr=subprocess.STDOUT)
        deadline = time.monotonic() + START_SECONDS
        while time.monotonic() < deadline:
            if self.process.poll() is not None:
                return False
            # lpstat -r exits 0 either way; only its words tell.
            answer = run(["lpstat", "-h", self.host, "-r"]).stdout
            if answer.strip() == b"scheduler is running":
                return True
            time.sleep(0.2)
        raise Failure(f"cupsd did not answer within {START_SECONDS} s\n{self.log_tail()}")

    def startup_output(self):
        with open(self.output, errors="replace") as f:
            return f.read()

    def stop(self):
        """Ends this cupsd by its process id, whatever happened before."""
        if self.process is None or self.process.poll() is not None:
            return
        self.process.send_signal(signal.SIGTERM)
        try:
            self.process.wait(timeout=20)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()

    def log_tail(self, lines=40):
        with contextlib.suppress(OSError), open(self.log, errors="replace") as f:
            return "".join(f.readlines()[-lines:])
        return ""

    def device(self, queue):
        return os.path.join(self.base, "printed", queue + ".ps")

    def add_queue(self, name, *options, ppd=PPD):
        driver = ["-m", ppd] if ppd.startswith("drv:") else ["-P", ppd]
        got = run(["lpadmin", "-h", self.host, "-p", name, "-E",
                   "-v", f"file://{self.device(name)}", *driver,
                   # A failed job ends at once instead of stopping the queue.
                   "-o", "printer-error-policy=abort-job", *options])
        if got.returncode != 0:
            raise Failure(f"lpadmin: {got.stderr.decode(errors='replace')}\n{self.log_tail()}")

    def job_log(self, job):
        """The server's log lines about `job`, without its environment."""
        number = job.rsplit("-", 1)[1]
        with open(self.log, errors="replace") as f:
            return [line for line in f if f"[Job {number}]" in line and "envp[" not in line]

    def wait_for(self, job):
        """Waits until `job` has ended, and fails unless it completed."""
        deadline = time.monotonic() + JOB_SECONDS
        while True:
            # The log says how the job ended; lpstat may list it as completed
            # a moment before the line is written. A filter error stops the
            # job, which then never ends by itself.
            log = self.job_log(job)
            if any(re.search(r"Job (completed|stopped|aborted)", line) for line in log):
                break
            if time.monotonic() > deadline:
                raise Failure(f"{job} did not end within {JOB_SECONDS} s\n{summary(log)}")
            time.sleep(0.1)
        if not any("Job completed." in line for line in log):
            raise Failure(f"{job} did not complete:\n{summary(log)}")

    def filters_of(self, job):
        """The filters that the server started for `job`."""
        return [m.group(1) for line in self.job_log(job)
                if (m := re.search(r"Started filter \S*/(\S+) ", line))]

    def take_printed(self, queue, name):
        """Moves what the device received away, so that the next job starts afresh."""
        target = os.path.join(self.base, name)
        os.replace(self.device(queue), target)
        return target

    def pages_logged(self, job):
        """The sheets that page_log counts for `job`: one line a page, with
        its copies."""
        number = job.rsplit("-", 1)[1]
        total = 0
        with contextlib.suppress(OSError), open(self.page_log) as f:
            for line in f:
                fields = line.split()
                if len(fields) == 4 and fields[1] == number and fields[3].isdigit():
                    total += int(fields[3])
        return total

    def impressions(self, job):
        """job-impressions-completed, as an IPP client reads it."""
        queue, number = job.rsplit("-", 1)
        test = os.path.join(self.base, "get-impressions.test")
        with open(test, "w") as f:
            f.write("""{
  OPERATION Get-Job-Attributes
  GROUP operation-attributes-tag
  ATTR charset attributes-charset utf-8
  ATTR naturalLanguage attributes-natural-language en
  ATTR uri printer-uri $uri
  ATTR integer job-id $job_id
  ATTR name requesting-user-name root
  ATTR keyword requested-attributes job-impressions-completed
  STATUS successful-ok
  DISPLAY job-impressions-completed
}
""")
        got = run(["ipptool", "-t", "-d", f"job_id={number}",
                   f"ipp://{self.host}/printers/{queue}", test])
        match = re.search(rb"job-impressions-completed \(integer\) = (\d+)", got.stdout)
        if not match:
            raise Failure(f"ipptool: {(got.stdout + got.stderr).decode(errors='replace')}")
        return int(match.group(1))


def summary(log):
    """A job's log without the debugging lines, and its filters' messages."""
    return "".join(line for line in log if not line.startswith("D ") or "argv[5]" in line)


def submit(command, **kwargs):
    got = run(command, **kwargs)
    match = re.search(rb"request id is (\S+)", got.stdout)
    if got.returncode != 0 or not match:
        raise Failure(f"{' '.join(command)}: exit {got.returncode} "
                      f"{(got.stdout + got.stderr).decode(errors='replace')}")
    return match.group(1).decode()


def expect_sheets(g, job, lines, count, landscape):
    for paper in ("letter", "a4"):
        sheets = print_job(job, paper)
        g.expect(len(sheets) == count, f"{paper}: {len(sheets)} sheets, {count} expected")
        printed = [line.text.rstrip() for s in sheets for line in s.lines]
        g.expect(printed == lines, f"{paper}: the text came back as {printed[:5]}...")
        for n, s in enumerate(sheets, 1):
            g.expect((s.width > s.height) == landscape,
                     f"{paper}: sheet {n} is {s.width:.0f} x {s.height:.0f} as the text reads")


def make_work_dir(work, name):
    """A folder that the server's unprivileged filters can read."""
    base = os.path.join(work, name)
    os.mkdir(base)
    for folder in (work, base):
        os.chmod(folder, 0o755)
    return base


def start_server(work, name, root):
    """A running server, or None when cupsd cannot start without root."""
    # cupsd and lpadmin are in sbin, which a user's PATH may leave out.
    os.environ["PATH"] = os.environ.get("PATH", "") + ":/usr/sbin:/sbin"
    for tool in ("cupsd", "lp", "lpadmin", "lpstat", "ipptool"):
        if not shutil.which(tool):
            raise Failure(f"{tool} not found: install the Debian packages cups-daemon, "
                          "cups-client, cups-ipp-utils, cups-core-drivers, cups-filters and "
                          "cups (for the generic PPD)")
    server = Server(make_work_dir(work, name), root)
    if server.start():
        return server
    output = server.startup_output()
    if os.geteuid() != 0:
        print(f"SKIP: cupsd cannot start without root:\n{output}")
        return None
    raise Failure(f"cupsd ended at start:\n{output}\n{server.log_tail()}")


# ---------------------------------------------------------------- raster sheets


@dataclass
class RasterSheet:
    """A sheet of PWG raster as the printer gets it."""
    size: tuple  # the paper, in points, as the raster's header gives it
    dpi: int
    rows: list  # 8-bit grey, one bytes object a row, 0 for black


def raster_sheets(path):
    """Every sheet of a PWG raster file (8-bit grey, as the fixture asks)."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:4] != b"RaS2":
        raise Failure(f"not PWG raster: {data[:16]!r}")
    field = lambda header, offset: int.from_bytes(header[offset:offset + 4], "big")
    pos, sheets = 4, []
    while pos < len(data):
        header = data[pos:pos + 1796]
        pos += 1796
        dpi, size = field(header, 276), (field(header, 352), field(header, 356))
        height, bits, line_bytes = field(header, 376), field(header, 388), field(header, 392)
        if bits != 8:
            raise Failure(f"{bits} bits a pixel, 8 expected")
        rows = []
        # Each row: a count of repeats, then runs of one byte repeated or of
        # bytes as they are; 128 fills the rest of the row with white.
        while len(rows) < height:
            repeat = data[pos] + 1
            pos += 1
            row = bytearray()
            while len(row) < line_bytes:
                code = data[pos]
                pos += 1
                if code == 128:
                    row += b"\xff" * (line_bytes - len(row))
                elif code < 128:
                    row += data[pos:pos + 1] * (code + 1)
                    pos += 1
                else:
                    row += data[pos:pos + 257 - code]
                    pos += 257 - code
            rows += [bytes(row)] * repeat
        sheets.append(RasterSheet(size, dpi, rows))
    return sheets


INK = bytes(1 if v < 128 else 0 for v in range(256))


def runs(marks, least_gap):
    """The stretches of marked places, split where at least `least_gap`
    places in a row are unmarked."""
    out, start, last = [], None, None
    for n, marked in enumerate(marks):
        if not marked:
            continue
        if start is None:
            start = n
        elif n - last > least_gap:
            out.append((start, last))
            start = n
        last = n
    if start is not None:
        out.append((start, last))
    return out


def read_raster(sheet):
    """Which way the text runs on a sheet (right, up or down, as in
    `directions`) and the white from its ink to each edge, in points. Across
    the rows of text the stretches of ink (apart by at least 1.5 pt) are the
    rows, all of one height; along them they are words and runs of words of
    every length. Every row starts at the text's left margin and ends where
    it ends."""
    width = len(sheet.rows[0])
    inked_rows = [min(row) < 128 for row in sheet.rows]
    columns = 0
    for row in sheet.rows:
        columns |= int.from_bytes(row.translate(INK), "big")
    inked_columns = list(columns.to_bytes(width, "big"))
    gap = round(1.5 * sheet.dpi / 72)
    across, down = runs(inked_columns, gap), runs(inked_rows, gap)
    pt = 72 / sheet.dpi
    white = dict(left=across[0][0] * pt, right=(width - 1 - across[-1][1]) * pt,
                 top=down[0][0] * pt, bottom=(len(sheet.rows) - 1 - down[-1][1]) * pt)
    def unevenness(stretches):
        lengths = [b - a + 1 for a, b in stretches]
        return statistics.pstdev(lengths) / statistics.mean(lengths) if len(lengths) > 1 else 0
    if unevenness(down) <= unevenness(across):
        return "right", white
    # Rows that run up or down the sheet: their starts line up.
    starts, ends = [], []
    for x0, x1 in across:
        ys = [y for y, row in enumerate(sheet.rows) if min(row[x0:x1 + 1]) < 128]
        starts.append(ys[0])
        ends.append(ys[-1])
    spread = lambda values: max(values) - min(values)
    return ("up" if spread(ends) < spread(starts) else "down"), white


# ---------------------------------------------------------------- printed sheets

TEXT_LINES = 230
# Each line starts with its number, in the letters a to j for the digits, so
# that it still reads where a font's digits and blanks cannot be read back.
MARK = re.compile(r"L[a-j]{4}")


def mark(n):
    return "L" + "".join(chr(ord("a") + int(d)) for d in f"{n:04d}")


def table_text(work):
    """Numbered lines of a few words, one longer than any row, and a stray
    0x1A that must not end the text."""
    lines = [f"{mark(n)} " + "lorem ipsum dolor sit amet"[: 10 + n % 17]
             for n in range(1, TEXT_LINES + 1)]
    lines[4] = mark(5) + " " + "abcdefghij" * 20
    body = "".join(line + "\n" for line in lines).encode()
    path = os.path.join(work, "table.txt")
    with open(path, "wb") as f:
        f.write(body.replace(mark(100).encode() + b" ", mark(100).encode() + b" \x1a "))
    os.chmod(path, 0o644)
    return path


# pdftops makes fonts whose codes are the glyphs' numbers in the TrueType
# font of texttopdf, without their Unicode names. The letters of that font
# lie 29 places below their codes; blanks, digits and points come out as
# control codes and are lost.
GLYPH_SHIFT = 29


def legible(text):
    return "".join(c for c in text if c.isalpha())


def decoded(sheets):
    """Sheets whose text was printed in such a font, read as letters."""
    for s in sheets:
        for line in s.lines:
            line.text = "".join(chr(ord(c) + GLYPH_SHIFT) for c in line.text
                                if 0x20 < ord(c) + GLYPH_SHIFT < 0x7F)
    return sheets


@dataclass
class Printed:
    """A job as the device received it, read back."""
    job: str
    path: str
    sheets: list  # prolog_test's sheets, read on the paper that was asked for
    marks: list  # per sheet, the line numbers on it in reading order
    sizes: list  # per sheet, the paper size that the job asked for
    directions: list  # per sheet, which way the text runs: right, up or down
    data: bytes
    decoded: bool = False  # only the letters of the text could be read back


def sheet_sizes(path):
    """The paper of every sheet as the job sets it up, through a PDF."""
    pdf = path + ".pdf"
    cmd = ["gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=pdfwrite",
           "-dAutoRotatePages=/None", f"-sOutputFile={pdf}", "-f", path]
    made = run(cmd, stdin=subprocess.DEVNULL)
    if made.returncode != 0:
        raise Failure(f"gs pdfwrite: {(made.stdout + made.stderr).decode(errors='replace')[:400]}")
    info = run(["pdfinfo", "-f", "1", "-l", "100000", pdf]).stdout.decode()
    return [(round(float(w)), round(float(h)))
            for w, h in re.findall(r"^Page +\d+ size: +(\S+) x (\S+) pts", info, re.M)]


def directions(path, paper):
    out = []
    for spans in text_spans(path, paper):
        if not spans:
            out.append(None)
            continue
        (x0, y0), (x1, y1), *_ = max(spans, key=lambda s: abs(s[1][0] - s[0][0]) +
                                     abs(s[1][1] - s[0][1]))
        if abs(y1 - y0) > abs(x1 - x0):
            out.append("up" if y1 < y0 else "down")
        else:
            out.append("right" if x1 > x0 else "left")
    return out


def read_printed(job, path, paper):
    sheets = print_job(path, paper)
    unreadable = not any(MARK.search(line.text) for s in sheets for line in s.lines)
    if unreadable:
        sheets = decoded(sheets)
    marks = [MARK.findall(" ".join(line.text for line in s.lines)) for s in sheets]
    with open(path, "rb") as f:
        data = f.read()
    return Printed(job, path, sheets, marks, sheet_sizes(path), directions(path, paper), data,
                   unreadable)


class Table:
    """Prints the table's text on one queue with the options of each row."""

    def __init__(self, server, queue, paper, text):
        self.server = server
        self.queue = queue
        self.paper = paper
        self.text = text
        self.count = 0

    def lp(self, *options, copies=None):
        cmd = ["lp", "-h", self.server.host, "-d", self.queue, "-t", "table.txt"]
        for option in options:
            cmd += ["-o", option] if not option.startswith("-") else option.split(" ", 1)
        if copies:
            cmd += ["-n", str(copies)]
        return cmd + [self.text]

    def print(self, *options, paper=None, copies=None):
        job = submit(self.lp(*options, copies=copies))
        self.server.wait_for(job)
        self.count += 1
        path = self.server.take_printed(self.queue, f"{self.queue}-{self.count}.ps")
        got = read_printed(job, path, paper or self.paper)
        # The sheets that an interpreter prints are the pages the job says.
        said = re.findall(rb"^%%Pages: (\d+)", got.data, re.M)
        if [int(n) for n in said[-1:]] != [len(got.sheets)]:
            raise Failure(f"{len(got.sheets)} sheets printed, %%Pages says {said}")
        return got


def text_left(sheet):
    return min(line.left for line in sheet.lines)


def longest_row(sheet):
    return max(len(line.text.rstrip()) for line in sheet.lines)


def pages_of(plain, numbers):
    """The line numbers of the plain print's pages `numbers` (from 1)."""
    return [plain.marks[n - 1] for n in numbers if n <= len(plain.marks)]


def expect_marks(g, got, want, what):
    g.expect(got.marks == want,
             f"{what}: sheets hold {[(m[:1], len(m)) for m in got.marks]}, "
             f"expected {[(m[:1], len(m)) for m in want]}")


def expect_paper(g, got, size):
    g.expect(all(s == size for s in got.sizes), f"sheets are {set(got.sizes)}, not {size}")


def expect_inside(g, got, paper):
    """The ink lies inside the queue's imageable area and at least 18 pt from
    every edge of the sheet."""
    (width, length), (llx, lly, urx, ury) = QUEUE_PAPERS[paper]
    least = dict(left=max(LEAST_WHITE, llx), bottom=max(LEAST_WHITE, lly),
                 right=max(LEAST_WHITE, width - urx), top=max(LEAST_WHITE, length - ury))
    boxes = [b for b in bounding_boxes(got.path, paper) if b[2] > b[0]]
    white = dict(left=min(b[0] for b in boxes), bottom=min(b[1] for b in boxes),
                 right=min(width - b[2] for b in boxes), top=min(length - b[3] for b in boxes))
    for side, low in least.items():
        g.expect(white[side] >= low - 0.5,
                 f"{white[side]:.1f} pt of white at the paper's {side}, {low} wanted")


def expect_accounted(g, server, got, sheets):
    g.expect(server.pages_logged(got.job) == sheets,
             f"page_log counts {server.pages_logged(got.job)} sheets, {sheets} printed")
    g.expect(server.impressions(got.job) == sheets,
             f"job-impressions-completed is {server.impressions(got.job)}, {sheets} printed")


def run_table(g, server, queue, paper, text, label):
    """Every row of the option table, on one queue. Each row is compared
    with the job printed without options on the same queue."""
    t = Table(server, queue, paper, text)
    other = "a4" if paper == "letter" else "letter"
    size = {p: tuple(round(v) for v in QUEUE_PAPERS[p][0]) for p in QUEUE_PAPERS}
    every = [mark(n) for n in range(1, TEXT_LINES + 1)]
    plain = t.print()

    with g.case(f"{label}: no options: every line once, in order, on the queue's paper"):
        g.expect([m for sheet in plain.marks for m in sheet] == every,
                 f"lines missing or out of order: {first_missing(plain.marks, every)}")
        g.expect(len(plain.sheets) >= 4, f"{len(plain.sheets)} sheets")
        # The rest of line 100 comes after its 0x1A.
        g.expect(any(re.match(mark(100) + r".*lorem", legible(line.text)) for s in plain.sheets
                     for line in s.lines), "the text after 0x1A is missing")
        expect_paper(g, plain, size[paper])
        expect_inside(g, plain, paper)
        g.expect(all(d == "right" for d in plain.directions), f"text runs {plain.directions}")
        expect_accounted(g, server, plain, len(plain.sheets))
    n = len(plain.sheets)

    with g.case(f"{label}: page-ranges=2-3"):
        got = t.print("page-ranges=2-3")
        expect_marks(g, got, pages_of(plain, [2, 3]), "page-ranges=2-3")
        expect_accounted(g, server, got, 2)
    with g.case(f"{label}: -P 2-3"):
        got = t.print("-P 2-3")
        expect_marks(g, got, pages_of(plain, [2, 3]), "-P 2-3")
    with g.case(f"{label}: page-set=odd"):
        got = t.print("page-set=odd")
        expect_marks(g, got, pages_of(plain, range(1, n + 1, 2)), "page-set=odd")
    for up in (2, 4):
        with g.case(f"{label}: number-up={up}"):
            got = t.print(f"number-up={up}")
            want = [[m for page in pages_of(plain, range(k, k + up)) for m in page]
                    for k in range(1, n + 1, up)]
            g.expect([sorted(m) for m in got.marks] == [sorted(m) for m in want],
                     f"sheets hold {[(m[:1], len(m)) for m in got.marks]}")
            expect_paper(g, got, size[paper])
            expect_accounted(g, server, got, len(want))
    with g.case(f"{label}: number-up=2 with number-up-layout=btlr and page-border=single"):
        got = t.print("number-up=2", "number-up-layout=btlr", "page-border=single")
        g.expect(len(got.sheets) == (n + 1) // 2, f"{len(got.sheets)} sheets")
    with g.case(f"{label}: -n 2 -o collate=true"):
        got = t.print("collate=true", copies=2)
        expect_marks(g, got, plain.marks * 2, "two collated copies")
        expect_accounted(g, server, got, 2 * n)
    with g.case(f"{label}: -n 2, not collated"):
        got = t.print("collate=false", copies=2)
        # A printer makes the copies of a page itself, or they come twice.
        g.expect(got.marks in (plain.marks, [m for m in plain.marks for _ in (1, 2)]),
                 f"sheets hold {[(m[:1], len(m)) for m in got.marks]}")
        expect_accounted(g, server, got, 2 * n)
    with g.case(f"{label}: outputorder=reverse with sides=two-sided-long-edge"):
        got = t.print("outputorder=reverse", "sides=two-sided-long-edge")
        # Two-sided, an odd count gets a blank back so that the first page
        # still comes on the front of the first sheet.
        printed = [m for m in got.marks if m]
        expect_marks(g, Printed(got.job, "", [], printed, [], [], b""), plain.marks[::-1],
                     "outputorder=reverse")
        g.expect(re.search(rb"/Duplex\s+true", got.data) is not None,
                 "no /Duplex true in the printed job")
    with g.case(f"{label}: media={other.upper() if other == 'a4' else 'Letter'}"):
        got = t.print(f"media={'A4' if other == 'a4' else 'Letter'}", paper=other)
        expect_paper(g, got, size[other])
        expect_inside(g, got, other)
        g.expect([m for sheet in got.marks for m in sheet] == every, "lines missing")
        rows = max(len(s.lines) for s in got.sheets)
        plain_rows = max(len(s.lines) for s in plain.sheets)
        g.expect((rows > plain_rows) == (other == "a4"),
                 f"{rows} rows on {other}, {plain_rows} on {paper}: not laid out for the paper")
    with g.case(f"{label}: cpi=12 lpi=8"):
        got = t.print("cpi=12", "lpi=8")
        g.expect(longest_row(got.sheets[0]) > longest_row(plain.sheets[0]) + 10,
                 f"rows of {longest_row(got.sheets[0])} characters, "
                 f"{longest_row(plain.sheets[0])} without cpi")
        g.expect(len(got.sheets[0].lines) > len(plain.sheets[0].lines) + 10,
                 f"{len(got.sheets[0].lines)} rows on a sheet, "
                 f"{len(plain.sheets[0].lines)} without lpi")
        expect_inside(g, got, paper)
    with g.case(f"{label}: page-left=72 page-right=72 page-top=108 page-bottom=108"):
        got = t.print("page-left=72", "page-right=72", "page-top=108", "page-bottom=108")
        (width, length), _ = QUEUE_PAPERS[paper]
        for k, box in enumerate(bounding_boxes(got.path, paper), 1):
            g.expect(70 <= box[0] <= 80, f"sheet {k}: left margin {box[0]:.1f}")
            g.expect(box[2] <= width - 70, f"sheet {k}: right margin {width - box[2]:.1f}")
            g.expect(length - box[3] >= 106, f"sheet {k}: top margin {length - box[3]:.1f}")
            g.expect(box[1] >= 106, f"sheet {k}: bottom margin {box[1]:.1f}")
        g.expect(len(got.sheets) > n, f"{len(got.sheets)} sheets: the margins took no room")
    with g.case(f"{label}: prettyprint"):
        got = t.print("prettyprint")
        total = len(got.sheets)
        for k, s in enumerate(got.sheets, 1):
            # The header's two rows, with all that is on them.
            top = " ".join(line.text for line in s.lines if line.base < s.lines[0].base + 20)
            if got.decoded:
                # Only letters read back: the title without its point, and
                # no page number.
                g.expect("tabletxt" in legible(top), f"sheet {k}: no title in {top!r}")
            else:
                g.expect("table.txt" in top, f"sheet {k}: no title in {top!r}")
                g.expect(f"Page {k} of {total}" in top, f"sheet {k}: no 'Page {k} of {total}'")
        g.expect([m for sheet in got.marks for m in sheet] == every, "lines missing")
    turns = {}
    for option in ("landscape", "orientation-requested=4", "orientation-requested=5"):
        with g.case(f"{label}: {option}"):
            got = t.print(option)
            turns[option] = set(got.directions)
            g.expect(len(turns[option]) == 1 and turns[option] <= {"up", "down"},
                     f"text runs {got.directions}")
            g.expect([m for sheet in got.marks for m in sheet] == every, "lines missing")
            expect_inside(g, got, paper)
            expect_paper(g, got, size[paper])
    with g.case(f"{label}: orientation-requested=5 turns the other way from 4"):
        g.expect(turns.get("orientation-requested=4") == turns.get("landscape"),
                 f"landscape runs {turns.get('landscape')}, 4 {turns.get('orientation-requested=4')}")
        g.expect(turns.get("orientation-requested=5") != turns.get("orientation-requested=4"),
                 f"4 runs {turns.get('orientation-requested=4')}, "
                 f"5 {turns.get('orientation-requested=5')}")
    with g.case(f"{label}: mirror"):
        got = t.print("mirror")
        (width, _), _ = QUEUE_PAPERS[paper]
        plain_box = bounding_boxes(plain.path, paper)[0]
        box = bounding_boxes(got.path, paper)[0]
        g.expect(abs(box[0] - (width - plain_box[2])) < 1 and abs(box[2] - (width - plain_box[0])) < 1,
                 f"sheet 1 spans {box[0]:.1f} to {box[2]:.1f}, unmirrored "
                 f"{plain_box[0]:.1f} to {plain_box[2]:.1f}")
        g.expect(len(got.sheets) == n, f"{len(got.sheets)} sheets")
    with g.case(f"{label}: fit-to-page"):
        got = t.print("fit-to-page")
        g.expect([m for sheet in got.marks for m in sheet] == every, "lines missing")
        expect_inside(g, got, paper)
    return n


def first_missing(marks, every):
    got = [m for sheet in marks for m in sheet]
    for a, b in zip(got, every):
        if a != b:
            return f"{a} where {b} belongs"
    return f"{len(got)} lines of {len(every)}"


def run_quota(g, server, text, label, options):
    """A page quota lets the first job through and stops the second."""
    queue = "quota"
    server.add_queue(queue, *options)
    t = Table(server, queue, "letter", text)
    plain = t.print()
    sheets = len(plain.sheets)
    server.add_queue(queue + "2", "-o", f"job-page-limit={sheets}", "-o", "job-quota-period=86400",
                     *options)
    with g.case(f"{label}: job-page-limit={sheets} stops the second job"):
        t = Table(server, queue + "2", "letter", text)
        first = t.print()
        g.expect(len(first.sheets) == sheets, f"the first job printed {len(first.sheets)} sheets")
        second = run(t.lp())
        message = (second.stdout + second.stderr).decode(errors="replace")
        g.expect(second.returncode != 0 and "quota" in message.lower(),
                 f"the second job was taken: {message.strip()}")


def print_table(g, root, work, label, group_name):
    server = start_server(work, group_name, root)
    if server is None:
        return SKIP
    try:
        text = table_text(work)
        # Without the package, pdftops writes its fonts through Poppler: they
        # keep the TrueType glyph numbers, from which the letters can be read.
        renderer = ["-o", "pdftops-renderer-default=pdftops"] if root is None else []
        for paper in ("letter", "a4"):
            queue = f"table_{paper}"
            server.add_queue(queue, "-o", f"PageSize={'A4' if paper == 'a4' else 'Letter'}",
                             *renderer)
            run_table(g, server, queue, paper, text, f"{label} {paper}")
        run_quota(g, server, text, label, renderer)
    finally:
        server.stop()
    return None


def group_server(g, root, work):
    server = start_server(work, "cups", root)
    if server is None:
        return SKIP
    try:
        server.add_queue("vantrel_test")
        lp = ["lp", "-h", server.host, "-d", "vantrel_test"]

        with g.case("vantrel piped into lp: the job is not filtered again"):
            lines = numbered_lines(100, "piped")
            text = os.path.join(work, "piped.txt")
            text_file(text, lines)
            program = subprocess.Popen([os.path.join(root, PROGRAM), text, "-"],
                                       stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
            job = submit(lp, stdin=program.stdout)
            program.stdout.close()
            g.expect(program.wait(timeout=60) == 0, "vantrel failed")
            server.wait_for(job)
            g.expect("vantreltops" not in server.filters_of(job),
                     "a PostScript job was filtered again")
            expect_sheets(g, server.take_printed("vantrel_test", "piped.ps"), lines, 2,
                          landscape=False)

        run_raster_queue(g, server, work)
        run_generic_queue(g, server, work)
        run_refused_options(g, server, work)

        with g.case("a text file goes through the filter and pstops"):
            lines = numbered_lines(10, "text")
            text = os.path.join(work, "text.txt")
            text_file(text, lines)
            job = submit(lp + [text])
            server.wait_for(job)
            g.expect(server.filters_of(job)[:2] == ["vantreltops", "pstops"],
                     f"filters used: {server.filters_of(job)}")
            # pstops takes the job's pages as they are only when it conforms.
            g.expect(not any("conform" in line for line in server.job_log(job)),
                     "pstops found the job not conforming to the DSC")
    finally:
        server.stop()
    return print_table(g, root, work, "vantrel", "table")


def print_text(server, queue, text, *options):
    """Prints `text` with `options` and returns the job and what the device got."""
    cmd = ["lp", "-h", server.host, "-d", queue, "-t", "table.txt"]
    for option in options:
        cmd += ["-o", option]
    job = submit(cmd + [text])
    server.wait_for(job)
    return job, server.take_printed(queue, f"{job}.out")


def run_raster_queue(g, server, work):
    """A queue whose printer takes raster: the job goes through PDF to
    Ghostscript, and no pstops turns its pages."""
    queue = "raster"
    server.add_queue(queue, ppd=RASTER_PPD)
    text = table_text(work)
    (width, length), (llx, lly, urx, ury) = QUEUE_PAPERS["letter"]
    edges = dict(left=llx, bottom=lly, right=width - urx, top=length - ury)
    for option in ("", "landscape", "orientation-requested=4", "orientation-requested=5"):
        with g.case(f"raster queue: {option or 'no options'}"):
            job, path = print_text(server, queue, text, *([option] if option else []))
            g.expect("pstops" not in server.filters_of(job) and
                     "vantreltops" in server.filters_of(job),
                     f"filters used: {server.filters_of(job)}")
            sheets = raster_sheets(path)
            g.expect(len(sheets) >= 4, f"{len(sheets)} sheets")
            read = [read_raster(sheet) for sheet in sheets]
            turns = {direction for direction, _ in read}
            g.expect(all(sheet.size == (612, 792) for sheet in sheets),
                     f"sheets of {sorted({sheet.size for sheet in sheets})}")
            g.expect(len(turns) == 1 and turns <= ({"right"} if not option else {"up", "down"}),
                     f"text runs {[direction for direction, _ in read]}")
            # A page laid out turned but printed as it is runs off the sheet;
            # every side keeps the printer's unmarked edge and 18 pt.
            for n, (_, white) in enumerate(read, 1):
                for side, edge in edges.items():
                    low = max(LEAST_WHITE, edge)
                    g.expect(white[side] >= low - 1,
                             f"sheet {n}: {white[side]:.1f} pt of white at the {side}, "
                             f"{low} wanted")


def run_generic_queue(g, server, work):
    """CUPS's own PPD for any PostScript printer has an input slot without
    code, so pstops sends no paper request of its own: the job's reaches
    the device, with number-up too."""
    queue = "generic"
    server.add_queue(queue, ppd=GENERIC_PPD)
    text = table_text(work)
    for options in (["media=Legal"], ["number-up=2", "media=Legal"],
                    ["number-up=2", "media=A4"]):
        with g.case(f"generic PostScript PPD: {' '.join(options)}"):
            job, path = print_text(server, queue, text, *options)
            size = {"Legal": (612, 1008), "A4": (595, 842)}[options[-1].split("=")[1]]
            got = read_printed(job, path, "letter")
            expect_paper(g, got, size)
            up = int(options[0].split("=")[1]) if options[0].startswith("number-up") else 1
            sheets = len(got.sizes)
            plain = len(re.findall(rb"^%%Page: ", got.data, re.M))
            g.expect(sheets == plain and sheets > 1, f"{sheets} sheets, {plain} %%Page")
            g.expect(all(len(m) > 60 * up for m in got.marks[:-1]),
                     f"lines a sheet: {[len(m) for m in got.marks]}")


def run_refused_options(g, server, work):
    """Values that the job cannot take: the job prints as without them, and
    says so as pstops does for a number-up it cannot take."""
    text = table_text(work)
    with g.case("cpi=abc lpi=0 page-left=700: printed, with CUPS's messages"):
        job, path = print_text(server, "vantrel_test", text, "cpi=abc", "lpi=0",
                               "page-left=700")
        log = "".join(server.job_log(job))
        for message in ("Unsupported page-left value 700, using the default.",
                        "Unsupported cpi value abc, using the default.",
                        "Unsupported lpi value 0, using the default."):
            g.expect(message in log, f"no {message!r} in the log:\n{summary(server.job_log(job))}")
        g.expect("Unknown option" not in log, "vantrel refused the options")
        got = read_printed(job, path, "letter")
        every = [mark(n) for n in range(1, TEXT_LINES + 1)]
        g.expect([m for sheet in got.marks for m in sheet] == every, "lines missing")


class Survey(Group):
    """A group whose cases describe rather than decide: a case that does not
    hold is listed as differing, with what was found, and fails nothing."""

    @contextlib.contextmanager
    def case(self, name):
        with super().case(name):
            yield
        if self.problems:
            self.failed -= 1
            self.differs.append(name)

    def __init__(self, name):
        super().__init__(name)
        self.differs = []


def group_stock(g, root, work):
    """The same table without the package: what CUPS does with its own
    texttopdf. The rows that do not hold there are what users get without
    vantrel; the group fails only when the server cannot print."""
    status = print_table(g, None, work, "texttopdf", "stock")
    if status != SKIP:
        print(f"texttopdf differs from the table in {len(g.differs)} rows:")
        for name in g.differs:
            print(f"  {name}")
    return status


GROUPS = {"filter": group_filter, "server": group_server, "stock": group_stock}


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build-dir", required=True)
    parser.add_argument("--cpack", default="cpack")
    parser.add_argument("--root", help="use this unpacked tree instead of making the packages")
    parser.add_argument("group", choices=sorted(GROUPS))
    opts = parser.parse_args()
    # A test runner that gives up sends SIGTERM: the server still goes.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    with tempfile.TemporaryDirectory(prefix="vantrel-cups-") as work:
        g = Survey(opts.group) if opts.group == "stock" else Group(opts.group)
        if opts.root:
            root = os.path.abspath(opts.root)
        else:
            root = unpack_packages(opts.cpack, opts.build_dir, work)
        try:
            status = GROUPS[opts.group](g, root, work)
        except Failure as e:
            print(f"FAIL {opts.group}: {e}")
            return 1
    if status == SKIP:
        return SKIP
    print(f"{g.passed} passed, {g.failed} failed")
    return 1 if g.failed or not g.passed else 0


if __name__ == "__main__":
    sys.exit(main())
