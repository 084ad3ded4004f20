// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

class QPlainTextEdit;
class QWidget;

namespace ormik {

// How a top-level window is shown to a screen reader. A plain widget window counts as a mere
// filler, and a screen reader then names no kind of window when it comes up; a dialog also has
// its labels read out when it does.
enum class WindowKind { Frame, Dialog };
void exposeAs(QWidget *window, WindowKind kind);

// Has a screen reader speak `text` at once, while the keyboard focus stays where it is.
void announce(QWidget *window, const QString &text);

// A screen reader reads a text box one wrapped line at a time and ends each with a full stop, so
// the first line of a long text sounds like the whole. The box's description, read when it takes
// the focus, then holds the text whole; a text that fits on one line is read whole anyway, and
// the description stays empty rather than repeat it. Call it whenever the text changes.
void describeWhole(QPlainTextEdit *box);

// `text` as one spoken line: line breaks become spaces, runs of blanks one.
QString spokenLine(const QString &text);

} // namespace ormik
