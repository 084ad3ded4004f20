// SPDX-License-Identifier: GPL-3.0-or-later
#include "regular_file.h"

#include "file_encoding.h"

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace ormik {

namespace {

// Converts paths between native bytes and QString, both ways, and opens a file from such bytes.
// pathFromNative() walks the bytes, takes each sequence that sequenceLength() accepts as UTF-8 and
// escapes any other byte singly; nativePath() undoes this. openRegularFile() opens first and then
// checks the descriptor, with `error` preset so that a return without a more exact reason still
// reports a failure.
constexpr char16_t kEscapeBase = 0xDC00; // a byte b >= 0x80 that is no UTF-8 is U+DC00 + b

// The length of the valid UTF-8 sequence at `at`, or 0.
int sequenceLength(const unsigned char *at, qsizetype left)
{
    const std::optional<Utf8Lead> lead = utf8Lead(at[0]);
    // A sequence cut off by the end of the input counts as invalid, which also keeps at[k] below
    // within bounds.
    if (!lead || left <= lead->continuations)
        return 0;
    unsigned char low = lead->low, high = lead->high;
    for (int k = 1; k <= lead->continuations; ++k) {
        if (at[k] < low || at[k] > high)
            return 0;
        // The lead narrows the range of the first continuation byte only; later ones may be
        // anything from 80 to BF.
        low = 0x80;
        high = 0xBF;
    }
    return lead->continuations + 1;
}

} // namespace

QString pathFromNative(const QByteArray &native)
{
    const auto *bytes = reinterpret_cast<const unsigned char *>(native.constData());
    QString path;
    path.reserve(native.size());
    for (qsizetype i = 0; i < native.size();) {
        const int length = sequenceLength(bytes + i, native.size() - i);
        // The byte E9 before a plain letter becomes U+DCE9; stepping on by one byte lets a valid
        // sequence right after it still be found.
        if (length == 0) {
            path += QChar(char16_t(kEscapeBase + bytes[i]));
            ++i;
            continue;
        }
        path += QString::fromUtf8(native.constData() + i, length);
        i += length;
    }
    return path;
}

QByteArray nativePath(const QString &path)
{
    QByteArray native;
    native.reserve(path.size());
    qsizetype runStart = 0;
    // Encodes the text since the last escape as one run: a, U+DCE9, b gives a, the byte E9, then
    // b.
    const auto flush = [&](qsizetype end) {
        native += QStringView(path).sliced(runStart, end - runStart).toUtf8();
    };
    for (qsizetype i = 0; i < path.size(); ++i) {
        const char16_t c = path[i].unicode();
        // A low surrogate after a high one is half of a real character.
        const bool paired = i > 0 && path[i - 1].isHighSurrogate();
        // U+1F4E9 is D83D DCE9 in UTF-16: its second half falls in the escape range but must reach
        // toUtf8() together with the first.
        if (c >= kEscapeBase + 0x80 && c <= kEscapeBase + 0xFF && !paired) {
            flush(i);
            native += char(c - kEscapeBase);
            runStart = i + 1;
        }
    }
    flush(path.size());
    return native;
}

std::unique_ptr<QFile> openRegularFile(const QByteArray &nativePath, OpenError &error)
{
    error = OpenError::CannotOpen;
    if (nativePath.isEmpty())
        return nullptr;
    auto file = std::make_unique<QFile>();
#ifdef Q_OS_UNIX
    // O_NONBLOCK: a FIFO would block a plain open until a writer comes.
    const int fd = ::open(nativePath.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        const int code = errno;
        error = code == ENOENT                    ? OpenError::NotFound
                : code == EACCES || code == EPERM ? OpenError::NoPermission
                                                  : OpenError::CannotOpen;
        return nullptr;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        error = S_ISDIR(st.st_mode) ? OpenError::Folder : OpenError::NotRegularFile;
        ::close(fd);
        return nullptr;
    }
    // Only the open had to be non-blocking; the reads that follow get an ordinary descriptor.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    // Once this succeeds the QFile owns fd and closes it.
    if (!file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return nullptr;
    }
#else
    file->setFileName(QFile::decodeName(nativePath));
    if (!file->open(QIODevice::ReadOnly)) {
        error = file->exists() ? OpenError::CannotOpen : OpenError::NotFound;
        return nullptr;
    }
#endif
    error = OpenError::None;
    return file;
}

} // namespace ormik
