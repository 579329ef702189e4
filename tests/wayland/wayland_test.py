#!/usr/bin/env python3
"""The paced player and the original show on Wayland, through SDL's own Wayland driver, under a
headless sway of their own (its output at scale 1 or 2), as a person watches them: screenshots
taken with grim are compared pixel for pixel (match-screen) with `zelvane-kit frame N` where the
picture should be, and keys are typed with wtype.

sway refuses to run as root, so as root the compositor and the programs run as nobody, from
copies in a folder of the test's own.

usage: wayland_test.py CASE KIT SHOW MATCH_SCREEN ASSETS
CASE: player-scale1, player-scale2 or show
"""
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

LIMIT = 30.0
PICTURE = (1024, 790)  # the window image
SHOW_PICTURE = (640, 480)  # the show's own picture, --view show
TITLE = re.compile(r"Zelvane - frame ([0-9]+)/1930( - paused)?$")


class Failed(Exception):
    pass


def wait_for(what, test, limit=LIMIT):
    end = time.monotonic() + limit
    while time.monotonic() < end:
        value = test()
        if value:
            return value
        time.sleep(0.05)
    raise Failed(f"timed out waiting for {what}")


class Session:
    """A headless sway with one output, and what runs on it."""

    def __init__(self, work, width, height, scale):
        self.work = work
        self.scale = scale
        self.runtime = os.path.join(work, "runtime")
        os.mkdir(self.runtime, 0o700)
        self.as_user = []
        if os.geteuid() == 0:
            os.chown(self.runtime, 65534, 65534)
            self.as_user = ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"]
        config = os.path.join(work, "sway.config")
        with open(config, "w") as f:
            f.write(f"output HEADLESS-1 resolution {width}x{height} scale {scale}\n"
                    "default_border none\n"
                    # No X server of its own beside the tests' Xvfb displays.
                    "xwayland disable\n"
                    "focus_on_window_activation focus\n"
                    # A window at its own size, centred, as most desktops place a new one.
                    'for_window [title="^Zelvane"] floating enable\n')
        os.chmod(config, 0o644)
        self.env = {"HOME": work, "XDG_RUNTIME_DIR": self.runtime, "PATH": os.environ["PATH"]}
        compositor = dict(self.env, WLR_BACKENDS="headless", WLR_LIBINPUT_NO_DEVICES="1",
                          WLR_RENDERER="pixman")
        self.log = open(os.path.join(work, "sway.log"), "w")
        self.sway = subprocess.Popen(self.as_user + ["sway", "-c", config], env=compositor,
                                     stdout=self.log, stderr=subprocess.STDOUT,
                                     start_new_session=True)
        socket = wait_for("sway's socket", self.socket_name)
        self.env["WAYLAND_DISPLAY"] = socket
        self.env["SWAYSOCK"] = wait_for("sway's IPC socket", self.ipc_socket)
        wait_for("sway's output", lambda: self.outputs())

    def socket_name(self):
        if self.sway.poll() is not None:
            raise Failed("sway ended at once: " + open(self.log.name).read()[-2000:])
        for name in sorted(os.listdir(self.runtime)):
            if name.startswith("wayland-") and not name.endswith(".lock"):
                return name
        return None

    def ipc_socket(self):
        for name in os.listdir(self.runtime):
            if name.startswith("sway-ipc."):
                return os.path.join(self.runtime, name)
        return None

    def run(self, command, **options):
        return subprocess.run(self.as_user + command, env=self.env, **options)

    def outputs(self):
        done = self.run(["swaymsg", "-r", "-t", "get_outputs"], capture_output=True)
        return json.loads(done.stdout) if done.returncode == 0 else None

    def windows(self):
        """Every window: its title, its rectangle in output pixels, whether full screen."""
        done = self.run(["swaymsg", "-r", "-t", "get_tree"], capture_output=True, check=True)
        found = []

        def walk(node):
            if node.get("pid"):
                r = node["rect"]
                s = self.scale
                found.append({"title": node.get("name") or "", "pid": node["pid"],
                              "rect": (r["x"] * s, r["y"] * s, r["width"] * s, r["height"] * s),
                              "fullscreen": node.get("fullscreen_mode", 0) != 0,
                              "shell": node.get("shell")})
            for child in node.get("nodes", []) + node.get("floating_nodes", []):
                walk(child)
        walk(json.loads(done.stdout))
        return found

    def start(self, command, folder):
        client = dict(self.env, SDL_VIDEODRIVER="wayland")
        return subprocess.Popen(self.as_user + command, cwd=folder, env=client,
                                stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True,
                                start_new_session=True)

    def screenshot(self, path):
        with open(path, "wb") as f:
            self.run(["grim", "-t", "ppm", "-"], stdout=f, check=True)

    def key(self, name):
        # wtype's keyboard is new to the seat (a headless one has none): a program takes it only
        # a moment after it comes, and loses a release when it goes at once.
        self.run(["wtype", "-s", "300", "-k", name, "-s", "300"], check=True)

    def close(self):
        if self.sway.poll() is None:
            os.killpg(self.sway.pid, signal.SIGTERM)
            try:
                self.sway.wait(10)
            except subprocess.TimeoutExpired:
                os.killpg(self.sway.pid, signal.SIGKILL)
                self.sway.wait()
        self.log.close()


