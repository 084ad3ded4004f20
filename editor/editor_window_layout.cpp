// SPDX-License-Identifier: GPL-3.0-or-later
// The editor window's controls and menus; what they do is in editor_window.cpp.
#include "bands_picture.h"
#include "editor_window.h"
#include "field_validators.h"
#include "question_list_model.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStatusBar>
#include <QUndoStack>
#include <QVBoxLayout>

namespace ormik::editor {

// Creates the editor window's widgets, connects their signals to its slots and filters the events
// of its text fields. buildControls puts three columns side by side from helpers that keep the
// widgets in members. The shared state is m_take, read here for the test button, m_current, which
// the list moves, and m_stepBreak and m_seen, which the filter updates. buildMenus must run after
// buildControls, since it looks up the existing fields to install the filter on them, and it needs
// m_undo to exist by then.
void EditorWindow::buildControls()
{
    auto *central = new QWidget(this);
    auto *columns = new QHBoxLayout(central);
    // Built from left to right: the order of creation is the order Tab goes.
    columns->addLayout(buildQuestionColumn(central), 2);
    // What is edited. On a small screen this column scrolls rather than widen the window past
    // the screen's edge or cut its lower part off.
    auto *scroll = new QScrollArea(central);
    scroll->setObjectName(QStringLiteral("editedColumn"));
    // Lets the scroll area stretch the column to its own width and height, so scroll bars appear
    // only when the contents cannot shrink any further.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *edited = new QWidget(scroll);
    auto *middle = new QVBoxLayout(edited);
    middle->setContentsMargins(0, 0, 0, 0);
    // Handed to the scroll area while still empty: it measures what it holds at once, and the
    // whole column measured here would be measured again when the window is first laid out.
    scroll->setWidget(edited);
    // The boxes are made with the window as their parent; adding them to this layout moves them
    // under the scrolled widget.
    middle->addWidget(buildQuestionBox());
    middle->addWidget(buildClosingBox());
    middle->addWidget(buildVerdictBox(), 1);
    // The stretch factors are 2, 4 and 3, so of 900 pixels the columns get about 200, 400 and 300,
    // before spacing and minimum widths.
    columns->addWidget(scroll, 4);
    columns->addLayout(buildFindingsColumn(central), 3);
    setCentralWidget(central);

    m_notice = new QLabel(this);
    m_notice->setObjectName(QStringLiteral("notice"));
    m_notice->setAccessibleName(QStringLiteral("Сообщение"));
    m_notice->setWordWrap(true);
    // The stretch of 1 gives the label the free width of the status bar, and it wraps what does
    // not fit on one line.
    statusBar()->addWidget(m_notice, 1);
}

// The returned layout has no parent until the caller adds it to the columns. The widgets therefore
// take `central` as their parent at once, so they are owned whatever happens to the layout.
QLayout *EditorWindow::buildQuestionColumn(QWidget *central)
{
    auto *left = new QVBoxLayout;
    auto *listLabel = new QLabel(QStringLiteral("&Вопросы"), central);
    m_list = new QListView(central);
    m_list->setObjectName(QStringLiteral("questionList"));
    m_list->setAccessibleName(QStringLiteral("Вопросы"));
    // Rows of one height are laid out without measuring each: a long test opens at once.
    m_list->setUniformItemSizes(true);
    // The model gets the address of the window's own draft, not a copy. As a plain member the
    // draft keeps that address even when another is assigned to it.
    m_listModel = new QuestionListModel(&m_draft, m_list);
    m_list->setModel(m_listModel);
    listLabel->setBuddy(m_list);
    // Must come after setModel, which gives the view a new selection model; a connection made
    // earlier would not hear this one.
    connect(m_list->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &index) {
                // While the controls are being filled the current row moves without the author
                // choosing it. An invalid index means there is no current row, as when the model
                // is emptied.
                if (m_showing || !index.isValid())
                    return;
                // Rows count from zero, so the third question is 2. The focus filter uses the same
                // number to say which question's field was left.
                m_current = index.row();
                showQuestion();
            });
    // The tip also serves as the accessible name, because a caption such as "Добавить" alone does
    // not say what is added.
    const auto button = [&](const char *name, const QString &caption, const QString &tip,
                            void (EditorWindow::*slot)()) {
        auto *b = new QPushButton(caption, central);
        b->setObjectName(QString::fromLatin1(name));
        b->setAccessibleName(tip);
        b->setToolTip(tip);
        connect(b, &QPushButton::clicked, this, slot);
        return b;
    };
    m_add = button("addQuestion", QStringLiteral("Добавить"),
                   QStringLiteral("Добавить вопрос (Alt+Ins)"), &EditorWindow::addQuestion);
    m_remove = button("removeQuestion", QStringLiteral("Удалить"),
                      QStringLiteral("Удалить вопрос (Alt+Del)"), &EditorWindow::removeQuestion);
    m_up = button("moveQuestionUp", QStringLiteral("Выше"),
                  QStringLiteral("Переставить вопрос выше (Alt+Вверх)"),
                  &EditorWindow::moveQuestionUp);
    m_down = button("moveQuestionDown", QStringLiteral("Ниже"),
                    QStringLiteral("Переставить вопрос ниже (Alt+Вниз)"),
                    &EditorWindow::moveQuestionDown);
    auto *buttons = new QGridLayout;
    buttons->addWidget(m_add, 0, 0);
    buttons->addWidget(m_remove, 0, 1);
    buttons->addWidget(m_up, 1, 0);
    buttons->addWidget(m_down, 1, 1);
    left->addWidget(listLabel);
    left->addWidget(m_list, 1);
    left->addLayout(buttons);
    m_try =
        button("tryQuestionnaire", QStringLiteral("Пройти тест"),
               QStringLiteral("Пройти тест в главном окне (F5)"), &EditorWindow::tryQuestionnaire);
    // Without a function to hand the test to, the button stays disabled. This is decided once,
    // here, so m_take must be set before the controls are built.
    m_try->setEnabled(bool(m_take));
    left->addWidget(m_try);
    return left;
}

