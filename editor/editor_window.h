// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "draft_edit.h"
#include "questionnaire_draft.h"
#include "score_spread.h"

#include <QMainWindow>
#include <QTemporaryDir>

#include <array>
#include <functional>
#include <memory>

class QLabel;
class QLayout;
class QLineEdit;
class QListView;
class QListWidget;
class QListWidgetItem;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QTimer;
class QUndoStack;

namespace ormik::editor {

class BandsPicture;
class QuestionListModel;

// What one run of the checker found, worked out away from the window's thread.
struct CheckOutcome {
    struct Item {
        QString text;
        bool error = false;
        DraftPlace place;
        bool aboutEmptyText = false; // an empty question, answer or verdict text
        FieldRef field;              // with aboutEmptyText
    };
    ScoreSpread spread;
    Thresholds thresholds{};
    bool written = false; // false: a text the file cannot hold (told as it is typed)
    std::vector<Item> items;
    QString thresholdsExplained;
};
CheckOutcome checkDraft(const QuestionnaireDraft &draft);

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
    // Runs the checker at once, on this thread, rather than after the pause in typing.
    void checkNow();
    // True while a check runs on the worker thread or waits for the pause in typing.
    bool isChecking() const;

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
    void showGuide(); // F1, «Справка»

    void setVisible(bool visible) override;

protected:
    void closeEvent(QCloseEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend class FieldEdit;
    friend class QuestionsEdit;

    void buildControls();
    QLayout *buildQuestionColumn(QWidget *central);
    QLayout *buildFindingsColumn(QWidget *central);
    void buildMenus();
    QWidget *buildQuestionBox();
    QWidget *buildClosingBox();
    QWidget *buildVerdictBox();

    // One typed edit as an undo step (joined to the step before when it continues it).
    void commitField(std::vector<FieldChange> changes, FieldRef typedIn, TextChange change);
    void fieldTyped(const FieldRef &ref, const FieldValue &value);
    // What the undo steps do to the draft and to the controls that show the changed fields.
    void applyChanges(const std::vector<FieldChange> &changes, bool after, bool refill);
    void insertQuestionAt(int at, const Question &q, const std::optional<ClosingScreen> &closing);
    void removeQuestionAt(int at, const std::optional<ClosingScreen> &closing);
    void swapQuestions(int a, int b, int select);
    void selectQuestion(int row);
    QWidget *control(const FieldRef &ref) const;
    void fillControl(const FieldRef &ref);
    // Shows a new draft in every control (new, open).
    void showDraft(const QuestionnaireDraft &draft);
    void showQuestion();
    void showClosing();
    void showThresholds();
    void refreshVerdictCaptions();
    void updateQuestionButtons();
    void scheduleCheck();
    void startCheck();
    void showCheck(const CheckOutcome &outcome);
    // Every field counts as seen: its emptiness is a finding from now on.
    void seeAllFields();
    void updateTitle();
    void goTo(const DraftPlace &place);
    // The first size and place: within the screen's available area, clear of the main window's
    // tool strip where the screen allows.
    void placeOnScreen();

    // Input handling shared by the text and number fields.
    QString takeText(QLineEdit *edit);
    QString takeText(QPlainTextEdit *edit);
    bool takeNumber(QLineEdit *edit, FieldValue &value);
    // `source` is what the message is about: when it is mended, the message leaves.
    void notify(const QString &message, const QObject *source = nullptr);
    void mended(const QObject *source);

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
    bool m_showing = false;  // controls are being filled from the draft: no edits
    bool m_stepBreak = true; // the next keystroke starts an undo step of its own
    QUndoStack *m_undo = nullptr;
    QTimer *m_checkTimer = nullptr;
    // One check runs at a time; an edit meanwhile asks for one more when it returns.
    int m_checkGeneration = 0;
    bool m_checkRunning = false;
    bool m_checkWanted = false;
    // Empty texts are findings only once the author has left them empty (or saved, or tried the
    // test): a new test is not a list of errors.
    bool m_allSeen = false;
    std::vector<FieldRef> m_seen;
    CheckOutcome m_lastCheck;
    const QObject *m_noticeSource = nullptr;
    bool m_placed = false;
    bool m_framed = false; // placed again once the window manager's frame is known
    std::unique_ptr<QTemporaryDir> m_tempDir;

    QListView *m_list = nullptr;
    QuestionListModel *m_listModel = nullptr;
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
