# SPDX-License-Identifier: GPL-3.0-or-later
"""What the program answers on its command line where no display is: from a terminal without
one, a package's build, a script asking the version. It answers in Russian, whatever the
locale, and ends without asking for a display."""

import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import harness  # noqa: E402
from harness import check  # noqa: E402

# Qt's own English, which the Russian catalogue replaces.
ENGLISH = ("Usage:", "Options:", "Arguments:", "Displays", "Unknown option", "could not connect")

# arguments, exit status, texts the output holds (stdout and stderr together)
ROWS = [
    ("help", ["--help"], 0, ["Использование:", "Параметры:", "--edit", "Аргументы:", "файл"]),
    ("short help", ["-h"], 0, ["Использование:", "--version"]),
    ("help with Qt's options", ["--help-all"], 0, ["Использование:", "--help-all"]),
    ("version", ["--version"], 0, ["ormik 2.0"]),
    ("unknown option", ["--bogus"], 1, ["Неизвестный параметр", "bogus"]),
    ("two tests named", ["a.tst", "b.tst"], 1, ["только один файл теста", "Использование:"]),
    ("version beside a windowing option", ["-platform", "xcb", "--version"], 0, ["ormik 2.0"]),
]

LOCALES = ["C.UTF-8", "en_US.UTF-8", "ru_RU.UTF-8"]


def answers_without_display(program, examples):
    """Each row, in the C and the Russian locale, with no display of any kind."""
    environment = {key: value for key, value in os.environ.items()
                   if key not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
    with tempfile.TemporaryDirectory() as runtime:
        os.chmod(runtime, 0o700)
        environment["XDG_RUNTIME_DIR"] = runtime
        for locale in LOCALES:
            environment["LC_ALL"] = locale
            for name, arguments, status, texts in ROWS:
                where = f"{name} ({' '.join(arguments)}, {locale})"
                # A bound for a start that waits for a display that never comes, not a figure.
                done = subprocess.run([program] + arguments, env=environment, cwd=runtime,
                                      capture_output=True, timeout=60)
                said = (done.stdout + done.stderr).decode("utf-8", "replace")
                check(done.returncode == status,
                      f"{where}: ended with {done.returncode}, not {status}: {said!r}")
                for text in texts:
                    check(text in said, f"{where}: {text!r} not in {said!r}")
                for english in ENGLISH:
                    check(english not in said, f"{where}: Qt's English {english!r} in {said!r}")


if __name__ == "__main__":
    sys.exit(harness.main([answers_without_display]))
