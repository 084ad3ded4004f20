# SPDX-License-Identifier: GPL-3.0-or-later
"""Drives the real program from outside under Xvfb.

Every case runs in a Session of its own: its own X display, window manager if asked for, runtime
folder (so that one case's single-instance lock never meets another's) and temporary folders.
Every process a session starts is ended when the session ends, also when the case fails.
Mouse and keyboard go through xdotool, the clipboard through xclip while the program still owns
it, window outlines through xwininfo.

CTest runs each script as `dbus-run-session -- python3 e2e_NAME.py PROGRAM EXAMPLES` with a
runtime folder of its own (see CMakeLists.txt); by hand, add case names to run only those:
    XDG_RUNTIME_DIR=$(mktemp -d) dbus-run-session -- /usr/bin/python3 e2e_window.py \
        build/ormik examples outline_under_openbox
"""

import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import traceback

SCREEN = "1280x1024x24"

# Places on the main window, in window pixels (design twips divided by 15).
TWIPS_PER_PIXEL = 15


def twips(value):
    return value // TWIPS_PER_PIXEL


def twips_centre(left, top, width, height):
    return (twips(left) + twips(width) // 2, twips(top) + twips(height) // 2)


MAIN_SIZE = (564, 550)
MAIN_POS = (181, 63)
COMMAND2 = twips_centre(2400, 3240, 615, 615)
COMMAND3 = twips_centre(5280, 3240, 615, 615)
COMMAND6 = twips_centre(6240, 3240, 615, 615)
COMMAND7 = twips_centre(7200, 3240, 615, 615)
COMMAND8 = twips_centre(2400, 7080, 5415, 615)
TEXT1 = twips_centre(2400, 3960, 5415, 855)
CHECKS = [twips_centre(2400, top, 5415, 615) for top in (4920, 5640, 6360)]
# Uncovered surface of the body: below the step button, which ends at y 513.
BODY_MARGIN = (340, 519)

MAIN_TITLE = "ОРМИК"
CHOOSER_TITLE = "Загрузка тестов"
CHOOSER_CLIENT_POS = (321, 233)
CHOOSER_FILE1 = (twips(1800), twips(840), twips(2775), twips(1845))  # x, y, w, h
CHOOSER_COMMAND1 = twips_centre(1800, 2760, 2775, 375)
RESULT_TITLE = "Ответ"
OPTIONS_TITLE = "Опции"
ABOUT_TITLE = "Помощь"
GUARD_TITLE = "Ошибка"
GUARD_TEXT = "Зачем Вам 2 экземпляра - с одним управтесь!"


class Failure(AssertionError):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def log(*args):
    print(*args, flush=True)


def wait_for(what, probe, timeout=10.0, interval=0.05):
    """Polls probe() until it returns a true value and returns that value; fails after timeout
    seconds, naming what was awaited and the last value seen."""
    deadline = time.monotonic() + timeout
    last = None
    while True:
        try:
            last = probe()
        except Failure:
            raise
        except Exception as error:  # a probe may race with a window that just went away
            last = error
        if last:
            return last
        if time.monotonic() > deadline:
            raise Failure(f"timed out after {timeout:g} s waiting for {what} (last seen: {last!r})")
        time.sleep(interval)


def stays(what, probe, duration=1.0, interval=0.05, show=None):
    """Checks that probe() stays true for duration seconds (for things that must not happen);
    show() tells what was seen instead."""
    deadline = time.monotonic() + duration
    while time.monotonic() < deadline:
        if not probe():
            seen = show() if show else None
            raise Failure(f"not so: {what}" + (f" (seen: {seen!r})" if show else ""))
        time.sleep(interval)


def tool_missing(*names):
    return [name for name in names if shutil.which(name) is None]


class Session:
    """One X display with its processes. Use as a context manager."""

    def __init__(self, program, window_manager=False, name="case"):
        self.program = os.path.abspath(program)
        self.window_manager = window_manager
        self.name = name
        self.processes = []  # (name, Popen), in start order
        self.logs = {}  # pid: name of its log
        self.root = tempfile.mkdtemp(prefix=f"ormik-e2e-{name}-")
        self.display = None
        self.env = None

    # --- set-up and clean-up -------------------------------------------------------------------

    def __enter__(self):
        try:
            self._start_display()
            if self.window_manager:
                self._start_window_manager()
        except BaseException:
            self.close()
            raise
        return self

    def __exit__(self, *exc):
        self.close()
        return False

    def _start_display(self):
        read_end, write_end = os.pipe()
        xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", SCREEN, "-nolisten", "tcp",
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
        for key in ("DBUS_SESSION_BUS_ADDRESS", "XAUTHORITY"):
            if key in os.environ:
                self.env[key] = os.environ[key]

    def _start_window_manager(self):
        self.start("openbox", ["openbox", "--sm-disable"])
        wait_for("openbox to manage the screen", self._window_manager_running, timeout=20)

    def _window_manager_running(self):
        out = self.x(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], check_status=False)
        return "window id" in out

    def close(self):
        """Ends every process of this session still running, the newest first: SIGTERM to its
        process group, SIGKILL if it does not listen."""
        for name, process in reversed(self.processes):
            self._end(process)
        self.processes.clear()
        shutil.rmtree(self.root, ignore_errors=True)

    @staticmethod
    def _end(process, grace=3.0):
        # Only while the leader is not yet reaped is its pid surely still its process group's.
        if process.poll() is not None:
            return
        for sig in (signal.SIGTERM, signal.SIGKILL):
            try:
                os.killpg(process.pid, sig)
            except ProcessLookupError:
                pass
            try:
                process.wait(grace)
                return
            except subprocess.TimeoutExpired:
                pass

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
                return all("pipe" in _wait_channel(copy.pid) for copy in copies)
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
            for pid in _children(launcher.pid):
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


