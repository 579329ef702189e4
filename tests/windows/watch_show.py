#!/usr/bin/env python3
"""Runs zelvane.exe under Wine on an X display and watches the screen until it exits.

Passes when the window is "Zelvane" at (0, 0) and 1024 x 790, when some screenshot shows the
show (green only, tiles in the main image and in both background copies, the cloud on top of
the main image), when the closing picture's screenshot equals, pixel for pixel, the window image
the Linux kit computes for it (`zelvane-kit frame 1930`, as raw RGB bytes), and when the program
ends by itself with exit code 0.

With --close it presses Alt+F4 on the window once the show is on screen, and then passes when
the program ends with exit code 0 without ever showing the closing picture.

usage: watch_show.py [--close] OUTPUT_FOLDER TIMEOUT_SECONDS CLOSING.rgb COMMAND...
(run in the show's folder)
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

    def rows(self, x0, y0, x1, y1):
        """The RGB bytes of columns x0 .. x1-1, rows y0 .. y1-1, row after row."""
        x1, y1 = min(x1, self.w), min(y1, self.h)
        return b"".join(self.pixels[(y * self.w + x0) * 3:(y * self.w + x1) * 3]
                        for y in range(y0, y1))

    def region(self, x0, y0, x1, y1):
        """The red, green and blue bytes of columns x0 .. x1-1, rows y0 .. y1-1."""
        rows = self.rows(x0, y0, x1, y1)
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


RED = (255, 0, 0)


def closing_problems(shot, expected):
    """Differences between the window in the shot and the window image it should be."""
    seen = shot.rows(0, 0, WINDOW_W, WINDOW_H)
    if seen == expected:
        return [] if black_outside_window(shot) else ["pixels outside the 1024 x 790 window"]
    wrong = [i // 3 for i in range(0, len(seen), 3) if seen[i:i + 3] != expected[i:i + 3]]
    x, y = wrong[0] % WINDOW_W, wrong[0] // WINDOW_W
    return [f"{len(wrong)} pixels differ from the Linux kit's closing picture, first at column {x}, "
            f"row {y}: {shot.pixel(x, y)}, not {tuple(expected[wrong[0] * 3:wrong[0] * 3 + 3])}"]


def find_window(title):
    """The id and (x, y, width, height) of the viewable window with this title, or None."""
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
            return window, geometry
    return None


def main():
    args = sys.argv[1:]
    close = args[0] == "--close"
    if close:
        args = args[1:]
    out_dir, timeout, closing_file, command = args[0], float(args[1]), args[2], args[3:]
    with open(closing_file, "rb") as f:
        expected_closing = f.read()
    if len(expected_closing) != WINDOW_W * WINDOW_H * 3:
        print(f"FAIL: {closing_file} is not a {WINDOW_W} x {WINDOW_H} RGB image")
        return 1
    os.makedirs(out_dir, exist_ok=True)
    program = subprocess.Popen(command)
    deadline = time.monotonic() + timeout
    window = None
    show = closing = None
    closed = False
    last_problems = ["no screenshot taken"]
    last_closing = ["never on screen"]
    shots = 0
    while program.poll() is None and time.monotonic() < deadline:
        if window is None:
            window = find_window("Zelvane")
        grab = subprocess.run(["import", "-window", "root", "-depth", "8", "ppm:-"],
                              capture_output=True)
        if grab.returncode != 0 or program.poll() is not None:
            continue
        shot = Shot(grab.stdout)
        shots += 1
        if shot.pixel(0, 0) == RED:
            if closing is None:
                last_closing = closing_problems(shot, expected_closing)
                if not last_closing:
                    closing = shot
        elif show is None:
            last_problems = show_problems(shot)
            if not last_problems:
                show = shot
        if close and show and window and not closed:
            # The system's close command, through the default window procedure.
            subprocess.run(["xdotool", "windowfocus", window[0], "key", "alt+F4"])
            closed = True
    if program.poll() is None:
        program.kill()
        program.wait()
        print(f"FAIL: zelvane.exe still running after {timeout:.0f} s")
        return 1

    failures = []
    if program.returncode != 0:
        failures.append(f"exit code {program.returncode}, not 0")
    geometry = window[1] if window else None
    if geometry != (0, 0, WINDOW_W, WINDOW_H):
        failures.append(f"window 'Zelvane' at x, y, width, height {geometry}, "
                        f"not (0, 0, {WINDOW_W}, {WINDOW_H})")
    if show:
        show.png(os.path.join(out_dir, "show.png"))
    else:
        failures.append("no screenshot of the running show: " + "; ".join(last_problems))
    if close:
        if not closed:
            failures.append("never pressed Alt+F4: the show was not seen running")
        elif closing or last_closing != ["never on screen"]:
            failures.append("after Alt+F4 the show went on to its closing picture")
    elif closing:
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
