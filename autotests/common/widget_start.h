// SPDX-License-Identifier: GPL-3.0-or-later
// What every widget test sets up before its first window, as the program does at start.
#pragma once

#include <QApplication>
#include <QLatin1String>
#include <QString>
#include <QStyleFactory>

namespace fixtures {

namespace detail {

inline QtMessageHandler defaultHandler = nullptr;

// The offscreen platform says on every show that it neither shapes nor raises windows (a mask is
// checked on the widget instead), and QTest reports a key that no widget takes (Escape, or Enter
// on a list) as not accepted: noise in a test's log.
inline void quietNotes(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (text.startsWith(QLatin1String("This plugin does not support")) ||
        text.startsWith(QLatin1String("Keyboard event not accepted")))
        return;
    defaultHandler(type, context, text);
}

} // namespace detail

// Fusion, as the program has it, so that the colours and sizes a test sees are those a user sees;
// and closing the last ordinary window quits nothing, since only the exit button quits.
inline void startLikeTheProgram()
{
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setQuitOnLastWindowClosed(false);
    if (!detail::defaultHandler)
        detail::defaultHandler = qInstallMessageHandler(detail::quietNotes);
}

} // namespace fixtures
