# SPDX-License-Identifier: GPL-3.0-or-later
"""A whole test taken through at-spi alone, as a screen reader user would: the controls found by
their accessible names and roles, the question and the answers read, the answers chosen and the
buttons pressed through the Action interface, the verdict read from the text area and from the
result window. No mouse, no keyboard, no clipboard."""

import os
import shutil
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import harness  # noqa: E402
import places  # noqa: E402
import questionnaire_file  # noqa: E402
import sessions  # noqa: E402
from harness import Failure, check, wait_for  # noqa: E402

import a11y  # noqa: E402
from a11y import Role  # noqa: E402

TOOL_BUTTONS = ["Здесь выбирают тест", "Режим создания собственного теста",
                "Распечатка результатов", "Опции", "Информация о программе", "До свидания"]
TEXT_ROLES = (Role.TEXT, Role.ENTRY, Role.PARAGRAPH)


def top_window(app, title=None, containing=None):
    for window in a11y.children(app):
        if title is not None and a11y.name_of(window) != title:
            continue
        if containing is not None and a11y.find(window, **containing) is None:
            continue
        if a11y.showing(window):
            return window
    return None


def wait_top_window(app, what, **criteria):
    try:
        return wait_for(what, lambda: top_window(app, **criteria), timeout=10)
    except Failure as error:
        raise Failure(f"{error}; at-spi shows:\n{a11y.dump(app)}") from None


def button(root, label):
    """A push button whose accessible name is the label (a caption or a tooltip)."""
    return a11y.find(root, role=Role.PUSH_BUTTON, name=label)


