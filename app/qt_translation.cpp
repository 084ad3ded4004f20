// SPDX-License-Identifier: GPL-3.0-or-later
#include "qt_translation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace ormik {

bool installQtTranslation()
{
    // Debian's qt6-translations-l10n: qtbase_LANG.qm among the other Qt modules' catalogues.
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    const auto catalogue = QStringLiteral("qtbase");
    const auto separator = QStringLiteral("_");
    auto *translator = new QTranslator(QCoreApplication::instance());
    // Qt's texts are English to begin with, and an English catalogue would only keep them so in
    // a program that is Russian throughout.
    const QLocale system = QLocale::system();
    const bool english = system.language() == QLocale::English || system.language() == QLocale::C;
    const bool loaded =
        (!english && translator->load(system, catalogue, separator, folder)) ||
        translator->load(QLocale(QLocale::Russian, QLocale::Russia), catalogue, separator, folder);
    if (!loaded || !QCoreApplication::installTranslator(translator)) {
        delete translator;
        return false;
    }
    return true;
}

} // namespace ormik
