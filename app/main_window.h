// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "print_result.h"
#include "questionnaire_runner.h"
#include "record_reader.h"
#include "single_instance_guard.h"
#include "single_window.h"

#include <QFont>
#include <QPoint>
#include <QRegion>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <optional>

class QButtonGroup;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

namespace ormik {

class Dialogs;
namespace editor {
class EditorWindow;
}
class OptionButton;

// The main window: a borderless window cut to its outline, moved by dragging its body. It owns
// the input channel, the runner's state between steps and the secondary windows, and is the view
// that the runner drives.
class MainWindow : public QWidget, public RunnerView {
    Q_OBJECT

public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    // The outline in the window's own pixels: the body and the tab on it.
    static QRegion outline();

    InputChannel &channel() { return m_channel; }
    Dialogs &dialogs() { return *m_dialogs; }
    // What the test chooser has the main window do once it has opened a new test.
    void armQuestionnaire();
    // The one editor window (Command5), created on first use; it opens `path` when one is given.
    editor::EditorWindow *showEditor(const QString &path = {});
    editor::EditorWindow *editorWindow() const;
    // Opens a test as the chooser's confirm does, for a file named on the command line or
    // handed over by a second copy, and brings the window to the front. Returns why the file
    // could not be opened (in Russian, for the taker), or an empty text.
    QString openQuestionnaire(const QString &path);
    // The same by the bytes the system gave for the path; `name` is what the window calls it.
    QString openQuestionnaire(const QByteArray &nativePath, const QString &name);
    // The last verdict shown, for the print button; nothing before the first verdict.
    const std::optional<PrintedResult> &lastResult() const { return m_lastResult; }

    // RunnerView. text() gives back exactly what setText() put, CR LF included, as long as the
    // user has not edited the text area since; after an edit it is the edited text, with the
    // text area's line breaks (LF).
    QString text() const override;
    void setText(const QString &text) override;
    void setOptionCaption(int option, const QString &caption) override;
    bool isOptionSelected(int option) const override;
    void clearOptionSelection() override;
    void setStepCaption(const QString &caption) override;
    bool setClipboardText(const QString &text) override;
    void showResultWindow() override;
    void repaint() override;
    void showFault(const QString &message) override;

public slots:
    // Shapes the window to its outline and claims the only copy (claimOnlyCopy).
    bool Form_Load(const std::function<bool()> &handOver = {});
    // Runs the single-instance guard. Returns false when another copy runs: `handOver` is then
    // asked to pass the work on to it, and unless it says it did, the guard's message has been
    // shown and dismissed. Either way this window must never be shown.
    bool claimOnlyCopy(const std::function<bool()> &handOver);
    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    // Prints the last verdict through the system's print dialog; before any verdict it does
    // nothing.
    void Command4_Click();
    void Command5_Click();
    void Command6_Click();
    void Command7_Click(); // endProgram()
    // Closes the editor, asking about unsaved work (which may keep the program running), then
    // every window, and quits.
    void endProgram();
    void Command8_Click();

protected:
    void Form_MouseDown(QMouseEvent *event);
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void buildControls();
    void buildToolStrip();
    void buildTextArea();
    void buildOptions();
    void buildStepButton();
    void setUpKeyboard();
    // Moves to the option above (-1) or below (+1) and selects it; at the group's ends it stays
    // and selects the option it is on.
    void pickNeighbourOption(QRadioButton *option, int direction);
    // Tells a screen reader what a step changed (see Command8_Click).
    void announceStep(bool captionChanged, bool textChanged);
    // The editor holds the only unsaved work there is: it is asked before the program ends.
    bool closeEditor();

    InputChannel m_channel;
    QuestionnaireRunner m_runner{m_channel, *this};
    std::unique_ptr<Dialogs> m_dialogs;
    SingleWindow<editor::EditorWindow> m_editor;
    SingleInstanceGuard m_guard;

    QPushButton *m_command1 = nullptr;
    QLabel *m_label2 = nullptr;
    QPlainTextEdit *m_text1 = nullptr;
    std::array<OptionButton *, 3> m_options{};
    QButtonGroup *m_optionGroup = nullptr;
    QPushButton *m_command8 = nullptr;
    // The step button's own font at its full size; each caption is fitted from it.
    QFont m_command8Font;

    // What setText() was given, and how the text area showed it (CR LF becomes one line break).
    QString m_text;
    QString m_shownText;

    std::optional<PrintedResult> m_lastResult;
    bool m_resultShown = false; // the step just run showed the result window

    // Moving by hand, where the window manager cannot move the window (or there is none).
    bool m_paintsOutline = false; // see paintEvent

    bool m_dragging = false;
    Qt::MouseButton m_dragButton = Qt::NoButton;
    QPoint m_dragOffset;
};

} // namespace ormik
