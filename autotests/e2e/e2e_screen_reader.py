# SPDX-License-Identifier: GPL-3.0-or-later
"""A whole test taken by keys alone with Debian's screen reader Orca listening, held step by step
against what a sighted taker sees: the chooser's folder and file, the step button's caption when
it changes, each new question with its answers, each answer when arrowed to, the verdict whole,
the editor's fields by their full names. What Orca says is read from its debug log."""

import os
import shutil
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import harness  # noqa: E402
import questionnaire_file  # noqa: E402
import screen_reader  # noqa: E402
import sessions  # noqa: E402
from harness import Failure, check, log  # noqa: E402

import a11y  # noqa: E402
from a11y import Role  # noqa: E402

SOURCE = "exam_anxiety.tst"
# Every answer number once at least, and a verdict long enough to wrap over many lines.
DIGITS = "313132222"


def spoken(text):
    """A text as one line of speech: line breaks and runs of blanks are one space."""
    return " ".join(text.split())


class Listener:
    """Keys typed to the program, and what Orca says after each."""

    def __init__(self, session, orca):
        self.session = session
        self.orca = orca

    def press(self, *keys, expect=(), absent=(), what=None):
        """Types the keys and waits until Orca has said each of `expect` (fragments, in this
        order, across its utterances since the keys) and then falls quiet; none of `absent` may
        be among them. Returns the utterances."""
        what = what or " ".join(keys)
        self.orca.quiet(0.5)
        self.orca.mark()
        self.session.x(["xdotool", "key", "--delay", "150", *keys])

        def heard(said):
            joined = spoken(" ".join(said))
            at = 0
            for fragment in expect:
                found = joined.find(spoken(fragment), at)
                if found < 0:
                    return False
                at = found + len(spoken(fragment))
            return True
        self.orca.wait_said(f"Orca to say {list(expect)} after {what}", heard, timeout=30)
        self.orca.quiet(0.8)
        said = self.orca.said_since()
        log(f"{what}: {said}")
        for fragment in absent:
            check(not any(spoken(fragment) in spoken(each) for each in said),
                  f"after {what} Orca said {fragment!r}: {said}")
        return said


