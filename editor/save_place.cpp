// SPDX-License-Identifier: GPL-3.0-or-later
#include "save_place.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace ormik::editor {

namespace {

// Decides whether the dialog can start in a folder; the path keeps the test's own file name, or
// takes the new name when the test has no file yet.
bool writableFolder(const QString &folder)
{
    const QFileInfo info(folder);
    return !folder.isEmpty() && info.isDir() && info.isWritable();
}

} // namespace

QString suggestedSavePath(const QString &testPath, const QString &folder, const QString &newName)
{
    QString start = testPath.isEmpty() ? folder : QFileInfo(testPath).absolutePath();
    const QString name = testPath.isEmpty() ? newName : QFileInfo(testPath).fileName();
    if (!writableFolder(start)) {
        start = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        // The documents folder is tested too, as Qt may name one that does not exist yet.
        if (!writableFolder(start))
            start = QDir::homePath();
    }
    return QDir(start).filePath(name);
}

} // namespace ormik::editor
