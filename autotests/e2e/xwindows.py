# SPDX-License-Identifier: GPL-3.0-or-later
"""X clients run on a session's display: finding windows, their places and outlines, the mouse,
the keyboard and the clipboard, through xdotool, xwininfo, xprop and xclip."""

import re
import subprocess
import time

from harness import Failure, check, wait_for
from places import MAIN_SIZE


class XWindows:
    """The X side of a Session: needs its env (the display), its processes and program_log."""

    def x(self, argv, check_status=True, timeout=10):
        """Runs an X client on this display and returns its standard output."""
        try:
            result = subprocess.run(argv, env=self.env, stdin=subprocess.DEVNULL,
                                    capture_output=True, timeout=timeout)
        except subprocess.TimeoutExpired:
            raise Failure(f"{' '.join(argv)} did not end in {timeout} s") from None
        if check_status and result.returncode != 0:
            raise Failure(f"{' '.join(argv)} failed with status {result.returncode}: "
                          f"{result.stderr.decode(errors='replace').strip()}")
        return result.stdout.decode(errors="replace")

    # --- windows -------------------------------------------------------------------------------

    def windows(self, pid=None, name=None, visible=True):
        """Window ids matching the pid and/or the exact title; visible means mapped."""
        argv = ["xdotool", "search", "--all"]  # every criterion, not any of them
        if visible:
            argv.append("--onlyvisible")
        if pid is not None:
            argv += ["--pid", str(pid)]
        if name is not None:
            argv += ["--name", "^" + re.escape(name) + "$"]
        elif pid is None:
            argv += ["--name", ""]
        out = self.x(argv, check_status=False)  # no match is status 1
        return [int(line) for line in out.split()]

    def titled_windows(self):
        """The mapped windows that have a title, whatever it is."""
        out = self.x(["xdotool", "search", "--onlyvisible", "--name", "."], check_status=False)
        return [int(line) for line in out.split()]

    def window_pids(self, name):
        """{window: pid} of the mapped windows with the exact title, in one search; a window
        without a pid gets None."""
        windows = self.windows(name=name)
        pids = {}
        for window in windows:
            out = self.x(["xprop", "-id", str(window), "_NET_WM_PID"], check_status=False)
            match = re.search(r"=\s*(\d+)", out)
            pids[window] = int(match.group(1)) if match else None
        return pids

    def title(self, window):
        return self.x(["xdotool", "getwindowname", str(window)], check_status=False).strip()

    def dismiss(self, windows, *keys):
        """Focuses each window in turn and types the keys (Return by default) to it, all in one
        run of xdotool."""
        argv = ["xdotool"]
        for window in windows:
            argv += ["windowfocus", "--sync", str(window), "key", *(keys or ("Return",))]
        if windows:
            self.x(argv)

    def geometry(self, window):
        """(x, y, width, height) of the window's client area on the screen."""
        out = self.x(["xwininfo", "-id", str(window)])
        values = {}
        for key in ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height",
                    "Map State"):
            match = re.search(r"^\s*" + re.escape(key) + r":\s*(\S+)", out, re.M)
            check(match, f"xwininfo gave no {key} for window {window}: {out}")
            values[key] = match.group(1)
        return (int(values["Absolute upper-left X"]), int(values["Absolute upper-left Y"]),
                int(values["Width"]), int(values["Height"]))

    def toplevel(self, window):
        """The child of the root that holds the window: the window itself with no window
        manager, its frame under one."""
        current = window
        for _ in range(20):
            out = self.x(["xwininfo", "-children", "-id", str(current)], check_status=False)
            root = re.search(r"Root window id:\s*(0x[0-9a-f]+)", out)
            parent = re.search(r"Parent window id:\s*(0x[0-9a-f]+)", out)
            if not root or not parent or int(parent.group(1), 16) in (0, int(root.group(1), 16)):
                return current
            current = int(parent.group(1), 16)
        return current

    def over_window(self, window):
        """Whether the pointer is over the window (or its frame)."""
        under = self.pointer()[2]
        return under > 0 and self.toplevel(under) == self.toplevel(window)

    def is_mapped(self, window):
        out = self.x(["xwininfo", "-id", str(window)], check_status=False)
        return "IsViewable" in out

    def shape_extents(self, window):
        """The bounding shape's extents as (x, y, width, height) in window coordinates, or None
        when the window is not shaped."""
        out = self.x(["xwininfo", "-shape", "-id", str(window)])
        if re.search(r"^\s*No window shape defined", out, re.M):
            return None
        match = re.search(r"Window shape extents:\s*(\d+)x(\d+)([+-]\d+)([+-]\d+)", out)
        check(match, f"xwininfo -shape gave no bounding extents: {out}")
        width, height, x, y = (int(group) for group in match.groups())
        return (x, y, width, height)

    def main_windows(self, pid=None):
        """Mapped windows of the given program (or any pid) with the main window's size."""
        found = []
        for window in self.windows(pid=pid) if pid else self._all_program_windows():
            try:
                if self.geometry(window)[2:] == MAIN_SIZE:
                    found.append(window)
            except Failure:
                pass  # gone meanwhile
        return found

    def _all_program_windows(self):
        found = []
        for name, process in self.processes:
            if name.startswith("ormik") and process.poll() is None:
                found += self.windows(pid=process.pid)
        return found

    def wait_main_window(self, process, timeout=20.0):
        def probe():
            if process.poll() is not None:
                raise Failure(f"the program ended with status {process.returncode} before "
                              f"showing its main window; its output: {self.program_log(process)}")
            windows = self.main_windows(process.pid)
            return windows[0] if len(windows) == 1 else None
        return wait_for("the main window (564 x 550) to be mapped", probe, timeout)

    def wait_window(self, title, pid=None, timeout=10.0):
        windows = wait_for(f"a window titled {title!r}", lambda: self.windows(pid=pid, name=title),
                           timeout)
        return windows[0]

    # --- mouse, keyboard, clipboard ------------------------------------------------------------

    def move_to(self, window, x, y):
        self.x(["xdotool", "mousemove", "--window", str(window), str(x), str(y)])

    def move_to_screen(self, x, y):
        self.x(["xdotool", "mousemove", str(x), str(y)])

    def click(self, window, x, y, button=1):
        self.x(["xdotool", "mousemove", "--window", str(window), str(x), str(y),
                "click", str(button)])

    def drag(self, window, start, delta, button=1, steps=10):
        """Presses at start (window pixels), moves the pointer by delta in steps, releases.
        The moves are relative to the screen, so that the window moving along under the pointer
        does not change the path."""
        x0, y0 = start
        self.move_to(window, x0, y0)
        self.x(["xdotool", "mousedown", str(button)])
        time.sleep(0.1)
        for step in range(1, steps + 1):
            dx = delta[0] * step // steps - delta[0] * (step - 1) // steps
            dy = delta[1] * step // steps - delta[1] * (step - 1) // steps
            self.x(["xdotool", "mousemove_relative", "--", str(dx), str(dy)])
            time.sleep(0.03)
        time.sleep(0.1)
        self.x(["xdotool", "mouseup", str(button)])

    def raise_window(self, window):
        self.x(["xdotool", "windowraise", str(window)])

    def key(self, window, *keys):
        """Focuses the window and types the keys through XTest, as a keyboard would (events sent
        to a window directly are synthetic, and a window may close before the key's release)."""
        self.x(["xdotool", "windowfocus", "--sync", str(window)])
        self.x(["xdotool", "key", *keys])

    def pointer(self):
        """(x, y, window under the pointer) as xdotool sees it."""
        out = self.x(["xdotool", "getmouselocation", "--shell"])
        values = dict(line.split("=", 1) for line in out.split() if "=" in line)
        return int(values["X"]), int(values["Y"]), int(values.get("WINDOW", "0"))

    def clipboard(self):
        """The clipboard's text; the owning program must still run (X11 keeps it there)."""
        result = subprocess.run(["xclip", "-o", "-selection", "clipboard"], env=self.env,
                                stdin=subprocess.DEVNULL, capture_output=True, timeout=10)
        if result.returncode != 0:
            return None
        return result.stdout.decode("utf-8", errors="replace")
