# SPDX-License-Identifier: GPL-3.0-or-later
"""The program as a desktop meets it: a click on the body whose release comes with the press,
a test named on the command line (also by a name in Windows-1251 bytes), and a test or the
editor handed to the copy that already runs."""

import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import harness  # noqa: E402
import places  # noqa: E402
import sessions  # noqa: E402
from harness import check, wait_for  # noqa: E402
from questionnaire_file import QuestionnaireFile, same_text  # noqa: E402


def fast_click_under_openbox(program, examples):
    """A click on the body whose release comes almost with the press (xdotool click, a tap on a
    touchpad) must not leave the window following the pointer with no button held."""
    with sessions.Session(program, window_manager=True, name="tap") as session:
        process = session.start_program(cwd=examples)
        window = session.wait_main_window(process)
        failures = []
        for attempt in range(5):
            before = session.geometry(window)
            session.click(window, *places.BODY_MARGIN)
            time.sleep(0.2)
            session.x(["xdotool", "mousemove_relative", "--", "40", "30"])
            try:
                harness.stays(f"the window stays at {before[:2]} after tap {attempt + 1} on the body "
                          "and a move with no button held",
                          lambda: session.geometry(window) == before, duration=0.7,
                          show=lambda: session.geometry(window)[:2])
            except harness.Failure as error:
                failures.append(str(error))
                session.x(["xdotool", "click", "1"])  # ends the stuck move for the next try
        check(not failures, "\n".join(failures))
        # A real drag still moves the window after the taps.
        before = session.geometry(window)
        session.drag(window, places.BODY_MARGIN, (50, 20))
        wait_for("the window to follow a drag after the taps",
                 lambda: session.geometry(window)[:2] == (before[0] + 50, before[1] + 20),
                 timeout=5)


SAMPLE = "stress.tst"


def _step_button(app, caption):
    import a11y
    return a11y.wait_find(app, f"the step button reading {caption!r}",
                          role=a11y.Role.PUSH_BUTTON, name=caption)


def _text_area(app):
    import a11y
    return a11y.wait_find(app, "the text area", roles=(a11y.Role.TEXT, a11y.Role.ENTRY))


def _start_with(session, argv, cwd, accessibility=True, runtime_dir=None):
    """The program started with arguments, as a file manager or a shell starts it."""
    env = {}
    if accessibility:
        env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"
        import a11y
        a11y.applications()
    if runtime_dir:
        env["XDG_RUNTIME_DIR"] = runtime_dir
    return session.start("ormik", [session.program, *argv], cwd=cwd, env=env)


def file_on_the_command_line(program, examples):
    """`ormik FILE.tst`, by a name relative to the folder it starts in: the test is open and the
    step button armed; a press shows the test's first question."""
    import a11y
    first_question = QuestionnaireFile(os.path.join(examples, SAMPLE)).questions[0][0]
    with sessions.Session(program, name="argument") as session:
        process = _start_with(session, [SAMPLE], cwd=examples)
        window = session.wait_main_window(process)
        app = a11y.wait_application(process.pid)
        button = _step_button(app, "Начать тестирование")
        check(a11y.enabled(button), "the step button is armed but not enabled")
        session.click(window, *places.COMMAND8)
        text = _text_area(app)
        wait_for(f"the text area to show the first question {first_question!r}",
                 lambda: same_text(a11y.text(text), first_question), timeout=10)
        check(process.poll() is None, "the program ended after the first step")


def utf8_file_without_the_mark(program, examples):
    """A test saved as UTF-8 without the byte order mark, as most Linux editors save it, shows
    its first question as written, not garbled."""
    import a11y
    sample = QuestionnaireFile(os.path.join(examples, SAMPLE))
    with sessions.Session(program, name="utf8-argument") as session:
        folder = session.folder("tests")
        with open(os.path.join(examples, SAMPLE), "rb") as source:
            text = source.read().decode("cp1251")
        with open(os.path.join(folder, "utf8.tst"), "wb") as file:
            file.write(text.encode("utf-8"))
        process = _start_with(session, ["utf8.tst"], cwd=folder)
        window = session.wait_main_window(process)
        app = a11y.wait_application(process.pid)
        _step_button(app, "Начать тестирование")
        session.click(window, *places.COMMAND8)
        area = _text_area(app)
        first = sample.questions[0][0]
        wait_for(f"the text area to show the first question {first!r}",
                 lambda: same_text(a11y.text(area), first), timeout=10)


