// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "questionnaire_runner.h"

#include <QStringList>

// Records what the runner did to the main window, the clipboard and the result window.
class FakeView : public ormik::RunnerView {
public:
    QString shown = QStringLiteral("start notice");
    QString captions[3];
    int selected = -1;
    QString stepCaption = QStringLiteral("Начать тестирование");
    QString clipboard;
    bool clipboardWritable = true;
    int resultWindowShows = 0;
    QString resultWindowText;
    int repaints = 0;
    QStringList faults; // every fault message shown, in order

    QString text() const override { return shown; }
    void setText(const QString &text) override { shown = text; }
    void setOptionCaption(int option, const QString &caption) override
    {
        captions[option] = caption;
    }
    bool isOptionSelected(int option) const override { return selected == option; }
    void clearOptionSelection() override { selected = -1; }
    void setStepCaption(const QString &caption) override { stepCaption = caption; }
    bool setClipboardText(const QString &text) override
    {
        if (clipboardWritable)
            clipboard = text;
        return clipboardWritable;
    }
    void showResultWindow() override
    {
        ++resultWindowShows;
        resultWindowText = clipboard; // the result window reads the clipboard
    }
    void repaint() override { ++repaints; }
    void showFault(const QString &message) override
    {
        faults << message;
        shown = message; // the main window shows it in the text area
    }
};
