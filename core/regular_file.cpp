// SPDX-License-Identifier: GPL-3.0-or-later
#include "regular_file.h"

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace ormik {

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
