# SPDX-License-Identifier: GPL-3.0-or-later
"""The main window on a real X server: its outline, what a press outside it reaches, the drag by
the body with and without a window manager, the disabled step button, and the exit button."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import harness  # noqa: E402
import places  # noqa: E402
import sessions  # noqa: E402
from harness import check, wait_for  # noqa: E402

DRAG = (60, 40)


def _outline_case(program, examples, window_manager):
    what = "under openbox" if window_manager else "with no window manager"
    with sessions.Session(program, window_manager=window_manager, name="outline") as session:
        process = session.start_program(cwd=examples)
        window = session.wait_main_window(process)
        check(session.geometry(window) == places.MAIN_POS + places.MAIN_SIZE,
              f"{what} the main window stands at {session.geometry(window)}, "
              f"not at {places.MAIN_POS + places.MAIN_SIZE}")
        # The body and the tab together: x 157..550, y 157..524.
        expected = (157, 157, 550 - 157, 524 - 157)
        extents = session.shape_extents(window)
        check(extents is not None, f"{what} the main window is not shaped (xwininfo -shape)")
        check(extents == expected, f"{what} the outline's extents are {extents}, expected "
              f"{expected} (x, y, width, height)")
        state = session.x(["xprop", "-id", str(window), "_NET_WM_STATE"], check_status=False)
        check("_NET_WM_STATE_SKIP_TASKBAR" in state,
              f"{what} the main window does not ask to stay out of the taskbar: {state.strip()}")
        if window_manager:
            frame = session.x(["xprop", "-id", str(window), "_NET_FRAME_EXTENTS"],
                              check_status=False)
            check(frame.strip().endswith("= 0, 0, 0, 0"),
                  f"openbox gives the main window a frame: {frame.strip()}")

        # Inside the window's rectangle but outside the outline the pointer is over whatever
        # lies beneath, not over the program; inside the body and the tab it is over the program.
        for point, inside in (((20, 100), False), ((200, 180), False), ((560, 300), False),
                              (places.BODY_MARGIN, True), ((470, 186), True)):
            session.move_to(window, *point)
            if inside:
                check(session.over_window(window), f"{what} at window pixel {point} the "
                      f"pointer is over window {session.pointer()[2]}, not over the main window")
            else:
                check(not session.over_window(window), f"{what} at window pixel {point}, "
                      "outside the outline, the pointer is over the main window")

        # A press and drag outside the outline must not reach the window, so it stays put.
        before = session.geometry(window)
        session.drag(window, (20, 100), DRAG)
        harness.stays(f"{what} the window stays in place after a drag outside its outline",
                  lambda: session.geometry(window) == before, duration=0.5,
                  show=lambda: session.geometry(window)[:2])


def outline_without_window_manager(program, examples):
    _outline_case(program, examples, window_manager=False)


def outline_under_openbox(program, examples):
    _outline_case(program, examples, window_manager=True)


def outline_at_double_scale(program, examples):
    """At a display scale of 2 the outline and the controls grow together: the window, its
    outline and the step button are twice as large. On the 1280 x 1024 screen (640 x 512 at that
    scale) the outline at its designed place would reach past the screen's right and bottom
    edges, so the window stands the least needed up and to the left: its outline ends at the
    screen's edges, exit button and step button in view."""
    with sessions.Session(program, name="scale") as session:
        process = session.start_program(cwd=examples, env={"QT_SCALE_FACTOR": "2"})
        screen_width, screen_height = (int(v) for v in sessions.SCREEN.split("x")[:2])
        # The outline spans window pixels 157 to 549 and 157 to 523, doubled.
        right, bottom = 2 * 550, 2 * 524
        placed = (min(2 * places.MAIN_POS[0], screen_width - right),
                  min(2 * places.MAIN_POS[1], screen_height - bottom))
        doubled = placed + tuple(2 * v for v in places.MAIN_SIZE)

        def window_of_double_size():
            for window in session.windows(pid=process.pid):
                try:
                    if session.geometry(window)[2:] == doubled[2:]:
                        return window
                except harness.Failure:
                    pass
            return None
        window = wait_for("the main window at twice its size", window_of_double_size, timeout=20)
        wait_for(f"the main window at {doubled}", lambda: session.geometry(window) == doubled,
                 timeout=10)
        extents = session.shape_extents(window)
        expected = (314, 314, 2 * (550 - 157), 2 * (524 - 157))
        check(extents == expected, f"at scale 2 the outline's extents are {extents}, expected "
              f"{expected}")
        # The step button (twips 2400, 7080, 5415 x 615) must stand inside the doubled body.
        x, y = 2 * (2400 // 15 + 10), 2 * (7080 // 15 + 10)
        session.move_to(window, x, y)
        check(session.over_window(window), f"at scale 2 window pixel {(x, y)} on the step "
              "button is not over the main window")


def step_button_disabled(program, examples):
    """Before a test is chosen, a click on the step button changes nothing: its caption stays
    "Выбери файл теста" (the runner's first step would set "Следующий вопрос") and at-spi calls
    it not enabled."""
    import a11y  # only this case needs at-spi

    with sessions.Session(program, name="disabled") as session:
        process = session.start_program(cwd=examples, accessibility=True)
        window = session.wait_main_window(process)
        app = a11y.wait_application(process.pid)
        button = a11y.wait_find(app, "the step button", role=a11y.Role.PUSH_BUTTON,
                                 name="Выбери файл теста")
        check(not a11y.enabled(button), "the step button is enabled at start")
        session.click(window, *places.COMMAND8)
        harness.stays("the step button keeps its start caption after a click",
                  lambda: a11y.name_of(button) == "Выбери файл теста", duration=1.0,
                  show=lambda: a11y.name_of(button))
        check(not a11y.enabled(button), "the step button became enabled after a click")


def _drag(session, window, start, button, should_move, what):
    """Drags by DRAG from start (window pixels); then moves the pointer on with no button held,
    which must leave the window where the drag left it."""
    before = session.geometry(window)
    session.drag(window, start, DRAG, button=button)
    expected = (before[0] + DRAG[0], before[1] + DRAG[1]) + before[2:] if should_move else before
    what = f"a drag with button {button} from window pixel {start} {what}"
    if should_move:
        wait_for(f"the window to follow {what} (from {before[:2]} to {expected[:2]})",
                 lambda: session.geometry(window) == expected, timeout=5)
    session.x(["xdotool", "mousemove_relative", "--", "25", "25"])
    harness.stays(f"the window stays at {expected[:2]} after {what} and a move with no button held",
              lambda: session.geometry(window) == expected, duration=0.7,
              show=lambda: session.geometry(window)[:2])


def _drag_case(program, examples, window_manager):
    what = "under openbox" if window_manager else "with no window manager"
    with sessions.Session(program, window_manager=window_manager,
                     name="drag-wm" if window_manager else "drag") as session:
        process = session.start_program(cwd=examples)
        window = session.wait_main_window(process)
        failures = []
        for start, button, should_move, where in (
                (places.BODY_MARGIN, 1, True, "on the body's bottom margin"),
                ((158, 400), 3, True, "on the body's left margin"),
                ((340, 324), 2, True, "between the text area and the first option"),
                (places.TEXT1, 1, False, "on the text area"),
                (places.CHECKS[1], 1, False, "on an option button"),
                (places.COMMAND8, 1, False, "on the step button"),
                # Between Command2 (ends at x 201) and Command5 (starts at x 224).
                ((212, 236), 1, False, "on the tool strip"),
                (places.BODY_MARGIN, 1, True, "on the body's bottom margin again")):
            try:
                _drag(session, window, start, button, should_move, f"{where} {what}")
            except harness.Failure as error:
                failures.append(str(error))
                # Whatever the window does now, the next drag starts from a left click at rest.
                session.x(["xdotool", "click", "1"])
        check(process.poll() is None, f"the program ended during the drags {what}")
        check(not failures, "\n".join(failures))


def drag_without_window_manager(program, examples):
    _drag_case(program, examples, window_manager=False)


def drag_under_openbox(program, examples):
    _drag_case(program, examples, window_manager=True)


def exit_button(program, examples):
    """Command7 ends the program at once, with the chooser, the options dialog and the About box
    open beside the main window."""
    with sessions.Session(program, name="exit") as session:
        process = session.start_program(cwd=examples)
        window = session.wait_main_window(process)
        # With no window manager a click does not raise the main window, and the dialogs may
        # stand over the tool strip: raise it before each click, as a user would.
        for place, title in ((places.COMMAND3, places.OPTIONS_TITLE), (places.COMMAND6, places.ABOUT_TITLE),
                             (places.COMMAND2, places.CHOOSER_TITLE)):
            session.raise_window(window)
            session.click(window, *place)
            session.wait_window(title, pid=process.pid)
        session.raise_window(window)
        session.click(window, *places.COMMAND7)
        status = session.wait_exit(process, "after a click on the exit button", timeout=10)
        check(status == 0, f"the program ended with status {status} after the exit button; its "
              f"output: {session.program_log(process)}")
        left = session.windows(pid=process.pid, visible=False)
        check(not left, f"windows of the ended program remain: {left}")


if __name__ == "__main__":
    sys.exit(harness.main([outline_without_window_manager, outline_under_openbox, outline_at_double_scale,
                       step_button_disabled, drag_without_window_manager, drag_under_openbox,
                       exit_button]))
