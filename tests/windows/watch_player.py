#!/usr/bin/env python3
"""Runs a paced player (zelvane-kit.exe play --fullscreen, say) under Wine on an X display and
plays it by keys, as a person would.

Passes when the window titled "Zelvane - frame N/1930" comes up; Space pauses it; the screen
then shows, pixel for pixel, the window image the Linux kit computes for frame N (`zelvane-kit
frame N`) at PLACE (x,y: where the picture's top-left corner goes on the screen) and black around
it; Left goes back to frame N-1, again pixel for pixel; Escape leaves full screen without ending
the program and F11 makes it full screen again, the picture as before; and q ends the program
with exit code 0.
Every step waits for its condition (up to a limit), never for a fixed time.

usage: watch_player.py OUTPUT_FOLDER LINUX_KIT X,Y COMMAND...   (run in the show's folder)
"""
import os
import re
import subprocess
import sys
import time

WINDOW_W, WINDOW_H = 1024, 790
LIMIT = 60.0


def grab():
    """The screen as (width, height, RGB bytes)."""
    ppm = subprocess.run(["import", "-window", "root", "-depth", "8", "ppm:-"],
                         capture_output=True, check=True).stdout
    magic, w, h, top, pixels = ppm.split(maxsplit=4)
    assert magic == b"P6" and top == b"255"
    return int(w), int(h), pixels


def expected_frame(kit, number, folder):
    png = os.path.join(folder, f"frame-{number}.png")
    raw = os.path.join(folder, f"frame-{number}.rgb")
    subprocess.run([kit, "frame", str(number), png], check=True)
    subprocess.run(["stream", "-map", "rgb", "-storage-type", "char", png, raw], check=True)
    with open(raw, "rb") as f:
        return f.read()


def screen_problems(shot, expected, x0, y0):
    w, h, pixels = shot
    problems = []
    wrong = 0
    for row in range(WINDOW_H):
        start = ((y0 + row) * w + x0) * 3
        if pixels[start:start + WINDOW_W * 3] != expected[row * WINDOW_W * 3:(row + 1) * WINDOW_W * 3]:
            wrong += 1
    if wrong:
        problems.append(f"{wrong} of {WINDOW_H} rows differ from the kit's frame at ({x0}, {y0})")
    lit = 0
    for row in range(h):
        line = pixels[row * w * 3:(row + 1) * w * 3]
        if y0 <= row < y0 + WINDOW_H:
            line = line[:x0 * 3] + line[(x0 + WINDOW_W) * 3:]
        lit += len(line) - line.count(0)
    if lit:
        problems.append(f"{lit} bytes not black around the picture")
    return problems


def titles():
    found = subprocess.run(["xdotool", "search", "--name", "^Zelvane - frame"],
                           capture_output=True, text=True).stdout.split()
    for window in found:
        name = subprocess.run(["xdotool", "getwindowname", window], capture_output=True,
                              text=True).stdout.strip()
        match = re.match(r"^Zelvane - frame (\d+)/1930( - paused)?$", name)
        if match:
            yield window, int(match.group(1)), bool(match.group(2))


def await_title(program, test, what):
    deadline = time.monotonic() + LIMIT
    while time.monotonic() < deadline and program.poll() is None:
        for window, frame, paused in titles():
            if test(frame, paused):
                return window, frame
        time.sleep(0.05)
    raise RuntimeError(f"{what}: never seen")


def await_screen(expected, x0, y0, what):
    deadline = time.monotonic() + LIMIT
    problems = ["no screenshot"]
    while time.monotonic() < deadline:
        problems = screen_problems(grab(), expected, x0, y0)
        if not problems:
            return
        time.sleep(0.1)
    raise RuntimeError(f"{what}: " + "; ".join(problems))


def key(window, name):
    subprocess.run(["xdotool", "windowfocus", window, "key", name], check=False)


def press_until(window, name, done, unheard, what):
    """Presses the key until `done()` holds, again whenever `unheard()` says it has not arrived
    after a while: a key sent while Wine is busy may not reach the window."""
    deadline = time.monotonic() + LIMIT
    while time.monotonic() < deadline:
        key(window, name)
        wait = time.monotonic() + 5
        while time.monotonic() < min(wait, deadline) or not unheard():
            if done():
                return
            if time.monotonic() >= deadline:
                break
            time.sleep(0.05)
    raise RuntimeError(f"{what}: never seen")


def geometry(window):
    """The window's size on the screen, as xdotool says it."""
    out = subprocess.run(["xdotool", "getwindowgeometry", window], capture_output=True,
                         text=True).stdout
    match = re.search(r"Geometry: (\d+)x(\d+)", out)
    return (int(match.group(1)), int(match.group(2))) if match else None


def title_is(test):
    return lambda: any(test(frame, paused) for _, frame, paused in titles())


def main():
    out_dir, kit, place, command = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4:]
    x0, y0 = (int(v) for v in place.split(","))
    os.makedirs(out_dir, exist_ok=True)
    program = subprocess.Popen(command)
    try:
        window, _ = await_title(program, lambda frame, paused: frame >= 1, "a frame in the title")
        paused = title_is(lambda frame, paused: paused)
        press_until(window, "space", paused, lambda: not paused(), "paused by Space")
        window, paused_at = await_title(program, lambda frame, paused: paused, "paused by Space")
        await_screen(expected_frame(kit, paused_at, out_dir), x0, y0, f"paused frame {paused_at}")
        if paused_at > 1:
            press_until(window, "Left",
                        title_is(lambda frame, paused: paused and frame == paused_at - 1),
                        title_is(lambda frame, paused: paused and frame == paused_at),
                        f"Left from frame {paused_at}")
            await_screen(expected_frame(kit, paused_at - 1, out_dir), x0, y0,
                         f"frame {paused_at - 1} after Left")
        # Escape leaves full screen first (the program goes on), F11 makes it full screen again
        # with the picture where it was.
        full = geometry(window)
        press_until(window, "Escape", lambda: geometry(window) != full,
                    lambda: geometry(window) == full and program.poll() is None,
                    "Escape leaving full screen")
        if program.poll() is not None:
            raise RuntimeError("Escape in full screen ended the program")
        press_until(window, "F11", lambda: geometry(window) == full,
                    lambda: geometry(window) != full, "F11 back to full screen")
        shown = paused_at - 1 if paused_at > 1 else paused_at
        await_screen(expected_frame(kit, shown, out_dir), x0, y0, f"frame {shown} after F11")
        press_until(window, "q", lambda: program.poll() is not None,
                    lambda: program.poll() is None, "q")
        code = program.wait(timeout=LIMIT)
        if code != 0:
            raise RuntimeError(f"q: exit code {code}, not 0")
    except (RuntimeError, subprocess.TimeoutExpired) as problem:
        print(f"FAIL: {problem}")
        return 1
    finally:
        if program.poll() is None:
            program.kill()
            program.wait()
    print(f"paused at frame {paused_at}, went back, left and took full screen again, pixel for "
          "pixel; q ended it with 0")
    return 0


if __name__ == "__main__":
    sys.exit(main())
