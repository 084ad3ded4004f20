// SPDX-License-Identifier: GPL-3.0-or-later
#include "regular_file.h"

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace ormik {

namespace {

constexpr char16_t kEscapeBase = 0xDC00; // a byte b >= 0x80 that is no UTF-8 is U+DC00 + b

// The length of the valid UTF-8 sequence at `at`, or 0.
int sequenceLength(const unsigned char *at, qsizetype left)
{
    const unsigned char b = at[0];
    int need = 0;
    unsigned char lo = 0x80, hi = 0xBF;
    if (b < 0x80)
        return 1;
    if (b >= 0xC2 && b <= 0xDF) {
        need = 1;
    } else if (b >= 0xE0 && b <= 0xEF) {
        need = 2;
        lo = b == 0xE0 ? 0xA0 : 0x80;
        hi = b == 0xED ? 0x9F : 0xBF;
    } else if (b >= 0xF0 && b <= 0xF4) {
        need = 3;
        lo = b == 0xF0 ? 0x90 : 0x80;
        hi = b == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    if (left <= need)
        return 0;
    for (int k = 1; k <= need; ++k) {
        if (at[k] < lo || at[k] > hi)
            return 0;
        lo = 0x80;
        hi = 0xBF;
    }
    return need + 1;
}

} // namespace

QString pathFromNative(const QByteArray &native)
{
    const auto *bytes = reinterpret_cast<const unsigned char *>(native.constData());
    QString path;
    path.reserve(native.size());
    for (qsizetype i = 0; i < native.size();) {
        const int length = sequenceLength(bytes + i, native.size() - i);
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
    const auto flush = [&](qsizetype end) {
        native += QStringView(path).sliced(runStart, end - runStart).toUtf8();
    };
    for (qsizetype i = 0; i < path.size(); ++i) {
        const char16_t c = path[i].unicode();
        // A low surrogate after a high one is half of a real character.
        const bool paired = i > 0 && path[i - 1].isHighSurrogate();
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
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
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