// What the checker and the picture say.
QLayout *EditorWindow::buildFindingsColumn(QWidget *central)
{
    auto *right = new QVBoxLayout;
    auto *pictureLabel = new QLabel(QStringLiteral("Кто какой вывод получит"), central);
    m_picture = new BandsPicture(central);
    auto *findingsLabel = new QLabel(QStringLiteral("&Замечания"), central);
    m_findings = new QListWidget(central);
    m_findings->setObjectName(QStringLiteral("findings"));
    m_findings->setAccessibleName(QStringLiteral("Замечания"));
    m_findings->setWordWrap(true);
    findingsLabel->setBuddy(m_findings);
    // Both signals are needed: a single click does not activate an item on every platform, and
    // Enter activates without a click. One mouse action can send both, so findingActivated has to
    // bear being called twice for the same item.
    connect(m_findings, &QListWidget::itemClicked, this, &EditorWindow::findingActivated);
    connect(m_findings, &QListWidget::itemActivated, this, &EditorWindow::findingActivated);
    right->addWidget(pictureLabel);
    right->addWidget(m_picture, 1);
    right->addWidget(findingsLabel);
    right->addWidget(m_findings, 1);
    return right;
}

// The grid has four columns: the title, the text label and the text box span them all in rows 0 to
// 2, and the answers with their points take rows 3 to 5. The title gets no text here.
QWidget *EditorWindow::buildQuestionBox()
{
    auto *box = new QGroupBox(this);
    m_questionBox = box;
    auto *form = new QGridLayout(box);
    m_questionTitle = new QLabel(box);
    QFont bold = m_questionTitle->font();
    bold.setBold(true);
    m_questionTitle->setFont(bold);
    form->addWidget(m_questionTitle, 0, 0, 1, 4);
    auto *textLabel = new QLabel(QStringLiteral("&Текст вопроса"), box);
    m_questionText = new QPlainTextEdit(box);
    m_questionText->setObjectName(QStringLiteral("questionText"));
    m_questionText->setAccessibleName(QStringLiteral("Текст вопроса"));
    // Tab goes on to the next field instead of typing a tab character into the question.
    m_questionText->setTabChangesFocus(true);
    // Room for four lines plus 12 pixels: a line spacing of 20 gives 92. Longer text scrolls
    // inside the box.
    m_questionText->setFixedHeight(m_questionText->fontMetrics().lineSpacing() * 4 + 12);
    textLabel->setBuddy(m_questionText);
    // textChanged is also sent when the program sets the text, unlike textEdited of the line
    // edits, so filling this box must happen with m_showing set.
    connect(m_questionText, &QPlainTextEdit::textChanged, this, &EditorWindow::questionTextEdited);
    form->addWidget(textLabel, 1, 0, 1, 4);
    form->addWidget(m_questionText, 2, 0, 1, 4);
    // k counts from 0, while captions and object names count from 1: k = 1 makes "answer2" and
    // "points2" in grid row 4, reached with Alt+2.
    for (int k = 0; k < 3; ++k) {
        auto *answerLabel = new QLabel(QStringLiteral("Ответ &%1").arg(k + 1), box);
        auto *answer = new QLineEdit(box);
        answer->setObjectName(QStringLiteral("answer%1").arg(k + 1));
        answer->setAccessibleName(QStringLiteral("Ответ %1").arg(k + 1));
        // The validator is asked before a keystroke takes effect; refused text never reaches the
        // field or answerEdited. The field owns the validator.
        answer->setValidator(new TextValidator([this](const QString &m) { notify(m); }, answer));
        answerLabel->setBuddy(answer);
        auto *pointsLabel = new QLabel(QStringLiteral("баллы"), box);
        // A screen reader names a field by the label that names it, and "баллы" thrice says
        // not which answer's.
        pointsLabel->setAccessibleName(QStringLiteral("Баллы за ответ %1").arg(k + 1));
        auto *points = new QLineEdit(box);
        points->setObjectName(QStringLiteral("points%1").arg(k + 1));
        points->setAccessibleName(QStringLiteral("Баллы за ответ %1").arg(k + 1));
        // Text that is only the beginning of a number is let in and still sends textEdited, so
        // pointsEdited also runs on unfinished input.
        points->setValidator(new NumberValidator([this](const QString &m) { notify(m); }, points));
        points->setMaximumWidth(90);
        pointsLabel->setBuddy(points);
        // k is captured by value because the connection outlives the loop. textEdited comes only
        // from the author's input, not from setText.
        connect(answer, &QLineEdit::textEdited, this, [this, k] { answerEdited(k); });
        connect(points, &QLineEdit::textEdited, this, [this, k] { pointsEdited(k); });
        form->addWidget(answerLabel, 3 + k, 0);
        form->addWidget(answer, 3 + k, 1);
        form->addWidget(pointsLabel, 3 + k, 2);
        form->addWidget(points, 3 + k, 3);
        m_answers[std::size_t(k)] = answer;
        m_points[std::size_t(k)] = points;
    }
    return box;
}

