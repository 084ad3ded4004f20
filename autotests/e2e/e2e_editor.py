# SPDX-License-Identifier: GPL-3.0-or-later
"""The editor from the tool strip and from the command line: Command5 opens it, a two-question test is typed into it by
keyboard (fields found by their accessible names), «Пройти тест» hands it to the main window,
and the test is taken there by mouse to the verdict its points give. At the end the exit button
asks about the unsaved test before the program ends."""

import os
import re
import shutil
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import harness  # noqa: E402
import places  # noqa: E402
import questionnaire_file  # noqa: E402
import sessions  # noqa: E402
from harness import Failure, check, wait_for  # noqa: E402

COMMAND5 = places.twips_centre(3360, 3240, 615, 615)
EDITOR_NAME = "Создание теста"

QUESTIONS = [
    ("Как вы спите?", ["Плохо", "Так себе", "Хорошо"], ["0", "1", "2"]),
    ("Хватает ли вам сил на день?", ["Нет", "Иногда", "Да, вполне"], ["0", "1,5", "3"]),
]
# Bands 1 < 2 < 4 over sums 0 to 5.
BANDS = ["1", "2", "4"]
VERDICTS = ["Отдохните как следует.", "Есть над чем поработать.", "Неплохо.", "Вы полны сил!"]
# Answer 3 (2 points) and answer 3 (3 points): 5, verdict 4.
ANSWERS = [3, 3]


