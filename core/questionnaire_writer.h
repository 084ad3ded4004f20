// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Every test file that ОРМИК writes goes through here, so that nothing planted at or beside the
// target can redirect the write. Every file is written under a fresh name in the target's
// own folder (created with O_EXCL | O_NOFOLLOW through a descriptor of that folder, so no link is
// ever followed) and renamed into place only when every byte is on disk.
//
//   WriteResult w = writeQuestionnaireFile(target, bytes);              // bytes at hand
//   WriteResult w = writeNewFile(target, Existing::Refuse, [&](QIODevice &out) {...});
//   WriteResult w = rewriteFile(path, [&](QIODevice &old, QIODevice &out) {...});
//   if (!w.ok()) ...writeErrorText(w)

#include <QByteArray>
#include <QIODevice>
#include <QString>

#include <functional>

namespace ormik {

// A POSIX descriptor as a device, which keeps the system's reason for its last failure, so that
// the user is told that reason in Russian rather than in Qt's English.
class DescriptorDevice : public QIODevice {
public:
    explicit DescriptorDevice(int fd, OpenMode mode);
    bool isSequential() const override { return false; }
    qint64 size() const override;
    bool seek(qint64 pos) override;
    int lastErrno() const { return m_errno; }

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *data, qint64 size) override;

private:
    int m_fd;
    int m_errno = 0;
};

// The system's reason for a failed call, as the user reads it.
QString systemErrorText(int code);

// What became of a write, and why it failed when it did; the target is untouched on failure.
struct WriteResult {
    enum class Error {
        None,
        Abandoned,    // the caller's function gave up (its own reason); nothing was changed
        NoName,       // an empty file name
        IsLink,       // the target is a symbolic link
        Exists,       // Existing::Refuse, and something is at the target's name
        NotRegular,   // a folder, a FIFO, a device at the target's name
        CannotOpen,   // the file to rewrite, or the target's folder
        CannotLock,   // another process holds the file to rewrite
        CannotRead,   // reading the file to rewrite failed part-way
        CannotCreate, // no new file in the target's folder
        CannotWrite,  // the bytes did not all reach the new file
        CannotBackUp, // the copy of the old file could not be made
        CannotReplace // the new file could not take the target's place
    };
    Error error = Error::None;
    QString path;       // the file the failure concerns, or the file written
    QString backupPath; // rewriteFile: where the old bytes are kept
    int code = 0;       // errno, where the system gave one

    bool ok() const { return error == Error::None; }
};

// The failure as the user reads it, naming the file and the cause; empty when it succeeded.
QString writeErrorText(const WriteResult &result);

enum class Existing {
    Refuse,  // only a new file: anything at the name (a dangling link too) is refused
    Replace, // a regular file at the name is replaced; a symbolic link is refused
};
// Writes what `produce` puts on the device into `target`. Returns false from `produce` to give up.
using Produce = std::function<bool(QIODevice &out)>;
WriteResult writeNewFile(const QString &target, Existing existing, const Produce &produce);

// Rewrites the file `path` names: a symbolic link is followed to its file, and the new file goes
// to that file's folder. The old bytes stay there as NAME.bak (a copy, with the file's mode), the
// new file gets the old one's owner and mode when the process may give them, and a second rewrite
// of the same file waits for the first (an advisory lock on the file) and reads its result.
// `rewrite` reads the old bytes from the first device (seekable) and writes the new to the
// second; false from it leaves everything as it was.
using Rewrite = std::function<bool(QIODevice &old, QIODevice &out)>;
WriteResult rewriteFile(const QString &path, const Rewrite &rewrite);

enum class Backup {
    None, // writeNewFile(Existing::Replace): a link at the target is refused
    Keep, // rewriteFile(): a link is followed to its file, whose old bytes stay as NAME.bak
};
// The bytes, already in the program's encoding, written as above.
WriteResult writeQuestionnaireFile(const QString &target, const QByteArray &bytes,
                                   Backup backup = Backup::None);

} // namespace ormik