def _children(pid):
    found = []
    try:
        for task in os.listdir(f"/proc/{pid}/task"):
            with open(f"/proc/{pid}/task/{task}/children") as file:
                found += [int(each) for each in file.read().split()]
    except OSError:
        pass
    return found


# --- processes and folders ---------------------------------------------------------------------

def _wait_channel(pid):
    try:
        with open(f"/proc/{pid}/wchan") as file:
            return file.read().strip()
    except OSError:
        return ""


def peak_memory_kib(pid):
    """The process's peak resident memory (VmHWM), in KiB; None once it is gone."""
    try:
        with open(f"/proc/{pid}/status") as file:
            for line in file:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return None


def other_user(name="nobody"):
    """(uid, gid) of the account to run programs as another user, or None when this script
    cannot switch to it (it does not run as root, or there is no such account)."""
    import pwd
    if os.geteuid() != 0 or shutil.which("setpriv") is None:
        return None
    try:
        entry = pwd.getpwnam(name)
    except KeyError:
        return None
    return entry.pw_uid, entry.pw_gid


def as_user(user):
    """The argv prefix that runs a command as user (uid, gid), with no supplementary groups."""
    uid, gid = user
    return ["setpriv", f"--reuid={uid}", f"--regid={gid}", "--clear-groups", "--"]


def owned_folder(user, prefix, mode=0o700):
    """A new folder in the temporary folder, owned by user (uid, gid)."""
    path = tempfile.mkdtemp(prefix=prefix)
    os.chown(path, *user)
    os.chmod(path, mode)
    return path


def tree(path):
    """Every entry below path, as paths relative to it (links not followed); an empty set for a
    folder that does not exist."""
    found = set()
    for folder, dirs, files in os.walk(path):
        for name in dirs + files:
            found.add(os.path.relpath(os.path.join(folder, name), path))
    return found


# --- test files ----------------------------------------------------------------------------------

