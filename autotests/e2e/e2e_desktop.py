# SPDX-License-Identifier: GPL-3.0-or-later
"""The program as a desktop meets it: a click on the body whose release comes with the press,
a test named on the command line, and a test handed to the copy that already runs."""

import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import e2e  # noqa: E402
from e2e import check, wait_for  # noqa: E402


def fast_click_under_openbox(program, examples):
    """A click on the body whose release comes almost with the press (xdotool click, a tap on a
    touchpad) must not leave the window following the pointer with no button held."""
    with e2e.Session(program, window_manager=True, name="tap") as session:
        process = session.start_program(cwd=examples)
        window = session.wait_main_window(process)
        failures = []
        for attempt in range(5):
            before = session.geometry(window)
            session.click(window, *e2e.BODY_MARGIN)
            time.sleep(0.2)
            session.x(["xdotool", "mousemove_relative", "--", "40", "30"])
            try:
                e2e.stays(f"the window stays at {before[:2]} after tap {attempt + 1} on the body "
                          "and a move with no button held",
                          lambda: session.geometry(window) == before, duration=0.7,
                          show=lambda: session.geometry(window)[:2])
            except e2e.Failure as error:
                failures.append(str(error))
                session.x(["xdotool", "click", "1"])  # ends the stuck move for the next try
        check(not failures, "\n".join(failures))
        # A real drag still moves the window after the taps.
        before = session.geometry(window)
        session.drag(window, e2e.BODY_MARGIN, (50, 20))
        wait_for("the window to follow a drag after the taps",
                 lambda: session.geometry(window)[:2] == (before[0] + 50, before[1] + 20),
                 timeout=5)


if __name__ == "__main__":
    sys.exit(e2e.main([fast_click_under_openbox]))
