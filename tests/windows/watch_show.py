#!/usr/bin/env python3
"""Runs zelvane.exe under Wine on an X display and watches the screen until it exits.

Passes when the window is "Zelvane" at (0, 0) and 1024 x 790, when some screenshot shows the
show (green only, tiles in the main image and in both background copies, the cloud on top of
the main image), when some screenshot shows the closing picture (white cross on red, exact edge
pixels), and when the program ends by itself with exit code 0.

usage: watch_show.py OUTPUT_FOLDER TIMEOUT_SECONDS COMMAND...   (run in the show's folder)
"""
import os
import struct
import subprocess
import sys
import time
import zlib

WINDOW_W, WINDOW_H = 1024, 790
MAIN_W, MAIN_H = 640, 480
# Window rows 0 ... 309 of the lower copies show background rows 0 ... 309, as the main image
# does, only one frame older and without points.
SHARED_ROWS = WINDOW_H - MAIN_H


class Shot:
    def __init__(self, ppm):
        magic, w, h, top, pixels = ppm.split(maxsplit=4)
        if magic != b"P6" or top != b"255":
            raise ValueError("unexpected screenshot format")
        self.w, self.h, self.pixels = int(w), int(h), pixels

    def region(self, x0, y0, x1, y1):
        """The red, green and blue bytes of columns x0 .. x1-1, rows y0 .. y1-1."""
        x1, y1 = min(x1, self.w), min(y1, self.h)
        rows = b"".join(self.pixels[(y * self.w + x0) * 3:(y * self.w + x1) * 3]
                        for y in range(y0, y1))
        return rows[0::3], rows[1::3], rows[2::3]

    def pixel(self, x, y):
        i = (y * self.w + x) * 3
        return tuple(self.pixels[i:i + 3])

    def png(self, path):
        rows = b"".join(b"\0" + self.pixels[y * self.w * 3:(y + 1) * self.w * 3]
                        for y in range(self.h))

        def chunk(kind, data):
            return (struct.pack(">I", len(data)) + kind + data +
                    struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

        with open(path, "wb") as out:
            out.write(b"\x89PNG\r\n\x1a\n" +
                      chunk(b"IHDR", struct.pack(">IIBBBBB", self.w, self.h, 8, 2, 0, 0, 0)) +
                      chunk(b"IDAT", zlib.compress(rows, 6)) + chunk(b"IEND", b""))


BRIGHT = bytes(1 if v >= 200 else 0 for v in range(256))
NOT_0_OR_255 = bytes(0 if v in (0, 255) else 1 for v in range(256))


def nonzero(channel):
    return len(channel) - channel.count(0)


def black_outside_window(shot):
    right = shot.region(WINDOW_W, 0, shot.w, shot.h)
    below = shot.region(0, WINDOW_H, WINDOW_W, shot.h)
    return all(nonzero(c) == 0 for c in right + below)


def show_problems(shot):
    """Why this shot is not the show in full swing; empty when it is."""
    problems = []
    r, g, b = shot.region(0, 0, WINDOW_W, WINDOW_H)
    if nonzero(r) or nonzero(b):
        problems.append("colours other than the green ramp in the window")
    regions = {
        "main image": (0, 0, MAIN_W, MAIN_H),
        "right-hand copies": (MAIN_W, 0, WINDOW_W, WINDOW_H),
        "lower copy": (0, MAIN_H, MAIN_W, WINDOW_H),
    }
    for name, box in regions.items():
        lit = nonzero(shot.region(*box)[1])
        if lit < 1000:
            problems.append(f"{name}: only {lit} green pixels")
    points = shot.region(0, 0, MAIN_W, SHARED_ROWS)[1].translate(BRIGHT).count(1)
    tiles = shot.region(0, MAIN_H, MAIN_W, WINDOW_H)[1].translate(BRIGHT).count(1)
    if points - tiles < 300:
        problems.append(f"no cloud: {points} bright pixels in the main image, {tiles} in its copy")
    if not black_outside_window(shot):
        problems.append("pixels outside the 1024 x 790 window")
    return problems


RED, WHITE = (255, 0, 0), (255, 255, 255)
# (column, row): colour, at the edges of the cross's two bars.
CROSS_EDGES = {(270, 80): WHITE, (370, 399): WHITE, (270, 79): RED, (371, 80): RED,
               (120, 190): WHITE, (519, 289): WHITE, (120, 290): RED, (119, 190): RED}


def closing_problems(shot):
    problems = []
    r, g, b = shot.region(0, 0, MAIN_W, MAIN_H)
    # Red (255, 0, 0) or white (255, 255, 255) only: red full, green equal to blue, each 0 or 255.
    if (r.count(255) != len(r) or g != b or g.translate(NOT_0_OR_255).count(1)):
        problems.append("main image is not only red and white")
    white = g.count(255)
    if white != 101 * 320 + 400 * 100 - 101 * 100:
        problems.append(f"{white} white pixels, not a cross of the right size")
    for (x, y), colour in CROSS_EDGES.items():
        if shot.pixel(x, y) != colour:
            problems.append(f"pixel at column {x}, row {y} is {shot.pixel(x, y)}, not {colour}")
    r2, _, b2 = shot.region(MAIN_W, 0, WINDOW_W, WINDOW_H)
    if nonzero(r2) or nonzero(b2):
        problems.append("background copies are not green")
    return problems


def window_geometry(title):
    found = subprocess.run(["xdotool", "search", "--name", f"^{title}$"],
                           capture_output=True, text=True).stdout.split()
    for window in found:
        info = subprocess.run(["xwininfo", "-id", window], capture_output=True, text=True).stdout
        fields = dict(line.strip().split(":", 1) for line in info.splitlines() if ":" in line)
        try:
            geometry = tuple(int(fields[k]) for k in
                             ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height"))
        except (KeyError, ValueError):
            continue
        if fields.get("Map State", "").strip() == "IsViewable":
            return geometry
    return None


def main():
    out_dir, timeout, command = sys.argv[1], float(sys.argv[2]), sys.argv[3:]
    os.makedirs(out_dir, exist_ok=True)
    program = subprocess.Popen(command)
    deadline = time.monotonic() + timeout
    geometry = None
    show = closing = None
    last_problems = ["no screenshot taken"]
    last_closing = ["never on screen"]
    shots = 0
    while program.poll() is None and time.monotonic() < deadline:
        if geometry is None:
            geometry = window_geometry("Zelvane")
        grab = subprocess.run(["import", "-window", "root", "-depth", "8", "ppm:-"],
                              capture_output=True)
        if grab.returncode != 0 or program.poll() is not None:
            continue
        shot = Shot(grab.stdout)
        shots += 1
        if shot.pixel(0, 0) == RED:
            if closing is None:
                last_closing = closing_problems(shot)
                if not last_closing:
                    closing = shot
        elif show is None:
            last_problems = show_problems(shot)
            if not last_problems:
                show = shot
    if program.poll() is None:
        program.kill()
        program.wait()
        print(f"FAIL: zelvane.exe still running after {timeout:.0f} s")
        return 1

    failures = []
    if program.returncode != 0:
        failures.append(f"exit code {program.returncode}, not 0")
    if geometry != (0, 0, WINDOW_W, WINDOW_H):
        failures.append(f"window 'Zelvane' at x, y, width, height {geometry}, "
                        f"not (0, 0, {WINDOW_W}, {WINDOW_H})")
    if show:
        show.png(os.path.join(out_dir, "show.png"))
    else:
        failures.append("no screenshot of the running show: " + "; ".join(last_problems))
    if closing:
        closing.png(os.path.join(out_dir, "closing.png"))
    else:
        failures.append("no screenshot of the closing picture: " + "; ".join(last_closing))
    print(f"{shots} screenshots; kept in {out_dir}: "
          f"{'show.png ' if show else ''}{'closing.png' if closing else ''}")
    for failure in failures:
        print("FAIL:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
