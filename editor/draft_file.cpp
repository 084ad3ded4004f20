// SPDX-License-Identifier: GPL-3.0-or-later
#include "draft_file.h"

#include "checker.h"
#include "cli.h"
#include "record_reader.h"
#include "safe_write.h"
#include "utf8_sniff.h"

#include <QBuffer>

namespace ormik::editor {

namespace {

const QByteArray kBom("\xEF\xBB\xBF");

bool looksUtf8(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    const check::detail::Utf8Scan scan = check::detail::scanUtf8(buffer);
    return scan.looksUtf8 && !scan.byteOrderMark;
}

} // namespace

OpenedDraft readDraft(const QByteArray &bytes, bool asUtf8)
{
    OpenedDraft opened;
    if (!asUtf8 && looksUtf8(bytes)) {
        opened.looksUtf8WithoutBom = true;
        opened.error = QStringLiteral("файл похож на UTF-8 без метки порядка байтов (BOM)");
        return opened;
    }
    QBuffer buffer;
    buffer.setData(asUtf8 && !bytes.startsWith(kBom) ? kBom + bytes : bytes);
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
    OpenedDraft opened;
    std::unique_ptr<QFile> file = check::openQuestionnaire(path, opened.error);
    if (!file)
        return opened;
    const QByteArray bytes = file->readAll();
    if (file->error() != QFileDevice::NoError) {
        opened.error = QStringLiteral("файл не удалось прочитать: %1").arg(file->errorString());
        return opened;
    }
    return readDraft(bytes, asUtf8);
}

QString saveDraft(const QuestionnaireDraft &draft, const QString &path)
{
    const auto bytes = draft.toBytes();
    if (!bytes)
        return QStringLiteral("в тексте есть прямая кавычка или знак, которого нет в "
                              "Windows-1251");
    // No FILE.bak: the editor's undo is the author's way back. A link at the name is refused, as
    // for ormik-check -o: in a shared folder it may point at someone else's file.
    const SafeWrite w = writeNewFile(path, Existing::Replace, [&](QIODevice &out) {
        return out.write(*bytes) == bytes->size();
    });
    return safeWriteText(w);
}

} // namespace ormik::editor
