# SPDX-License-Identifier: GPL-3.0-or-later
"""The program on a Wayland desktop: Debian's weston, headless, with Xwayland. Left to choose,
the program runs as an X client on Xwayland, with its outline; asked for Wayland itself, it
paints only its outline, and the desktop shows through the rest of its rectangle. Screenshots
come from weston-screenshooter."""

import glob
import os
import re
import struct
import subprocess
import sys
import tempfile
import time
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import harness  # noqa: E402
import host  # noqa: E402
from harness import Failure, check, wait_for  # noqa: E402

BODY = (255, 224, 192)  # the main window's colour
# The outline's parts, in window pixels: the body and the tab.
BODY_RECT = (157, 215, 524, 524)
TAB_RECT = (392, 157, 550, 215)
# Window pixels outside the outline: left of the body, above it left of the tab, right of the
# body below the tab.
OUTSIDE = ((20, 100), (100, 300), (200, 180), (300, 200), (540, 400))
SCREEN = (1024, 768)
PANEL_HEIGHT = 40  # weston's desktop shell draws its panel at the top


def read_png(path):
    """(width, height, rows of (r, g, b)) of an 8-bit RGB or RGBA PNG without interlace."""
    with open(path, "rb") as file:
        data = file.read()
    check(data[:8] == b"\x89PNG\r\n\x1a\n", f"{path} is not a PNG")
    pos, idat, width = 8, b"", None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            check(depth == 8 and colour in (2, 6) and not interlace,
                  f"{path}: depth {depth}, colour type {colour}, interlace {interlace}")
            channels = 3 if colour == 2 else 4
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        kind, line = raw[start], bytearray(raw[start + 1:start + 1 + stride])
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up = previous[i]
            corner = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + left) & 255
            elif kind == 2:
                line[i] = (line[i] + up) & 255
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                line[i] = (line[i] + (left if pa <= pb and pa <= pc else up if pb <= pc
                                      else corner)) & 255
        rows.append([tuple(line[x:x + 3]) for x in range(0, stride, channels)])
        previous = line
    return width, height, rows


