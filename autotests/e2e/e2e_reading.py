# SPDX-License-Identifier: GPL-3.0-or-later
"""What a test taker sees and reaches in the real program under openbox: the keyboard focus on
the main window at start and back on it whenever another window closes; the step button's last
caption whole on the screen; the result window legible, scrollable to the end of a long verdict,
copyable and never editable; the print dialog in Russian; the About box without a taskbar entry
and without minimise or maximise."""

import os
import re
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import harness  # noqa: E402
import places  # noqa: E402
import questionnaire_file  # noqa: E402
import screen  # noqa: E402
import sessions  # noqa: E402
from harness import Failure, check, wait_for  # noqa: E402

# The step button, in window pixels; its edge is 2 pixels wide.
COMMAND8_RECT = (places.twips(2400), places.twips(7080), places.twips(5415), places.twips(615))
COMMAND8_FACE = (255, 192, 255)
# The result window's text box, in client pixels.
RESULT_TEXT1 = (places.twips(120), places.twips(120), places.twips(5415), places.twips(3975))

VERDICT_LINES = [f"Строка {k} длинного вывода" for k in range(1, 61)] + ["КОНЕЦ ВЫВОДА"]
VERDICT = "\r\n".join(VERDICT_LINES)


def write_test(path):
    """One question, then thresholds that every score of 0 is below: verdict 1, a text of 61
    lines, far longer than the result window shows at once."""
    records = [
        '"Как вы себя чувствуете?","Хорошо",0,"Так себе",0,"Плохо",0',
        '"Ответ","",100,100,100,100,100',
        '"Теперь можно нажать Ответ","{0}","{0}","{0}","{0}","",""'.format(VERDICT),
    ]
    with open(path, "wb") as file:
        file.write("\r\n".join(records).encode("cp1251") + b"\r\n")


def active_window(session):
    out = session.x(["xprop", "-root", "_NET_ACTIVE_WINDOW"], check_status=False)
    match = re.search(r"window id # (0x[0-9a-f]+)", out)
    return int(match.group(1), 16) if match else 0


def wait_active(session, window, what):
    wait_for(f"{what}: the keyboard focus on window {window:#x}",
             lambda: active_window(session) == window, timeout=10)


def keys(session, *names):
    """Types to whatever window has the keyboard focus, as a keyboard does."""
    session.x(["xdotool", "key", "--delay", "60", *names])


def close_by_window_manager(session, window):
    """openbox's own close (Alt+F4) on the focused window, as a user closes it."""
    wait_active(session, window, "before Alt+F4")
    keys(session, "alt+F4")
    wait_for(f"window {window:#x} to close", lambda: not session.is_mapped(window), timeout=10)


def window_property(session, window, name):
    return session.x(["xprop", "-id", str(window), name], check_status=False)


def focus_comes_back(program, examples):
    with sessions.Session(program, window_manager=True, name="focus") as session:
        folder = session.folder("tests")
        write_test(os.path.join(folder, "long.tst"))
        process = session.start_program(cwd=folder)
        main = session.wait_main_window(process)
        # No click first: the window has the focus from the start, and Ctrl+O works.
        wait_active(session, main, "at start")
        for round_ in (1, 2):
            keys(session, "ctrl+o")
            chooser = session.wait_window(places.CHOOSER_TITLE, pid=process.pid)
            close_by_window_manager(session, chooser)
            wait_active(session, main, f"after the chooser closed ({round_})")
        # From Command2, the focus at start: Tab to the options button, then past the print and
        # editor buttons (Command4, Command5) on to Command6, the About box's button.
        keys(session, "Tab", "Return")
        options = session.wait_window(places.OPTIONS_TITLE, pid=process.pid)
        close_by_window_manager(session, options)
        wait_active(session, main, "after the options dialog closed")
        keys(session, "Tab", "Tab", "Tab", "Return")
        about = session.wait_window(places.ABOUT_TITLE, pid=process.pid)
        wait_active(session, about, "the About box shown")
        keys(session, "Return")  # its OK button
        wait_for("the About box to close", lambda: not session.is_mapped(about), timeout=10)
        wait_active(session, main, "after the About box closed")

        # A test by keyboard: the chooser, the file list, Enter on the selected file.
        keys(session, "ctrl+o")
        chooser = session.wait_window(places.CHOOSER_TITLE, pid=process.pid)
        wait_active(session, chooser, "the chooser shown")
        keys(session, "Tab", "Tab", "Down", "Return")
        wait_for("the chooser to hide after Enter on the selected file",
                 lambda: not session.is_mapped(chooser), timeout=10)
        wait_active(session, main, "after the chooser confirmed")
        keys(session, "Return", "Return")  # the step button: the question, then the verdict
        result = session.wait_window(places.RESULT_TITLE, pid=process.pid)
        close_by_window_manager(session, result)
        wait_active(session, main, "after the result window closed")
        check(process.poll() is None, "the program ended")


