#!/usr/bin/env python3
"""Runs vantrel.exe under Wine and checks its console bytes, exit status and files.

Each group of cases is one CTest test:

    windows_program_test.py --wine-run cmake/wine-run.sh --prefix PREFIX \\
        --program BUILD/vantrel.exe [--linux-program LINUX/vantrel] GROUP

Every case copies the program into a folder bin/ of its own, with a prolog
beside it, and runs it from a folder work/, as a user would from a batch
file. Wine shows the Linux file system as drive Z:, so /tmp/x is Z:\\tmp\\x.
The group "compare" runs the Linux build on the same table of inputs and
switches and wants the same bytes from both.
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile

TINY_PROLOG = b"%!\r\n"
FIRST_INPUT = b"AB(C)\r\n\tx\\y\r\n"
DEFAULT_SETUP = b"/tlxoff 18 def \r\nInit\r\nNorm\r\n1FONT\r\n"
FIRST_BODY = b"(AB\\(C\\))show\r\nCRLF\r\n(   x\\\\y)show\r\nCRLF\r\n()show\r\nFF \r\n\x04"
FIRST_JOB = TINY_PROLOG + DEFAULT_SETUP + FIRST_BODY
OPTIONS_JOB = (TINY_PROLOG + b"/tlxoff 18 def \r\nInit\r\nLAND\r\nCmp+\r\n2FONT\r\n"
               b"/CurPoint  9.50 def\r\nNewFont\r\n"
               b"(AB\\(C\\))show\r\nCRLF\r\n(    x\\\\y)show\r\nCRLF\r\n()show\r\nFF \r\n\x04")
EMPTY_JOB = TINY_PROLOG + DEFAULT_SETUP + b"()show\r\nFF \r\n\x04"

USAGE = (b"\r\n\r\nInput and output file name required. E.G.: VANTREL IN.TXT OUT.TXT\r\n\r\n"
         b"Output file can be any output device or file name.\r\n\r\n"
         b"Optional switches (can be used in any order/combination):\r\n"
         b"   /C for compressed print\r\n"
         b"   /L for landscape printing\r\n"
         b"   T=<number between 3 & 10> for tab stop spacing <default is 3>\r\n"
         b"   F=<number between 1 & 3> for font number\r\n"
         b"      1 is Courier, fixed spacing <default font>\r\n"
         b"      2 is Helvetica, proportional spacing\r\n"
         b"      3 is Times, proportional spacing\r\n"
         b"   L=<number between 45 & 78> for page length <default is 63; 45 in landscape>\r\n"
         b"   P=<number between 1.00 & 99.99> for point size <default is 12>\r\n")

# The answer to /?, --help and -h: Linux's, but for the lines on what is
# Windows's own (/?, the paper of the locale, README.TXT for the manual).
HELP = (b"\r\n"
        b"Usage: vantrel IN.TXT OUT.PS [switches]\r\n"
        b"       vantrel /? | --help | -h | --version\r\n"
        b"\r\n"
        b"Turns the text file IN.TXT into a PostScript job in OUT.PS, which can be\r\n"
        b"any output device or file name. - as IN.TXT is standard input, and as\r\n"
        b"OUT.PS standard output; the messages then go to standard error.\r\n"
        b"\r\n"
        b"Optional switches (can be used in any order/combination, after the names):\r\n"
        b"   /C for compressed print\r\n"
        b"   /L for landscape printing\r\n"
        b"   /U for UTF-8 text\r\n"
        b"   /T for tab stops T= columns apart\r\n"
        b"   T=<number between 3 & 10> for tab stop spacing <default is 3; 8 with /T>\r\n"
        b"   F=<number between 1 & 3> for font number\r\n"
        b"      1 is Courier, fixed spacing <default font>\r\n"
        b"      2 is Helvetica, proportional spacing\r\n"
        b"      3 is Times, proportional spacing\r\n"
        b"   L=<number between 10 & 128> for page length <default is 63; 45 in landscape>\r\n"
        b"   P=<number between 1.00 & 99.99> for point size <default is 12>\r\n"
        b"   /D for a structured job: sheets laid out here, one %%Page each\r\n"
        b"   /H for a header on every sheet: title, date, Page k of N <implies /D>\r\n"
        b"   H=<text> for the header's title <implies /H; default is IN.TXT>\r\n"
        b"   M=<A4, Letter, Legal, A3, A5, B5, Executive, Tabloid or WxH points>\r\n"
        b"      for the paper <implies /D; default is PAPERSIZE if it is set, else\r\n"
        b"      the paper of the user's locale, Letter or A4>\r\n"
        b"   /Z for 0x1A as a character: the text ends only at the end of the file\r\n"
        b"   W=<points> for the width of a Courier column <implies /D>\r\n"
        b"   S=<points> for the line spacing <implies /D; default is the point size>\r\n"
        b"   E=<points, or left,right,top,bottom> for the margins <implies /D; 18>\r\n"
        b"   /R for landscape turned the other way <implies /L>\r\n"
        b"   /O with /L or /R: the spooler turns the sheets, the job does not\r\n"
        b"   C=<number between 1 & 4> for text columns on a sheet <implies /D; 1>\r\n"
        b"   /N for line numbers <implies /D>\r\n"
        b"   N=<number between 1 & 9999> for a number on every N-th line <implies /N>\r\n"
        b"   /B for IN.TXT as a list of inputs, one name a line <implies /D>\r\n"
        b"   /I to leave VANTREL unread\r\n"
        b"\r\n"
        b"VANTREL, when set, holds switches and options read before these, as in\r\n"
        b"set VANTREL=/D /U M=A4. Blanks separate them, with no quoting, so an H=\r\n"
        b"there holds no blank. A value option typed here wins over the same\r\n"
        b"letter's there; a switch there cannot be undone but by /I.\r\n"
        b"\r\n"
        b"--version prints the version. README.TXT beside VANTREL.EXE tells more.\r\n")


def written(name):
    return b"\r\nWriting Output\rFile Written to " + name.encode() + b"\r\n"


def cannot_open_input(name):
    return b"\r\nCannot open " + name.encode() + b" for input.\r\n"


def cannot_open_output(name):
    return b"\r\nCannot open " + name.encode() + b" for output.\r\n"


def output_is_input(name):
    return cannot_open_output(name) + b"Output must differ from the input file.\r\n"


def output_is_prolog(name):
    return cannot_open_output(name) + b"Output must differ from the DLD file.\r\n"


def cannot_open_prolog(path):
    return (b"\r\nCannot open " + path.encode() +
            b"\r\nDLD file must be in same directory as VANTREL.EXE\r\n")


def unknown_option(arg):
    return b"\r\nUnknown option " + arg.encode() + b"\r\n"


def windows_path(path):
    """The name Wine gives a Linux path: its drive Z: is the root."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


