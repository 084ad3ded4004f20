# SPDX-License-Identifier: GPL-3.0-or-later
"""The main window never rises over the window the user works in: after the editor's file
dialogs and its question about unsaved changes are cancelled, the editor is active and on top
under openbox, and its own keys (F5, «Пройти тест») reach it rather than the main window."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import harness  # noqa: E402
import places  # noqa: E402
import sessions  # noqa: E402
from harness import check, stays, wait_for  # noqa: E402

COMMAND5 = places.twips_centre(3360, 3240, 615, 615)
EDITOR_TITLE = "Создание теста — Новый тест"

# The editor's dialog, the keys typed before (a change to the test), the keys that open it, and
# its title. A new test has no file yet: Ctrl+S saves it as «Сохранить как…» does (Ctrl+Shift+S
# is not bound on every desktop). With a change unsaved, «Открыть…» first asks about it.
DIALOGS = [
    ("«Сохранить как…»", [], "ctrl+s", "Сохранить тест"),
    ("«Открыть…»", [], "ctrl+o", "Открыть тест"),
    ("«Сохранить изменения?»", ["x"], "ctrl+o", "Создание теста"),
]


def _stacking(session):
    """The client windows from the bottom up, as the window manager stacks them."""
    out = session.x(["xprop", "-root", "_NET_CLIENT_LIST_STACKING"], check_status=False)
    return [int(each, 16) for each in out.split("#", 1)[-1].replace(",", " ").split()
            if each.startswith("0x")]


def _active(session):
    out = session.x(["xprop", "-root", "_NET_ACTIVE_WINDOW"], check_status=False)
    values = [each for each in out.replace(",", " ").split() if each.startswith("0x")]
    return int(values[0], 16) if values else 0


def _editor_in_front(session, editor, main):
    stacking = _stacking(session)
    return (_active(session) == editor and editor in stacking and main in stacking
            and stacking.index(editor) > stacking.index(main))


def dialogs_give_the_editor_back(program, examples):
    with sessions.Session(program, window_manager=True, name="focus") as session:
        process = session.start_program(cwd=examples)
        main = session.wait_main_window(process)
        editor = None
        for what, change, keys, title in DIALOGS:
            session.click(main, *COMMAND5)
            editor = editor or session.wait_window(EDITOR_TITLE, pid=process.pid)
            wait_for("the editor active and in front of the main window",
                     lambda: _editor_in_front(session, editor, main), timeout=10)
            if change:
                before = session.title(editor)
                session.x(["xdotool", "key", *change])
                wait_for("the editor's title to show the change",
                         lambda: session.title(editor) != before, timeout=10)
            session.x(["xdotool", "key", keys])
            dialog = session.wait_window(title, pid=process.pid)
            wait_for(f"{what} to have the focus", lambda: _active(session) == dialog, timeout=10)
            session.x(["xdotool", "key", "Escape"])
            wait_for(f"{what} to close", lambda: not session.is_mapped(dialog), timeout=10)
            wait_for(f"the editor active and on top after {what} was cancelled",
                     lambda: _editor_in_front(session, editor, main), timeout=10)
            stays(f"the editor active and on top after {what} was cancelled",
                  lambda: _editor_in_front(session, editor, main), duration=1.0,
                  show=lambda: (hex(_active(session)), [hex(each) for each in _stacking(session)]))
            # F5 takes the test in the main window, and the editor steps aside.
            session.x(["xdotool", "key", "F5"])
            wait_for(f"F5 to reach the editor after {what}",
                     lambda: not session.is_mapped(editor), timeout=10)
        check(process.poll() is None, "the program ended")


if __name__ == "__main__":
    sys.exit(harness.main([dialogs_give_the_editor_back]))
