// SPDX-License-Identifier: GPL-3.0-or-later
#include "instance_handover.h"

#include "single_instance_guard.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QSocketNotifier>
#include <QTimer>
#include <QtEndian>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace ormik {

namespace {

// Each way, one message: a 4-byte big-endian length, then that many bytes of UTF-8. The path
// goes one way; the answer (empty: opened, else why not) comes back.
constexpr int kHeaderBytes = 4;
constexpr int kMaxReasonBytes = 1024;
constexpr int kConnectTimeoutMs = 1000;
constexpr int kAnswerTimeoutMs = 5000;

QByteArray frame(const QByteArray &payload)
{
    QByteArray bytes(kHeaderBytes, Qt::Uninitialized);
    qToBigEndian(quint32(payload.size()), bytes.data());
    return bytes + payload;
}

// The length of the message whose header starts `buffer`, or -1 before a whole header is there.
qint64 framedLength(const QByteArray &buffer)
{
    if (buffer.size() < kHeaderBytes)
        return -1;
    return qint64(qFromBigEndian<quint32>(buffer.constData()));
}

// Whether the process at the other end of a connected local socket runs as this user.
bool peerIsThisUser(int descriptor)
{
    ucred credentials{};
    socklen_t size = sizeof credentials;
    if (getsockopt(descriptor, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 ||
        size != sizeof credentials)
        return false;
    return credentials.uid == geteuid();
}

bool socketAddress(const QString &path, sockaddr_un &address)
{
    const QByteArray native = QFile::encodeName(path);
    address = {};
    address.sun_family = AF_UNIX;
    if (native.isEmpty() || std::size_t(native.size()) >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, native.constData(), std::size_t(native.size()));
    return true;
}

// Waits until `descriptor` is ready for `events` or the deadline passes.
bool waitFor(int descriptor, short events, const QDeadlineTimer &deadline)
{
    pollfd entry{descriptor, events, 0};
    for (;;) {
        const int result = ::poll(&entry, 1, int(deadline.remainingTime()));
        if (result > 0)
            return true;
        if (result == 0 || errno != EINTR)
            return false;
    }
}

class Descriptor {
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

} // namespace

// One connection being read. Its notifier and timer may be dropped from their own signals, so
// they go by deleteLater().
struct InstanceHandover::Caller {
    QByteArray received;
    QSocketNotifier *notifier;
    QTimer *timeout;
    explicit Caller(int descriptor)
        : notifier(new QSocketNotifier(descriptor, QSocketNotifier::Read)), timeout(new QTimer)
    {
    }
    ~Caller()
    {
        notifier->setEnabled(false);
        notifier->deleteLater();
        timeout->stop();
        timeout->deleteLater();
    }
    Caller(const Caller &) = delete;
    Caller &operator=(const Caller &) = delete;
};

InstanceHandover::InstanceHandover(Opener opener, QObject *parent)
    : QObject(parent), m_opener(std::move(opener))
{
}

InstanceHandover::~InstanceHandover()
{
    while (!m_callers.empty())
        drop(m_callers.begin()->first);
    m_notifier.reset();
    if (m_listener >= 0) {
        ::close(m_listener);
        ::unlink(QFile::encodeName(m_path).constData());
    }
}

QString InstanceHandover::defaultSocketPath()
{
    // Beside the guard's lock, in a folder of the user's own: the lock is what tells that a
    // socket there is stale. Without such a folder the path would be relative, in whatever folder
    // the program started: better no hand-over at all.
    const QString folder = SingleInstanceGuard::defaultDirectory();
    if (folder.isEmpty() || !QDir::isAbsolutePath(folder))
        return QString();
    return QDir(folder).filePath(QStringLiteral("ormik.socket"));
}

bool InstanceHandover::listen(const QString &socketPath)
{
    sockaddr_un address;
    if (m_listener >= 0 || !socketAddress(socketPath, address))
        return false;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return false;
    const auto bindTo = [&] {
        return ::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0;
    };
    // This copy holds the lock, so a socket at the path belongs to a copy that is gone.
    if (!bindTo() && !(errno == EADDRINUSE && ::unlink(address.sun_path) == 0 && bindTo())) {
        ::close(fd);
        return false;
    }
    // The folder already keeps others out; the socket does too.
    if (::chmod(address.sun_path, S_IRUSR | S_IWUSR) != 0 || ::listen(fd, 8) != 0) {
        ::close(fd);
        ::unlink(address.sun_path);
        return false;
    }
    m_listener = fd;
    m_path = socketPath;
    m_notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &InstanceHandover::acceptCallers);
    return true;
}

void InstanceHandover::acceptCallers()
{
    for (;;) {
        const int fd = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0)
            return;
        if (!peerIsThisUser(fd)) {
            ::close(fd);
            continue;
        }
        auto caller = std::make_unique<Caller>(fd);
        connect(caller->notifier, &QSocketNotifier::activated, this, [this, fd] { readFrom(fd); });
        // A caller that sends too slowly, or never, is dropped rather than kept for ever.
        caller->timeout->setSingleShot(true);
        connect(caller->timeout, &QTimer::timeout, this, [this, fd] { drop(fd); });
        caller->timeout->start(kReadTimeoutMs);
        m_callers[fd] = std::move(caller);
    }
}

