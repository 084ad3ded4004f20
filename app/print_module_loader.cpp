// SPDX-License-Identifier: GPL-3.0-or-later
// Finds and loads the printing module on the first print.
#include "result_printer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPluginLoader>

namespace ormik {

namespace {

// Set by the build: the module's file name, and its folder relative to the installed program's.
const auto kModuleFileName = QStringLiteral(ORMIK_PRINT_MODULE_FILE);
const auto kInstalledModuleDir = QStringLiteral(ORMIK_PRINT_MODULE_RELATIVE_DIR);

const ResultPrinter *loadModule()
{
    const QDir programDir(QCoreApplication::applicationDirPath());
    QStringList folders = {programDir.path(),
                           QDir::cleanPath(programDir.filePath(kInstalledModuleDir))};
    // Only absolute folders: a relative one would be looked up in whatever folder the program
    // was started from.
    for (const QString &folder : QCoreApplication::libraryPaths()) {
        if (QDir::isAbsolutePath(folder) && !folders.contains(folder))
            folders.append(folder);
    }
    for (const QString &folder : folders) {
        const QString path = QDir(folder).filePath(kModuleFileName);
        if (!QFileInfo(path).isFile())
            continue;
        // The loader is dropped, the module stays: QPluginLoader unloads nothing unless asked.
        QPluginLoader loader(path);
        if (const auto *printer = qobject_cast<ResultPrinter *>(loader.instance()))
            return printer;
    }
    return nullptr;
}

} // namespace

const ResultPrinter *resultPrinter()
{
    static const ResultPrinter *const printer = loadModule();
    return printer;
}

} // namespace ormik
