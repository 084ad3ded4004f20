# SPDX-License-Identifier: GPL-3.0-or-later
"""The single-instance guard of the real program: a second copy warns and ends, copies started
in one instant leave one main window, a crashed copy's lock does not block the next start, and
another user's runtime folder is not blocked."""

import os
import signal
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import harness  # noqa: E402
import places  # noqa: E402
import sessions  # noqa: E402
from harness import check, wait_for  # noqa: E402


def _warning_text(pid):
    """The warning box's title, text and buttons as at-spi shows them."""
    import a11y

    app = a11y.wait_application(pid)
    box = a11y.wait_find(app, f"the window {places.GUARD_TITLE!r} on at-spi",
                         where=lambda each: each.get_parent() is not None
                         and a11y.role(each.get_parent()) == a11y.Role.APPLICATION
                         and a11y.name_of(each) == places.GUARD_TITLE)
    labels = [a11y.name_of(each) for each in a11y.find_all(box, role=a11y.Role.LABEL)]
    labels += [a11y.text(each) for each in a11y.find_all(box, role=a11y.Role.LABEL)
               if not a11y.name_of(each)]
    buttons = [a11y.name_of(each) for each in a11y.find_all(box, role=a11y.Role.PUSH_BUTTON)]
    windows = [a11y.name_of(each) for each in a11y.children(app) if a11y.showing(each)]
    return labels, buttons, windows, a11y.dump(box)


def second_copy_warns(program, examples):
    with sessions.Session(program, name="second") as session:
        first = session.start_program(cwd=examples)
        main = session.wait_main_window(first)
        position = session.geometry(main)
        second = session.start_program(cwd=examples, accessibility=True)
        box = session.wait_window(places.GUARD_TITLE, pid=second.pid)
        labels, buttons, windows, tree = _warning_text(second.pid)
        check(places.GUARD_TEXT in labels, f"the warning box does not say {places.GUARD_TEXT!r}; "
              f"at-spi shows:\n{tree}")
        check([name.replace("&", "") for name in buttons] == ["OK"],
              f"the warning box's buttons are {buttons}, not one OK button")
        check(windows == [places.GUARD_TITLE], f"the second copy shows the windows {windows}, "
              "not the warning box alone")
        check(session.main_windows(second.pid) == [],
              "the second copy shows a main window beside its warning")
        session.key(box, "Return")
        status = session.wait_exit(second, "the second copy after OK on its warning", 10)
        check(status == 0, f"the second copy ended with status {status}")
        check(first.poll() is None, "the first copy ended when the second one started")
        check(session.main_windows(first.pid) == [main] and session.geometry(main) == position,
              "the first copy's main window changed while the second copy warned")


def second_copy_ok_by_mouse(program, examples):
    """The same warning dismissed by a click on its OK button (bottom right of the box)."""
    with sessions.Session(program, name="second-mouse") as session:
        first = session.start_program(cwd=examples)
        session.wait_main_window(first)
        second = session.start_program(cwd=examples, accessibility=True)
        session.wait_window(places.GUARD_TITLE, pid=second.pid)
        import a11y
        app = a11y.wait_application(second.pid)
        ok = a11y.wait_find(app, "the OK button of the warning", role=a11y.Role.PUSH_BUTTON,
                            where=lambda each: a11y.name_of(each).replace("&", "") == "OK")
        x, y, width, height = a11y.extents(ok)
        session.move_to_screen(x + width // 2, y + height // 2)
        session.x(["xdotool", "click", "1"])
        status = session.wait_exit(second, "the second copy after a click on OK", 10)
        check(status == 0, f"the second copy ended with status {status}")
        check(first.poll() is None, "the first copy ended")


def copies_started_together(program, examples):
    """Five copies released in one instant: exactly one shows its main window, every other one
    shows the warning and ends after OK."""
    count = 5
    with sessions.Session(program, name="together") as session:
        copies = session.start_together("ormik-together", [session.program], count,
                                        cwd=examples)

        def settled():
            mains = [(copy.pid, window) for copy in copies if copy.poll() is None
                     for window in session.main_windows(copy.pid)]
            boxes = [copy.pid for copy in copies if copy.poll() is None
                     and session.windows(pid=copy.pid, name=places.GUARD_TITLE)]
            return (mains, boxes) if len(mains) + len(boxes) >= count else None

        mains, boxes = wait_for(f"{count} copies to show a main window or a warning each",
                                settled, timeout=40, interval=0.2)
        check(len(mains) == 1, f"{len(mains)} copies show a main window: {mains}; "
              f"{len(boxes)} show the warning")
        check(len(boxes) == count - 1, f"{len(boxes)} copies show the warning, "
              f"expected {count - 1}")
        winner = mains[0][0]
        for copy in copies:
            if copy.pid != winner:
                box = session.windows(pid=copy.pid, name=places.GUARD_TITLE)[0]
                session.key(box, "Return")
                session.wait_exit(copy, f"copy {copy.pid} after OK on its warning", 10)
        running = [copy.pid for copy in copies if copy.poll() is None]
        check(running == [winner], f"copies still running: {running}, expected only {winner}")
        check(len(session.main_windows(winner)) == 1, "the running copy lost its main window")


def start_after_kill(program, examples):
    """A copy killed with SIGKILL leaves its lock behind; the next start reclaims it."""
    with sessions.Session(program, name="kill") as session:
        first = session.start_program(cwd=examples)
        session.wait_main_window(first)
        os.kill(first.pid, signal.SIGKILL)
        first.wait(10)
        wait_for("the killed copy's windows to go", lambda: not session.windows(pid=first.pid))
        second = session.start_program(cwd=examples)
        window = session.wait_main_window(second)
        check(not session.windows(name=places.GUARD_TITLE),
              "the start after SIGKILL shows the warning box")
        check(session.is_mapped(window), "the start after SIGKILL shows no main window")


def other_user_not_blocked(program, examples):
    """A copy with a runtime folder of its own (another user's session) is not blocked by the
    first copy's lock."""
    with sessions.Session(program, name="user") as session:
        first = session.start_program(cwd=examples)
        session.wait_main_window(first)
        other = session.start_program(cwd=examples, runtime_dir=session.new_runtime_dir())
        try:
            session.wait_main_window(other)
        except harness.Failure as error:
            warned = session.windows(pid=other.pid, name=places.GUARD_TITLE)
            raise harness.Failure(f"a copy with another runtime folder is blocked: {error}"
                              + (" (it shows the warning box)" if warned else "")) from None
        check(first.poll() is None, "the first copy ended")


if __name__ == "__main__":
    sys.exit(harness.main([second_copy_warns, second_copy_ok_by_mouse, copies_started_together,
                       start_after_kill, other_user_not_blocked]))