def double_click_on_the_step_button(program, examples):
    """A real double-click on the step button (two clicks 80 ms apart) takes one step: the text
    area shows question 2, not question 3; a click at a person's pace then takes the next."""
    import a11y
    questions = QuestionnaireFile(os.path.join(examples, SAMPLE)).questions
    with sessions.Session(program, window_manager=True, name="double-click") as session:
        process = _start_with(session, [SAMPLE], cwd=examples)
        window = session.wait_main_window(process)
        app = a11y.wait_application(process.pid)
        _step_button(app, "Начать тестирование")
        text = _text_area(app)
        session.click(window, *places.COMMAND8)
        wait_for("question 1", lambda: same_text(a11y.text(text), questions[0][0]), timeout=10)
        time.sleep(0.6)
        session.x(["xdotool", "mousemove", "--window", str(window), *map(str, places.COMMAND8),
                   "click", "--repeat", "2", "--delay", "80", "1"])
        wait_for("question 2", lambda: same_text(a11y.text(text), questions[1][0]), timeout=10)
        harness.stays("the text area keeps question 2 after the double-click",
                      lambda: same_text(a11y.text(text), questions[1][0]), duration=0.8,
                      show=lambda: a11y.text(text))
        session.click(window, *places.COMMAND8)
        wait_for("question 3 after a click at a person's pace",
                 lambda: same_text(a11y.text(text), questions[2][0]), timeout=10)


def unopenable_file_on_the_command_line(program, examples):
    """A file that cannot be opened: the program starts as without one, and says why on its
    standard error."""
    import a11y
    with sessions.Session(program, name="bad-argument") as session:
        folder = session.folder("tests")
        process = _start_with(session, [os.path.join(folder, "missing.tst")], cwd=folder)
        session.wait_main_window(process)
        app = a11y.wait_application(process.pid)
        button = _step_button(app, "Выбери файл теста")
        check(not a11y.enabled(button), "the step button is enabled with no test open")
        wait_for("the program to say on standard error why the file did not open",
                 lambda: "missing.tst: нет такого файла" in session.program_log(process),
                 timeout=5)


def file_handed_to_the_running_copy(program, examples):
    """With a copy running, `ormik FILE.tst` hands the file to it and ends at once without the
    guard's message; the running copy opens it, arms the step button and comes to the front.
    A file it cannot open is reported by the second copy, and the running copy is unchanged."""
    import a11y
    with sessions.Session(program, window_manager=True, name="handover") as session:
        runtime = session.new_runtime_dir()
        first = _start_with(session, [], cwd=examples, runtime_dir=runtime)
        main = session.wait_main_window(first)
        app = a11y.wait_application(first.pid)
        _step_button(app, "Выбери файл теста")
        # Something else has the focus when the file comes, as a file manager would.
        other = session.start("xmessage", ["xmessage", "-geometry", "+0+0", "elsewhere"])
        other_window = session.wait_window("xmessage")
        session.x(["xdotool", "windowactivate", "--sync", str(other_window)], check_status=False)

        def active():
            out = session.x(["xdotool", "getactivewindow"], check_status=False).strip()
            return out and session.toplevel(int(out)) == session.toplevel(main)
        wait_for("another window to have the focus", lambda: not active(), timeout=5)

        second = _start_with(session, [SAMPLE], cwd=examples, accessibility=False,
                             runtime_dir=runtime)
        status = session.wait_exit(second, "the second copy that handed over its file", 10)
        check(status == 0, f"the second copy ended with status {status}: "
              f"{session.program_log(second)}")
        check(not session.windows(name=places.GUARD_TITLE), "a guard's message is shown")
        button = _step_button(app, "Начать тестирование")
        check(a11y.enabled(button), "the handed-over test left the step button disabled")
        wait_for("the running copy to come to the front", active, timeout=5)

        third = _start_with(session, [os.path.join(examples, "missing.tst")], cwd=examples,
                            accessibility=False, runtime_dir=runtime)
        status = session.wait_exit(third, "the copy that handed over a missing file", 10)
        check(status == 1, f"the copy that handed over a missing file ended with {status}")
        check("missing.tst: нет такого файла" in session.program_log(third),
              f"it did not say why: {session.program_log(third)!r}")
        check(not session.windows(name=places.GUARD_TITLE), "a guard's message is shown")
        check(a11y.name_of(button) == "Начать тестирование",
              "the running copy's step button changed after a file it could not open")
        check(first.poll() is None, "the running copy ended")