# ---------------------------------------------------------------- checking


class Failure(Exception):
    pass


def escape(data):
    out = []
    for c in data:
        ch = chr(c)
        if ch == "\n":
            out.append("\\n")
        elif ch == "\r":
            out.append("\\r")
        elif ch == "\t":
            out.append("\\t")
        elif ch == "\\":
            out.append("\\\\")
        elif 0x20 <= c < 0x7F:
            out.append(ch)
        else:
            out.append(f"\\x{c:02X}")
    return "".join(out)


class Checks:
    """Collects failed expectations, so that one run reports all of them."""

    def __init__(self):
        self.failures = []

    def bytes_equal(self, what, expected, actual):
        if expected == actual:
            return
        at = next((i for i, (a, b) in enumerate(zip(expected, actual)) if a != b),
                  min(len(expected), len(actual)))
        self.failures.append(
            f"{what}: bytes differ at offset {at}\n"
            f"  expected ({len(expected)} bytes): {escape(expected[max(0, at - 40):at + 80])}\n"
            f"  actual   ({len(actual)} bytes): {escape(actual[max(0, at - 40):at + 80])}")

    def equal(self, what, expected, actual):
        if expected != actual:
            self.failures.append(f"{what}: expected {expected!r}, got {actual!r}")

    def true(self, what, value):
        if not value:
            self.failures.append(what)


