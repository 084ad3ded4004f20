# SPDX-License-Identifier: GPL-3.0-or-later
"""ormik-check on files named in Windows-1251 bytes, as an old archive leaves them: every mode
that reads finds the file by the bytes the system gave, by an absolute and by a relative name;
--convert rewrites that very file, by its bytes, and keeps its old bytes beside it as NAME.bak."""

import os
import subprocess
import sys
import tempfile

CP1251_NAME = "тест".encode("cp1251") + b".tst"


def run(checker, argv, cwd):
    done = subprocess.run([checker, *argv], cwd=cwd, capture_output=True, timeout=60,
                          env={**os.environ, "LC_ALL": "C.UTF-8"})
    return done.returncode, (done.stdout + done.stderr).decode("utf-8", "replace")


def main(checker, examples):
    sample = os.path.join(examples, sorted(n for n in os.listdir(examples)
                                           if n.endswith(".tst"))[0])
    with open(sample, "rb") as file:
        content = file.read()
    failures = []
    with tempfile.TemporaryDirectory() as folder:
        native_folder = os.fsencode(folder)
        path = os.path.join(native_folder, CP1251_NAME)
        with open(path, "wb") as file:
            file.write(content)
        for mode in ([], ["--bands"], ["--points"]):
            for name, cwd in ((path, None), (CP1251_NAME, native_folder)):
                status, out = run(checker, [*mode, name], cwd)
                if status != 0 or "нет такого файла" in out:
                    failures.append(f"ormik-check {' '.join(mode)} {name!r}: status {status}: "
                                    f"{out.strip()}")
        # UTF-8, so that there is something to convert.
        with open(path, "wb") as file:
            file.write(content.decode("cp1251").encode("utf-8"))
        utf8 = content.decode("cp1251").encode("utf-8")
        status, out = run(checker, ["--convert", path], None)
        with open(path, "rb") as file:
            after = file.read()
        if status != 0 or after != content:
            failures.append(f"--convert did not convert the file itself (status {status}): "
                            f"{out.strip()}")
        with open(path + b".bak", "rb") as file:
            if file.read() != utf8:
                failures.append("--convert kept another file's bytes as the .bak")
        if sorted(os.listdir(native_folder)) != sorted([CP1251_NAME, CP1251_NAME + b".bak"]):
            failures.append(f"--convert left {sorted(os.listdir(native_folder))} behind")
    for failure in failures:
        print("FAIL", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
