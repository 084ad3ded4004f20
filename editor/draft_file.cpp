// SPDX-License-Identifier: GPL-3.0-or-later
#include "draft_file.h"

#include "cli.h"
#include "record_reader.h"

#include <QBuffer>
#include <QSaveFile>
#include <QStringDecoder>

namespace ormik::editor {

namespace {

const QByteArray kBom("\xEF\xBB\xBF");

// Windows-1251 Cyrillic is practically never valid UTF-8, so valid UTF-8 with multi-byte
// sequences gives a file saved as UTF-8 away.
bool looksUtf8(const QByteArray &bytes)
{
    if (bytes.startsWith(kBom))
        return false;
    const bool high = std::any_of(bytes.begin(), bytes.end(),
                                  [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
    if (!high)
        return false;
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString decoded = decoder.decode(bytes);
    return !decoder.hasError();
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

QString writeFileSafely(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    // Buffered, a write cut short by a full disk goes unnoticed: Qt 6.4 flushes what it can and
    // commits the truncated file. Unbuffered, the short count comes back from write().
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return QStringLiteral("файл не удалось создать: %1").arg(file.errorString());
    if (file.write(bytes) != bytes.size()) {
        const QString why = file.errorString();
        file.cancelWriting();
        return QStringLiteral("файл не удалось записать: %1").arg(why);
    }
    if (!file.commit())
        return QStringLiteral("файл не удалось записать: %1").arg(file.errorString());
    return {};
}

QString saveDraft(const QuestionnaireDraft &draft, const QString &path)
{
    const auto bytes = draft.toBytes();
    if (!bytes)
        return QStringLiteral("в тексте есть прямая кавычка или знак, которого нет в "
                              "Windows-1251");
    return writeFileSafely(path, *bytes);
}

} // namespace ormik::editor