def ink_columns(image, face, inset):
    """The first and last column inside the inset that hold a pixel of the caption: one that
    stands out from the face colour."""
    columns = []
    for x in range(inset, image.width - inset):
        for y in range(inset, image.height - inset):
            if screen.contrast(image.pixel(x, y), face) > 1.5:
                columns.append(x)
                break
    return (columns[0], columns[-1]) if columns else None


def reading_the_verdict(program, examples):
    with sessions.Session(program, window_manager=True, name="reading") as session:
        folder = session.folder("tests")
        write_test(os.path.join(folder, "long.tst"))
        process = session.start_program(cwd=folder, accessibility=True)
        main = session.wait_main_window(process)
        import a11y
        app = a11y.wait_application(process.pid, timeout=20)

        session.click(main, *places.COMMAND2)
        chooser = session.wait_window(places.CHOOSER_TITLE, pid=process.pid)
        wait_active(session, chooser, "the chooser shown")
        keys(session, "Tab", "Tab", "Down")
        session.click(chooser, *places.CHOOSER_COMMAND1)
        wait_for("the chooser to hide", lambda: not session.is_mapped(chooser), timeout=10)
        session.click(main, *places.COMMAND8)
        session.click(main, *places.CHECKS[0])
        session.click(main, *places.COMMAND8)
        result = session.wait_window(places.RESULT_TITLE, pid=process.pid)

        # The step button's last caption, whole on the screen: no letter touches its edges, and
        # the margins either side of the caption are alike, as a centred caption's are.
        step = wait_for("the step button on at-spi", lambda: a11y.find(
            app, role=a11y.Role.PUSH_BUTTON, name="Выберите следующий тест"), timeout=10)
        check(step is not None, "no step button named «Выберите следующий тест»")
        session.raise_window(main)
        time.sleep(0.3)
        x, y = session.geometry(main)[:2]
        left, top, width, height = COMMAND8_RECT
        picture = screen.grab(session.display, x + left, y + top, width, height)
        inset = 3  # the edge, and a pixel of room
        ink = ink_columns(picture, COMMAND8_FACE, inset)
        if ink is None or ink[0] <= inset or ink[1] >= width - inset - 1 or \
                abs(ink[0] - (width - 1 - ink[1])) > 3:
            path = os.path.join(os.environ.get("TMPDIR", "/tmp"), "ormik-step-button.png")
            picture.save_png(path)
            raise Failure(f"the step button's caption is not whole: ink in columns {ink} of "
                          f"{width}; the screenshot is {path}")

        # The result window's text: dark on light (4.5:1 at least), not greyed out.
        rx, ry = session.geometry(result)[:2]
        left, top, width, height = RESULT_TEXT1
        box = screen.grab(session.display, rx + left, ry + top, width - 20, height)
        counts = box.colours()
        back = max(counts, key=counts.get)
        darkest = max(counts, key=lambda colour: screen.contrast(colour, back))
        ratio = screen.contrast(darkest, back)
        check(ratio >= 4.5, f"the result window's text stands at {ratio:.2f}:1 "
              f"({darkest} on {back}), less than 4.5:1")

        window = wait_for("the result window on at-spi", lambda: next(
            (each for each in a11y.children(app) if a11y.name_of(each) == places.RESULT_TITLE),
            None), timeout=10)
        text = a11y.find(window, roles=(a11y.Role.TEXT, a11y.Role.ENTRY))
        check(text is not None, f"no text in the result window:\n{a11y.dump(window)}")
        check(questionnaire_file.same_text(a11y.text(text), VERDICT), "the result window does not show the "
              "whole verdict")
        # The box's scroll bar, working: held down on its lower arrow it goes to its end.
        bars = [each for each in a11y.find_all(window, role=a11y.Role.SCROLL_BAR)
                if a11y.enabled(each) and a11y.showing(each)]
        check(bars, f"no working scroll bar in the result window:\n{a11y.dump(window)}")
        bar = max(bars, key=lambda each: each.get_maximum_value())

        def position():
            return bar.get_current_value(), bar.get_maximum_value()
        at, end = position()
        check(end > 0 and at == 0, f"the scroll bar stands at {at} of {end} before scrolling: "
              "the verdict is not longer than the window")
        session.move_to(result, left + width - 6, top + height - 6)
        session.x(["xdotool", "mousedown", "1"])
        try:
            wait_for("the scroll bar to reach the verdict's end",
                     lambda: position()[0] == position()[1], timeout=15)
        finally:
            session.x(["xdotool", "mouseup", "1"])

        # Copyable, never editable.
        session.x(["xdotool", "mousemove", "--window", str(result), str(left + 40),
                   str(top + 40), "click", "1"])
        wait_active(session, result, "the result window clicked")
        keys(session, "a", "BackSpace", "Delete", "Return")
        check(questionnaire_file.same_text(a11y.text(text), VERDICT), "keys changed the result window's text")
        # Something else on the clipboard first, from another client, so that only the copy
        # can put the verdict back.
        other = pipe_holding(b"something else")
        try:
            session.start("xclip", ["xclip", "-i", "-selection", "clipboard"], stdin=other)
        finally:
            os.close(other)
        wait_for("xclip to own the clipboard",
                 lambda: session.clipboard() == "something else", timeout=10)
        wait_active(session, result, "before copying")
        keys(session, "ctrl+a", "ctrl+c")
        wait_for("the copied verdict on the clipboard",
                 lambda: questionnaire_file.same_text(session.clipboard(), VERDICT), timeout=10)

        # The print dialog, in Russian.
        session.click(main, *places.twips_centre(4320, 3240, 615, 615))
        dialog = wait_for("the print dialog on at-spi", lambda: next(
            (each for each in a11y.children(app)
             if a11y.find(each, role=a11y.Role.PUSH_BUTTON, name="Отмена") is not None), None),
            timeout=20)
        names = sorted({a11y.name_of(each) for each in a11y.find_all(
            dialog, role=a11y.Role.PUSH_BUTTON) if a11y.name_of(each)})
        check("Печать" in names and "Отмена" in names,
              f"the print dialog's buttons are {names}, not «Печать» and «Отмена»")
        english = [name for name in names if re.search("[A-Za-z]", name)]
        check(not english, f"the print dialog has buttons in English: {english}")
        keys(session, "Escape")
        check(process.poll() is None, "the program ended")


