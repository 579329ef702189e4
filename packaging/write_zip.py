#!/usr/bin/env python3
"""Writes a zip whose bytes depend only on the names and contents of the files it packs.

    write_zip.py OUT.zip FOLDER [STRIP]

strips the programs (.exe, .scr) in FOLDER with STRIP where given, then packs FOLDER and everything below it, under FOLDER's own name: entries sorted by name, every
entry dated SOURCE_DATE_EPOCH (else the date of the commit, from scripts/source-date-epoch),
in UTC, with fixed permissions (programs 755, other files 644) and no owner or extra fields.
The zip is written to a temporary beside OUT.zip and renamed into place.
"""
import os
import pathlib
import subprocess
import sys
import time
import zipfile

from release_file import epoch, written_beside


def entry(name, when, mode):
    info = zipfile.ZipInfo(name, date_time=when)
    info.create_system = 3  # Unix, so that the permissions below count
    info.external_attr = mode << 16
    if name.endswith("/"):
        info.external_attr |= 0x10  # the MS-DOS folder flag
    return info


def is_program(path):
    return path.suffix in (".exe", ".scr")


def main():
    out, folder = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
    seconds = epoch()
    if len(sys.argv) > 3:
        # strip writes the time into a program's header: the same time.
        programs = [str(p) for p in sorted(folder.rglob("*")) if is_program(p)]
        env = dict(os.environ, SOURCE_DATE_EPOCH=str(seconds))
        subprocess.run([sys.argv[3], *programs], check=True, env=env)
    # A zip's dates are local times from 1980 on: the epoch's date in UTC, no earlier.
    when = time.gmtime(max(seconds, 315532800))[:6]
    paths = sorted([folder, *folder.rglob("*")], key=lambda p: p.relative_to(folder.parent).as_posix())
    with written_beside(out) as part, zipfile.ZipFile(part, "w") as archive:
        for path in paths:
            name = path.relative_to(folder.parent).as_posix()
            if path.is_dir():
                archive.writestr(entry(name + "/", when, 0o40755), b"")
                continue
            info = entry(name, when, 0o100755 if is_program(path) else 0o100644)
            info.compress_type = zipfile.ZIP_DEFLATED
            archive.writestr(info, path.read_bytes(), compresslevel=9)


if __name__ == "__main__":
    main()
