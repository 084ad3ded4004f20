// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>

class QSocketNotifier;
class QTimer;

namespace ormik {

// Hands what a second copy was asked to do (take a test, open the editor) to the copy that
// already runs, over a local socket in the user's runtime folder. Only the same user is served:
// the folder is the user's own (0700), the socket is the owner's only, and each end checks the
// uid of the other. A message is one request with a path bounded in length; the answer says
// whether it was done.
//
// Plain Unix sockets under a QSocketNotifier rather than Qt Network: that library and the
// Kerberos and proxy libraries it pulls in would be loaded at every start, for a message that
// most runs never see.
class InstanceHandover : public QObject {
    Q_OBJECT

public:
    struct Request {
        enum class Kind : char {
            TakeTest = 't', // open `path` as the test chooser's confirm does
            Edit = 'e',     // open the editor, on `path` when there is one
        };
        Kind kind = Kind::TakeTest;
        // The bytes the system gave for the path, so that a name in an old encoding survives;
        // absolute, since the running copy works in a folder of its own. Empty only for Edit.
        QByteArray path;

        // A message's payload: the kind, then the path.
        QByteArray payload() const;
        static std::optional<Request> fromPayload(const QByteArray &payload);
        friend bool operator==(const Request &, const Request &) = default;
    };

    // Does what `request` asks; returns why not, or an empty text.
    using Handler = std::function<QString(const Request &request)>;

    // The longest path that is taken; longer messages are refused unread.
    static constexpr int kMaxPathBytes = 4096;
    // How long a caller may take to send its message before it is dropped.
    static constexpr int kReadTimeoutMs = 2000;
    // How long the listener rests when the process has no descriptor left for a caller.
    static constexpr int kNoDescriptorPauseMs = 250;

    explicit InstanceHandover(Handler handler, QObject *parent = nullptr,
                              int readTimeoutMs = kReadTimeoutMs);
    ~InstanceHandover() override; // stops serving and removes the socket

    // The socket's path in the per-user runtime folder; empty where there is none.
    static QString defaultSocketPath();

    // Starts serving. Only the copy that holds the single-instance lock may call this: anything
    // left at the path (the socket of a copy that crashed, a file, a folder) is removed first.
    bool listen(const QString &socketPath = defaultSocketPath());
    QString socketPath() const { return m_path; }

    enum class Sent {
        Opened,    // the running copy did it
        NotOpened, // it answered that it could not; `reason` says why
        NoCopy,    // no copy answered (none runs, it is not this user's, or it is still starting)
    };
    // The sending end, for a second copy before it shows anything; it blocks for a few seconds
    // at most.
    static Sent send(const Request &request, QString *reason = nullptr,
                     const QString &socketPath = defaultSocketPath());

private:
    struct Caller;
    void acceptCallers();
    void readFrom(int descriptor);
    void drop(int descriptor);

    Handler m_handler;
    int m_readTimeoutMs;
    QString m_path;
    int m_listener = -1;
    std::unique_ptr<QSocketNotifier> m_notifier;
    std::unique_ptr<QTimer> m_pause;
    std::map<int, std::unique_ptr<Caller>> m_callers;
};

} // namespace ormik
