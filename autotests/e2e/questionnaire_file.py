# SPDX-License-Identifier: GPL-3.0-or-later
"""Reading the .tst files that the cases use, as the program reads them, and examples/answers.txt."""

import os

from harness import check


def read_fields(text):
    """Splits a test file's text into fields: a comma or a line end ends a field, a quoted field
    may hold commas and line ends, an empty line is one empty field."""
    fields = []
    i, n = 0, len(text)
    while i < n:
        if text[i] == '"':
            end = text.find('"', i + 1)
            if end < 0:
                end = n
            value = text[i + 1:end]
            i = end + 1
            while i < n and text[i] not in ",\r\n":  # anything between quote and separator
                i += 1
        else:
            j = i
            while j < n and text[j] not in ",\r\n":
                j += 1
            value = text[i:j].strip()
            i = j
        fields.append(value)
        if i < n and text[i] == ",":
            i += 1
            if i == n:
                fields.append("")
        elif i < n:
            if text.startswith("\r\n", i):
                i += 2
            else:
                i += 1
    return fields


class QuestionnaireFile:
    RESULT = "Ответ"
    VERDICTS = "Теперь можно нажать Ответ"

    def __init__(self, path):
        self.path = path
        with open(path, "rb") as file:
            fields = read_fields(file.read().decode("cp1251"))
        check(len(fields) % 7 == 0, f"{path}: {len(fields)} fields is not a whole number of "
              "records")
        records = [fields[k:k + 7] for k in range(0, len(fields), 7)]
        kinds = [record[0] for record in records]
        check(self.RESULT in kinds and self.VERDICTS in kinds, f"{path}: no result or verdicts")
        self.questions = records[:kinds.index(self.RESULT)]
        self.verdicts = records[kinds.index(self.VERDICTS)][1:5]

    def verdict(self, number):
        return self.verdicts[number - 1]


def read_answers(examples):
    """Rows of examples/answers.txt: (file, answer digits, score, verdict number)."""
    rows = []
    with open(os.path.join(examples, "answers.txt"), encoding="utf-8") as file:
        for line in file:
            parts = line.split()
            if len(parts) == 4:
                rows.append((parts[0], parts[1], parts[2], int(parts[3])))
    return rows


def same_text(a, b):
    """Texts compare with any line-end convention."""
    def norm(text):
        return text.replace("\r\n", "\n").replace("\r", "\n")
    return a is not None and b is not None and norm(a) == norm(b)