def read(path):
    """The bytes of a file, or a note that it is missing, which no
    expectation holds."""
    if not os.path.exists(path):
        return f"<no file {path}>".encode()
    with open(path, "rb") as f:
        return f.read()


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)


# ---------------------------------------------------------------- running


class Outcome:
    def __init__(self, run):
        self.status = run.returncode
        self.out = run.stdout
        self.err = run.stderr


class Folder:
    """A program folder bin/ with vantrel.exe and its prolog, and work/."""

    def __init__(self, runner, root, prolog=TINY_PROLOG, input_bytes=FIRST_INPUT):
        self.runner = runner
        self.root = root
        self.bin = os.path.join(root, "bin")
        self.work_dir = os.path.join(root, "work")
        os.mkdir(self.bin)
        os.mkdir(self.work_dir)
        self.program = os.path.join(self.bin, "vantrel.exe")
        shutil.copyfile(runner.program, self.program)
        self.prolog = os.path.join(self.bin, "POSTSCRI.DLD")
        if prolog is not None:
            write(self.prolog, prolog)
        if input_bytes is not None:
            write(self.work("in.txt"), input_bytes)

    def work(self, name):
        return os.path.join(self.work_dir, name)

    def run(self, *args, stdin=None, cwd=None, env=None):
        return self.runner.run(self.program, list(args), cwd or self.work_dir, stdin, env)


class Runner:
    def __init__(self, wine_run, prefix, program, linux_program, scratch):
        self.wine_run = wine_run
        self.prefix = prefix
        self.program = program
        self.linux_program = linux_program
        self.scratch = scratch
        self.count = 0

    def folder(self, **kwargs):
        self.count += 1
        root = os.path.join(self.scratch, f"case{self.count}")
        os.mkdir(root)
        return Folder(self, root, **kwargs)

    def run(self, program, args, cwd, stdin=None, env=None):
        # The Linux names are UTF-8, and so must be what Wine makes of the
        # arguments and of the names the program hands back. The paper of
        # a structured job is the system's: the same named for both builds.
        merged = dict(os.environ, LANG="C.UTF-8", LC_ALL="C.UTF-8", PAPERSIZE="a4")
        merged.update(env or {})
        env = {k: v for k, v in merged.items() if v is not None}
        command = [self.wine_run, self.prefix, program] if program.endswith(".exe") else [program]
        run = subprocess.run(command + args, cwd=cwd, env=env, capture_output=True,
                             stdin=stdin if stdin is not None else subprocess.DEVNULL, timeout=60)
        return Outcome(run)


def expect_run(c, what, outcome, status, out, err=b""):
    if outcome.status != status:
        what += f" (console: {escape(outcome.out)}; error: {escape(outcome.err)})"
    c.equal(f"{what}: exit status", status, outcome.status)
    c.bytes_equal(f"{what}: standard output", out, outcome.out)
    c.bytes_equal(f"{what}: standard error", err, outcome.err)


# ---------------------------------------------------------------- groups


