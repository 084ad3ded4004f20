// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// ormik-check run as its users run it: the command line is the executable's own code, so the
// tests start the built program and read what it printed.

#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTest>

#include <functional>

namespace checker_program {

struct Run {
    int status = -1;
    QString out;
    QString err;
};

// `inChild` runs in the child between fork and exec, to take a capability away, say.
inline Run run(const QStringList &arguments, const std::function<void()> &inChild = {})
{
    QProcess process;
    process.setProgram(QStringLiteral(ORMIK_CHECK));
    process.setArguments(arguments);
    if (inChild)
        process.setChildProcessModifier(inChild);
    process.start();
    Run result;
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit)
        return result;
    result.status = process.exitCode();
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    result.err = QString::fromUtf8(process.readAllStandardError());
    return result;
}

// The files it reads and writes, as a test sees them.
inline QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

inline void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), bytes.size());
}

// The exit status, with what it printed on both channels in `out`.
inline int status(const QStringList &arguments, QString *out = nullptr,
                  const std::function<void()> &inChild = {})
{
    const Run done = run(arguments, inChild);
    if (out)
        *out = done.out + done.err;
    return done.status;
}

} // namespace checker_program