def pipe_holding(data):
    """A pipe's read end that holds data and is closed for writing."""
    read_end, write_end = os.pipe()
    os.write(write_end, data)
    os.close(write_end)
    return read_end


def about_box_under_openbox(program, examples):
    with sessions.Session(program, window_manager=True, name="about") as session:
        process = session.start_program(cwd=session.folder("cwd"))
        main = session.wait_main_window(process)
        session.click(main, *places.COMMAND6)
        about = session.wait_window(places.ABOUT_TITLE, pid=process.pid)
        wait_for("openbox to list the About box's actions", lambda: "_NET_WM_ACTION_CLOSE" in
                 window_property(session, about, "_NET_WM_ALLOWED_ACTIONS"), timeout=10)
        state = window_property(session, about, "_NET_WM_STATE")
        check("_NET_WM_STATE_SKIP_TASKBAR" in state, f"the About box has a taskbar entry: {state}")
        allowed = window_property(session, about, "_NET_WM_ALLOWED_ACTIONS")
        for action in ("_NET_WM_ACTION_MAXIMIZE_HORZ", "_NET_WM_ACTION_MAXIMIZE_VERT"):
            check(action not in allowed, f"openbox offers {action} for the About box: {allowed}")
        # openbox offers to minimise any window from its menu, whatever the window asks; the box
        # comes back at once, as nothing else would bring it back.
        session.x(["xdotool", "windowminimize", str(about)])
        time.sleep(1.0)
        wait_for("the About box to be shown again after a minimise",
                 lambda: session.is_mapped(about), timeout=5)
        harness.stays("the About box stays shown", lambda: session.is_mapped(about), duration=1.0)

if __name__ == "__main__":
    sys.exit(harness.main([focus_comes_back, reading_the_verdict, about_box_under_openbox]))