def read_fields(text):
    """Splits a test file's text into fields: a comma or a line end ends a field, a quoted field
    may hold commas and line ends, an empty line is one empty field."""
    fields = []
    i, n = 0, len(text)
    while i < n:
        if text[i] == '"':
            end = text.find('"', i + 1)
            if end < 0:
                end = n
            value = text[i + 1:end]
            i = end + 1
            while i < n and text[i] not in ",\r\n":  # anything between quote and separator
                i += 1
        else:
            j = i
            while j < n and text[j] not in ",\r\n":
                j += 1
            value = text[i:j].strip()
            i = j
        fields.append(value)
        if i < n and text[i] == ",":
            i += 1
            if i == n:
                fields.append("")
        elif i < n:
            if text.startswith("\r\n", i):
                i += 2
            else:
                i += 1
    return fields


class TstFile:
    RESULT = "Ответ"
    VERDICTS = "Теперь можно нажать Ответ"

    def __init__(self, path):
        self.path = path
        with open(path, "rb") as file:
            fields = read_fields(file.read().decode("cp1251"))
        check(len(fields) % 7 == 0, f"{path}: {len(fields)} fields is not a whole number of "
              "records")
        records = [fields[k:k + 7] for k in range(0, len(fields), 7)]
        kinds = [record[0] for record in records]
        check(self.RESULT in kinds and self.VERDICTS in kinds, f"{path}: no result or verdicts")
        self.questions = records[:kinds.index(self.RESULT)]
        self.verdicts = records[kinds.index(self.VERDICTS)][1:5]

    def verdict(self, number):
        return self.verdicts[number - 1]


def read_answers(examples):
    """Rows of examples/answers.txt: (file, answer digits, score, verdict number)."""
    rows = []
    with open(os.path.join(examples, "answers.txt"), encoding="utf-8") as file:
        for line in file:
            parts = line.split()
            if len(parts) == 4:
                rows.append((parts[0], parts[1], parts[2], int(parts[3])))
    return rows


def same_text(a, b):
    """Texts compare with any line-end convention."""
    def norm(text):
        return text.replace("\r\n", "\n").replace("\r", "\n")
    return a is not None and b is not None and norm(a) == norm(b)


# --- running cases -------------------------------------------------------------------------------

def _raise_exit(signum, frame):
    raise SystemExit(f"stopped by signal {signum}")


TOOLS = ("Xvfb", "xdotool", "xwininfo", "xprop", "xclip", "openbox")


def main(cases):
    """Runs each case (a function taking the program and the examples folder) and reports.
    Usage: script PROGRAM EXAMPLES [CASE...]"""
    signal.signal(signal.SIGTERM, _raise_exit)
    signal.signal(signal.SIGHUP, _raise_exit)
    if len(sys.argv) < 3:
        print(f"usage: {sys.argv[0]} PROGRAM EXAMPLES [CASE...]", file=sys.stderr)
        return 2
    program, examples = sys.argv[1], sys.argv[2]
    chosen = sys.argv[3:]
    missing = tool_missing(*TOOLS)
    if missing:
        print("missing tools: " + ", ".join(missing), file=sys.stderr)
        return 1
    if not os.access(program, os.X_OK):
        print(f"no program at {program}", file=sys.stderr)
        return 1
    failed = []
    for case in cases:
        if chosen and case.__name__ not in chosen:
            continue
        log(f"--- {case.__name__}")
        started = time.monotonic()
        try:
            case(program, examples)
        except Failure as error:
            failed.append(case.__name__)
            log(f"FAIL {case.__name__}: {error}")
        except Exception:
            failed.append(case.__name__)
            log(f"FAIL {case.__name__}: unexpected error\n{traceback.format_exc()}")
        else:
            log(f"PASS {case.__name__} ({time.monotonic() - started:.1f} s)")
    if failed:
        log("failed: " + ", ".join(failed))
        return 1
    return 0
