// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "questionnaire_runner.h"

#include <QStringList>

// Stands in for the main window. Besides the state a window would keep (the text area, the
// captions, the selection), it logs every call the runner makes, in order and with its argument,
// as "setText(…)", "setClipboardText(…)", "showResultWindow()": the real result window reads the
// clipboard when it opens, so what it shows follows from the order of the calls, and the fake
// must not copy the clipboard itself.
class FakeView : public ormik::RunnerView {
public:
    QString shown = QStringLiteral("start notice");
    QString captions[3];
    int selected = -1;
    QString stepCaption = QStringLiteral("Начать тестирование");
    QString clipboard;
    bool clipboardWritable = true;
    QStringList calls;
    QStringList faults; // every fault message shown, in order

    QString text() const override { return shown; }
    void setText(const QString &text) override
    {
        log(QStringLiteral("setText"), text);
        shown = text;
    }
    void setOptionCaption(int option, const QString &caption) override
    {
        log(QStringLiteral("setOptionCaption"), QString::number(option) + u' ' + caption);
        captions[option] = caption;
    }
    bool isOptionSelected(int option) const override { return selected == option; }
    void clearOptionSelection() override
    {
        log(QStringLiteral("clearOptionSelection"));
        selected = -1;
    }
    void setStepCaption(const QString &caption) override
    {
        log(QStringLiteral("setStepCaption"), caption);
        stepCaption = caption;
    }
    bool setClipboardText(const QString &text) override
    {
        log(QStringLiteral("setClipboardText"), text);
        if (clipboardWritable)
            clipboard = text;
        return clipboardWritable;
    }
    void showResultWindow() override { log(QStringLiteral("showResultWindow")); }
    void repaint() override { log(QStringLiteral("repaint")); }
    void showFault(const QString &message) override
    {
        log(QStringLiteral("showFault"), message);
        faults << message;
        shown = message; // the main window shows it in the text area
    }

    qsizetype count(const QString &call) const { return calls.count(call); }
    // Whether `sequence` occurs in the log in this order, other calls between them allowed.
    bool inOrder(const QStringList &sequence) const
    {
        qsizetype from = 0;
        for (const QString &call : sequence) {
            from = calls.indexOf(call, from);
            if (from < 0)
                return false;
            ++from;
        }
        return true;
    }

private:
    void log(const QString &name, const QString &argument = QString())
    {
        calls << name + u'(' + argument + u')';
    }
};
