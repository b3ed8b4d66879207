#!/usr/bin/env python3
"""Prints through a real CUPS server with the packaged filter.

    cups_test.py --build-dir BUILD [--cpack CPACK] [--root ROOT] GROUP

The packages are made with cpack from BUILD and unpacked into a scratch
root (or ROOT is used as it is), never into the live system. Groups:

  filter  the installed filter run by hand as CUPS runs it: its job, its
          messages and its exit status;
  server  a private cupsd on a loopback port with a PostScript queue that
          prints into a file: a job piped from vantrel to lp, and a text
          file that CUPS converts through the filter, both read back with
          Ghostscript.

The server group ends with status 77 (skipped) only when cupsd is there
but cannot start without root; as root, or with CUPS missing, it fails.
"""

import argparse
import contextlib
import glob
import os
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "sheets"))
from prolog_test import Failure, Group, print_job  # noqa: E402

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


def group_filter(g, root, work):
    filt = os.path.join(root, FILTER)
    program = os.path.join(root, PROGRAM)
    text = os.path.join(work, "hand.txt")
    text_file(text, numbered_lines(5, "line"))

    def direct(*switches):
        with open(text, "rb") as f:
            return run([program, "-", "-", *switches], stdin=f).stdout

    # The job is vantrel's for the switches that the options ask for,
    # whether the text comes as a named file or on standard input.
    cases = [
        ("", ["/U", "/T"]),
        ("landscape", ["/U", "/T", "/L"]),
        ("orientation-requested=5 cpi=15", ["/U", "/T", "/L", "/C"]),
        ("nolandscape cpi=12", ["/U", "/T"]),
    ]
    for options, switches in cases:
        want = direct(*switches)
        for named in (True, False):
            with g.case(f"options {options!r}, text {'named' if named else 'on stdin'}"):
                with open(text, "rb") as f:
                    args = [filt, "7", "user", "title", "1", options] + ([text] if named else [])
                    got = run(args, stdin=subprocess.DEVNULL if named else f)
                g.expect(got.returncode == 0, f"exit {got.returncode}: {got.stderr!r}")
                g.expect(got.stdout == want, "the job differs from vantrel's own")
                for line in got.stderr.decode().splitlines():
                    g.expect(line.startswith("INFO: "), f"message without its level: {line!r}")

    # A title or a name that looks like a switch or a shell command stays
    # what it is: the filter hands nothing to a shell and no name to vantrel.
    with g.case("title and options are data"):
        odd = os.path.join(work, "L=10 $(touch pwned)")
        shutil.copy(text, odd)
        got = run([filt, "7", "user", "/L;touch pwned", "1", "x=`touch pwned`", odd], cwd=work)
        g.expect(got.returncode == 0, f"exit {got.returncode}: {got.stderr!r}")
        g.expect(got.stdout == direct("/U", "/T"), "the job differs from vantrel's own")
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

PPD = """*PPD-Adobe: "4.3"
*FormatVersion: "4.3"
*FileVersion: "1.0"
*LanguageVersion: English
*LanguageEncoding: ISOLatin1
*PCFileName: "VANTTEST.PPD"
*Manufacturer: "vantrel"
*Product: "(vantrel test printer)"
*ModelName: "vantrel test printer"
*ShortNickName: "vantrel test printer"
*NickName: "vantrel test printer"
*PSVersion: "(3010.000) 0"
*LanguageLevel: "3"
*ColorDevice: False
*DefaultColorSpace: Gray
*FileSystem: False
*Throughput: "1"
*LandscapeOrientation: Plus90
*TTRasterizer: Type42
*OpenUI *PageSize: PickOne
*OrderDependency: 10 AnySetup *PageSize
*DefaultPageSize: Letter
*PageSize Letter: "<</PageSize[612 792]>>setpagedevice"
*CloseUI: *PageSize
*OpenUI *PageRegion: PickOne
*OrderDependency: 10 AnySetup *PageRegion
*DefaultPageRegion: Letter
*PageRegion Letter: "<</PageSize[612 792]>>setpagedevice"
*CloseUI: *PageRegion
*DefaultImageableArea: Letter
*ImageableArea Letter: "0 0 612 792"
*DefaultPaperDimension: Letter
*PaperDimension Letter: "612 792"
*DefaultFont: Courier
*Font Courier: Standard "(002.004S)" Standard ROM
"""


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def link_contents(source, target, leave_out=None):
    """A folder of links to everything in `source` but `leave_out`."""
    os.makedirs(target, exist_ok=True)
    for name in os.listdir(source):
        if name != leave_out:
            os.symlink(os.path.join(source, name), os.path.join(target, name))


