// SPDX-License-Identifier: GPL-3.0-or-later
#include "instance_handover.h"

#include "descriptor.h"
#include "single_instance_guard.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QSocketNotifier>
#include <QTimer>
#include <QtEndian>

#include <cerrno>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace ormik {

namespace {

// Each way, one message: a 4-byte big-endian length, then that many bytes. The request goes one
// way (its kind, then the path as the system's bytes); the answer (empty: done, else why not, in
// UTF-8) comes back.
constexpr int kHeaderBytes = 4;
constexpr int kKindBytes = 1;
constexpr int kMaxRequestBytes = kKindBytes + InstanceHandover::kMaxPathBytes;
constexpr int kMaxReasonBytes = 1024;
constexpr int kConnectTimeoutMs = 1000;
constexpr int kAnswerTimeoutMs = 5000;

QByteArray frame(const QByteArray &payload)
{
    QByteArray bytes(kHeaderBytes, Qt::Uninitialized);
    qToBigEndian(quint32(payload.size()), bytes.data());
    return bytes + payload;
}

// A message coming in, bounded: it is complete once whole, or as soon as its header names a
// length past the bound (it is then refused unread, not waited for).
struct Inbox {
    qint64 limit;
    QByteArray bytes;

    qint64 length() const
    {
        return bytes.size() < kHeaderBytes ? -1
                                           : qint64(qFromBigEndian<quint32>(bytes.constData()));
    }
    bool tooLong() const { return length() > limit; }
    bool complete() const
    {
        const qint64 n = length();
        return n >= 0 && (n > limit || bytes.size() >= kHeaderBytes + n);
    }
    QByteArray payload() const { return bytes.mid(kHeaderBytes, length()); }
};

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

// Where to bind or connect. A socket's address holds a path of at most 107 bytes; a runtime folder
// deeper than that is reached through this process's descriptor of it, as
// /proc/self/fd/N/ormik.socket: the same socket in the same folder of the user's, under a name
// short enough. The descriptor lives as long as the address.
class SocketAddress {
public:
    explicit SocketAddress(const QString &path) : m_native(QFile::encodeName(path))
    {
        m_address.sun_family = AF_UNIX;
        if (m_native.isEmpty() || !m_native.startsWith('/'))
            return;
        QByteArray reachable = m_native;
        if (std::size_t(reachable.size()) >= sizeof m_address.sun_path) {
            const qsizetype slash = m_native.lastIndexOf('/');
            const QByteArray folder = slash == 0 ? QByteArray("/") : m_native.left(slash);
            m_folder.reset(::open(folder.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
            if (m_folder.get() < 0)
                return;
            reachable = "/proc/self/fd/" + QByteArray::number(m_folder.get()) + m_native.mid(slash);
            if (std::size_t(reachable.size()) >= sizeof m_address.sun_path)
                return;
        }
        std::memcpy(m_address.sun_path, reachable.constData(), std::size_t(reachable.size()));
        m_valid = true;
    }
    bool isValid() const { return m_valid; }
    const sockaddr *get() const { return reinterpret_cast<const sockaddr *>(&m_address); }
    socklen_t size() const { return sizeof m_address; }
    // The socket's own path, for what takes any length (chmod, unlink, lstat).
    const char *native() const { return m_native.constData(); }

private:
    QByteArray m_native;
    Descriptor m_folder;
    sockaddr_un m_address{};
    bool m_valid = false;
};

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

enum class Exchange {
    Done,
    Waiting, // the socket would block past the deadline; with a deadline already passed: come
             // back when it is ready
    Failed,  // closed, or an error
};

// Every transfer of the hand-over, both ends and both ways, on a non-blocking socket: `io` sends
// or reads once (its result as send() or read() gives it) until `complete()`; when the socket
// would block it waits for `events` while the deadline allows.
template <typename Io, typename Complete>
Exchange exchange(int descriptor, short events, const QDeadlineTimer &deadline, Io io,
                  Complete complete)
{
    while (!complete()) {
        const ssize_t count = io();
        if (count > 0)
            continue;
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!deadline.hasExpired() && waitFor(descriptor, events, deadline))
                continue;
            return Exchange::Waiting;
        }
        return Exchange::Failed;
    }
    return Exchange::Done;
}

Exchange sendAll(int descriptor, const QByteArray &message, const QDeadlineTimer &deadline)
{
    qsizetype sent = 0;
    return exchange(
        descriptor, POLLOUT, deadline,
        [&] {
            const ssize_t count = ::send(descriptor, message.constData() + sent,
                                         std::size_t(message.size() - sent), MSG_NOSIGNAL);
            if (count > 0)
                sent += count;
            return count;
        },
        [&] { return sent == message.size(); });
}

Exchange receive(int descriptor, Inbox &inbox, const QDeadlineTimer &deadline)
{
    return exchange(
        descriptor, POLLIN, deadline,
        [&] {
            char chunk[1024];
            const ssize_t count = ::read(descriptor, chunk, sizeof chunk);
            if (count > 0)
                inbox.bytes.append(chunk, count);
            return count;
        },
        [&] { return inbox.complete(); });
}

} // namespace

QByteArray InstanceHandover::Request::payload() const
{
    return char(kind) + path;
}

std::optional<InstanceHandover::Request>
InstanceHandover::Request::fromPayload(const QByteArray &payload)
{
    if (payload.isEmpty() || payload.size() > kMaxRequestBytes)
        return std::nullopt;
    Request request;
    request.kind = Kind(payload.front());
    request.path = payload.mid(kKindBytes);
    if (request.kind != Kind::TakeTest && request.kind != Kind::Edit)
        return std::nullopt;
    if (request.kind == Kind::TakeTest && request.path.isEmpty())
        return std::nullopt;
    return request;
}

