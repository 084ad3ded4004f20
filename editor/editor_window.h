// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "questionnaire_draft.h"

#include <QMainWindow>
#include <QTemporaryDir>

#include <array>
#include <functional>
#include <memory>

class QLabel;
class QLayout;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QTimer;
class QUndoStack;

namespace ormik::editor {

class BandsPicture;

// «Создание теста»: the author edits questions, answers with their own points, the closing
// screen and the verdict bands, and never sees the file format. The checker's findings and the
// bands picture follow every edit.
class EditorWindow : public QMainWindow {
    Q_OBJECT

public:
    // `takeQuestionnaire` opens a saved test file in the main window, as the chooser's confirm
    // does, and says why when it could not (an empty text when it did). Without it the editor
    // cannot hand a test over.
    explicit EditorWindow(std::function<QString(const QString &)> takeQuestionnaire = {},
                          QWidget *parent = nullptr);
    ~EditorWindow() override;

    // Opens a test file, asking about UTF-8 without a byte order mark; a failure is told in a
    // message box and leaves the window as it was.
    bool openFile(const QString &path);
    // Writes the draft there and takes the path as the document's; the reason is shown when it
    // fails.
    bool saveTo(const QString &path);
    // With unsaved changes, asks whether to save them first; false when the author cancels (or
    // the save fails). What opens another test in this window from outside asks this first.
    bool maybeSave();

    const QuestionnaireDraft &draft() const { return m_draft; }
    QString filePath() const { return m_path; }
    bool isModified() const;
    int currentQuestion() const { return m_current; }
    QUndoStack *undoStack() const { return m_undo; }
    // Runs the checker at once rather than after the pause in typing.
    void checkNow();

public slots:
    void newFile();
    void open();
    bool save();
    bool saveAs();
    void tryQuestionnaire(); // «Пройти тест»
    void addQuestion();
    void removeQuestion();
    void moveQuestionUp();
    void moveQuestionDown();

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend class DraftEdit;

    void buildControls();
    QLayout *buildQuestionColumn(QWidget *central);
    QLayout *buildFindingsColumn(QWidget *central);
    void buildMenus();
    QWidget *buildQuestionBox();
    QWidget *buildClosingBox();
    QWidget *buildVerdictBox();

    // Puts a new draft in place as one undoable edit; `key` lets typing in one field merge into
    // one step.
    void commit(const QuestionnaireDraft &next, int key = -1, int select = -2);
    // Shows the draft in every control (after undo, redo, open).
    void showDraft(const QuestionnaireDraft &draft, int select);
    void showQuestion();
    void refreshList();
    void scheduleCheck();
    void updateTitle();
    void goTo(const DraftPlace &place);

    // Input handling shared by the text and number fields.
    QString takeText(QLineEdit *edit);
    QString takeText(QPlainTextEdit *edit);
    bool takeNumber(QLineEdit *edit, FieldValue &value);
    void notify(const QString &message);

    void questionTextEdited();
    void answerEdited(int answer);
    void pointsEdited(int answer);
    void closingEdited(int field);
    void bandEdited();
    void thresholdEdited(int threshold);
    void verdictEdited(int verdict);
    void findingActivated(QListWidgetItem *item);

    std::function<QString(const QString &)> m_take;
    QuestionnaireDraft m_draft;
    QString m_path;
    int m_current = 0;
    bool m_showing = false; // controls are being filled from the draft: no edits
    QUndoStack *m_undo = nullptr;
    QTimer *m_checkTimer = nullptr;
    std::unique_ptr<QTemporaryDir> m_tempDir;

    QListWidget *m_list = nullptr;
    QPushButton *m_add = nullptr;
    QPushButton *m_remove = nullptr;
    QPushButton *m_up = nullptr;
    QPushButton *m_down = nullptr;
    QPushButton *m_try = nullptr;
    QWidget *m_questionBox = nullptr;
    QLabel *m_questionTitle = nullptr;
    QPlainTextEdit *m_questionText = nullptr;
    std::array<QLineEdit *, 3> m_answers{};
    std::array<QLineEdit *, 3> m_points{};
    QLineEdit *m_closingText = nullptr;
    std::array<QLineEdit *, 3> m_closingCaptions{};
    QStackedWidget *m_thresholdPages = nullptr;
    std::array<QLineEdit *, 3> m_bandEdits{};
    std::array<QLineEdit *, 5> m_thresholdEdits{};
    QLabel *m_thresholdsExplained = nullptr;
    std::array<QLabel *, 4> m_verdictLabels{};
    std::array<QPlainTextEdit *, 4> m_verdicts{};
    BandsPicture *m_picture = nullptr;
    QListWidget *m_findings = nullptr;
    QLabel *m_notice = nullptr;
};

} // namespace ormik::editor