def group_examples(c, r):
    """The worked examples: the job and the console, byte for byte."""
    f = r.folder()
    expect_run(c, "plain", f.run("in.txt", "out.ps"), 0, written("out.ps"))
    c.bytes_equal("plain job", FIRST_JOB, read(f.work("out.ps")))
    expect_run(c, "options", f.run("in.txt", "out.ps", "/L", "/C", "F=2", "P=9.5", "T=4"), 0,
               written("out.ps"))
    c.bytes_equal("options job", OPTIONS_JOB, read(f.work("out.ps")))
    # /U and /T, in either case and with anything after the letter.
    write(f.work("names.txt"), b"\xEF\xBB\xBFname\tsum\r\nR\xC3\xA9my\t5 \xE2\x82\xAC\r\n")
    expect_run(c, "/u /Tabs", f.run("names.txt", "out.ps", "/u", "/Tabs"), 0, written("out.ps"))
    c.bytes_equal("/u /Tabs job",
                  TINY_PROLOG + DEFAULT_SETUP +
                  b"(name    sum)show\r\nCRLF\r\n(R\\351my    5 \\200)show\r\nCRLF\r\n"
                  b"()show\r\nFF \r\n\x04", read(f.work("out.ps")))
    # An existing, longer output is cut to the new job.
    write(f.work("old.ps"), b"x" * 5000)
    expect_run(c, "over an old job", f.run("in.txt", "old.ps"), 0, written("old.ps"))
    c.bytes_equal("over an old job", FIRST_JOB, read(f.work("old.ps")))
    # A list of inputs as Notepad saves it, CR LF, one name with a blank.
    write(f.work("two words.txt"), b"one\r\ntwo\r\n")
    write(f.work("list.txt"), b"in.txt\r\n\r\ntwo words.txt\r\n")
    expect_run(c, "/B /H", f.run("list.txt", "out.ps", "/B", "/H"), 0, written("out.ps"))
    job = read(f.work("out.ps"))
    c.true("/B /H: %%Pages is the total", b"%%Pages: 2\r\n" in job)
    c.true("/B /H: each file with its own header",
           b"%%Page: 1 1\r\n(in.txt)" in job and b"%%Page: 1 2\r\n(two words.txt)" in job)
    write(f.work("list.txt"), b"in.txt\r\nmissing.txt\r\n")
    expect_run(c, "/B with a missing file", f.run("list.txt", "old.ps", "/B"), 1,
               cannot_open_input("missing.txt"))
    c.bytes_equal("/B with a missing file: the output kept", FIRST_JOB, read(f.work("old.ps")))


def group_console(c, r):
    """The usage text, /?, --help and --version, and the refusals of options."""
    f = r.folder()
    for args in ([], ["in.txt"], ["-v"], ["/??"], ["-?"], ["/h"]):
        expect_run(c, f"usage for {args}", f.run(*args), 1, USAGE)
    for query in ("/?", "--help", "-h"):
        expect_run(c, query, f.run(query), 0, HELP)
    # --version is compared with the Linux build's ("compare").
    answer = f.run("--version")
    c.equal("--version: exit status", 0, answer.status)
    c.true(f"--version says {escape(answer.out)}",
           answer.out.startswith(b"vantrel ") and answer.out.endswith(b"\r\n"))
    refusals = [
        (["T=2"], b"\r\nTab setting must between 3 and 10\r\n"),
        (["F=4"], b"\r\nFont number must be between 1 and 3\r\n"),
        (["P=99.995"], b"\r\nPoint size must be between 1.00 and 99.99\r\n"),
        (["/L", "L=9"], b"\r\nPage length must be between 10 and 128\r\n"),
        (["W=100"], b"\r\nColumn width must be between 1.00 and 99.99\r\n"),
        (["S=0.5"], b"\r\nLine spacing must be between 1.00 and 99.99\r\n"),
        (["E=18,18"], b"\r\nMargins must be one or four whole numbers between 18 and 9999\r\n"),
        (["/X"], unknown_option("/X")),
        (["/C", "junk"], unknown_option("junk")),
    ]
    write(f.work("keep.ps"), b"precious")
    for options, message in refusals:
        for output in ("keep.ps", "new.ps"):
            expect_run(c, f"{options} to {output}", f.run("in.txt", output, *options), 1, message)
    c.bytes_equal("an output kept through refused options", b"precious", read(f.work("keep.ps")))
    c.true("a refused option made a new output", not os.path.exists(f.work("new.ps")))
    # VANTREL, read from the wide environment: its bad entries named, its
    # defaults under the command line, and /I for the classic job.
    for variable, options, message in [
        ("/Q", [], b"\r\nUnknown option in VANTREL: /Q\r\n"),
        ("/D C=9", [], b"\r\nColumns must be between 1 and 4\r\nSet in VANTREL: C=9\r\n"),
        ("M=\u00c44", ["M=A4"],
         "\r\nUnknown paper \u00c44\r\nSet in VANTREL: M=\u00c44\r\n".encode()),
    ]:
        expect_run(c, f"VANTREL={variable}",
                   f.run("in.txt", "keep.ps", *options, env={"VANTREL": variable}), 1, message)
    c.bytes_equal("an output kept through a refused VANTREL", b"precious", read(f.work("keep.ps")))
    expect_run(c, "VANTREL=/D M=A5", f.run("in.txt", "out.ps", env={"VANTREL": "/D M=A5"}), 0,
               written("out.ps"))
    c.true("VANTREL=/D M=A5 gives A5", b"%%DocumentMedia: a5 420 595 " in read(f.work("out.ps")))
    expect_run(c, "VANTREL with /I", f.run("in.txt", "out.ps", "/I", env={"VANTREL": "/D /H"}), 0,
               written("out.ps"))
    c.bytes_equal("VANTREL with /I: the classic job", FIRST_JOB, read(f.work("out.ps")))


