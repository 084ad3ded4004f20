// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A test file in both directions, for every part of ОРМИК that reads or writes one whole: the
// checker, the editor and the command line. (The program reads record by record through
// InputChannel, which opens with the same reasons.)
//
//   QByteArray bytes;
//   if (OpenError e = readQuestionnaireFile(path, bytes); e != OpenError::None)
//       ...openErrorText(e)                         // the same words everywhere
//   Conversion c = convertToProgramEncoding(bytes); // file_encoding.h
//   WriteResult w = writeQuestionnaireFile(path, c.bytes);
//   if (!w.ok()) ...writeErrorText(w)

#include "file_encoding.h"
#include "open_error.h"
#include "questionnaire_writer.h"

#include <QByteArray>
#include <QString>

namespace ormik {

// The whole file, opened as the program opens it: folders, FIFOs and devices are refused without
// blocking. On failure `bytes` is left as it was.
OpenError readQuestionnaireFile(const QString &path, QByteArray &bytes);

// A commented starting point for a new test, in the program's encoding, that passes the checker
// without a finding.
QByteArray questionnaireTemplate();

} // namespace ormik