def whole_test_heard(program, examples):
    if harness.tool_missing("orca", "localedef"):
        raise Failure("Orca is not installed (scripts/deps --test installs it)")
    test = questionnaire_file.QuestionnaireFile(os.path.join(examples, SOURCE))
    verdict = next(row[3] for row in questionnaire_file.read_answers(examples)
                   if row[0] == SOURCE and row[1] == DIGITS)

    with sessions.Session(program, window_manager=True, name="orca") as session:
        folder = session.folder("tests")
        shutil.copy(os.path.join(examples, SOURCE), os.path.join(folder, SOURCE))
        session.start("at-spi-bus", [screen_reader.BUS_LAUNCHER, "--launch-immediately"])
        process = session.start_program(cwd=folder, accessibility=True)
        main = session.wait_main_window(process)
        app = a11y.wait_application(process.pid)
        frame = a11y.wait_find(app, "the main window on at-spi", role=Role.FRAME,
                               name="ОРМИК")
        text1 = a11y.find(frame, role=Role.TEXT, name="Текст вопроса")
        options = [a11y.find(frame, role=Role.RADIO_BUTTON, name=f"Вариант ответа {k}")
                   for k in (1, 2, 3)]
        check(text1 and all(options), f"no text area or options:\n{a11y.dump(frame)}")

        orca = screen_reader.Orca(session).start()
        orca.quiet()
        session.x(["xdotool", "windowactivate", "--sync", str(main)])
        ear = Listener(session, orca)

        # The chooser says where it stands: the folder open, the drive list by its name, the
        # file chosen (none yet), and the file when the first arrow chooses it.
        ear.press("ctrl+o", expect=["Загрузка тестов", "Папки", f"Открыта папка {folder}"])
        ear.press("Tab", expect=["Диски"])
        ear.press("Tab", expect=["Файлы тестов", "Файл не выбран"])
        ear.press("Down", expect=[SOURCE])
        ear.press("Return", expect=["Начать тестирование"])

        # Each step: the new question whole and its answers, as the window shows them; on the
        # first the step button's new caption too.
        for k, question in enumerate(test.questions):
            caption = ["Следующий вопрос"] if k == 0 else []
            before = a11y.text(text1)
            answers = [answer for answer in (question[1], question[3], question[5]) if answer]
            ear.press("space", expect=[*caption, spoken(question[0]), *answers],
                      what=f"the step to question {k + 1}")
            # What was said is what the window shows.
            shown = a11y.text(text1)
            check(questionnaire_file.same_text(shown, question[0]) and shown != before,
                  f"question {k + 1} is not what the text area shows: {shown!r}")
            captions = [a11y.name_of(option) for option in options]
            check(captions == [question[1], question[3], question[5]], f"the options of question {k + 1} show {captions}, "
                  f"Orca was to say {answers}")
            if k >= len(DIGITS):
                continue  # passed with no answer chosen
            digit = int(DIGITS[k])
            # Into the answers: always the first, read with its text; the arrows read the one
            # they select, and Up on the first selects it.
            ear.press("shift+Tab", expect=[question[1], "не выбрано"])
            if digit == 1:
                ear.press("Up", expect=[question[1], "выбрано"])
            for d in range(2, digit + 1):
                ear.press("Down", expect=[question[2 * d - 1], "выбрано"])
            check(a11y.checked(options[digit - 1]),
                  f"answer {digit} of question {k + 1} is not selected")
            ear.press("Tab", expect=["Следующий вопрос", "кнопка"],
                      what=f"Tab back to the step button on question {k + 1}")

        # The verdict: the result window, read whole. The step button's new caption is heard
        # when the focus comes back to it.
        expected = test.verdict(verdict)
        check(len(expected) > 120, "the verdict chosen is too short to wrap")
        ear.press("space", expect=["Ответ", "рамка", spoken(expected)],
                  what="the step to the verdict")
        check(questionnaire_file.same_text(a11y.text(text1), expected),
              f"the text area shows {a11y.text(text1)!r}, expected verdict {verdict}")
        # Back in the main window the text area, too, is read whole.
        ear.press("alt+F4", expect=["Выберите следующий тест", "кнопка"],
                  what="closing the result window")
        ear.press("Tab", expect=["Текст вопроса", spoken(expected)])

        # The chooser again, back on the list left last: the file kept from before is said, and
        # the folder on the way back to the folder list.
        ear.press("ctrl+o", expect=["Загрузка тестов", "Файлы тестов", f"Выбран файл {SOURCE}"])
        ear.press("shift+Tab", "shift+Tab", expect=["Папки", f"Открыта папка {folder}"])
        ear.press("alt+F4", expect=["ОРМИК"], what="closing the chooser")

        # The About box reads out its text when it comes up, the version too; the options'
        # button is said as the word it spells.
        def press_tool(name, expect):
            orca.mark()
            a11y.press(a11y.find(frame, role=Role.PUSH_BUTTON, name=name))
            orca.wait_said(f"Orca to say {expect} for {name!r}", lambda said: all(
                any(fragment in each for each in said) for fragment in expect))
            orca.quiet(0.8)
            log(f"{name}: {orca.said_since()}")
        press_tool("Информация о программе",
                   ["Помощь диалог", "версия 2.0", "Данная программа позволяет"])
        ear.press("Escape", expect=["ОРМИК"], what="closing the About box")
        press_tool("Опции", ["Опции диалог"])
        ear.press("Tab", "Tab", "Tab", expect=["Принять нажимаемая кнопка"],
                  absent=["П р и н я т ь"])
        ear.press("space", expect=["ОРМИК"], what="closing the options")

        # The editor's fields, each by its full name rather than by the short label beside it.
        editor_button = a11y.find(frame, role=Role.PUSH_BUTTON,
                                  name="Режим создания собственного теста")
        orca.mark()
        a11y.press(editor_button)
        # It opens in the first question's text, inside the box that says which question.
        orca.wait_said("Orca to tell the editor's window and its question", lambda said: any(
            "Создание теста" in each for each in said) and any(
            "Вопрос 1 из" in each for each in said))
        names = ["Баллы за ответ 1", "Баллы за ответ 2", "Баллы за ответ 3",
                 "Текст после последнего вопроса"]
        heard = []
        for _ in range(20):
            if all(any(name in each for each in heard) for name in names):
                break
            heard += ear.press("Tab", expect=["табуляция"], absent=["баллы текст", "Текст текст"],
                               what="Tab in the editor")
        missing = [name for name in names if not any(name in each for each in heard)]
        check(not missing, f"the editor's fields {missing} were never named; Orca said {heard}")


if __name__ == "__main__":
    sys.exit(harness.main([whole_test_heard]))