def link_with_own_file(source, target, folder, own_file, own_name):
    """Links to everything in `source`, but `folder` is a folder of links
    of its own that also holds `own_file` as `own_name`."""
    link_contents(source, target, leave_out=folder)
    link_contents(os.path.join(source, folder), os.path.join(target, folder))
    os.symlink(own_file, os.path.join(target, folder, own_name))


class Server:
    """cupsd in the foreground with every folder of its own below `base`."""

    def __init__(self, base, root):
        self.base = base
        self.port = free_port()
        self.host = f"127.0.0.1:{self.port}"
        self.device = os.path.join(base, "printed.ps")
        self.log = os.path.join(base, "log", "error_log")
        self.output = os.path.join(base, "cupsd.out")
        self.process = None
        self._lay_out(root)

    def _lay_out(self, root):
        b = self.base
        for name in ("conf", "spool", "spool/tmp", "cache", "state", "log"):
            os.makedirs(os.path.join(b, name))
        # The server's filters and MIME rules are the system's plus the
        # packaged ones from the scratch root.
        link_with_own_file("/usr/lib/cups", os.path.join(b, "bin"), "filter",
                           os.path.join(root, FILTER), "vantreltops")
        link_with_own_file("/usr/share/cups", os.path.join(b, "data"), "mime",
                           os.path.join(root, CONVS), "vantrel.convs")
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
PageLog {b}/log/page_log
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
        with open(os.path.join(b, "test.ppd"), "w") as f:
            f.write(PPD)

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

    def add_queue(self, name):
        got = run(["lpadmin", "-h", self.host, "-p", name, "-E", "-v", f"file://{self.device}",
                   "-P", os.path.join(self.base, "test.ppd"),
                   # A failed job ends at once instead of stopping the queue.
                   "-o", "printer-error-policy=abort-job"])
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
            ended = run(["lpstat", "-h", self.host, "-W", "completed", "-o"]).stdout.decode()
            log = self.job_log(job)
            # A filter error stops the job, which then never ends by itself.
            if re.search(rf"^{re.escape(job)}\s", ended, re.M) or \
                    any(re.search(r"Job (stopped|aborted)", line) for line in log):
                break
            if time.monotonic() > deadline:
                raise Failure(f"{job} did not end within {JOB_SECONDS} s\n{summary(log)}")
            time.sleep(0.2)
        if not any("Job completed." in line for line in log):
            raise Failure(f"{job} did not complete:\n{summary(log)}")

    def filters_of(self, job):
        """The filters that the server started for `job`."""
        return [m.group(1) for line in self.job_log(job)
                if (m := re.search(r"Started filter \S*/(\S+) ", line))]

    def take_printed(self, name):
        """Moves what the device received away, so that the next job starts afresh."""
        target = os.path.join(self.base, name)
        os.replace(self.device, target)
        return target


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


def make_work_dir(work):
    """A folder that the server's unprivileged filters can read."""
    base = os.path.join(work, "cups")
    os.mkdir(base)
    for folder in (work, base):
        os.chmod(folder, 0o755)
    return base


def group_server(g, root, work):
    # cupsd and lpadmin are in sbin, which a user's PATH may leave out.
    os.environ["PATH"] = os.environ.get("PATH", "") + ":/usr/sbin:/sbin"
    for tool in ("cupsd", "lp", "lpadmin", "lpstat"):
        if not shutil.which(tool):
            raise Failure(f"{tool} not found: install the Debian packages cups-daemon, "
                          "cups-client, cups-core-drivers and cups-filters")
    server = Server(make_work_dir(work), root)
    try:
        if not server.start():
            output = server.startup_output()
            if os.geteuid() != 0:
                print(f"SKIP: cupsd cannot start without root:\n{output}")
                return SKIP
            raise Failure(f"cupsd ended at start:\n{output}\n{server.log_tail()}")
        server.add_queue("vantrel_test")
        lp = ["lp", "-h", server.host, "-d", "vantrel_test"]

        with g.case("(a) vantrel piped into lp"):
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
            expect_sheets(g, server.take_printed("piped.ps"), lines, 2, landscape=False)

        with g.case("(b) lp -o landscape on a text file, through the filter"):
            lines = numbered_lines(100, "landscape")
            text = os.path.join(work, "landscape.txt")
            text_file(text, lines)
            job = submit(lp + ["-o", "landscape", text])
            server.wait_for(job)
            g.expect("vantreltops" in server.filters_of(job),
                     f"filters used: {server.filters_of(job)}")
            expect_sheets(g, server.take_printed("landscape.ps"), lines, 3, landscape=True)
    finally:
        server.stop()
    return None


GROUPS = {"filter": group_filter, "server": group_server}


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
        g = Group(opts.group)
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
