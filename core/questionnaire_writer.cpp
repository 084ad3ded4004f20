// SPDX-License-Identifier: GPL-3.0-or-later
#include "questionnaire_writer.h"

#include "regular_file.h"

#include <QFile>
#include <QSaveFile>

#include <unistd.h>

namespace ormik {

WriteResult writeQuestionnaireFile(const QString &target, const QByteArray &bytes, Backup backup)
{
    using Error = WriteResult::Error;
    // Qt's file classes name files in UTF-8 alone: a target named in other bytes (read by its
    // bytes, see nativePath()) would be written under another name, beside the file it means.
    if (nativePath(target) != QFile::encodeName(target))
        return {Error::CannotCreate, target,
                QStringLiteral("имя файла не в UTF-8, записать по нему нельзя")};
    QSaveFile file(target);
    // Never write into the target itself: a failure half-way would lose the author's file.
    file.setDirectWriteFallback(false);
    // Buffered, a write cut short by a full disk goes unnoticed: Qt 6.4 flushes what it can and
    // commits the truncated file. Unbuffered, the short count comes back from write().
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return {Error::CannotCreate, target, file.errorString()};
    if (file.write(bytes) != bytes.size()) {
        const QString why = file.errorString();
        file.cancelWriting();
        return {Error::CannotWrite, target, why};
    }
    if (backup == Backup::Keep) {
        // A hard link keeps the old file as it was, permissions included; where the file system
        // has none, a copy.
        const QString copy = target + QStringLiteral(".bak");
        QFile::remove(copy);
        if (::link(QFile::encodeName(target).constData(), QFile::encodeName(copy).constData()) !=
                0 &&
            !QFile::copy(target, copy)) {
            file.cancelWriting();
            return {Error::CannotBackUp, copy, {}};
        }
    }
    if (!file.commit())
        return {Error::CannotReplace, target, file.errorString()};
    return {};
}

QString writeErrorText(const WriteResult &result)
{
    switch (result.error) {
    case WriteResult::Error::None:
        return {};
    case WriteResult::Error::CannotCreate:
        return QStringLiteral("не удаётся создать временный файл рядом с «%1» (%2): файл не "
                              "изменён")
            .arg(result.path, result.detail);
    case WriteResult::Error::CannotWrite:
        return QStringLiteral("не удаётся записать «%1» (%2): файл не изменён")
            .arg(result.path, result.detail);
    case WriteResult::Error::CannotBackUp:
        return QStringLiteral("не удаётся сохранить копию «%1»: файл не изменён").arg(result.path);
    case WriteResult::Error::CannotReplace:
        break;
    }
    return QStringLiteral("не удаётся заменить «%1» (%2): файл не изменён")
        .arg(result.path, result.detail);
}

} // namespace ormik