QWidget *EditorWindow::buildClosingBox()
{
    auto *box = new QGroupBox(QStringLiteral("Экран окончания теста"), this);
    box->setObjectName(QStringLiteral("closingBox"));
    auto *form = new QFormLayout(box);
    m_closingText = new QLineEdit(box);
    m_closingText->setObjectName(QStringLiteral("closingText"));
    m_closingText->setAccessibleName(QStringLiteral("Текст после последнего вопроса"));
    m_closingText->setValidator(
        new TextValidator([this](const QString &m) { notify(m); }, m_closingText));
    connect(m_closingText, &QLineEdit::textEdited, this, [this] { closingEdited(0); });
    // The form makes the label itself and ties it to the field, so Alt+К moves the focus there.
    form->addRow(QStringLiteral("Те&кст"), m_closingText);
    // Read out as the field's name, where "Текст" alone would be no name.
    form->labelForField(m_closingText)->setAccessibleName(m_closingText->accessibleName());
    auto *captions = new QHBoxLayout;
    for (int k = 0; k < 3; ++k) {
        auto *caption = new QLineEdit(box);
        caption->setObjectName(QStringLiteral("closingCaption%1").arg(k + 1));
        caption->setAccessibleName(
            QStringLiteral("Надпись %1 на экране окончания теста").arg(k + 1));
        caption->setValidator(new TextValidator([this](const QString &m) { notify(m); }, caption));
        // Field 0 is the closing text, so the three captions are passed as 1, 2 and 3.
        connect(caption, &QLineEdit::textEdited, this, [this, k] { closingEdited(k + 1); });
        captions->addWidget(caption);
        m_closingCaptions[std::size_t(k)] = caption;
    }
    // A row that holds a layout gets a label tied to no field, which is why each caption has an
    // accessible name of its own.
    form->addRow(QStringLiteral("Надписи"), captions);
    return box;
}

