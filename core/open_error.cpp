// SPDX-License-Identifier: GPL-3.0-or-later
#include "open_error.h"

namespace ormik {

// Maps each reason to a fixed Russian phrase; the switch has no default, so a compiler that warns
// about unhandled enumerators can point out a new reason left without words.
QString openErrorText(OpenError error)
{
    switch (error) {
    case OpenError::None:
        return {};
    case OpenError::AlreadyOpen:
        return QStringLiteral("уже открыт другой тест");
    case OpenError::NotFound:
        return QStringLiteral("нет такого файла");
    case OpenError::NoPermission:
        return QStringLiteral("нет права читать файл");
    case OpenError::Folder:
        return QStringLiteral("это папка, а не файл теста");
    case OpenError::NotRegularFile:
        return QStringLiteral("это не обычный файл");
    // Leaves the switch for the general text below, which a value outside the list would get too.
    case OpenError::CannotOpen:
        break;
    case OpenError::CannotRead:
        return QStringLiteral("не удаётся прочитать файл");
    }
    return QStringLiteral("не удаётся открыть файл");
}

} // namespace ormik