void InstanceHandover::readFrom(int descriptor)
{
    const auto found = m_callers.find(descriptor);
    if (found == m_callers.end())
        return;
    QByteArray &received = found->second->received;
    char chunk[1024];
    for (;;) {
        const ssize_t count = ::read(descriptor, chunk, sizeof chunk);
        if (count > 0) {
            received.append(chunk, count);
            if (received.size() > kHeaderBytes + kMaxPathBytes)
                break;
            continue;
        }
        if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        if (count < 0 && errno == EINTR)
            continue;
        return drop(descriptor); // gone before its message was whole
    }
    const qint64 length = framedLength(received);
    if (length < 0)
        return;
    if (length == 0 || length > kMaxPathBytes)
        return drop(descriptor);
    if (received.size() < kHeaderBytes + length)
        return;

    const QString path = QString::fromUtf8(received.mid(kHeaderBytes, length));
    QString reason;
    if (!QDir::isAbsolutePath(path))
        reason = QStringLiteral("путь к файлу должен быть полным");
    else
        reason = m_opener ? m_opener(path) : QStringLiteral("не удаётся открыть файл");
    // The opener may have run an event loop; the caller may be gone by now.
    if (m_callers.find(descriptor) == m_callers.end())
        return;
    // A short answer to a socket that has just written to us fits its buffer; a caller that
    // reads nothing loses it.
    const QByteArray answer = frame(reason.toUtf8().left(kMaxReasonBytes));
    [[maybe_unused]] const ssize_t written =
        ::send(descriptor, answer.constData(), std::size_t(answer.size()), MSG_NOSIGNAL);
    drop(descriptor);
}

void InstanceHandover::drop(int descriptor)
{
    const auto found = m_callers.find(descriptor);
    if (found == m_callers.end())
        return;
    m_callers.erase(found); // the notifier goes before the descriptor does
    ::close(descriptor);
}

InstanceHandover::Sent InstanceHandover::send(const QString &absolutePath, QString *reason,
                                              const QString &socketPath)
{
    sockaddr_un address;
    if (!socketAddress(socketPath, address))
        return Sent::NoCopy;
    const QByteArray path = absolutePath.toUtf8();
    if (path.isEmpty() || path.size() > kMaxPathBytes) {
        if (reason)
            *reason = QStringLiteral("путь к файлу слишком длинный");
        return Sent::NotOpened;
    }
    const Descriptor socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (socket.get() < 0)
        return Sent::NoCopy;
    QDeadlineTimer deadline(kConnectTimeoutMs);
    if (::connect(socket.get(), reinterpret_cast<const sockaddr *>(&address), sizeof address) !=
        0) {
        if (errno != EINPROGRESS && errno != EAGAIN)
            return Sent::NoCopy;
        int error = 0;
        socklen_t size = sizeof error;
        if (!waitFor(socket.get(), POLLOUT, deadline) ||
            getsockopt(socket.get(), SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0)
            return Sent::NoCopy;
    }
    // The folder is the user's own, but the copy at the other end must be this user's too
    // before it learns which file is meant.
    if (!peerIsThisUser(socket.get()))
        return Sent::NoCopy;

    const QByteArray message = frame(path);
    qsizetype sent = 0;
    while (sent < message.size()) {
        const ssize_t count = ::send(socket.get(), message.constData() + sent,
                                     std::size_t(message.size() - sent), MSG_NOSIGNAL);
        if (count > 0) {
            sent += count;
            continue;
        }
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) &&
            waitFor(socket.get(), POLLOUT, deadline))
            continue;
        return Sent::NoCopy;
    }

    QByteArray answer;
    deadline.setRemainingTime(kAnswerTimeoutMs);
    char chunk[1024];
    for (;;) {
        const qint64 length = framedLength(answer);
        if (length > kMaxReasonBytes)
            return Sent::NoCopy;
        if (length >= 0 && answer.size() >= kHeaderBytes + length)
            break;
        const ssize_t count = ::read(socket.get(), chunk, sizeof chunk);
        if (count > 0) {
            answer.append(chunk, count);
            continue;
        }
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) &&
            waitFor(socket.get(), POLLIN, deadline))
            continue;
        return Sent::NoCopy; // closed, or no answer in time
    }
    const QByteArray text = answer.mid(kHeaderBytes, framedLength(answer));
    if (text.isEmpty())
        return Sent::Opened;
    if (reason)
        *reason = QString::fromUtf8(text);
    return Sent::NotOpened;
}

} // namespace ormik