class Check:
    def __init__(self, session, match, kit, folder):
        self.session, self.match, self.kit, self.folder = session, match, kit, folder
        self.failures = 0
        self.shots = 0

    def ok(self, condition, what, detail=""):
        print(("ok: " if condition else "FAIL: ") + what + ("" if condition else f" ({detail})"))
        if not condition:
            self.failures += 1
        return condition

    def picture(self, what, left, top, factor, area, size=PICTURE, limit=LIMIT):
        """The screen shows a frame of the show at (left, top), `factor` times, black around it in
        `area`, within the time limit (the compositor shows a new size a few frames late);
        returns the frame's number, or 0."""
        ax, ay, aw, ah = area
        end = time.monotonic() + limit
        while True:
            self.shots += 1
            shot = os.path.join(self.session.work, f"shot-{self.shots}.ppm")
            self.session.screenshot(shot)
            said = subprocess.run([self.match, shot, self.kit, str(left), str(top), str(factor),
                                   str(ax), str(ay), str(aw), str(ah), str(size[0]),
                                   str(size[1])],
                                  cwd=self.folder, capture_output=True, text=True).stdout.strip()
            if said.startswith("frame ") or time.monotonic() > end:
                break
            os.remove(shot)
            time.sleep(0.2)
        if limit > 0:
            self.ok(said.startswith("frame "), what, f"{said}; the screenshot is {shot}")
        return int(said.split()[1]) if said.startswith("frame ") else 0


def placed(size, area, factor):
    """Where a picture of `size` goes, `factor` times, centred in `area`."""
    ax, ay, aw, ah = area
    return ax + (aw - size[0] * factor) // 2, ay + (ah - size[1] * factor) // 2


def player_window(session, process):
    def found():
        if process.poll() is not None:
            raise Failed(f"the player ended ({process.returncode}): " + process.stderr.read())
        for w in session.windows():
            if TITLE.match(w["title"]):
                return w
        return None
    return wait_for("the player's window", found)


def title(session):
    for w in session.windows():
        m = TITLE.match(w["title"])
        if m:
            return int(m.group(1)), bool(m.group(2))
    return 0, False


def press_until(session, key, done, what):
    """Types the key until `done` holds, again when it had no effect after a while (a key typed
    while the compositor still maps the window may go nowhere)."""
    end = time.monotonic() + LIMIT
    while time.monotonic() < end:
        session.key(key)
        try:
            return wait_for(what, done, 3)
        except Failed:
            pass
    raise Failed(f"{what}: {key} had no effect")


