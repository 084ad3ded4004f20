# SPDX-License-Identifier: GPL-3.0-or-later
"""Where a screen reader or magnifier is told the main window stands: at-spi's extents of the
window and of a control in it agree with X's own place for the window from the moment at-spi
shows it, start after start under openbox (the place a window manager gives is learnt in a
race, so a single start proves little)."""

import os
import signal
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import harness  # noqa: E402
import places  # noqa: E402
import sessions  # noqa: E402
from harness import check, stays, wait_for  # noqa: E402

STARTS = 10
# Command8, the step button, in the window's own pixels.
STEP_BUTTON = (160, 472)


def _main_frame(app):
    import a11y
    for window in a11y.children(app):
        if a11y.name_of(window) == places.MAIN_TITLE and a11y.showing(window):
            return window
    return None


def extents_agree_with_x_from_the_start(program, examples):
    import a11y
    with sessions.Session(program, window_manager=True, name="extents") as session:
        runtime = session.new_runtime_dir()
        for start in range(1, STARTS + 1):
            process = session.start_program(cwd=examples, accessibility=True, runtime_dir=runtime)
            main = session.wait_main_window(process)
            app = a11y.wait_application(process.pid, timeout=20)
            frame = wait_for("the main window on at-spi", lambda: _main_frame(app), timeout=20)
            step = a11y.wait_find(frame, "the step button on at-spi",
                                  role=a11y.Role.PUSH_BUTTON, name="Выбери файл теста")
            x, y, width, height = session.geometry(main)
            check((x, y) == places.MAIN_POS,
                  f"start {start}: X has the main window at {(x, y)}, not {places.MAIN_POS}")

            def agree():
                frame_box = a11y.extents(frame)
                step_box = a11y.extents(step)
                return (tuple(frame_box[:2]) == (x, y)
                        and tuple(step_box[:2]) == (x + STEP_BUTTON[0], y + STEP_BUTTON[1]))

            stays(f"start {start}: at-spi's extents where X has the window ({x}, {y})", agree,
                  duration=0.5,
                  show=lambda: (a11y.extents(frame), a11y.extents(step)))
            os.kill(process.pid, signal.SIGTERM)
            status = session.wait_exit(process, f"the program of start {start}", 10)
            check(status == 0, f"start {start}: the program ended with status {status}")


if __name__ == "__main__":
    sys.exit(harness.main([extents_agree_with_x_from_the_start]))
