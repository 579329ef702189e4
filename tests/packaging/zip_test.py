#!/usr/bin/env python3
"""packaging/write_zip.py: the same bytes from the same files, whatever the files' dates and
permissions, the umask and the time zone; one top folder, sorted entries, the release's date;
and nothing left behind when a file cannot be read.

    zip_test.py WRITE_ZIP
"""
import os
import pathlib
import subprocess
import sys
import tempfile
import zipfile

WRITE_ZIP = sys.argv[1]
EPOCH = 1798156800  # 2026-12-25 00:00:00 UTC
FILES = {"zelvane.exe": b"MZ program", "README.txt": b"text\r\n", "docs/kit.md": b"# Kit\n",
         "01.bmp": b"BM"}
failures = []


def check(ok, what):
    print(("ok: " if ok else "FAIL: ") + what)
    if not ok:
        failures.append(what)


def make(root, mtime, mode, umask, tz):
    """The folder top/ with FILES, their dates and modes as given, packed under umask and TZ."""
    top = root / "top"
    for name, data in FILES.items():
        path = top / name
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_bytes(data)
        path.chmod(mode)
        os.utime(path, (mtime, mtime))
    env = dict(os.environ, SOURCE_DATE_EPOCH=str(EPOCH), TZ=tz)
    old = os.umask(umask)
    try:
        subprocess.run([sys.executable, WRITE_ZIP, str(root / "out.zip"), str(top)], env=env,
                       check=True)
    finally:
        os.umask(old)
    return (root / "out.zip").read_bytes()


# (files' date, their mode, umask, time zone): every one must give the first one's bytes.
cases = [
    (1000000000, 0o644, 0o022, "UTC"),
    (1900000000, 0o600, 0o077, "Pacific/Kiritimati"),
    (1234567890, 0o755, 0o002, "America/Los_Angeles"),
]
zips = []
for case in cases:
    with tempfile.TemporaryDirectory() as folder:
        zips.append(make(pathlib.Path(folder), *case))
check(all(z == zips[0] for z in zips), f"{len(cases)} builds, the same {len(zips[0])} bytes")

with tempfile.TemporaryDirectory() as folder:
    path = pathlib.Path(folder) / "out.zip"
    path.write_bytes(zips[0])
    with zipfile.ZipFile(path) as archive:
        infos = archive.infolist()
        names = [i.filename for i in infos]
        check(names == sorted(names), f"entries sorted: {names}")
        check(all(n.startswith("top/") for n in names) and names[0] == "top/",
              "one top folder, named as the folder packed")
        check(all(i.date_time == (2026, 12, 25, 0, 0, 0) for i in infos),
              "every entry dated SOURCE_DATE_EPOCH in UTC")
        check(all(i.extra == b"" for i in infos), "no extra fields (owners, Unix times)")
        modes = {i.filename: i.external_attr >> 16 & 0o777 for i in infos}
        check(modes["top/zelvane.exe"] == 0o755 and modes["top/README.txt"] == 0o644
              and modes["top/docs/"] == 0o755, f"fixed permissions: {modes}")
        check(all(archive.read(f"top/{n}") == d for n, d in FILES.items()), "the files' contents")

# A file that cannot be read (a link to nothing): the command fails, and neither the zip nor its
# temporary is left.
with tempfile.TemporaryDirectory() as folder:
    root = pathlib.Path(folder)
    (root / "top").mkdir()
    (root / "top" / "gone.txt").symlink_to(root / "nowhere")
    code = subprocess.run([sys.executable, WRITE_ZIP, str(root / "out.zip"), str(root / "top")],
                          env=dict(os.environ, SOURCE_DATE_EPOCH=str(EPOCH)),
                          stderr=subprocess.DEVNULL).returncode
    left = sorted(p.name for p in root.iterdir())
    check(code != 0 and left == ["top"], f"an unreadable file: exit {code}, left {left}")

print(f"{len(failures)} failure(s)")
sys.exit(1 if failures else 0)