def player_case(work, kit, match, folder, scale):
    # At scale 2 the show's picture alone takes 3 times in full screen when the player draws on
    # the output's pixels, 2 times enlarged twice by the compositor when it draws on the logical
    # size: the test tells the two apart.
    width, height = (1920, 1080) if scale == 1 else (2560, 1600)
    session = Session(work, width, height, scale)
    check = Check(session, match, kit, folder)
    try:
        player = session.start([kit, "play", "--from", "300", "--scaling", "whole"], folder)
        window = player_window(session, player)
        check.ok(window["shell"] == "xdg_shell", "the player is a Wayland client, not XWayland",
                 window["shell"])
        x, y, w, h = window["rect"]
        check.ok((w, h) == (PICTURE[0] * scale, PICTURE[1] * scale),
                 f"the window is the picture's size in output pixels at scale {scale}",
                 f"{w}x{h}")
        frame, _ = press_until(session, "space", lambda: (lambda t: t if t[1] else None)(
            title(session)), "windowed, paused by Space")
        # At scale 2 the player draws every pixel of the output itself: twice, crisp.
        shown = check.picture(f"windowed at scale {scale}: the picture {scale} times, exact",
                              x, y, scale, window["rect"])
        check.ok(shown == frame, "the paused frame is the title's", f"{shown} against {frame}")
        press_until(session, "Right", lambda: title(session)[0] == frame + 1, "Right steps on")
        check.ok(check.picture("after Right: the next frame", x, y, scale,
                               window["rect"]) == frame + 1, "Right shows the next frame")
        press_until(session, "Left", lambda: title(session)[0] == frame, "Left steps back")
        check.ok(check.picture("after Left: the frame before", x, y, scale,
                               window["rect"]) == frame, "Left shows the frame before")

        screen = (0, 0, width, height)
        press_until(session, "F11", lambda: any(w["fullscreen"] for w in session.windows()),
                    "F11 takes full screen")
        factor = min(width // PICTURE[0], height // PICTURE[1])
        left, top = placed(PICTURE, screen, factor)
        check.picture(f"full screen, whole scaling: {factor} times, centred, black around",
                      left, top, factor, screen)
        press_until(session, "Escape", lambda: not any(w["fullscreen"]
                                                       for w in session.windows()),
                    "Escape leaves full screen")
        check.ok(player.poll() is None, "Escape in full screen leaves the player running")
        press_until(session, "q", lambda: player.poll() is not None, "q quits")
        check.ok(player.wait() == 0, "q ends the player with 0", player.returncode)

        # The show's picture alone, full screen from the start: the largest whole factor.
        player = session.start([kit, "play", "--from", "600", "--view", "show", "--fullscreen",
                                "--scaling", "whole"], folder)
        player_window(session, player)
        wait_for("full screen from the start",
                 lambda: any(w["fullscreen"] for w in session.windows()))
        press_until(session, "space", lambda: title(session)[1],
                    "full screen from the start, paused by Space")
        factor = min(width // SHOW_PICTURE[0], height // SHOW_PICTURE[1])
        left, top = placed(SHOW_PICTURE, screen, factor)
        check.picture(f"--view show full screen: {factor} times", left, top, factor, screen,
                      SHOW_PICTURE)
        player.send_signal(signal.SIGTERM)
        check.ok(player.wait(10) in (128 + signal.SIGTERM, -signal.SIGTERM),
                 "SIGTERM ends the player", player.returncode)
    finally:
        session.close()
    return check.failures


def show_case(work, kit, match, folder, show):
    session = Session(work, 1920, 1080, 1)
    check = Check(session, match, kit, folder)
    try:
        original = session.start([show], folder)

        def window():
            for w in session.windows():
                if w["title"] == "Zelvane":
                    return w
            if original.poll() is not None:
                raise Failed(f"the show ended ({original.returncode}) before its window showed")
            return None
        shown = wait_for("the show's window", window)
        check.ok(shown["shell"] == "xdg_shell", "the show is a Wayland client", shown["shell"])
        check.ok(shown["rect"][2:] == PICTURE, "the show's window is 1024 x 790",
                 shown["rect"])
        # The original runs unpaced: held still for the screenshot, then let go. Held between
        # a frame's two groups of presentations, the window shows no frame whole: then it runs
        # on a moment and is held again.
        x, y = shown["rect"][:2]
        end = time.monotonic() + LIMIT
        frame = 0
        while not frame and time.monotonic() < end and original.poll() is None:
            original.send_signal(signal.SIGSTOP)
            time.sleep(0.3)  # the frame it last committed reaches the output
            frame = check.picture("", x, y, 1, shown["rect"], limit=0)
            original.send_signal(signal.SIGCONT)
            time.sleep(0.05)
        check.ok(frame > 0, "the original: its window image, exact, at its window",
                 f"no screenshot showed a frame whole; the last is in {work}")
        # Unpaced, but each presentation waits for the compositor: half a minute here, more on
        # a busy machine.
        check.ok(original.wait(150) == 0, "the show ends with 0 after its closing picture",
                 original.returncode)
    finally:
        session.close()
    return check.failures


def main():
    case, kit, show, match, assets = sys.argv[1:6]
    for tool in ("sway", "grim", "wtype", "swaymsg"):
        if not shutil.which(tool):
            print(f"{tool} is missing")
            return 1
    work = tempfile.mkdtemp(prefix="zelvane-wayland-")
    os.chmod(work, 0o755)
    try:
        # Copies the compositor's user can reach wherever the checkout is.
        folder = os.path.join(work, "show")
        shutil.copytree(assets, folder, ignore=shutil.ignore_patterns("*.cpp", "*.cmake",
                                                                      "CMakeLists.txt"))
        programs = {}
        for name, path in (("kit", kit), ("show", show)):
            programs[name] = os.path.join(work, os.path.basename(path))
            shutil.copy2(path, programs[name])
        for root, dirs, files in os.walk(work):
            for d in dirs:
                os.chmod(os.path.join(root, d), 0o755)
            for f in files:
                os.chmod(os.path.join(root, f), 0o755)
        try:
            if case == "show":
                failures = show_case(work, programs["kit"], match, folder, programs["show"])
            else:
                failures = player_case(work, programs["kit"], match, folder,
                                       2 if case == "player-scale2" else 1)
        except Failed as e:
            print(f"FAIL: {e}")
            failures = 1
        if failures:
            print(f"{failures} check(s) failed; the work folder {work} is kept")
            return 1
        shutil.rmtree(work, ignore_errors=True)
        return 0
    except BaseException:
        print(f"the work folder {work} is kept")
        raise


if __name__ == "__main__":
    sys.exit(main())
