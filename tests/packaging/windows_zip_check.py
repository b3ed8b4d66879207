#!/usr/bin/env python3
"""Makes the Windows ZIP with cpack and checks what it holds.

    windows_zip_check.py --cpack CPACK --build-dir BUILD --objdump OBJDUMP

The ZIP holds one folder with vantrel.exe, POSTSCRI.DLD, README.TXT and
LICENSE.TXT and nothing else; the program in it needs no DLL beyond those
that come with Windows, and the prolog is the source's, byte for byte.
"""

import argparse
import os
import re
import subprocess
import sys
import tempfile
import zipfile

# Import libraries of Windows itself; a C++ runtime or winpthread DLL would
# have to ship beside the program.
SYSTEM_DLLS = {"kernel32.dll", "msvcrt.dll", "shell32.dll", "user32.dll", "advapi32.dll"}


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--cpack", required=True)
    parser.add_argument("--build-dir", required=True)
    parser.add_argument("--objdump", required=True)
    parser.add_argument("--prolog", required=True)
    parser.add_argument("--version", required=True)
    args = parser.parse_args()
    failures = []
    with tempfile.TemporaryDirectory(prefix="vantrel-zip-") as out:
        run = subprocess.run([args.cpack, "-G", "ZIP", "-B", out], cwd=args.build_dir,
                             capture_output=True, text=True)
        if run.returncode != 0:
            print(run.stdout + run.stderr)
            return 1
        top = f"vantrel-{args.version}-win64"
        path = os.path.join(out, top + ".zip")
        with zipfile.ZipFile(path) as z:
            names = sorted(n for n in z.namelist() if not n.endswith("/"))
            expected = sorted(f"{top}/{n}" for n in
                              ("vantrel.exe", "POSTSCRI.DLD", "README.TXT", "LICENSE.TXT"))
            if names != expected:
                failures.append(f"the ZIP holds {names}, not {expected}")
            with open(args.prolog, "rb") as f:
                if z.read(f"{top}/POSTSCRI.DLD") != f.read():
                    failures.append("the ZIP's POSTSCRI.DLD is not the source's")
            exe = os.path.join(out, "vantrel.exe")
            with open(exe, "wb") as f:
                f.write(z.read(f"{top}/vantrel.exe"))
        dump = subprocess.run([args.objdump, "-p", exe], capture_output=True, text=True).stdout
        dlls = {d.lower() for d in re.findall(r"DLL Name: (\S+)", dump)}
        if not dlls or not dlls <= SYSTEM_DLLS:
            failures.append(f"vantrel.exe needs {sorted(dlls - SYSTEM_DLLS)} beside it")
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
