# SPDX-License-Identifier: GPL-3.0-or-later
"""The road of two tests in one run of the real program, by mouse: the chooser from the tool
strip, a file picked and confirmed, every question answered, the verdict read from the clipboard
while the program runs and shown in the result window; then a second test, confirmed with one
press, whose verdict does not carry the first test's score; at last the exit button.

at-spi is used only to look: where the file list's rows are, what the text area shows (to wait
for each step instead of sleeping), what the chooser's label and the result window show."""

import os
import shutil
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import harness  # noqa: E402
import places  # noqa: E402
import questionnaire_file  # noqa: E402
import sessions  # noqa: E402
from harness import Failure, check, wait_for  # noqa: E402


def pick(rows, name, verdict):
    """The answers of examples/answers.txt for that file that reach that verdict."""
    for file, digits, score, number in rows:
        if file == name and number == verdict:
            return digits, score
    raise Failure(f"examples/answers.txt has no row for {name} with verdict {verdict}")


class Observer:
    """The program as at-spi shows it; every method answers None when at-spi shows nothing."""

    def __init__(self, pid):
        try:
            import a11y
            self.a11y = a11y
            self.app = a11y.wait_application(pid, timeout=20)
        except Exception as error:  # the journey goes on by mouse alone
            harness.log(f"note: at-spi shows nothing of the program ({error}); waiting by time")
            self.app = None
        self._text1 = None

    def _window(self, title):
        if not self.app:
            return None
        for window in self.a11y.children(self.app):
            if self.a11y.name_of(window) == title and self.a11y.showing(window):
                return window
        return None

    def text1(self):
        """The main window's text area."""
        if not self.app:
            return None
        if self._text1 is None:
            for window in self.a11y.children(self.app):
                if self.a11y.find(window, role=self.a11y.Role.PUSH_BUTTON,
                                  where=lambda each: self.a11y.description_of(each)
                                  == "До свидания" or self.a11y.name_of(each) == "До свидания"):
                    self._text1 = self.a11y.find(window, roles=(self.a11y.Role.TEXT,
                                                                self.a11y.Role.ENTRY))
                    break
        return self.a11y.text(self._text1) if self._text1 is not None else None

    def file_rows(self, names):
        """Screen centres of the file list's rows for names, in list order, from the extents
        of the rows at-spi reports. Where at-spi reports fewer rows than the list shows, the
        first row's height steps on to the others."""
        chooser = self._window(places.CHOOSER_TITLE)
        if chooser is None:
            return None
        a11y = self.a11y
        for view in a11y.find_all(chooser, roles=(a11y.Role.LIST, a11y.Role.TABLE,
                                                  a11y.Role.TREE, a11y.Role.TREE_TABLE,
                                                  a11y.Role.LIST_BOX)):
            rows = [each for each in a11y.children(view)
                    if a11y.name_of(each).lower().endswith(".tst")]
            if rows:
                x, y, width, height = a11y.extents(rows[0])
                first = a11y.name_of(rows[0])
                if first not in names:
                    return None
                start = names.index(first)
                return [(x + width // 2, y + height // 2 + (k - start) * height)
                        for k in range(len(names))]
        return None

    def label(self):
        chooser = self._window(places.CHOOSER_TITLE)
        if chooser is None:
            return None
        return [self.a11y.name_of(each)
                for each in self.a11y.find_all(chooser, role=self.a11y.Role.LABEL)]

    def result_text(self):
        window = self._window(places.RESULT_TITLE)
        if window is None:
            return None
        box = self.a11y.find(window, roles=(self.a11y.Role.TEXT, self.a11y.Role.ENTRY))
        return self.a11y.text(box) if box is not None else None


def take_test(session, observer, main, test, digits, what):
    """Presses the step button once to show the first question, then answers question k with
    digit k by a click on that option and a press of the step button. Questions past the last
    digit (the closing "test over" record of the samples) are passed with no answer chosen."""
    check(len(digits) <= len(test.questions), f"{what}: {len(digits)} answers for "
          f"{len(test.questions)} questions")

    # Two clicks on the step button closer together than the double-click interval (Qt's 400 ms)
    # are a double-click, which takes one step; so a press follows the one before at a pace a
    # person keeps.
    last_press = [0.0]

    def step(expected, after):
        time.sleep(max(0.0, last_press[0] + 0.5 - time.monotonic()))
        session.click(main, *places.COMMAND8)
        last_press[0] = time.monotonic()
        if expected is None:
            return
        if observer.app:
            wait_for(f"{what}: the text area to show {expected!r} after {after}",
                     lambda: questionnaire_file.same_text(observer.text1(), expected), timeout=10)
        else:
            time.sleep(0.3)

    step(test.questions[0][0], "the first press of the step button")
    for k in range(len(test.questions)):
        after = f"question {k + 1} with no answer"
        if k < len(digits):
            session.click(main, *places.CHECKS[int(digits[k]) - 1])
            after = f"answer {digits[k]} to question {k + 1}"
        following = test.questions[k + 1][0] if k + 1 < len(test.questions) else None
        step(following, after)


def choose(session, observer, main, process, names, name, first_visit):
    """Opens the chooser from the tool strip, clicks the file's row and "Конечно !" once."""
    # With no window manager nothing raises a clicked window: the result window of the test
    # before may stand over the main window.
    session.raise_window(main)
    session.click(main, *places.COMMAND2)
    chooser = session.wait_window(places.CHOOSER_TITLE, pid=process.pid)
    if first_visit:
        place = session.geometry(chooser)[:2]
        check(place == places.CHOOSER_CLIENT_POS, f"the chooser's client area is at {place}, not "
              f"at {places.CHOOSER_CLIENT_POS}")
    rows = None
    if observer.app:
        try:
            rows = wait_for("at-spi to show the file list's rows",
                            lambda: observer.file_rows(names), timeout=10)
        except Failure as error:
            harness.log(f"note: {error}; clicking where the rows should be")
    if rows:
        session.move_to_screen(*rows[names.index(name)])
        session.x(["xdotool", "click", "1"])
    else:
        # No at-spi: rows of at least 16 pixels from the list's top, 2 pixels of frame.
        x, y, width, height = places.CHOOSER_FILE1
        session.click(chooser, x + width // 2, y + 2 + 8 + 16 * names.index(name))
    if observer.app:
        wait_for(f"the chooser's label to name {name!r}",
                 lambda: name in (observer.label() or []), timeout=5)
    session.click(chooser, *places.CHOOSER_COMMAND1)
    wait_for(f"the chooser to hide after one press of \"Конечно !\" for {name}",
             lambda: not session.is_mapped(chooser), timeout=5)


def two_tests(program, examples):
    rows = questionnaire_file.read_answers(examples)
    plan = [("stress.tst", 4), ("exam_anxiety.tst", 1)]
    with sessions.Session(program, name="journey") as session:
        folder = session.folder("tests")
        names = []
        for index, (source, _) in enumerate(plan, start=1):
            # A number in front keeps the list order known.
            names.append(f"{index}-{source}")
            shutil.copy(os.path.join(examples, source), os.path.join(folder, names[-1]))
        with open(os.path.join(folder, "readme.txt"), "w") as file:
            file.write("not a test\n")

        process = session.start_program(cwd=folder, accessibility=True)
        main = session.wait_main_window(process)
        observer = Observer(process.pid)

        for number, ((source, verdict), name) in enumerate(zip(plan, names), start=1):
            what = f"test {number} ({source})"
            test = questionnaire_file.QuestionnaireFile(os.path.join(examples, source))
            digits, score = pick(rows, source, verdict)
            expected = test.verdict(verdict)
            choose(session, observer, main, process, names, name, first_visit=number == 1)
            take_test(session, observer, main, test, digits, what)
            try:
                wait_for(f"{what}: verdict {verdict} on the clipboard",
                         lambda: questionnaire_file.same_text(session.clipboard(), expected), timeout=10)
            except Failure:
                raise Failure(f"{what} answered {digits} (score {score}): the clipboard holds "
                              f"{session.clipboard()!r}, expected verdict {verdict} "
                              f"{expected!r}; the text area shows {observer.text1()!r}") from None
            check(process.poll() is None, f"{what}: the program ended")
            result = session.wait_window(places.RESULT_TITLE, pid=process.pid)
            check(len(session.windows(pid=process.pid, name=places.RESULT_TITLE)) == 1,
                  f"{what}: more than one result window")
            if observer.app:
                wait_for(f"{what}: the result window to show the verdict",
                         lambda: questionnaire_file.same_text(observer.result_text(), expected), timeout=5)
            check(session.is_mapped(result), f"{what}: the result window is not shown")

        # The exit button ends the program with the result window still open.
        session.raise_window(main)
        session.click(main, *places.COMMAND7)
        status = session.wait_exit(process, "after the exit button with the result window open")
        check(status == 0, f"the program ended with status {status} after the exit button")
        check(not session.windows(pid=process.pid, visible=False),
              "windows of the ended program remain")


if __name__ == "__main__":
    sys.exit(harness.main([two_tests]))
