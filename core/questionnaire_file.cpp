// SPDX-License-Identifier: GPL-3.0-or-later
#include "questionnaire_file.h"

#include "regular_file.h"

namespace ormik {

// Loads a whole test file through a local buffer, so bytes from a failed read never reach the
// caller.
OpenError readQuestionnaireFile(const QString &path, QByteArray &bytes)
{
    OpenError error = OpenError::None;
    const std::unique_ptr<QFile> file = openRegularFile(path, error);
    if (!file)
        return error;
    QByteArray all = file->readAll();
    // readAll() has no way to report a failure itself, so error() is asked.
    if (file->error() != QFileDevice::NoError)
        return OpenError::CannotRead;
    bytes = std::move(all);
    return OpenError::None;
}

} // namespace ormik
