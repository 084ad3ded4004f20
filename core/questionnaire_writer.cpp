// SPDX-License-Identifier: GPL-3.0-or-later
#include "questionnaire_writer.h"

#include "descriptor.h"
#include "regular_file.h"

#include <QFile>
#include <QRandomGenerator>
#include <QThread>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ormik {

DescriptorDevice::DescriptorDevice(int fd, OpenMode mode) : m_fd(fd)
{
    open(mode | QIODevice::Unbuffered);
}

qint64 DescriptorDevice::size() const
{
    struct stat st {};
    return ::fstat(m_fd, &st) == 0 ? qint64(st.st_size) : 0;
}

bool DescriptorDevice::seek(qint64 pos)
{
    if (::lseek(m_fd, off_t(pos), SEEK_SET) < 0) {
        m_errno = errno;
        return false;
    }
    return QIODevice::seek(pos);
}

qint64 DescriptorDevice::readData(char *data, qint64 maxSize)
{
    for (;;) {
        const ssize_t n = ::read(m_fd, data, std::size_t(maxSize));
        if (n >= 0)
            return n;
        if (errno != EINTR) {
            m_errno = errno;
            return -1;
        }
    }
}

qint64 DescriptorDevice::writeData(const char *data, qint64 size)
{
    qint64 done = 0;
    while (done < size) {
        const ssize_t n = ::write(m_fd, data + done, std::size_t(size - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A short count from a full disk or a file size limit: write() says why on the next
            // call, and the caller must see a failure, never a short success.
            m_errno = n < 0 ? errno : ENOSPC;
            return -1;
        }
        done += n;
    }
    return done;
}

QString systemErrorText(int code)
{
    switch (code) {
    case 0:
        return QStringLiteral("причина неизвестна");
    case ENOSPC:
        return QStringLiteral("нет свободного места на устройстве");
    case EDQUOT:
        return QStringLiteral("превышена дисковая квота");
    case EFBIG:
        return QStringLiteral("файл больше, чем разрешено этому процессу (ulimit -f) или файловой "
                              "системе");
    case EACCES:
    case EPERM:
        return QStringLiteral("нет прав");
    case EROFS:
        return QStringLiteral("файловая система только для чтения");
    case ENOENT:
        return QStringLiteral("нет такого файла или папки");
    case ENOTDIR:
        return QStringLiteral("часть пути — не папка");
    case EISDIR:
        return QStringLiteral("это папка");
    case ELOOP:
        return QStringLiteral("символическая ссылка там, где её быть не должно, или слишком много "
                              "ссылок подряд");
    case ENAMETOOLONG:
        return QStringLiteral("слишком длинное имя");
    case EEXIST:
        return QStringLiteral("файл с таким именем уже есть");
    case EXDEV:
        return QStringLiteral("файл и папка на разных файловых системах");
    case EIO:
        return QStringLiteral("ошибка ввода-вывода на устройстве");
    case EMFILE:
    case ENFILE:
        return QStringLiteral("открыто слишком много файлов");
    case ENOMEM:
        return QStringLiteral("не хватает памяти");
    case EBUSY:
    case ETXTBSY:
        return QStringLiteral("файл занят");
    case EINVAL:
        return QStringLiteral("файловая система не поддерживает это действие");
    case ESTALE:
        return QStringLiteral("файл на сетевом диске больше недоступен");
    default:
        return QStringLiteral("системная ошибка %1").arg(code);
    }
}

QString writeErrorText(const WriteResult &r)
{
    using Error = WriteResult::Error;
    const QString why = systemErrorText(r.code);
    switch (r.error) {
    case Error::None:
    case Error::Abandoned:
        return {};
    case Error::NoName:
        return QStringLiteral("не указано имя файла");
    case Error::IsLink:
        return QStringLiteral("«%1» — символическая ссылка: в неё результат не пишется, чтобы не "
                              "заменить чужой файл, на который она указывает; укажите сам файл "
                              "или новое имя")
            .arg(r.path);
    case Error::Exists:
        return QStringLiteral("«%1» уже есть (файл, папка или ссылка); пишется только новый файл")
            .arg(r.path);
    case Error::NotRegular:
        return QStringLiteral("«%1» — не обычный файл (папка, канал или устройство): ничего не "
                              "записано")
            .arg(r.path);
    case Error::CannotOpen:
        return QStringLiteral("не удаётся открыть «%1» (%2): ничего не изменено").arg(r.path, why);
    case Error::CannotLock:
        return QStringLiteral("«%1» занят другим процессом (%2): файл не изменён").arg(r.path, why);
    case Error::CannotRead:
        return QStringLiteral("не удаётся прочитать «%1» (%2): файл не изменён").arg(r.path, why);
    case Error::CannotCreate:
        return QStringLiteral("не удаётся создать временный файл рядом с «%1» (%2): файл не "
                              "изменён")
            .arg(r.path, why);
    case Error::CannotWrite:
        return QStringLiteral("не удаётся записать «%1» (%2): файл не изменён").arg(r.path, why);
    case Error::CannotBackUp:
        return QStringLiteral("не удаётся сохранить копию «%1» (%2): файл не изменён")
            .arg(r.path, why);
    case Error::CannotReplace:
        break;
    }
    return QStringLiteral("не удаётся заменить «%1» (%2): файл не изменён").arg(r.path, why);
}

namespace {

using Error = WriteResult::Error;

WriteResult failure(Error error, const QString &path, int code)
{
    WriteResult r;
    r.error = error;
    r.path = path;
    r.code = code;
    return r;
}

struct Place {
    QByteArray folder; // native, never empty
    QByteArray name;   // the last component
};

Place splitPath(const QByteArray &native)
{
    const qsizetype slash = native.lastIndexOf('/');
    if (slash < 0)
        return {QByteArrayLiteral("."), native};
    return {slash == 0 ? QByteArrayLiteral("/") : native.left(slash), native.mid(slash + 1)};
}

// A fresh name in the folder, opened only when nothing is there yet, links included.
struct Fresh {
    Descriptor fd;
    QByteArray name;
    int folder = -1;
    bool kept = false;

    ~Fresh()
    {
        if (fd.valid() && !kept)
            ::unlinkat(folder, name.constData(), 0);
    }
};

bool createFresh(int folder, const QByteArray &base, Fresh &fresh)
{
    fresh.folder = folder;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray name = '.' + base.left(200) + ".ormik-" +
                                QByteArray::number(QRandomGenerator::global()->generate64(), 36);
        const int fd = ::openat(folder, name.constData(),
                                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0) {
            fresh.fd.reset(fd);
            fresh.name = name;
            return true;
        }
        if (errno != EEXIST)
            return false;
    }
    return false;
}

bool syncAndClose(Fresh &fresh)
{
    if (::fsync(fresh.fd.get()) != 0 && errno != EINVAL)
        return false;
    return true;
}

// Gives the new file the old one's mode, and its owner where the process may (root may always).
void takeOwnership(int fd, const struct stat &old)
{
    if (::fchown(fd, old.st_uid, old.st_gid) != 0)
        (void)::fchown(fd, uid_t(-1), old.st_gid); // the group alone, if the user is in it
    (void)::fchmod(fd, old.st_mode & 07777);
}

bool copyAll(int from, int to)
{
    QByteArray buffer(1024 * 1024, Qt::Uninitialized);
    DescriptorDevice out(to, QIODevice::WriteOnly);
    off_t at = 0;
    for (;;) {
        const ssize_t n = ::pread(from, buffer.data(), std::size_t(buffer.size()), at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        if (out.write(buffer.constData(), n) != n) {
            errno = out.lastErrno();
            return false;
        }
        at += n;
    }
}

bool renameNoReplace(int folder, const QByteArray &from, const QByteArray &to)
{
#ifdef RENAME_NOREPLACE
    if (::renameat2(folder, from.constData(), folder, to.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
#endif
    // A file system without it: a hard link fails on any name that exists, as the rename would.
    if (::linkat(folder, from.constData(), folder, to.constData(), 0) != 0)
        return false;
    ::unlinkat(folder, from.constData(), 0);
    return true;
}

// Every step below goes by the name's bytes (openat on the folder's descriptor), so these two are
// the only places where a QString path becomes bytes and back; a name in other bytes than UTF-8
// (from argv, or a folder listing) keeps them through its QString, and is written by them.
QByteArray nativeName(const QString &path)
{
    return nativePath(path);
}

QString shownName(const QByteArray &native)
{
    return pathFromNative(native);
}

// How long a rewrite waits for another one of the same file before it gives up.
constexpr int kLockWaitMs = 60 * 1000;

} // namespace

WriteResult writeNewFile(const QString &target, Existing existing, const Produce &produce)
{
    if (target.isEmpty())
        return failure(Error::NoName, target, 0);
    const QByteArray native = nativeName(target);
    const Place place = splitPath(native);
    if (place.name.isEmpty() || place.name == "." || place.name == "..")
        return failure(Error::NotRegular, target, EISDIR);
    const Descriptor folder(::open(place.folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.valid()) {
        const int code = errno;
        return failure(Error::CannotOpen, shownName(place.folder), code);
    }

    struct stat st {};
    const bool present =
        ::fstatat(folder.get(), place.name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0;
    if (present) {
        if (existing == Existing::Refuse)
            return failure(Error::Exists, target, EEXIST);
        if (S_ISLNK(st.st_mode))
            return failure(Error::IsLink, target, ELOOP);
        if (!S_ISREG(st.st_mode))
            return failure(Error::NotRegular, target, 0);
    }

    Fresh fresh;
    if (!createFresh(folder.get(), place.name, fresh))
        return failure(Error::CannotCreate, target, errno);
    if (present)
        (void)::fchmod(fresh.fd.get(), st.st_mode & 07777);
    DescriptorDevice out(fresh.fd.get(), QIODevice::WriteOnly);
    if (!produce(out))
        return out.lastErrno() ? failure(Error::CannotWrite, target, out.lastErrno())
                               : failure(Error::Abandoned, target, 0);
    if (!syncAndClose(fresh))
        return failure(Error::CannotWrite, target, errno);
    // rename() replaces a link planted since the look above rather than following it.
    const bool moved = existing == Existing::Refuse
                           ? renameNoReplace(folder.get(), fresh.name, place.name)
                           : ::renameat(folder.get(), fresh.name.constData(), folder.get(),
                                        place.name.constData()) == 0;
    if (!moved)
        return failure(errno == EEXIST ? Error::Exists : Error::CannotReplace, target, errno);
    fresh.kept = true;
    ::fsync(folder.get());
    WriteResult done;
    done.path = target;
    return done;
}

WriteResult rewriteFile(const QString &path, const Rewrite &rewrite)
{
    if (path.isEmpty())
        return failure(Error::NoName, path, 0);
    const QByteArray native = nativeName(path);
    // A link is followed here, once, to the file it names; from there on every step goes through
    // the descriptor of that file's folder, so a link planted later is never followed.
    char *resolvedBytes = ::realpath(native.constData(), nullptr);
    if (!resolvedBytes)
        return failure(Error::CannotOpen, path, errno);
    const QByteArray resolved(resolvedBytes);
    std::free(resolvedBytes);
    // Messages name the file as the user did, unless a link led elsewhere.
    struct stat named {};
    const bool link = ::lstat(native.constData(), &named) == 0 && S_ISLNK(named.st_mode);
    const QString shown = link ? shownName(resolved) : path;
    const Place place = splitPath(resolved);
    const Descriptor folder(::open(place.folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.valid()) {
        const int code = errno;
        return failure(Error::CannotOpen, shownName(place.folder), code);
    }

    // Lock the file, then make sure the name still names it: the rewrite that held the lock
    // before may have put a new file in its place, which is the one to read.
    Descriptor original;
    struct stat st {};
    for (int waited = 0;;) {
        original.reset(::openat(folder.get(), place.name.constData(),
                                O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
        if (!original.valid())
            return failure(errno == ELOOP ? Error::IsLink : Error::CannotOpen, shown, errno);
        if (::fstat(original.get(), &st) != 0)
            return failure(Error::CannotOpen, shown, errno);
        if (!S_ISREG(st.st_mode))
            return failure(Error::NotRegular, shown, 0);
        if (::flock(original.get(), LOCK_EX | LOCK_NB) != 0) {
            if (errno != EWOULDBLOCK || waited >= kLockWaitMs)
                return failure(Error::CannotLock, shown, errno);
            QThread::msleep(20);
            waited += 20;
            continue;
        }
        struct stat now {};
        if (::fstatat(folder.get(), place.name.constData(), &now, AT_SYMLINK_NOFOLLOW) == 0 &&
            now.st_dev == st.st_dev && now.st_ino == st.st_ino)
            break;
    }
    const int flags = ::fcntl(original.get(), F_GETFL);
    if (flags >= 0)
        ::fcntl(original.get(), F_SETFL, flags & ~O_NONBLOCK);

    Fresh fresh;
    if (!createFresh(folder.get(), place.name, fresh))
        return failure(Error::CannotCreate, shown, errno);
    takeOwnership(fresh.fd.get(), st);
    {
        DescriptorDevice old(original.get(), QIODevice::ReadOnly);
        DescriptorDevice out(fresh.fd.get(), QIODevice::WriteOnly);
        if (!rewrite(old, out)) {
            if (old.lastErrno())
                return failure(Error::CannotRead, shown, old.lastErrno());
            if (out.lastErrno())
                return failure(Error::CannotWrite, shown, out.lastErrno());
            return failure(Error::Abandoned, shown, 0);
        }
    }
    if (!syncAndClose(fresh))
        return failure(Error::CannotWrite, shown, errno);

    // The old bytes, copied under a fresh name and renamed over NAME.bak: whatever stood at that
    // name (a link included) is replaced, never written through.
    const QByteArray backupName = place.name + ".bak";
    const QString backupShown = shown + QStringLiteral(".bak");
    {
        Fresh copy;
        if (!createFresh(folder.get(), backupName, copy))
            return failure(Error::CannotBackUp, backupShown, errno);
        takeOwnership(copy.fd.get(), st);
        if (!copyAll(original.get(), copy.fd.get()) || !syncAndClose(copy))
            return failure(Error::CannotBackUp, backupShown, errno);
        if (::renameat(folder.get(), copy.name.constData(), folder.get(), backupName.constData()) !=
            0)
            return failure(Error::CannotBackUp, backupShown, errno);
        copy.kept = true;
    }
    if (::renameat(folder.get(), fresh.name.constData(), folder.get(), place.name.constData()) != 0)
        return failure(Error::CannotReplace, shown, errno);
    fresh.kept = true;
    ::fsync(folder.get());
    WriteResult done;
    done.path = shown;
    done.backupPath = backupShown;
    return done;
}

WriteResult writeQuestionnaireFile(const QString &target, const QByteArray &bytes, Backup backup)
{
    const auto put = [&](QIODevice &out) { return out.write(bytes) == bytes.size(); };
    if (backup == Backup::Keep)
        return rewriteFile(target, [&](QIODevice &, QIODevice &out) { return put(out); });
    return writeNewFile(target, Existing::Replace, put);
}

} // namespace ormik