def group_refusals(c, r):
    """Files that cannot be opened, and outputs that are the input or the
    prolog under another name: a hard link, another case, a folder path."""
    f = r.folder()
    os.mkdir(f.work("folder"))
    write(f.work("keep.ps"), b"precious")
    os.link(f.work("in.txt"), f.work("hard.txt"))
    os.symlink("in.txt", f.work("soft.txt"))
    cases = [
        (["missing.txt", "keep.ps"], cannot_open_input("missing.txt")),
        (["/L", "in.txt", "keep.ps"], unknown_option("keep.ps")),
        (["folder", "keep.ps"], cannot_open_input("folder")),
        (["in.txt", "folder"], cannot_open_output("folder")),
        (["in.txt", "no\\such\\out.ps"], cannot_open_output("no\\such\\out.ps")),
        (["in.txt", "in.txt"], output_is_input("in.txt")),
        (["in.txt", "IN.TXT"], output_is_input("IN.TXT")),
        (["in.txt", ".\\..\\work\\in.txt"], output_is_input(".\\..\\work\\in.txt")),
        (["in.txt", "hard.txt"], output_is_input("hard.txt")),
        (["in.txt", "soft.txt"], output_is_input("soft.txt")),
        (["in.txt", windows_path(f.work("in.txt"))],
         output_is_input(windows_path(f.work("in.txt")))),
        (["in.txt", "..\\bin\\postscri.dld"], output_is_prolog("..\\bin\\postscri.dld")),
    ]
    for args, message in cases:
        expect_run(c, " ".join(args), f.run(*args), 1, message)
    c.bytes_equal("the output kept", b"precious", read(f.work("keep.ps")))
    c.bytes_equal("the input kept", FIRST_INPUT, read(f.work("in.txt")))
    c.bytes_equal("the prolog kept", TINY_PROLOG, read(f.prolog))


def group_devices(c, r):
    """NUL takes the job; "-" reads standard input and writes standard
    output, the console then on standard error."""
    f = r.folder()
    for name in ("NUL", "nul", "NUL.PS", "\\\\.\\NUL"):
        expect_run(c, f"job to {name}", f.run("in.txt", name), 0, written(name))
        c.true(f"{name} made a file", not os.path.exists(f.work(name)))
    expect_run(c, "input from NUL", f.run("NUL", "out.ps"), 0, written("out.ps"))
    c.bytes_equal("job of NUL", EMPTY_JOB, read(f.work("out.ps")))
    with open(f.work("in.txt"), "rb") as stdin:
        expect_run(c, "- to -", f.run("-", "-", stdin=stdin), 0, FIRST_JOB, written("-"))
    with open(f.work("in.txt"), "rb") as stdin:
        expect_run(c, "- to a file", f.run("-", "piped.ps", stdin=stdin), 0, written("piped.ps"))
    c.bytes_equal("job of standard input", FIRST_JOB, read(f.work("piped.ps")))