class Weston(host.Owner):
    """weston on the headless backend, drawing with pixman so that screenshots show something,
    with Xwayland, in a runtime folder of its own. Ends every process it started."""

    def __init__(self):
        super().__init__("ormik-e2e-weston-")
        self.runtime = os.path.join(self.root, "runtime")
        os.mkdir(self.runtime, 0o700)
        self.socket = "ormik-wayland"
        self.display = None

    def _open(self):
        self.log_path = os.path.join(self.root, "weston.log")
        self.weston = self.start(
            ["weston", "--backend=headless-backend.so", "--use-pixman", "--xwayland",
             "--debug", f"--socket={self.socket}", f"--width={SCREEN[0]}",
             f"--height={SCREEN[1]}", "--idle-time=0"], log=self.log_path)

        def ready():
            if self.weston.poll() is not None:
                raise Failure(f"weston ended with status {self.weston.returncode}: "
                              f"{self.log()}")
            match = re.search(r"xserver listening on display (:\d+)", self.log())
            if match and os.path.exists(os.path.join(self.runtime, self.socket)):
                self.display = match.group(1)
                return True
            return False
        wait_for("weston to listen, with Xwayland", ready, timeout=20)

    def log(self):
        try:
            with open(self.log_path, "rb") as file:
                return file.read()[-3000:].decode(errors="replace")
        except OSError:
            return ""

    def env(self, **extra):
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": self.root,
               "LANG": "C.UTF-8", "LC_ALL": "C.UTF-8", "XDG_RUNTIME_DIR": self.runtime,
               "WAYLAND_DISPLAY": self.socket}
        if "DBUS_SESSION_BUS_ADDRESS" in os.environ:
            env["DBUS_SESSION_BUS_ADDRESS"] = os.environ["DBUS_SESSION_BUS_ADDRESS"]
        env.update({key: value for key, value in extra.items() if value is not None})
        return env

    def start(self, argv, env=None, cwd=None, log=None):
        log_file = open(log or os.path.join(self.root, f"{len(self.processes)}.log"), "ab")
        process = subprocess.Popen(argv, env=env or self.env(), cwd=cwd or self.root,
                                   stdin=subprocess.DEVNULL, stdout=log_file,
                                   stderr=subprocess.STDOUT, start_new_session=True)
        log_file.close()
        process.log = log_file.name
        self.processes.append((argv[0], process))
        return process

    def desktop(self):
        """A screenshot once the desktop shell has drawn its background: black at first, it
        then fades in. Below the panel (whose clock moves on) two shots in a row agree."""
        last = [None]

        def settled():
            shot = self.screenshot()
            below_panel = shot[2][PANEL_HEIGHT:]
            done = below_panel[SCREEN[1] // 2][SCREEN[0] // 2] != (0, 0, 0) and \
                below_panel == last[0]
            last[0] = below_panel
            return shot if done else None
        return wait_for("weston's desktop to settle", settled, timeout=30, interval=0.3)

    def screenshot(self):
        folder = tempfile.mkdtemp(dir=self.root)
        result = subprocess.run(["weston-screenshooter"], env=self.env(), cwd=folder,
                                capture_output=True, timeout=20)
        shots = glob.glob(os.path.join(folder, "*.png"))
        check(result.returncode == 0 and shots, f"weston-screenshooter made no screenshot "
              f"(status {result.returncode}): {result.stderr.decode(errors='replace')}")
        return read_png(shots[0])

    def x(self, argv):
        return subprocess.run(argv, env=self.env(DISPLAY=self.display), capture_output=True,
                              timeout=10).stdout.decode(errors="replace")


def _program_log(process):
    with open(process.log, "rb") as file:
        return file.read()[-3000:].decode(errors="replace")


def _find_body(rows):
    """The bounding box (left, top, right, bottom) of the pixels of the body's colour."""
    xs, ys = [], []
    for y, row in enumerate(rows):
        for x, pixel in enumerate(row):
            if pixel == BODY:
                xs.append(x)
                ys.append(y)
    return (min(xs), min(ys), max(xs) + 1, max(ys) + 1) if xs else None


def _shows_its_outline(weston, before, process, what):
    """In a screenshot, the body stands where its colour is, and every pixel of the window's
    rectangle outside the outline is the desktop's, as before the program started."""
    def located():
        if process.poll() is not None:
            raise Failure(f"the program ended with status {process.returncode}: "
                          f"{_program_log(process)}")
        shot = weston.screenshot()
        box = _find_body(shot[2])
        return (shot, box) if box else None
    shot, box = wait_for(f"{what}: the main window's body in a screenshot", located, timeout=20)
    width = BODY_RECT[2] - BODY_RECT[0]
    height = BODY_RECT[3] - BODY_RECT[1]
    check((box[2] - box[0], box[3] - box[1]) == (width, height),
          f"{what}: the body's colour covers {box}, not a body of {width} x {height}")
    origin = (box[0] - BODY_RECT[0], box[1] - BODY_RECT[1])  # the window's top-left corner
    rows, old = shot[2], before[2]
    for x, y in OUTSIDE:
        sx, sy = origin[0] + x, origin[1] + y
        if not (0 <= sx < shot[0] and 0 <= sy < shot[1]):
            continue
        check(rows[sy][sx] == old[sy][sx],
              f"{what}: window pixel {(x, y)} outside the outline shows {rows[sy][sx]}, "
              f"not the desktop's {old[sy][sx]}")
    tab = (origin[0] + TAB_RECT[0] + 5, origin[1] + TAB_RECT[1] + 5)
    check(rows[tab[1]][tab[0]] != old[tab[1]][tab[0]],
          f"{what}: the tab is not drawn (screen pixel {tab})")


def on_xwayland_when_not_chosen(program, examples):
    """A Wayland desktop (XDG_SESSION_TYPE=wayland, WAYLAND_DISPLAY and Xwayland's DISPLAY
    set) and no platform chosen: the program is an X client, shaped to its outline."""
    with Weston() as weston:
        process = weston.start([os.path.abspath(program)], cwd=examples, env=weston.env(
            DISPLAY=weston.display, XDG_SESSION_TYPE="wayland"))

        def x_window():
            if process.poll() is not None:
                raise Failure(f"the program ended with status {process.returncode}: "
                              f"{_program_log(process)}")
            out = weston.x(["xdotool", "search", "--pid", str(process.pid), "--name",
                            "^ОРМИК$"])
            return [int(line) for line in out.split()] or None
        windows = wait_for("the main window as an X client on Xwayland", x_window, timeout=20)
        shape = weston.x(["xwininfo", "-shape", "-id", str(windows[0])])
        match = re.search(r"Window shape extents:\s*(\d+)x(\d+)([+-]\d+)([+-]\d+)", shape)
        check(match, f"the X window is not shaped: {shape}")
        extents = (int(match.group(3)), int(match.group(4)), int(match.group(1)),
                   int(match.group(2)))
        check(extents == (157, 157, 550 - 157, 524 - 157),
              f"the X window's outline extents are {extents}")
        # weston's own X window manager frames the window and shows its whole rectangle, so
        # the look of the outline there is weston's; the X client and its shape are the
        # program's.


def native_wayland_when_chosen(program, examples):
    """QT_QPA_PLATFORM=wayland: the program is a Wayland client that paints only its outline;
    the desktop shows through the rest of its rectangle."""
    with Weston() as weston:
        before = weston.desktop()
        process = weston.start([os.path.abspath(program)], cwd=examples,
                               env=weston.env(QT_QPA_PLATFORM="wayland"))
        _shows_its_outline(weston, before, process, "on Wayland")
        check(not weston.x(["xdotool", "search", "--name", "^ОРМИК$"]).split(),
              "the program asked for Wayland is an X client")


if __name__ == "__main__":
    if harness.tool_missing("weston", "weston-screenshooter", "Xwayland"):
        print("missing tools: " + ", ".join(harness.tool_missing("weston", "weston-screenshooter",
                                                               "Xwayland")), file=sys.stderr)
        sys.exit(1)
    sys.exit(harness.main([on_xwayland_when_not_chosen, native_wayland_when_chosen]))
