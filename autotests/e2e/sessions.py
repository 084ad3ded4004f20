# SPDX-License-Identifier: GPL-3.0-or-later
"""One X display with the processes a case starts on it; every process a session starts is
ended when the session ends, also when the case fails."""

import os
import subprocess
import tempfile
import time

from harness import Failure, check, wait_for
from host import Owner, children, wait_channel
from xwindows import XWindows

SCREEN = "1280x1024x24"


class Session(XWindows, Owner):
    """One X display with its processes. Use as a context manager."""

    def __init__(self, program, window_manager=False, name="case", screen=SCREEN):
        Owner.__init__(self, f"ormik-e2e-{name}-")
        self.screen = screen  # Xvfb's WIDTHxHEIGHTxDEPTH
        self.program = os.path.abspath(program)
        self.window_manager = window_manager
        self.name = name
        self.logs = {}  # pid: name of its log
        self.display = None
        self.env = None

    # --- set-up and clean-up -------------------------------------------------------------------

    def _open(self):
        self._start_display()
        # Xvfb's default map has no Cyrillic: `xdotool type` would then remap a spare key twice
        # per letter, and a window manager rebuilds its keyboard state at every remap and falls
        # seconds behind. A map with both layouts types every letter of a test directly.
        self.x(["setxkbmap", "-layout", "us,ru"])
        if self.window_manager:
            self._start_window_manager()

    def _start_display(self):
        read_end, write_end = os.pipe()
        xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", self.screen, "-nolisten", "tcp",
             "-noreset"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=self._log_file("xvfb"),
            start_new_session=True)
        os.close(write_end)
        self.processes.append(("Xvfb", xvfb))
        number = b""
        deadline = time.monotonic() + 20
        os.set_blocking(read_end, False)
        try:
            while not number.endswith(b"\n"):
                check(xvfb.poll() is None, f"Xvfb ended at start with status {xvfb.returncode}: "
                      f"{self._read_log('xvfb')}")
                check(time.monotonic() < deadline, "Xvfb did not report its display in 20 s")
                try:
                    chunk = os.read(read_end, 16)
                except BlockingIOError:
                    time.sleep(0.02)
                    continue
                check(chunk, f"Xvfb closed -displayfd without a number: {self._read_log('xvfb')}")
                number += chunk
        finally:
            os.close(read_end)
        self.display = ":" + number.decode().strip()
        self.env = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "HOME": os.environ.get("HOME", self.root),
            "LANG": "C.UTF-8",
            "LC_ALL": "C.UTF-8",
            "DISPLAY": self.display,
            "QT_QPA_PLATFORM": "xcb",
            "XDG_RUNTIME_DIR": self.new_runtime_dir(),
        }
        # The sanitizers' settings reach the program of a sanitized build (CI's editor journey).
        for key in ("DBUS_SESSION_BUS_ADDRESS", "XAUTHORITY", "ASAN_OPTIONS", "UBSAN_OPTIONS"):
            if key in os.environ:
                self.env[key] = os.environ[key]

    def _start_window_manager(self):
        self.start("openbox", ["openbox", "--sm-disable"])
        wait_for("openbox to manage the screen", self._window_manager_running, timeout=20)

    def _window_manager_running(self):
        out = self.x(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], check_status=False)
        return "window id" in out

    # --- folders and logs ----------------------------------------------------------------------

    def path(self, *parts):
        path = os.path.join(self.root, *parts)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        return path

    def folder(self, *parts):
        path = os.path.join(self.root, *parts)
        os.makedirs(path, exist_ok=True)
        return path

    def new_runtime_dir(self):
        path = tempfile.mkdtemp(prefix="runtime-", dir=self.root)
        os.chmod(path, 0o700)
        return path

    def _log_file(self, name):
        return open(self.path("logs", name + ".log"), "ab")

    def _read_log(self, name, limit=4000):
        try:
            with open(self.path("logs", name + ".log"), "rb") as file:
                return file.read()[-limit:].decode(errors="replace")
        except OSError:
            return ""

    # --- processes -----------------------------------------------------------------------------

    def start(self, name, argv, cwd=None, env=None, stdin=None):
        full_env = dict(self.env)
        full_env.update(env or {})
        log_name = f"{name}-{len(self.processes)}"
        log_file = self._log_file(log_name)
        process = subprocess.Popen(argv, cwd=cwd or self.root, env=full_env,
                                   stdin=subprocess.DEVNULL if stdin is None else stdin,
                                   stdout=log_file, stderr=subprocess.STDOUT,
                                   start_new_session=True)
        log_file.close()
        self.processes.append((name, process))
        self.logs[process.pid] = log_name
        return process

    def start_program(self, cwd=None, env=None, accessibility=False, runtime_dir=None,
                      wrapper=None):
        """Starts the program; with a wrapper (a launcher's argv, such as a tracer's, to which
        the program's path is appended), the result is a Traced that stands for the program."""
        extra = dict(env or {})
        if accessibility:
            extra["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"
            # The program joins at-spi only if the accessibility bus is up when it starts, or
            # comes up later and is seen doing so; have it up beforehand, with the registry.
            import a11y
            a11y.applications()
        if runtime_dir:
            extra["XDG_RUNTIME_DIR"] = runtime_dir
        if wrapper:
            launcher = self.start("ormik", [*wrapper, self.program], cwd=cwd, env=extra)
            return Traced(self, launcher, self.program)
        return self.start("ormik", [self.program], cwd=cwd, env=extra)

    def program_log(self, process):
        return self._read_log(self.logs.get(process.pid, "none"))

    def start_together(self, name, argv, count, cwd=None, env=None):
        """Starts count copies of argv released in one instant: each is a shell blocked on one
        line of a shared pipe that then becomes the program, and one write releases them all."""
        read_end, write_end = os.pipe()
        try:
            copies = [self.start(name, ["sh", "-c", 'read line; exec "$@"', "sh", *argv],
                                 cwd=cwd, env=env, stdin=read_end) for _ in range(count)]
        finally:
            os.close(read_end)
        try:
            # Every shell must be blocked in its read before the release, or a late one would
            # start after the others; a shell waiting on a pipe sleeps in the kernel's pipe read
            # (named pipe_read, pipe_wait or anon_pipe_read, by kernel version).
            def blocked():
                return all("pipe" in wait_channel(copy.pid) for copy in copies)
            wait_for(f"{count} copies to wait for their release", blocked, timeout=20,
                     interval=0.02)
            os.write(write_end, b"go\n" * count)
        finally:
            os.close(write_end)
        return copies

    def wait_exit(self, process, what, timeout=10.0):
        try:
            return process.wait(timeout)
        except subprocess.TimeoutExpired:
            raise Failure(f"{what}: the process {process.pid} still runs after {timeout:g} s")


class Traced:
    """A program started by a launcher that waits for it and ends as it ends (strace, or
    dbus-run-session): the launcher's process with the program's pid, so that windows, at-spi
    and /proc find the program."""

    def __init__(self, session, launcher, program):
        self.launcher = launcher
        real = os.path.realpath(program)

        def child():
            check(launcher.poll() is None, f"the launcher ended with status "
                  f"{launcher.returncode}: {session.program_log(launcher)}")
            for pid in children(launcher.pid):
                try:
                    if os.path.realpath(f"/proc/{pid}/exe") == real:
                        return pid
                except OSError:
                    pass
            return None
        self.pid = wait_for(f"the program to start under pid {launcher.pid}", child)
        session.logs[self.pid] = session.logs[launcher.pid]

    @property
    def returncode(self):
        return self.launcher.returncode

    def poll(self):
        return self.launcher.poll()

    def wait(self, timeout=None):
        return self.launcher.wait(timeout)