// One connection being read. Its notifier and timer may be dropped from their own signals, so
// they go by deleteLater().
struct InstanceHandover::Caller {
    Inbox inbox{kMaxRequestBytes, {}};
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

InstanceHandover::InstanceHandover(Handler handler, QObject *parent, int readTimeoutMs)
    : QObject(parent), m_handler(std::move(handler)), m_readTimeoutMs(readTimeoutMs)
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
    const SocketAddress address(socketPath);
    if (m_listener >= 0 || !address.isValid())
        return false;
    Descriptor fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (fd.get() < 0)
        return false;
    const auto bindTo = [&] { return ::bind(fd.get(), address.get(), address.size()) == 0; };
    if (!bindTo()) {
        if (errno != EADDRINUSE)
            return false;
        // This copy holds the lock, so whatever is at the socket's path was left by a copy that
        // is gone, or put there.
        removeWithoutFollowing(address.native());
        if (!bindTo())
            return false;
    }
    // The folder already keeps others out; the socket does too.
    if (::chmod(address.native(), S_IRUSR | S_IWUSR) != 0 || ::listen(fd.get(), 8) != 0) {
        ::unlink(address.native());
        return false;
    }
    m_listener = fd.release();
    m_path = socketPath;
    m_notifier = std::make_unique<QSocketNotifier>(m_listener, QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &InstanceHandover::acceptCallers);
    m_pause = std::make_unique<QTimer>();
    m_pause->setSingleShot(true);
    connect(m_pause.get(), &QTimer::timeout, this, [this] { m_notifier->setEnabled(true); });
    return true;
}

void InstanceHandover::acceptCallers()
{
    for (;;) {
        const int fd = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            // With no descriptor to spare the caller stays queued, and the listener would be
            // ready again at once: it rests a moment instead of spinning, and serves the queue
            // when descriptors are free again.
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
                m_notifier->setEnabled(false);
                m_pause->start(kNoDescriptorPauseMs);
            }
            return;
        }
        if (!peerIsThisUser(fd)) {
            ::close(fd);
            continue;
        }
        auto caller = std::make_unique<Caller>(fd);
        connect(caller->notifier, &QSocketNotifier::activated, this, [this, fd] { readFrom(fd); });
        // A caller that sends too slowly, or never, is dropped rather than kept for ever.
        caller->timeout->setSingleShot(true);
        connect(caller->timeout, &QTimer::timeout, this, [this, fd] { drop(fd); });
        caller->timeout->start(m_readTimeoutMs);
        m_callers[fd] = std::move(caller);
    }
}

void InstanceHandover::readFrom(int descriptor)
{
    const auto found = m_callers.find(descriptor);
    if (found == m_callers.end())
        return;
    Inbox &inbox = found->second->inbox;
    switch (receive(descriptor, inbox, QDeadlineTimer(0))) {
    case Exchange::Waiting:
        return; // the rest comes later, or the timeout drops the caller
    case Exchange::Failed:
        return drop(descriptor); // gone before its message was whole
    case Exchange::Done:
        break;
    }
    const std::optional<Request> request =
        inbox.tooLong() ? std::nullopt : Request::fromPayload(inbox.payload());
    if (!request)
        return drop(descriptor);

    // A short answer to a socket that has just written to us fits its buffer; a caller that
    // reads nothing loses it.
    const auto answer = [descriptor](const QString &reason) {
        sendAll(descriptor, frame(reason.toUtf8().left(kMaxReasonBytes)), QDeadlineTimer(0));
    };
    if (request->kind == Request::Kind::Edit) {
        // The editor tells of a file it cannot open in its own window, perhaps in a message box
        // that waits for the user: the caller has its answer before that.
        answer(QString());
        drop(descriptor);
        if (m_handler)
            m_handler(*request);
        return;
    }
    QString reason;
    if (!request->path.startsWith('/'))
        reason = QStringLiteral("путь к файлу должен быть полным");
    else
        reason = m_handler ? m_handler(*request) : QStringLiteral("не удаётся открыть файл");
    // The handler may have run an event loop; the caller may be gone by now.
    if (m_callers.find(descriptor) == m_callers.end())
        return;
    answer(reason);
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

InstanceHandover::Sent InstanceHandover::send(const Request &request, QString *reason,
                                              const QString &socketPath)
{
    const SocketAddress address(socketPath);
    if (!address.isValid())
        return Sent::NoCopy;
    if (request.path.size() > kMaxPathBytes ||
        (request.kind == Request::Kind::TakeTest && request.path.isEmpty())) {
        if (reason)
            *reason = QStringLiteral("путь к файлу слишком длинный");
        return Sent::NotOpened;
    }
    const Descriptor socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (socket.get() < 0)
        return Sent::NoCopy;
    QDeadlineTimer deadline(kConnectTimeoutMs);
    if (::connect(socket.get(), address.get(), address.size()) != 0) {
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
    if (sendAll(socket.get(), frame(request.payload()), deadline) != Exchange::Done)
        return Sent::NoCopy;

    Inbox answer{kMaxReasonBytes, {}};
    if (receive(socket.get(), answer, QDeadlineTimer(kAnswerTimeoutMs)) != Exchange::Done ||
        answer.tooLong())
        return Sent::NoCopy; // closed, or no answer in time
    const QByteArray text = answer.payload();
    if (text.isEmpty())
        return Sent::Opened;
    if (reason)
        *reason = QString::fromUtf8(text);
    return Sent::NotOpened;
}

} // namespace ormik
