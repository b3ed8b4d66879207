#!/usr/bin/env python3
"""Makes the Windows ZIP with cpack and checks what it holds.

    windows_zip_check.py --cpack CPACK --build-dir BUILD --objdump OBJDUMP

The ZIP holds one folder with vantrel.exe, POSTSCRI.DLD, README.TXT and
LICENSE.TXT and nothing else; the program in it needs no DLL beyond those
that come with Windows, and the prolog is the source's, byte for byte. The
two texts have CR LF line ends, as Windows editors want them, and the
licence is the source's. The program carries its manifest, well-formed
(Windows refuses to start a program whose manifest is not), declaring long
paths and UTF-8 as its code page.
"""

import argparse
import os
import re
import struct
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree
import zipfile

# Import libraries of Windows itself; a C++ runtime or winpthread DLL would
# have to ship beside the program.
SYSTEM_DLLS = {"kernel32.dll", "msvcrt.dll", "shell32.dll", "user32.dll", "advapi32.dll"}

RT_MANIFEST = 24
CREATEPROCESS_MANIFEST_RESOURCE_ID = 1
ASM_V3 = "{urn:schemas-microsoft-com:asm.v3}"
SETTINGS_2016 = "{http://schemas.microsoft.com/SMI/2016/WindowsSettings}"
SETTINGS_2019 = "{http://schemas.microsoft.com/SMI/2019/WindowsSettings}"


def resource(exe, type_id, name_id):
    """The bytes of a PE file's resource of that type and number (its first
    language), or None."""
    pe = struct.unpack_from("<I", exe, 0x3C)[0]
    sections, optional_size = struct.unpack_from("<H12xH", exe, pe + 6)
    optional = pe + 24
    rsrc_rva = struct.unpack_from("<I", exe, optional + 112 + 2 * 8)[0]  # PE32+, entry 2
    if rsrc_rva == 0:
        return None

    def offset(rva):
        for i in range(sections):
            at = optional + optional_size + 40 * i
            size, address, raw_size, raw = struct.unpack_from("<4I", exe, at + 8)
            if address <= rva < address + max(size, raw_size):
                return raw + rva - address
        raise ValueError(f"RVA {rva:#x} in no section")

    base = offset(rsrc_rva)

    def entry(directory, wanted):
        named, numbered = struct.unpack_from("<HH", exe, base + directory + 12)
        for i in range(named + numbered):
            key, target = struct.unpack_from("<II", exe, base + directory + 16 + 8 * i)
            if wanted is None or key == wanted:
                return target
        return None

    names = entry(0, type_id)
    languages = names is not None and entry(names & 0x7FFFFFFF, name_id)
    leaf = languages and entry(languages & 0x7FFFFFFF, None)
    if not leaf:
        return None
    data_rva, size = struct.unpack_from("<II", exe, base + leaf)
    return exe[offset(data_rva):offset(data_rva) + size]


def manifest_failures(exe):
    try:
        text = resource(exe, RT_MANIFEST, CREATEPROCESS_MANIFEST_RESOURCE_ID)
    except (ValueError, struct.error) as error:
        return [f"vantrel.exe has no readable resources: {error}"]
    if text is None:
        return ["vantrel.exe has no manifest"]
    try:
        root = ElementTree.fromstring(text)
    except ElementTree.ParseError as error:
        return [f"the manifest of vantrel.exe is not well-formed: {error}"]
    failures = []
    settings = {
        SETTINGS_2016 + "longPathAware": "true",
        SETTINGS_2019 + "activeCodePage": "UTF-8",
    }
    for tag, value in settings.items():
        found = [e.text for e in root.iter(tag)]
        if found != [value]:
            failures.append(f"the manifest's {tag}: {found}, not [{value!r}]")
    levels = [e.get("level") for e in root.iter(ASM_V3 + "requestedExecutionLevel")]
    if levels != ["asInvoker"]:
        failures.append(f"the manifest's execution level: {levels}, not ['asInvoker']")
    return failures


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--cpack", required=True)
    parser.add_argument("--build-dir", required=True)
    parser.add_argument("--objdump", required=True)
    parser.add_argument("--prolog", required=True)
    parser.add_argument("--license", required=True)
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
            for name in ("README.TXT", "LICENSE.TXT"):
                text = z.read(f"{top}/{name}")
                rest = text.replace(b"\r\n", b"")
                if not text.endswith(b"\r\n") or b"\n" in rest or b"\r" in rest:
                    failures.append(f"{name} has line ends other than CR LF")
            with open(args.license, "rb") as f:
                if z.read(f"{top}/LICENSE.TXT") != f.read().replace(b"\n", b"\r\n"):
                    failures.append("the ZIP's LICENSE.TXT is not the source's LICENSE")
            exe = os.path.join(out, "vantrel.exe")
            with open(exe, "wb") as f:
                f.write(z.read(f"{top}/vantrel.exe"))
            failures += manifest_failures(z.read(f"{top}/vantrel.exe"))
        dump = subprocess.run([args.objdump, "-p", exe], capture_output=True, text=True).stdout
        dlls = {d.lower() for d in re.findall(r"DLL Name: (\S+)", dump)}
        if not dlls or not dlls <= SYSTEM_DLLS:
            failures.append(f"vantrel.exe needs {sorted(dlls - SYSTEM_DLLS)} beside it")
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
