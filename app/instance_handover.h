// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <map>
#include <memory>

class QSocketNotifier;

namespace ormik {

// Hands a test named on a second copy's command line to the copy that already runs, over a local
// socket in the user's runtime folder. Only the same user is served: the folder is the user's
// own (0700), the socket is the owner's only, and each end checks the uid of the other. A
// message is one path, bounded in length; the answer says whether it opened.
//
// Plain Unix sockets under a QSocketNotifier rather than Qt Network: that library and the
// Kerberos and proxy libraries it pulls in would be loaded at every start, for a message that
// most runs never see.
class InstanceHandover : public QObject {
    Q_OBJECT

public:
    // Opens `path` as the test chooser's confirm does; returns why not, or an empty text.
    using Opener = std::function<QString(const QString &path)>;

    // The longest path that is taken; longer messages are refused unread.
    static constexpr int kMaxPathBytes = 4096;
    // How long a caller may take to send its message before it is dropped.
    static constexpr int kReadTimeoutMs = 2000;

    explicit InstanceHandover(Opener opener, QObject *parent = nullptr);
    ~InstanceHandover() override; // stops serving and removes the socket

    // The socket's path in the per-user runtime folder; empty where there is none.
    static QString defaultSocketPath();

    // Starts serving. Only the copy that holds the single-instance lock may call this: a socket
    // left behind by a copy that crashed is removed first.
    bool listen(const QString &socketPath = defaultSocketPath());
    QString socketPath() const { return m_path; }

    enum class Sent {
        Opened,    // the running copy opened the test
        NotOpened, // it answered that it could not; `reason` says why
        NoCopy,    // no copy answered (none runs, it is not this user's, or it is still starting)
    };
    // The sending end, for a second copy before it shows anything; it blocks for a few seconds
    // at most. `absolutePath` must be absolute: the running copy works in a folder of its own.
    static Sent send(const QString &absolutePath, QString *reason = nullptr,
                     const QString &socketPath = defaultSocketPath());

private:
    struct Caller;
    void acceptCallers();
    void readFrom(int descriptor);
    void drop(int descriptor);

    Opener m_opener;
    QString m_path;
    int m_listener = -1;
    std::unique_ptr<QSocketNotifier> m_notifier;
    std::map<int, std::unique_ptr<Caller>> m_callers;
};

} // namespace ormik
