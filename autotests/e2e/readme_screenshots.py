# SPDX-License-Identifier: GPL-3.0-or-later
"""Takes the README's pictures under Xvfb with openbox: the main window in the middle of a sample
test, the whole editor window on it, and the editor's bands picture alone. Not a test; run it by
hand after changing the look:
    XDG_RUNTIME_DIR=$(mktemp -d) dbus-run-session -- /usr/bin/python3 \\
        autotests/e2e/readme_screenshots.py build/ormik examples/stress.tst docs
"""

import os
import re
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import framebuffer  # noqa: E402
import places  # noqa: E402
from harness import wait_for  # noqa: E402


def main(program, questionnaire, out):
    fbdir = tempfile.mkdtemp(prefix="ormik-shots-")
    read_end, write_end = os.pipe()
    processes = []
    try:
        processes.append(subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24", "-fbdir", fbdir,
             "-nolisten", "tcp"], pass_fds=(write_end,), stderr=subprocess.DEVNULL,
            start_new_session=True))
        os.close(write_end)
        number = b""
        while not number.endswith(b"\n"):
            number += os.read(read_end, 16)
        env = dict(os.environ, DISPLAY=":" + number.decode().strip(), QT_QPA_PLATFORM="xcb",
                   LANG="C.UTF-8", LC_ALL="C.UTF-8", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
                   XDG_RUNTIME_DIR=tempfile.mkdtemp(prefix="runtime-"))
        os.chmod(env["XDG_RUNTIME_DIR"], 0o700)
        import a11y  # the accessibility bus must be up before the program starts
        a11y.applications()
        processes.append(subprocess.Popen(["openbox", "--sm-disable"], env=env,
                                          stderr=subprocess.DEVNULL, start_new_session=True))
        time.sleep(1)
        screen = os.path.join(fbdir, "Xvfb_screen0")

        def x(*argv):
            return subprocess.run(argv, env=env, capture_output=True, text=True).stdout

        # The main window on the second question, its second answer chosen.
        taker = subprocess.Popen([program, questionnaire], env=env, start_new_session=True)
        processes.append(taker)
        main_window = wait_for("the main window", lambda: x(
            "xdotool", "search", "--onlyvisible", "--name", "^" + places.MAIN_TITLE + "$").split(),
            timeout=20)[0]
        for place in (places.COMMAND8, places.CHECKS[0], places.COMMAND8, places.CHECKS[1]):
            x("xdotool", "mousemove", "--window", main_window, *map(str, place), "click", "1")
            time.sleep(0.7)  # slower than a double-click, which takes one step
        x("xdotool", "mousemove", "1279", "1023")
        time.sleep(0.5)
        # Only the outline's box: the rest of the window's rectangle is not the window's.
        info = x("xwininfo", "-shape", "-id", main_window)
        left, top = (int(re.search(rf"{key}:\s*(-?\d+)", info).group(1)) for key in
                     ("Absolute upper-left X", "Absolute upper-left Y"))
        w, h, dx, dy = map(int, re.search(r"Window shape extents:\s*(\d+)x(\d+)([+-]\d+)([+-]\d+)",
                                          info).groups())
        framebuffer.save_region(screen, os.path.join(out, "main_window.png"), left + dx, top + dy,
                                w, h)
        taker.terminate()
        taker.wait(5)

        program_process = subprocess.Popen([program, "--edit", questionnaire], env=env,
                                           start_new_session=True)
        processes.append(program_process)
        title = "Создание теста — " + os.path.basename(questionnaire)

        window = wait_for("the editor window", lambda: x("xdotool", "search", "--onlyvisible",
                                                           "--name", "^" + title + "$").split(),
                          timeout=20)[0]
        # The main window stands where it opens; the editor goes below and right of it.
        x("xdotool", "windowmove", "--sync", window, "10", "300")
        x("xdotool", "mousemove", "1279", "1023")
        time.sleep(1.5)  # the checker and the picture follow after a pause
        info = x("xwininfo", "-id", window)
        left, top, width, height = (int(re.search(rf"{key}:\s*(-?\d+)", info).group(1)) for key in
                                    ("Absolute upper-left X", "Absolute upper-left Y", "Width",
                                     "Height"))
        framebuffer.save_region(screen, os.path.join(out, "editor.png"), left, top, width, height)

        app = a11y.wait_application(program_process.pid, timeout=20)
        picture = a11y.wait_find(app, "the bands picture", name="Рисунок выводов")
        px, py, pw, ph = a11y.extents(picture)
        framebuffer.save_region(screen, os.path.join(out, "editor_bands.png"), px, py, pw, ph)
    finally:
        for process in reversed(processes):
            process.terminate()
            process.wait(5)


if __name__ == "__main__":
    main(*sys.argv[1:4])
