// SPDX-License-Identifier: GPL-3.0-or-later
#include "instance_handover.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QTimer>
#include <QtEndian>

#include <sys/socket.h>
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
bool peerIsThisUser(qintptr descriptor)
{
    ucred credentials{};
    socklen_t size = sizeof credentials;
    if (getsockopt(int(descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 ||
        size != sizeof credentials)
        return false;
    return credentials.uid == geteuid();
}

// Reads one framed message of at most `limit` bytes, blocking: only for the sending copy, which
// has no window yet.
bool readFramed(QLocalSocket &socket, int limit, QByteArray &payload)
{
    QByteArray buffer;
    QDeadlineTimer deadline(kAnswerTimeoutMs);
    for (;;) {
        buffer += socket.readAll();
        const qint64 length = framedLength(buffer);
        if (length > limit)
            return false;
        if (length >= 0 && buffer.size() >= kHeaderBytes + length) {
            payload = buffer.mid(kHeaderBytes, length);
            return true;
        }
        if (deadline.hasExpired() || socket.state() != QLocalSocket::ConnectedState ||
            !socket.waitForReadyRead(int(deadline.remainingTime())))
            return false;
    }
}

} // namespace

InstanceHandover::InstanceHandover(Opener opener, QObject *parent)
    : QObject(parent), m_opener(std::move(opener))
{
}

InstanceHandover::~InstanceHandover() = default;

QString InstanceHandover::defaultSocketPath()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    // Without a runtime folder the path would be relative, in whatever folder the program
    // started: better no hand-over at all.
    if (folder.isEmpty() || !QDir::isAbsolutePath(folder))
        return QString();
    return QDir(folder).filePath(QStringLiteral("ormik.socket"));
}

bool InstanceHandover::listen(const QString &socketPath)
{
    if (socketPath.isEmpty())
        return false;
    if (!m_server) {
        m_server = new QLocalServer(this);
        m_server->setSocketOptions(QLocalServer::UserAccessOption);
        connect(m_server, &QLocalServer::newConnection, this, [this] {
            while (QLocalSocket *socket = m_server->nextPendingConnection())
                serve(socket);
        });
    }
    if (m_server->listen(socketPath))
        return true;
    // This copy holds the lock, so a socket at the path belongs to a copy that is gone.
    QLocalServer::removeServer(socketPath);
    return m_server->listen(socketPath);
}

QString InstanceHandover::socketPath() const
{
    return m_server ? m_server->fullServerName() : QString();
}

void InstanceHandover::serve(QLocalSocket *socket)
{
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    if (!peerIsThisUser(socket->socketDescriptor())) {
        socket->abort();
        socket->deleteLater();
        return;
    }
    // A caller that sends too slowly, or never, is dropped rather than kept for ever.
    auto *timeout = new QTimer(socket);
    timeout->setSingleShot(true);
    connect(timeout, &QTimer::timeout, socket, [socket] {
        socket->abort();
        socket->deleteLater();
    });
    timeout->start(kReadTimeoutMs);
    connect(socket, &QLocalSocket::readyRead, socket, [this, socket, timeout] {
        if (!timeout->isActive())
            return; // answered already
        const QByteArray buffer = socket->peek(kHeaderBytes + kMaxPathBytes + 1);
        const qint64 length = framedLength(buffer);
        if (length < 0)
            return;
        if (length == 0 || length > kMaxPathBytes) {
            socket->abort();
            socket->deleteLater();
            return;
        }
        if (buffer.size() < kHeaderBytes + length)
            return;
        timeout->stop();
        const QString path = QString::fromUtf8(buffer.mid(kHeaderBytes, length));
        QString reason;
        if (!QDir::isAbsolutePath(path))
            reason = QStringLiteral("путь к файлу должен быть полным");
        else
            reason = m_opener ? m_opener(path) : QStringLiteral("не удаётся открыть файл");
        socket->readAll();
        socket->write(frame(reason.toUtf8().left(kMaxReasonBytes)));
        socket->disconnectFromServer();
    });
}

InstanceHandover::Sent InstanceHandover::send(const QString &absolutePath, QString *reason,
                                              const QString &socketPath)
{
    if (socketPath.isEmpty())
        return Sent::NoCopy;
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    if (!socket.waitForConnected(kConnectTimeoutMs))
        return Sent::NoCopy;
    // The folder is the user's own, but a path handed in from outside may not be: the copy at
    // the other end must be this user's too before it learns which file is meant.
    if (!peerIsThisUser(socket.socketDescriptor()))
        return Sent::NoCopy;
    const QByteArray path = absolutePath.toUtf8();
    if (path.isEmpty() || path.size() > kMaxPathBytes) {
        if (reason)
            *reason = QStringLiteral("путь к файлу слишком длинный");
        return Sent::NotOpened;
    }
    socket.write(frame(path));
    if (!socket.waitForBytesWritten(kConnectTimeoutMs))
        return Sent::NoCopy;
    QByteArray answer;
    if (!readFramed(socket, kMaxReasonBytes, answer))
        return Sent::NoCopy;
    if (answer.isEmpty())
        return Sent::Opened;
    if (reason)
        *reason = QString::fromUtf8(answer);
    return Sent::NotOpened;
}

} // namespace ormik
