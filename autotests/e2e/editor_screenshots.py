# SPDX-License-Identifier: GPL-3.0-or-later
"""Takes the README's pictures of the editor under Xvfb with openbox: the whole editor window on
a sample test, and its bands picture alone. Not a test; run it by hand after changing the look:
    XDG_RUNTIME_DIR=$(mktemp -d) dbus-run-session -- /usr/bin/python3 \\
        autotests/e2e/editor_screenshots.py build/ormik examples/stress.tst docs
"""

import os
import re
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import framebuffer  # noqa: E402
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
        program_process = subprocess.Popen([program, "--edit", questionnaire], env=env,
                                           start_new_session=True)
        processes.append(program_process)
        title = "Создание теста — " + os.path.basename(questionnaire)

        def x(*argv):
            return subprocess.run(argv, env=env, capture_output=True, text=True).stdout

        window = wait_for("the editor window", lambda: x("xdotool", "search", "--onlyvisible",
                                                           "--name", "^" + title + "$").split(),
                          timeout=20)[0]
        # The main window stands at its design place; the editor goes below and right of it.
        x("xdotool", "windowmove", "--sync", window, "10", "300")
        x("xdotool", "mousemove", "1279", "1023")
        time.sleep(1.5)  # the checker and the picture follow after a pause
        info = x("xwininfo", "-id", window)
        left, top, width, height = (int(re.search(rf"{key}:\s*(-?\d+)", info).group(1)) for key in
                                    ("Absolute upper-left X", "Absolute upper-left Y", "Width",
                                     "Height"))
        screen = os.path.join(fbdir, "Xvfb_screen0")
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