// Thresholds can be edited on one of two stacked pages, as three band limits or as five separate
// numbers, above the four verdict texts. Both pages always exist, so their members can be filled
// whichever one is visible.
QWidget *EditorWindow::buildVerdictBox()
{
    auto *box = new QGroupBox(QStringLiteral("Выводы"), this);
    auto *layout = new QVBoxLayout(box);
    m_thresholdPages = new QStackedWidget(box);

    auto *bandsPage = new QWidget(m_thresholdPages);
    auto *bands = new QHBoxLayout(bandsPage);
    bands->setContentsMargins(0, 0, 0, 0);
    const char *names[3] = {"a", "b", "c"};
    for (int i = 0; i < 3; ++i) {
        auto *label =
            new QLabel(QStringLiteral("Граница &%1").arg(QLatin1String(names[i])), bandsPage);
        auto *edit = new QLineEdit(bandsPage);
        // The object name uses a capital letter where the label has a small one: i = 1 gives
        // "bandB" beside "Граница b".
        edit->setObjectName(QStringLiteral("band%1").arg(QChar(u'A' + i)));
        edit->setAccessibleName(QStringLiteral("Граница %1").arg(QLatin1String(names[i])));
        edit->setValidator(new NumberValidator([this](const QString &m) { notify(m); }, edit));
        label->setBuddy(edit);
        // No index is passed: all three limits go to the same slot, while each separate threshold
        // below passes its own.
        connect(edit, &QLineEdit::textEdited, this, &EditorWindow::bandEdited);
        bands->addWidget(label);
        bands->addWidget(edit);
        m_bandEdits[std::size_t(i)] = edit;
    }
    // The order of adding sets the page numbers, 0 for the bands and 1 for the separate
    // thresholds. The first page added is the one shown at the start.
    m_thresholdPages->addWidget(bandsPage);

    auto *rawPage = new QWidget(m_thresholdPages);
    auto *raw = new QVBoxLayout(rawPage);
    raw->setContentsMargins(0, 0, 0, 0);
    auto *rawEdits = new QHBoxLayout;
    for (int i = 0; i < 5; ++i) {
        auto *label = new QLabel(QStringLiteral("Порог %1").arg(i + 1), rawPage);
        auto *edit = new QLineEdit(rawPage);
        edit->setObjectName(QStringLiteral("threshold%1").arg(i + 1));
        edit->setAccessibleName(QStringLiteral("Порог %1").arg(i + 1));
        edit->setValidator(new NumberValidator([this](const QString &m) { notify(m); }, edit));
        label->setBuddy(edit);
        connect(edit, &QLineEdit::textEdited, this, [this, i] { thresholdEdited(i); });
        rawEdits->addWidget(label);
        rawEdits->addWidget(edit);
        m_thresholdEdits[std::size_t(i)] = edit;
    }
    raw->addLayout(rawEdits);
    m_thresholdsExplained = new QLabel(rawPage);
    m_thresholdsExplained->setObjectName(QStringLiteral("thresholdsExplained"));
    m_thresholdsExplained->setWordWrap(true);
    // Lets the author select and copy the explanation, which an ordinary label does not allow.
    m_thresholdsExplained->setTextInteractionFlags(Qt::TextSelectableByMouse |
                                                   Qt::TextSelectableByKeyboard);
    raw->addWidget(m_thresholdsExplained);
    m_thresholdPages->addWidget(rawPage);
    layout->addWidget(m_thresholdPages);

    auto *verdicts = new QGridLayout;
    for (int v = 0; v < 4; ++v) {
        // The caption is left empty here. As the box's buddy it also names the box for a screen
        // reader, since the box gets no accessible name of its own.
        auto *label = new QLabel(box);
        auto *edit = new QPlainTextEdit(box);
        edit->setObjectName(QStringLiteral("verdict%1").arg(v + 1));
        edit->setTabChangesFocus(true);
        label->setBuddy(edit);
        label->setWordWrap(true);
        connect(edit, &QPlainTextEdit::textChanged, this, [this, v] { verdictEdited(v); });
        // Two verdicts stand side by side, each under its label: v = 3 puts the label in row 2,
        // column 1 and the box in row 3, column 1.
        verdicts->addWidget(label, (v / 2) * 2, v % 2);
        verdicts->addWidget(edit, (v / 2) * 2 + 1, v % 2);
        m_verdictLabels[std::size_t(v)] = label;
        m_verdicts[std::size_t(v)] = edit;
    }
    layout->addLayout(verdicts, 1);
    return box;
}