def journey(program, examples):
    with sessions.Session(program, window_manager=True, name="editor") as session:
        process = session.start_program(accessibility=True)
        main = session.wait_main_window(process)
        import a11y
        app = a11y.wait_application(process.pid, timeout=20)

        session.click(main, *COMMAND5)
        editor_window = session.wait_window("Создание теста — Новый тест", pid=process.pid)
        editor = a11y.wait_find(app, "the editor window on at-spi", name=EDITOR_NAME)
        # A second press shows the same window, never a second one.
        session.click(main, *COMMAND5)
        time.sleep(0.3)
        check(len(session.windows(pid=process.pid, name="Создание теста — Новый тест")) == 1,
              "Command5 pressed twice opened two editor windows")

        def field(name, starts=False):
            return a11y.wait_find(
                editor, f"the field {name!r}",
                where=lambda each: (a11y.name_of(each).startswith(name) if starts
                                    else a11y.name_of(each) == name) and a11y.showing(each)
                and a11y.role(each) != a11y.Role.LABEL)

        # The main window stays on top of others and covers part of the editor: fields get the
        # focus through at-spi, and the keyboard does the typing.
        session.x(["xdotool", "windowactivate", "--sync", str(editor_window)])

        def fill(name, text, starts=False):
            box = field(name, starts)
            a11y.act(box, "SetFocus")
            wait_for(f"the focus on {name!r}",
                     lambda: a11y.states(box).contains(a11y.State.FOCUSED), timeout=5)
            # xdotool types a letter the keyboard map lacks by remapping a spare key, and now
            # and then a letter is lost on the way: what arrived is compared, and typed again.
            expected = text.replace(",", ".") if name.startswith("Баллы") else text
            for attempt in range(3):
                session.x(["xdotool", "key", "ctrl+a", "BackSpace"])
                session.x(["xdotool", "type", "--delay", "25", text])
                try:
                    wait_for(f"{name!r} to hold {expected!r}",
                             lambda: a11y.text(box) == expected, timeout=3)
                    return
                except Failure:
                    harness.log(f"note: {name!r} holds {a11y.text(box)!r}; typing it again")
            raise Failure(f"typing {text!r} into {name!r} gave {a11y.text(box)!r}")

        for number, (question, answers, points) in enumerate(QUESTIONS):
            if number > 0:
                session.x(["xdotool", "key", "alt+Insert"])
                wait_for("a second question in the list",
                         lambda: a11y.find(editor, where=lambda each: a11y.name_of(each)
                                           .startswith("2. ")), timeout=5)
            fill("Текст вопроса", question)
            for k in range(3):
                fill(f"Ответ {k + 1}", answers[k])
                fill(f"Баллы за ответ {k + 1}", points[k])
        # c first, so that the bands ascend at every step.
        for name, value in reversed(list(zip(("Граница a", "Граница b", "Граница c"), BANDS))):
            fill(name, value)
        for k, text in enumerate(VERDICTS):
            fill(f"Вывод {k + 1}", text, starts=True)
        wait_for("the title to show the unsaved changes",
                 lambda: session.title(editor_window).startswith("Создание теста — Новый "
                                                                 "тест*"), timeout=5)
        # fill() has seen the typed comma arrive as the point in «Баллы за ответ 2».

        # By mouse: the button stands clear of the main window.
        x, y, width, height = a11y.extents(a11y.wait_find(
            editor, "the button «Пройти тест»", role=a11y.Role.PUSH_BUTTON,
            where=lambda each: a11y.name_of(each).startswith("Пройти тест")))
        session.move_to_screen(x + width // 2, y + height // 2)
        session.x(["xdotool", "click", "1"])
        step = a11y.wait_find(app, "the step button armed by «Пройти тест»",
                              role=a11y.Role.PUSH_BUTTON, name="Начать тестирование")
        check(a11y.enabled(step), "the step button is not enabled after «Пройти тест»")

        # «Пройти тест» uncovers the main window, where the test is taken by mouse.
        session.move_to(main, *places.COMMAND8)
        wait_for("the main window in front of the editor", lambda: session.over_window(main),
                 timeout=5)
        frame = a11y.find(app, where=lambda each: a11y.name_of(each) == places.MAIN_TITLE
                          and a11y.role(each) != a11y.Role.PUSH_BUTTON)
        text1 = a11y.find(frame, roles=(a11y.Role.TEXT, a11y.Role.ENTRY)) if frame else None

        def shows(what):
            if text1 is None:
                time.sleep(0.3)
                return
            wait_for(f"the text area to show {what!r}",
                     lambda: questionnaire_file.same_text(a11y.text(text1), what), timeout=10)

        # Two presses closer together than the double-click interval (400 ms) take one step: a
        # press follows the one before at a person's pace.
        last_press = [0.0]

        def step():
            time.sleep(max(0.0, last_press[0] + 0.5 - time.monotonic()))
            session.click(main, *places.COMMAND8)
            last_press[0] = time.monotonic()

        step()
        shows(QUESTIONS[0][0])
        for k, answer in enumerate(ANSWERS):
            session.click(main, *places.CHECKS[answer - 1])
            step()
            shows(QUESTIONS[k + 1][0] if k + 1 < len(QUESTIONS)
                  else "Тест окончен. Нажмите кнопку, чтобы узнать результат.")
        step()  # past the closing screen
        try:
            wait_for("verdict 4 on the clipboard",
                     lambda: questionnaire_file.same_text(session.clipboard(), VERDICTS[3]), timeout=10)
        except Failure:
            raise Failure(f"the clipboard holds {session.clipboard()!r}, expected "
                          f"{VERDICTS[3]!r}; the program said {session.program_log(process)}") \
                from None
        session.wait_window(places.RESULT_TITLE, pid=process.pid)

        # The exit button asks about the unsaved test; «Не сохранять» lets the program end.
        session.raise_window(main)
        session.click(main, *places.COMMAND7)
        asked = a11y.wait_find(app, "the question «Сохранить изменения?»",
                               where=lambda each: a11y.name_of(each) == "Не сохранять"
                               and a11y.showing(each))
        check(process.poll() is None, "the program ended before asking about the unsaved test")
        a11y.press(asked)
        # A clean end, not one that frees something twice on the way out.
        status = session.wait_exit(process, "the exit button after «Не сохранять»")
        check(status == 0, f"the program ended with status {status} after «Не сохранять»")


def _frame_extents(session, window):
    """(left, right, top, bottom) of the window manager's frame around the window."""
    def probe():
        out = session.x(["xprop", "-id", str(window), "_NET_FRAME_EXTENTS"], check_status=False)
        match = re.search(r"=\s*(\d+),\s*(\d+),\s*(\d+),\s*(\d+)", out)
        return tuple(int(g) for g in match.groups()) if match else None
    return wait_for(f"the frame extents of window {window:#x}", probe, timeout=10)


def fits_the_screen(program, examples):
    """At 1024×768 and 1280×1024 the editor with its frame lies on the screen, below or beside
    the main window's tool strip: Command6 and Command5 are still pressed by clicks at their
    designed places after Command5 opened it, and each press arrives."""
    for screen in ("1024x768x24", "1280x1024x24"):
        width, height = (int(n) for n in screen.split("x")[:2])
        with sessions.Session(program, window_manager=True, name="fit", screen=screen) as session:
            process = session.start_program()
            main = session.wait_main_window(process)
            session.click(main, *COMMAND5)
            title = "Создание теста — Новый тест"
            editor = session.wait_window(title, pid=process.pid)
            left, right, top, bottom = _frame_extents(session, editor)

            seen = []

            def on_screen():
                x, y, w, h = session.geometry(editor)
                seen[:] = [(x, y, w, h)]
                return x - left >= 0 and y - top >= 0 and x + w + right <= width and \
                    y + h + bottom <= height and (x, y, w, h)
            try:
                where = wait_for(f"the editor with its frame on the {width}×{height} screen",
                                 on_screen, timeout=10)
            except Failure as failure:
                raise Failure(f"{failure}; client area at {seen}, frame {left, right, top, bottom}")
            # The About box opens from its button while the editor is open ...
            session.click(main, *places.COMMAND6)
            try:
                session.wait_window(places.ABOUT_TITLE, pid=process.pid)
            except Failure as failure:
                raise Failure(f"{failure}; on {screen} the editor's client area at {where}, "
                              f"the main window's at {session.geometry(main)}")
            # ... and Command5 again reaches its button, not the editor's frame: with the editor
            # minimised, its press brings the one editor back.
            session.x(["xdotool", "windowminimize", "--sync", str(editor)])
            wait_for("the editor minimised", lambda: not session.is_mapped(editor), timeout=10)
            session.raise_window(main)  # over the About box, as a user would bring it
            session.x(["xdotool", "mousemove", "--window", str(main), *map(str, COMMAND5)])
            check(session.over_window(main), f"on {screen} the pointer at Command5 is not over "
                  f"the main window (the editor's client area at {where})")
            session.click(main, *COMMAND5)
            wait_for(f"the editor shown again by a second Command5 on {screen}",
                     lambda: session.is_mapped(editor), timeout=10)
            check(len(session.windows(pid=process.pid, name=title)) == 1,
                  "Command5 pressed twice opened two editor windows")
            session.click(main, *places.COMMAND7)
            status = session.wait_exit(process, f"the exit button on {screen}")
            check(status == 0, f"the program ended with status {status} on {screen}")


def edit_on_the_command_line(program, examples):
    """`ormik --edit FILE` starts with the main window and the editor open on that file."""
    with sessions.Session(program, window_manager=True, name="edit") as session:
        shutil.copy(os.path.join(examples, "stress.tst"), session.path("tests", "stress.tst"))
        process = session.start("ormik", [session.program, "--edit",
                                          session.path("tests", "stress.tst")])
        session.wait_main_window(process)
        session.wait_window("Создание теста — stress.tst", pid=process.pid, timeout=20)


if __name__ == "__main__":
    sys.exit(harness.main([journey, fits_the_screen, edit_on_the_command_line]))