def group_paths(c, r):
    """Drive letters, both slashes and names with letters beyond ASCII reach
    the file system as typed."""
    f = r.folder()
    source = windows_path(f.work("in.txt"))
    target = windows_path(f.work("out.ps"))
    drive_relative = "Z:" + target[2:].rsplit("\\", 1)[1]  # the current folder of drive Z:
    for output in (target, target.replace("\\", "/"), target.lower(), "\\\\?\\" + target,
                   drive_relative):
        os.path.exists(f.work("out.ps")) and os.remove(f.work("out.ps"))
        expect_run(c, f"to {output}", f.run(source, output), 0, written(output))
        c.bytes_equal(f"job at {output}", FIRST_JOB, read(f.work("out.ps")))
    name_in, name_out = "Résumé Ωmega.txt", "задание №1.ps"
    write(f.work(name_in), FIRST_INPUT)
    expect_run(c, "names beyond ASCII", f.run(name_in, name_out), 0, written(name_out))
    c.bytes_equal("job under a name beyond ASCII", FIRST_JOB, read(f.work(name_out)))
    expect_run(c, "a missing name beyond ASCII", f.run("Ünknown.txt", "x.ps"), 1,
               cannot_open_input("Ünknown.txt"))
    os.mkdir(f.work("sub dir"))
    expect_run(c, "a folder with a blank", f.run("in.txt", "sub dir\\out.ps"), 0,
               written("sub dir\\out.ps"))
    c.bytes_equal("job in a folder with a blank", FIRST_JOB, read(f.work("sub dir/out.ps")))
    # Names beyond MAX_PATH (260 characters), full and relative, as the
    # input and the output, and the same file under both.
    deep = ["long folder " + "x" * 40] * 6
    os.makedirs(f.work(os.path.join(*deep)))
    write(f.work(os.path.join(*deep, "in.txt")), FIRST_INPUT)
    long_in = windows_path(f.work(os.path.join(*deep, "in.txt")))
    for output, made in ((windows_path(f.work(os.path.join(*deep, "out.ps"))), "out.ps"),
                         ("\\".join(deep + ["rel.ps"]), "rel.ps")):
        expect_run(c, f"to a name of {len(output)} characters", f.run(long_in, output), 0,
                   written(output))
        c.bytes_equal(f"job under a name of {len(output)} characters", FIRST_JOB,
                      read(f.work(os.path.join(*deep, made))))
    expect_run(c, "a long name as input and output", f.run(long_in, long_in), 1,
               output_is_input(long_in))


def group_prolog(c, r):
    """The prolog beside the .exe, found from another current folder and
    through a relative program path; a missing prolog names its full path
    and leaves the output alone."""
    f = r.folder(prolog=b"%!PS my prolog\r\n")
    job = b"%!PS my prolog\r\n" + DEFAULT_SETUP + FIRST_BODY
    write(f.work("POSTSCRI.DLD"), b"%!PS the wrong prolog\r\n")
    expect_run(c, "from work/", f.run("in.txt", "out.ps"), 0, written("out.ps"))
    c.bytes_equal("job with the prolog of bin/", job, read(f.work("out.ps")))
    elsewhere = os.path.join(f.root, "elsewhere")
    os.mkdir(elsewhere)
    expect_run(c, "from elsewhere/", r.run(os.path.join("..", "bin", "vantrel.exe"),
                                           [windows_path(f.work("in.txt")), "far.ps"], elsewhere),
               0, written("far.ps"))
    c.bytes_equal("job from elsewhere/", job, read(os.path.join(elsewhere, "far.ps")))

    # A program folder whose path is beyond MAX_PATH.
    deep_bin = os.path.join(f.root, *["program folder " + "y" * 40] * 6)
    os.makedirs(deep_bin)
    shutil.copyfile(f.program, os.path.join(deep_bin, "vantrel.exe"))
    shutil.copyfile(f.prolog, os.path.join(deep_bin, "POSTSCRI.DLD"))
    expect_run(c, "from a long program folder",
               r.run(os.path.join(deep_bin, "vantrel.exe"), ["in.txt", "deep.ps"], f.work_dir), 0,
               written("deep.ps"))
    c.bytes_equal("job from a long program folder", job, read(f.work("deep.ps")))

    os.remove(f.prolog)
    write(f.work("old.ps"), b"old job")
    expected = cannot_open_prolog(windows_path(f.prolog))
    for output in ("old.ps", "new.ps"):
        expect_run(c, f"no prolog, to {output}", f.run("in.txt", output), 1, expected)
    c.bytes_equal("the old job kept", b"old job", read(f.work("old.ps")))
    c.true("a new output made without a prolog", not os.path.exists(f.work("new.ps")))


