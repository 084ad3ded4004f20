// SPDX-License-Identifier: GPL-3.0-or-later
#include "draft_file.h"

#include "questionnaire_file.h"
#include "record_reader.h"

#include <QBuffer>
#include <QFileInfo>

namespace ormik::editor {

OpenedDraft readDraft(const QByteArray &bytes, bool asUtf8)
{
    OpenedDraft opened;
    const Utf8Scan scan = scanUtf8(bytes);
    if (!asUtf8 && scan.looksUtf8) {
        opened.looksUtf8WithoutBom = true;
        opened.error = QStringLiteral("файл похож на UTF-8 без метки порядка байтов (BOM)");
        return opened;
    }
    QBuffer buffer;
    // The reader takes UTF-8 by its mark alone, so the author's word gives the file one.
    buffer.setData(asUtf8 && !scan.byteOrderMark ? QByteArray(kByteOrderMark) + bytes : bytes);
    buffer.open(QIODevice::ReadOnly);
    RecordReader reader(&buffer);
    std::vector<TestRecord> records;
    while (!reader.atEnd())
        records.push_back(reader.readRecord());
    opened.draft = QuestionnaireDraft::fromRecords(records, opened.error);
    return opened;
}

OpenedDraft openDraft(const QString &path, bool asUtf8)
{
    // Read whole into memory and held as a draft at about 40 times its size: a file past the
    // bound (a terabyte hole after a test, say) is refused before a byte is read.
    if (const qint64 size = QFileInfo(path).size(); size > kMaxDraftBytes) {
        OpenedDraft failed;
        failed.error = QStringLiteral("файл слишком велик (%1 МиБ): редактор открывает тесты "
                                      "до %2 МиБ, это сотни тысяч вопросов")
                           .arg(size / (1024 * 1024))
                           .arg(kMaxDraftBytes / (1024 * 1024));
        return failed;
    }
    QByteArray bytes;
    if (const OpenError error = readQuestionnaireFile(path, bytes); error != OpenError::None) {
        OpenedDraft failed;
        failed.error = openErrorText(error);
        return failed;
    }
    return readDraft(bytes, asUtf8);
}

QString saveDraft(const QuestionnaireDraft &draft, const QString &path)
{
    const auto bytes = draft.toBytes();
    if (!bytes)
        return QStringLiteral("в тексте есть прямая кавычка или знак, которого нет в "
                              "Windows-1251");
    // No FILE.bak: the editor's undo is the author's way back.
    return writeErrorText(writeQuestionnaireFile(path, *bytes));
}

} // namespace ormik::editor