void EditorWindow::buildMenus()
{
    QMenu *file = menuBar()->addMenu(QStringLiteral("&Файл"));
    // The slot's type is left open because close is inherited and returns bool, while the window's
    // own slots return nothing or bool. The action is returned so that a caller can adjust it
    // further.
    const auto action = [this](QMenu *menu, const QString &text, QKeySequence keys, auto slot) {
        QAction *a = menu->addAction(text);
        a->setShortcut(keys);
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    action(file, QStringLiteral("&Создать"), QKeySequence::New, &EditorWindow::newFile);
    action(file, QStringLiteral("&Открыть…"), QKeySequence::Open, &EditorWindow::open);
    action(file, QStringLiteral("Со&хранить"), QKeySequence::Save, &EditorWindow::save);
    action(file, QStringLiteral("Сохранить &как…"), QKeySequence::SaveAs, &EditorWindow::saveAs);
    file->addSeparator();
    // Follows the same rule as the button: without m_take neither the menu nor F5 starts the test.
    action(file, QStringLiteral("&Пройти тест"), QKeySequence(Qt::Key_F5),
           &EditorWindow::tryQuestionnaire)
        ->setEnabled(bool(m_take));
    file->addSeparator();
    // Closing from the menu passes through closeEvent, just as the title bar's button does.
    action(file, QStringLiteral("&Закрыть"), QKeySequence::Close, &EditorWindow::close);

    QMenu *edit = menuBar()->addMenu(QStringLiteral("&Правка"));
    // Actions made by the undo stack enable and disable themselves as steps come and go, and add
    // the step's text to the caption.
    QAction *undo = m_undo->createUndoAction(this, QStringLiteral("&Отменить"));
    undo->setShortcut(QKeySequence::Undo);
    QAction *redo = m_undo->createRedoAction(this, QStringLiteral("&Повторить"));
    // Ctrl+Y works beside the platform's own redo keys; being first, it is the one the menu shows.
    redo->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence::Redo});
    // The text boxes keep their own undo for Ctrl+Z; the window's steps come first.
    undo->setShortcutContext(Qt::WindowShortcut);
    redo->setShortcutContext(Qt::WindowShortcut);
    edit->addAction(undo);
    edit->addAction(redo);
    edit->addSeparator();
    action(edit, QStringLiteral("&Добавить вопрос"), QKeySequence(Qt::ALT | Qt::Key_Insert),
           &EditorWindow::addQuestion);
    action(edit, QStringLiteral("&Удалить вопрос"), QKeySequence(Qt::ALT | Qt::Key_Delete),
           &EditorWindow::removeQuestion);
    action(edit, QStringLiteral("Вопрос в&ыше"), QKeySequence(Qt::ALT | Qt::Key_Up),
           &EditorWindow::moveQuestionUp);
    action(edit, QStringLiteral("Вопрос н&иже"), QKeySequence(Qt::ALT | Qt::Key_Down),
           &EditorWindow::moveQuestionDown);

    QMenu *help = menuBar()->addMenu(QStringLiteral("&Справка"));
    action(help, QStringLiteral("&Руководство автора"), QKeySequence::HelpContents,
           &EditorWindow::showGuide)
        ->setObjectName(QStringLiteral("authorGuide"));
    // Line edits and text boxes would take Ctrl+Z for their own undo, which knows nothing of
    // the draft: only the window's undo is offered.
    for (QLineEdit *e : findChildren<QLineEdit *>()) {
        // A line edit has no switch for its own undo, so the whole context menu goes, as it would
        // offer that undo.
        e->setContextMenuPolicy(Qt::NoContextMenu);
        e->installEventFilter(this);
    }
    for (QPlainTextEdit *e : findChildren<QPlainTextEdit *>()) {
        // These boxes can turn their own history off, so they keep their context menu with copy
        // and paste. A field created after this point would get neither this setting nor the
        // filter.
        e->setUndoRedoEnabled(false);
        e->installEventFilter(this);
    }
}