def editor_handed_to_the_running_copy(program, examples):
    """With a copy running, `ormik --edit` (the desktop's «Создать тест») opens the editor in
    that copy and ends without the guard's message; `ormik --edit FILE` then opens the file in
    that editor."""
    editor = "Создание теста — "
    with sessions.Session(program, window_manager=True, name="edit-handover") as session:
        runtime = session.new_runtime_dir()
        first = _start_with(session, [], cwd=examples, accessibility=False, runtime_dir=runtime)
        session.wait_main_window(first)
        second = _start_with(session, ["--edit"], cwd=examples, accessibility=False,
                             runtime_dir=runtime)
        status = session.wait_exit(second, "the copy that handed over --edit", 10)
        check(status == 0, f"the copy that handed over --edit ended with {status}: "
              f"{session.program_log(second)}")
        check(not session.windows(name=places.GUARD_TITLE), "a guard's message is shown")
        session.wait_window(editor + "Новый тест", pid=first.pid, timeout=10)

        third = _start_with(session, ["--edit", SAMPLE], cwd=examples, accessibility=False,
                            runtime_dir=runtime)
        status = session.wait_exit(third, "the copy that handed over --edit FILE", 10)
        check(status == 0, f"the copy that handed over --edit FILE ended with {status}")
        session.wait_window(editor + SAMPLE, pid=first.pid, timeout=10)
        check(len(session.windows(pid=first.pid, name=editor + SAMPLE)) == 1,
              "the running copy shows more than one editor")
        check(not session.windows(name=places.GUARD_TITLE), "a guard's message is shown")
        check(first.poll() is None, "the running copy ended")


def windows_1251_name_on_the_command_line(program, examples):
    """A test whose name is in Windows-1251 bytes, as from an old archive, opens when named on
    the command line, and when handed to the running copy."""
    import a11y
    with sessions.Session(program, name="cp1251-argument") as session:
        folder = os.fsencode(session.folder("old"))
        with open(os.path.join(examples, SAMPLE), "rb") as sample:
            content = sample.read()
        names = ["тест".encode("cp1251") + b".tst", "вопросы".encode("cp1251") + b".tst"]
        for name in names:
            with open(os.path.join(folder, name), "wb") as copy:
                copy.write(content)
        runtime = session.new_runtime_dir()
        first = _start_with(session, [names[0]], cwd=folder, runtime_dir=runtime)
        session.wait_main_window(first)
        app = a11y.wait_application(first.pid)
        button = _step_button(app, "Начать тестирование")
        check(a11y.enabled(button), "the test named in Windows-1251 bytes did not open")

        second = _start_with(session, [os.path.join(folder, names[1])], cwd=folder,
                             accessibility=False, runtime_dir=runtime)
        status = session.wait_exit(second, "the copy that handed over a Windows-1251 name", 10)
        check(status == 0, f"the copy that handed over a Windows-1251 name ended with {status}: "
              f"{session.program_log(second)}")
        check(not session.windows(name=places.GUARD_TITLE), "a guard's message is shown")

        # The editor too opens it, handed over to the running copy.
        third = _start_with(session, ["--edit", names[0]], cwd=folder, accessibility=False,
                            runtime_dir=runtime)
        status = session.wait_exit(third, "the copy that handed over --edit with that name", 10)
        check(status == 0, f"the copy that handed over --edit ended with {status}")
        opened = ["xdotool", "search", "--onlyvisible", "--pid", str(first.pid), "--name",
                  r"^Создание теста — .+\.tst$"]
        wait_for("the editor to open the test named in Windows-1251",
                 lambda: session.x(opened, check_status=False).split(), timeout=10)
        check(not session.windows(name="Создание теста"),
              "the editor warns that it could not open the file")


if __name__ == "__main__":
    sys.exit(harness.main([fast_click_under_openbox, file_on_the_command_line,
                           double_click_on_the_step_button,
                           unopenable_file_on_the_command_line, file_handed_to_the_running_copy,
                           editor_handed_to_the_running_copy, utf8_file_without_the_mark,
                           windows_1251_name_on_the_command_line]))