def one_test_by_screen_reader(program, examples):
    source, verdict = "stress.tst", 2
    test = questionnaire_file.QuestionnaireFile(os.path.join(examples, source))
    digits = next(row[1] for row in questionnaire_file.read_answers(examples)
                  if row[0] == source and row[3] == verdict)
    expected = test.verdict(verdict)

    with sessions.Session(program, name="atspi") as session:
        folder = session.folder("tests")
        names = sorted(["exam_anxiety.tst", source])
        for name in names:
            shutil.copy(os.path.join(examples, name), os.path.join(folder, name))
        with open(os.path.join(folder, "readme.txt"), "w") as file:
            file.write("not a test\n")
        process = session.start_program(cwd=folder, accessibility=True)
        session.wait_main_window(process)
        app = a11y.wait_application(process.pid)

        # The main window and its named controls.
        main = wait_top_window(app, "the main window on at-spi",
                               containing={"role": Role.PUSH_BUTTON, "name": "До свидания"})
        tree = a11y.dump(main)
        # Faults that do not stop a screen reader user from taking the test are gathered and
        # reported at the end, so that one run shows all of them.
        findings = []
        unnamed = [a11y.describe(each) for each in a11y.descendants(main)
                   if a11y.role(each) in (Role.PUSH_BUTTON, *TEXT_ROLES)
                   and not a11y.name_of(each)]
        if unnamed:
            findings.append(f"controls of the main window without an accessible name: {unnamed}")
        missing = [label for label in TOOL_BUTTONS if button(main, label) is None]
        check(not missing, f"no push button with the accessible name(s) {missing}; the main "
              f"window shows:\n{tree}")
        step = button(main, "Выбери файл теста")
        check(step is not None and not a11y.enabled(step),
              f"no disabled step button named \"Выбери файл теста\":\n{tree}")
        texts = a11y.find_all(main, roles=TEXT_ROLES)
        check(len(texts) == 1, f"{len(texts)} text controls on the main window, expected the "
              f"text area alone:\n{tree}")
        text1 = texts[0]
        check(a11y.text(text1).startswith("ОРМИК Вы можете скачать"),
              f"the text area does not hold the start notice: {a11y.text(text1)!r}")
        # Before the first question the options are named by their tooltips ("Вариант ответа
        # k"); from then on by the answer they show, which is what a sighted user reads and a
        # voice-control user says, with the tooltip as their description.
        options = [a11y.find(main, role=Role.RADIO_BUTTON, name=f"Вариант ответа {k}")
                   for k in (1, 2, 3)]
        check(all(options), f"no option buttons named \"Вариант ответа 1\" to 3:\n{tree}")

        # The chooser: the file list must show every test of the folder (and nothing else).
        a11y.press(button(main, "Здесь выбирают тест"))
        chooser = wait_top_window(app, "the chooser on at-spi", title=places.CHOOSER_TITLE)
        file_list = None
        for view in a11y.find_all(chooser, roles=(Role.LIST, Role.TABLE, Role.LIST_BOX,
                                                  Role.TREE, Role.TREE_TABLE)):
            if any(a11y.name_of(row).lower().endswith(".tst") for row in a11y.children(view)):
                file_list = view
        check(file_list is not None, f"no list of .tst files in the chooser:\n"
              f"{a11y.dump(chooser)}")
        rows = [row for row in a11y.children(file_list) if a11y.name_of(row)]
        listed = [a11y.name_of(row) for row in rows]
        check(listed == names, f"the file list shows {listed} on at-spi, expected {names}")
        row = rows[listed.index(source)]
        try:
            a11y.act(row, "Toggle", "Select", "Press", "Click", "Activate")
        except Failure:
            # Items without actions: the list's Selection interface.
            file_list.select_child(listed.index(source))
        wait_for(f"{source} to be selected in the file list", lambda: a11y.selected(row),
                 timeout=5)
        try:
            a11y.wait_find(chooser, f"the chooser's label to name {source}", timeout=5,
                           role=Role.LABEL, name=source)
        except Failure as error:
            findings.append(f"the chooser's label does not name the file selected over at-spi: "
                            f"{error}")

        confirm = button(chooser, "Конечно !")
        check(confirm is not None, f"no button \"Конечно !\" in the chooser:\n"
              f"{a11y.dump(chooser)}")
        a11y.press(confirm)
        wait_for("the step button to be armed with \"Начать тестирование\"",
                 lambda: a11y.name_of(step) == "Начать тестирование" and a11y.enabled(step),
                 timeout=5)
        wait_for("the chooser to hide", lambda: top_window(app, title=places.CHOOSER_TITLE) is None,
                 timeout=5)

        # The questions, read and answered.
        def shows(record, what):
            question, answers = record[0], [record[1], record[3], record[5]]
            wait_for(f"the text area to show {what}: {question!r}",
                     lambda: questionnaire_file.same_text(a11y.text(text1), question), timeout=10)
            seen = [a11y.name_of(option) for option in options]
            check(seen == answers, f"the options of {what} are named {seen}, expected "
                  f"{answers}")
            described = [a11y.description_of(option) for option in options]
            check(described == [f"Вариант ответа {k}" for k in (1, 2, 3)],
                  f"the options of {what} are described as {described}")
            check(not any(a11y.checked(option) for option in options),
                  f"an option is still selected when {what} is shown")

        a11y.press(step)
        shows(test.questions[0], "question 1")
        check(a11y.name_of(step) == "Следующий вопрос",
              f"the step button is named {a11y.name_of(step)!r} during the test")
        # Questions past the last answer (the samples' closing "test over" record) are passed
        # with no answer chosen.
        for k in range(len(test.questions)):
            if k < len(digits):
                option = options[int(digits[k]) - 1]
                a11y.act(option, "Toggle", "Press", "Click", "Select")
                wait_for(f"option {digits[k]} of question {k + 1} to be selected",
                         lambda: a11y.checked(option), timeout=5)
            a11y.press(step)
            if k + 1 < len(test.questions):
                shows(test.questions[k + 1], f"question {k + 2}")

        wait_for(f"the text area to show verdict {verdict}",
                 lambda: questionnaire_file.same_text(a11y.text(text1), expected), timeout=10)
        wait_for("the step button to be named \"Выберите следующий тест\"",
                 lambda: a11y.name_of(step) == "Выберите следующий тест", timeout=5)
        result = wait_top_window(app, "the result window on at-spi", title=places.RESULT_TITLE)
        boxes = a11y.find_all(result, roles=TEXT_ROLES)
        check(len(boxes) == 1, f"the result window has {len(boxes)} text controls:\n"
              f"{a11y.dump(result)}")
        check(questionnaire_file.same_text(a11y.text(boxes[0]), expected),
              f"the result window shows {a11y.text(boxes[0])!r}, expected {expected!r}")
        check(not findings, "the whole test ran, but:\n" + "\n".join(findings))


if __name__ == "__main__":
    sys.exit(harness.main([one_test_by_screen_reader]))