bool EditorWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusOut || event->type() == QEvent::FocusIn) {
        // Typing after the caret came back is a step of its own, as in a text editor.
        m_stepBreak = true;
        if (event->type() == QEvent::FocusOut) {
            // Stays empty for the points, limits, thresholds and closing fields: leaving them
            // records nothing here.
            std::optional<FieldRef> left;
            if (watched == m_questionText)
                left = FieldRef{FieldRef::Kind::QuestionText, m_current, 0};
            for (int k = 0; k < 3; ++k) {
                // Leaving the second answer of the third question gives question 2, answer 1.
                if (watched == m_answers[std::size_t(k)])
                    left = FieldRef{FieldRef::Kind::AnswerText, m_current, k};
            }
            for (int v = 0; v < 4; ++v) {
                // A verdict belongs to no question, hence -1 in the question's place.
                if (watched == m_verdicts[std::size_t(v)])
                    left = FieldRef{FieldRef::Kind::Verdict, -1, v};
            }
            // Each field is recorded once, so only its first leaving refreshes the findings.
            // Switching to another window takes the focus away too and counts as leaving.
            if (left && std::find(m_seen.begin(), m_seen.end(), *left) == m_seen.end()) {
                m_seen.push_back(*left);
                // The last outcome is shown again without a new check: it already marks the
                // findings about empty texts, and only the list of seen fields has changed.
                showCheck(m_lastCheck);
            }
        }
    }
    // Qt sends this event to the focused field before it tries shortcuts. A field that accepted it
    // would keep the key for itself.
    if (event->type() == QEvent::ShortcutOverride) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Ctrl+Y is compared separately because it is not the standard redo key on every platform.
        if (key->matches(QKeySequence::Undo) || key->matches(QKeySequence::Redo) ||
            key->keyCombination() == QKeyCombination(Qt::CTRL, Qt::Key_Y)) {
            event->ignore(); // the window's shortcut takes it
            return true;
        }
    }
    // Focus events also end up here, so the field still handles them in its usual way.
    return QMainWindow::eventFilter(watched, event);
}

} // namespace ormik::editor