# Inputs and switches for the two builds. The inputs hold what the readers
# and the body loop treat apart: CR LF and bare LF, a CR at the end, 0x1A,
# form feeds, bytes above 0x7F, long lines, UTF-8, tabs.
COMPARE_INPUTS = {
    "first.txt": FIRST_INPUT,
    "empty.txt": b"",
    "bare-lf.txt": b"one\ntwo\n\nthree",
    "cr.txt": b"a\rb\r\r\nc\r",
    "ctrl-z.txt": b"ab\x1Acd\r\n",
    "pages.txt": b"".join(b"line %d (x)\r\n" % i for i in range(150)) + b"\x0cafter\r\n",
    "bytes.txt": bytes(range(256)) * 3,
    "long.txt": b"(" * 700 + b"\\" * 700 + b"\r\n" + b"x" * 5000,
    "utf8.txt": "\ufeffname\tsum\r\nRémy\t5 €\r\n日本語\tok\r\n".encode(),
    "tabs.txt": b"\ta\tbb\tccc\tdddd\r\n" * 40,
    "big.txt": b"".join(b"Net (EUR): %d\\4\tdue\r\n" % i for i in range(40000)),
}
COMPARE_SWITCHES = [
    [], ["/L"], ["/C"], ["/l", "/c"], ["F=2"], ["F=3", "P=9.5"], ["T=10"], ["L=10"], ["/L", "L=128"],
    ["P=99.99"], ["P=1"], ["/U"], ["/T"], ["/U", "/T", "T=4"], ["/u", "/tabs", "T=5", "F=2"],
    # structured jobs: layout, headers with the file's time, papers by name and size
    ["/D"], ["/D", "/L", "F=2"], ["/D", "F=3", "P=9.5", "/U"], ["/H"], ["/H", "/L", "/C"],
    ["/D", "M=letter"], ["/D", "M=Legal"], ["/D", "M=A5"], ["/D", "M=ledger"], ["/D", "M=612x1008"],
    ["/Z"], ["/D", "/Z", "/T"], ["H=Q3 (draft)"], ["/D", "H=\\report", "M=a3"],
    # refused, with the same message from both
    ["T=2"], ["F=0"], ["P=100"], ["L=9"], ["/X"], ["junk"], ["T=4", "T=99"], ["/D", "M=A99"],
    ["/D", "M=10x10"],
]
# Whole command lines: the usage, switches ahead of the names. The help
# differs in the lines on what is Windows's own ("console").
COMPARE_COMMANDS = [
    [], ["first.txt"], ["--version"], ["--help", "x"], ["/?", "x"], ["/L", "first.txt", "out.ps"],
    ["missing.txt", "out.ps"], ["first.txt", "first.txt"], ["first.txt", "out.ps", "out.ps"],
]


def group_compare(c, r):
    """The Windows build's jobs and console bytes equal the Linux build's."""
    if not r.linux_program:
        print("no Linux program given (--linux-program): nothing to compare")
        return 77
    linux = r.folder()
    windows = r.folder()
    shutil.copyfile(r.linux_program, os.path.join(linux.bin, "vantrel"))
    os.chmod(os.path.join(linux.bin, "vantrel"), 0o755)
    real_prolog = read(os.path.join(os.path.dirname(r.program), "POSTSCRI.DLD"))
    for folder in (linux, windows):
        write(folder.prolog, real_prolog)
        for name, data in COMPARE_INPUTS.items():
            write(folder.work(name), data)
            # The header shows the file's time: the same for both.
            os.utime(folder.work(name), (1700000000, 1700000000))
    commands = [[name, "out.ps", *switches] for name in COMPARE_INPUTS
                for switches in COMPARE_SWITCHES] + COMPARE_COMMANDS
    compared = 0
    for args in commands:
        what = " ".join(args)
        linux_run = r.run(os.path.join(linux.bin, "vantrel"), args, linux.work_dir)
        windows_run = windows.run(*args)
        c.equal(f"{what}: exit status (Windows error output: {escape(windows_run.err)})",
                linux_run.status, windows_run.status)
        c.bytes_equal(f"{what}: console", linux_run.out, windows_run.out)
        c.bytes_equal(f"{what}: standard error", linux_run.err, windows_run.err)
        jobs = [folder.work("out.ps") for folder in (linux, windows)]
        c.equal(f"{what}: a job left behind", os.path.exists(jobs[0]), os.path.exists(jobs[1]))
        if os.path.exists(jobs[0]) and os.path.exists(jobs[1]):
            c.bytes_equal(f"{what}: job", read(jobs[0]), read(jobs[1]))
        for job in jobs:
            if os.path.exists(job):
                os.remove(job)
        compared += 1
    print(f"{compared} runs compared")
    return 0


