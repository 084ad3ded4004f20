// SPDX-License-Identifier: GPL-3.0-or-later
#include "guide_place.h"

#include <QDir>
#include <QFileInfo>

namespace ormik::editor {

// Both paths are cleaned before they are compared, and the added slash keeps a sibling such as
// "build-old" from matching "build"; a missing source file also leads to the installed guide.
QString authorGuidePath(const QString &programFolder)
{
    const QString build = QDir::cleanPath(QStringLiteral(ORMIK_BUILD_DIR));
    const QString folder = QDir::cleanPath(programFolder);
    const bool fromBuild = folder == build || folder.startsWith(build + u'/');
    const QString source = QStringLiteral(ORMIK_GUIDE_SOURCE);
    if (fromBuild && QFileInfo::exists(source))
        return source;
    return QStringLiteral(ORMIK_GUIDE_INSTALLED);
}

} // namespace ormik::editor
