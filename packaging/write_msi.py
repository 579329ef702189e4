#!/usr/bin/env python3
"""Writes the Windows installer of a package folder with wixl, the same bytes from the same files.

    write_msi.py OUT.msi FOLDER ARCH VERSION PUBLISHER [WIXL]

FOLDER is the zip's folder (the programs, already stripped, the sample files and the texts);
ARCH is x64 or x86. packaging/zelvane.wxs describes the installer; this adds a component with
every file in FOLDER and the codes: the upgrade code, fixed for each architecture so that a newer
version finds and replaces an older one; the product code, one per version and architecture;
the package code, one per distinct installer (from the files' bytes); the components' codes,
fixed. The summary's dates and the cabinet's file dates are SOURCE_DATE_EPOCH (else the
commit's date, from scripts/source-date-epoch), in UTC. Written to a temporary beside OUT.msi
and renamed.
"""
import hashlib
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile
import uuid
from xml.sax.saxutils import quoteattr

from pin_summary import pin_summary
from release_file import epoch, written_beside

# Never to change: Windows Installer knows an installed Zelvane by them.
UPGRADE_CODES = {
    "x64": uuid.UUID("645bb680-15e5-4572-9dd2-38daad4af9ad"),
    "x86": uuid.UUID("b736d2de-63fb-47fe-aa55-da97882ddd40"),
}
WXS = pathlib.Path(__file__).resolve().parent / "zelvane.wxs"


def code(upgrade, *words):
    return str(uuid.uuid5(upgrade, " ".join(words))).upper()


def identifier(name):
    return "f_" + "".join(c if c.isalnum() else "_" for c in name)


def files_fragment(folder, arch, upgrade):
    win64 = "yes" if arch == "x64" else "no"
    lines = ['<?xml version="1.0" encoding="utf-8"?>',
             '<Wix xmlns="http://schemas.microsoft.com/wix/2006/wi"><Fragment>',
             '<DirectoryRef Id="INSTALLDIR">',
             f'<Component Id="Show" Guid="{code(upgrade, "component Show")}" Win64="{win64}">']
    for path in sorted(folder.iterdir()):
        if not path.is_file():
            raise SystemExit(f"write_msi.py: {path} is not a file; the installer holds one folder")
        key = ' KeyPath="yes"' if path.name == "zelvane.exe" else ""
        lines.append(f'<File Id="{identifier(path.name)}" Name={quoteattr(path.name)} '
                     f'Source={quoteattr(path.name)}{key} />')
    lines += ["</Component>", "</DirectoryRef>", "</Fragment></Wix>", ""]
    return "\n".join(lines)


def main():
    if len(sys.argv) not in (6, 7):
        raise SystemExit(__doc__)
    out, folder = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2]).resolve()
    arch, version, publisher = sys.argv[3:6]
    wixl = sys.argv[6] if len(sys.argv) > 6 else "wixl"
    upgrade = UPGRADE_CODES[arch]
    contents = hashlib.sha256(WXS.read_bytes())
    for path in sorted(folder.iterdir()):
        contents.update(path.name.encode() + b"\0" + path.read_bytes())
    defines = {
        "Version": version,
        "Publisher": publisher,
        "Arch": arch,
        "UpgradeCode": str(upgrade).upper(),
        "ProductCode": code(upgrade, "product", version),
        "PackageCode": code(upgrade, "package", version, contents.hexdigest()),
        "ScreensaverGuid": code(upgrade, "component Screensaver"),
        "MenuGuid": code(upgrade, "component Menu"),
    }
    seconds = epoch()
    # The cabinet's times are local times.
    env = dict(os.environ, TZ="UTC")
    with written_beside(out) as part:
        with tempfile.TemporaryDirectory() as work:
            files = pathlib.Path(work) / "files"
            files.mkdir()
            for path in sorted(folder.iterdir()):
                # The cabinet keeps each file's time and some of its permissions.
                shutil.copyfile(path, files / path.name)
                os.chmod(files / path.name, 0o644)
                os.utime(files / path.name, (seconds, seconds))
            fragment = pathlib.Path(work) / "files.wxs"
            fragment.write_text(files_fragment(files, arch, upgrade), encoding="utf-8")
            # wixl takes the files' sources relative to the folder it runs in.
            command = [wixl, "-a", arch, "-o", str(part.resolve())]
            for name, value in defines.items():
                command += ["-D", f"{name}={value}"]
            subprocess.run(command + [str(WXS), str(fragment)], check=True, env=env, cwd=files)
        pin_summary(part, seconds, defines["PackageCode"])


if __name__ == "__main__":
    main()