def group_paper(c, r):
    """Without M= a structured job takes the system's paper: PAPERSIZE when
    it is set, as libpaper does on Linux, else the user's locale, Letter in
    the US and Canada and A4 elsewhere."""
    f = r.folder()
    cases = [
        ({"PAPERSIZE": None, "LANG": "en_US.UTF-8", "LC_ALL": "en_US.UTF-8"}, b"letter 612 792"),
        ({"PAPERSIZE": None, "LANG": "en_CA.UTF-8", "LC_ALL": "en_CA.UTF-8"}, b"letter 612 792"),
        ({"PAPERSIZE": None, "LANG": "de_DE.UTF-8", "LC_ALL": "de_DE.UTF-8"}, b"a4 595 842"),
        ({"PAPERSIZE": None, "LANG": "fr_FR.UTF-8", "LC_ALL": "fr_FR.UTF-8"}, b"a4 595 842"),
        ({"PAPERSIZE": "legal", "LANG": "de_DE.UTF-8", "LC_ALL": "de_DE.UTF-8"}, b"legal 612 1008"),
        # No paper file is read here: a PAPERCONF meant for libpaper changes nothing.
        ({"PAPERSIZE": None, "PAPERCONF": "/dev/zero", "LANG": "de_DE.UTF-8",
          "LC_ALL": "de_DE.UTF-8"}, b"a4 595 842"),
    ]
    for env, media in cases:
        what = ", ".join(f"{k}={v}" for k, v in env.items())
        expect_run(c, what, f.run("in.txt", "out.ps", "/D", env=env), 0, written("out.ps"))
        c.true(f"{what}: the job asks for {media.decode()}",
               b"%%DocumentMedia: " + media + b" " in read(f.work("out.ps")))
    expect_run(c, "an unknown PAPERSIZE", f.run("in.txt", "out.ps", "/D", env={"PAPERSIZE": "x9"}),
               1, b"\r\nUnknown paper x9\r\n")
    # The environment is read through the code page, which the manifest
    # makes UTF-8, as every other name is.
    expect_run(c, "an unknown PAPERSIZE beyond ASCII",
               f.run("in.txt", "out.ps", "/D", env={"PAPERSIZE": "Ä4"}), 1,
               "\r\nUnknown paper Ä4\r\n".encode())


GROUPS = {
    "examples": group_examples,
    "console": group_console,
    "refusals": group_refusals,
    "devices": group_devices,
    "paths": group_paths,
    "prolog": group_prolog,
    "paper": group_paper,
    "compare": group_compare,
}


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--wine-run", required=True)
    parser.add_argument("--prefix", required=True)
    parser.add_argument("--program", required=True)
    parser.add_argument("--linux-program", default="")
    parser.add_argument("group", choices=sorted(GROUPS))
    args = parser.parse_args()
    with tempfile.TemporaryDirectory(prefix="vantrel-windows-") as scratch:
        runner = Runner(os.path.abspath(args.wine_run), os.path.abspath(args.prefix),
                        os.path.abspath(args.program), args.linux_program, scratch)
        checks = Checks()
        status = GROUPS[args.group](checks, runner) or 0
    for failure in checks.failures:
        print(failure)
    if checks.failures:
        print(f"{len(checks.failures)} expectations failed")
        return 1
    return status


if __name__ == "__main__":
    sys.exit(main())
