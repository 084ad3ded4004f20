# SPDX-License-Identifier: GPL-3.0-or-later
"""Where the program's windows and controls are, in window pixels (the layout's twips divided by
15), and the titles that find its windows."""

# Places on the main window, in window pixels (the layout's twips divided by 15).
TWIPS_PER_PIXEL = 15


def twips(value):
    return value // TWIPS_PER_PIXEL


def twips_centre(left, top, width, height):
    return (twips(left) + twips(width) // 2, twips(top) + twips(height) // 2)


MAIN_SIZE = (564, 550)
MAIN_POS = (181, 63)
COMMAND2 = twips_centre(2400, 3240, 615, 615)
COMMAND3 = twips_centre(5280, 3240, 615, 615)
COMMAND6 = twips_centre(6240, 3240, 615, 615)
COMMAND7 = twips_centre(7200, 3240, 615, 615)
COMMAND8 = twips_centre(2400, 7080, 5415, 615)
TEXT1 = twips_centre(2400, 3960, 5415, 855)
CHECKS = [twips_centre(2400, top, 5415, 615) for top in (4920, 5640, 6360)]
# Uncovered surface of the body: below the step button, which ends at y 513.
BODY_MARGIN = (340, 519)

MAIN_TITLE = "ОРМИК"
CHOOSER_TITLE = "Загрузка тестов"
CHOOSER_CLIENT_POS = (321, 233)
CHOOSER_FILE1 = (twips(1800), twips(840), twips(2775), twips(1845))  # x, y, w, h
CHOOSER_COMMAND1 = twips_centre(1800, 2760, 2775, 375)
RESULT_TITLE = "Ответ"
OPTIONS_TITLE = "Опции"
ABOUT_TITLE = "Помощь"
GUARD_TITLE = "Ошибка"
GUARD_TEXT = "Зачем Вам 2 экземпляра - с одним управтесь!"
