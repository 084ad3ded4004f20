# SPDX-License-Identifier: GPL-3.0-or-later
"""Drives the real program from outside under Xvfb: checks, waiting, and running the cases.

The parts: harness (this), sessions (a display and its processes), xwindows (X clients on that
display: windows, mouse, keys, clipboard), host (processes and folders of this machine),
questionnaire_file (reading the .tst files the cases use), places (where the controls are).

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
import shutil
import signal
import sys
import time
import traceback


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
