// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor_window.h"

#include "bands_picture.h"
#include "checker.h"
#include "draft_file.h"
#include "score_spread.h"
#include "text_rules.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QUndoStack>
#include <QVBoxLayout>
#include <QValidator>

namespace ormik::editor {

namespace {

// ---- The window's texts and timings ------------------------------------------------------------
const auto kTitle = QStringLiteral("Создание теста");
const auto kUntitled = QStringLiteral("Новый тест");
const auto kFilter = QStringLiteral("Тесты (*.tst);;Все файлы (*)");
const auto kAskSave = QStringLiteral("Сохранить изменения?");
const auto kNoText = QStringLiteral("(без текста)");
const auto kNumberUnfinished = QStringLiteral("Число не закончено: баллы и пороги — это числа "
                                              "вроде 2, -1 или 0.5.");
const auto kNumberRefused = QStringLiteral("Здесь нужно число: цифры, минус впереди и одна "
                                           "десятичная точка (запятая станет точкой).");
const auto kBandsOrder = QStringLiteral("Границы выводов должны возрастать: a < b < c.");
constexpr int kCheckDelayMs = 300; // typing never waits for the checker
constexpr int kExcerpt = 60;
const auto kInvalidStyle = QStringLiteral("background: rgb(255, 215, 215);");

// Keys that let typing in one field merge into one undo step.
enum KeyBase {
    kKeyQuestion = 1 << 20,
    kKeyClosing = 2 << 20,
    kKeyBands = 3 << 20,
    kKeyThreshold = 4 << 20,
    kKeyVerdict = 5 << 20,
};

QString forEditing(const FieldValue &v)
{
    QString t = v.text();
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return t;
}

QString forFile(QString text)
{
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\n', QStringLiteral("\r\n"));
    return text;
}

// Refuses a keystroke or a paste that the file could not hold, and says why.
class TextValidator : public QValidator {
public:
    TextValidator(std::function<void(const QString &)> refused, QObject *parent)
        : QValidator(parent), m_refused(std::move(refused))
    {
    }
    State validate(QString &input, int &) const override
    {
        const QString problem = textProblem(input);
        if (problem.isEmpty())
            return Acceptable;
        m_refused(problem);
        return Invalid;
    }

private:
    std::function<void(const QString &)> m_refused;
};

// A decimal number with a point; a typed comma becomes the point.
class NumberValidator : public QValidator {
public:
    NumberValidator(std::function<void(const QString &)> refused, QObject *parent)
        : QValidator(parent), m_refused(std::move(refused))
    {
    }
    State validate(QString &input, int &) const override
    {
        input.replace(u',', u'.');
        const TypedNumber n = typedNumber(input);
        if (n.ok)
            return Acceptable;
        if (n.partial)
            return Intermediate;
        m_refused(kNumberRefused);
        return Invalid;
    }

private:
    std::function<void(const QString &)> m_refused;
};

QString excerpt(const QString &text)
{
    QString s = text.simplified();
    if (s.size() > kExcerpt)
        s = s.left(kExcerpt - 1) + u'…';
    return s.isEmpty() ? kNoText : s;
}

QString placeName(const DraftPlace &p)
{
    const auto answerPart = [&](int field) {
        if (field >= 4)
            return QStringLiteral(", баллы за ответ %1").arg(field - 3);
        if (field >= 1)
            return QStringLiteral(", ответ %1").arg(field);
        return QString();
    };
    switch (p.part) {
    case DraftPlace::Part::Question:
        return QStringLiteral("Вопрос %1").arg(p.index + 1) + answerPart(p.field);
    case DraftPlace::Part::UncountedPoints:
        return QStringLiteral("Первая запись файла");
    case DraftPlace::Part::ClosingScreen:
        return QStringLiteral("Экран окончания теста");
    case DraftPlace::Part::Thresholds:
        return QStringLiteral("Пороги");
    case DraftPlace::Part::Verdicts:
        return QStringLiteral("Выводы");
    }
    return {};
}

} // namespace

// One edit of the draft: the whole draft before and after, which is small, so that every kind
// of edit undoes the same way.
class DraftEdit : public QUndoCommand {
public:
    DraftEdit(EditorWindow *window, QuestionnaireDraft before, QuestionnaireDraft after, int key,
              int selectBefore, int selectAfter, bool structural)
        : m_window(window), m_before(std::move(before)), m_after(std::move(after)), m_key(key),
          m_selectBefore(selectBefore), m_selectAfter(selectAfter), m_structural(structural)
    {
    }
    int id() const override { return m_key; }
    bool mergeWith(const QUndoCommand *other) override
    {
        const auto *edit = static_cast<const DraftEdit *>(other);
        m_after = edit->m_after;
        return true;
    }
    void redo() override
    {
        if (m_first && !m_structural) {
            // The control already shows what was typed; refilling it would move the cursor.
            m_first = false;
            m_window->m_draft = m_after;
            m_window->refreshList();
            m_window->scheduleCheck();
            return;
        }
        m_first = false;
        m_window->showDraft(m_after, m_selectAfter);
    }
    void undo() override { m_window->showDraft(m_before, m_selectBefore); }

private:
    EditorWindow *m_window;
    QuestionnaireDraft m_before, m_after;
    int m_key;
    int m_selectBefore, m_selectAfter;
    bool m_structural;
    bool m_first = true;
};

EditorWindow::EditorWindow(std::function<QString(const QString &)> takeQuestionnaire,
                           QWidget *parent)
    : QMainWindow(parent), m_take(std::move(takeQuestionnaire)),
      m_draft(QuestionnaireDraft::newDraft()), m_undo(new QUndoStack(this)),
      m_checkTimer(new QTimer(this))
{
    setObjectName(QStringLiteral("EditorWindow"));
    setAccessibleName(kTitle);
    m_checkTimer->setSingleShot(true);
    m_checkTimer->setInterval(kCheckDelayMs);
    connect(m_checkTimer, &QTimer::timeout, this, &EditorWindow::checkNow);
    connect(m_undo, &QUndoStack::cleanChanged, this, &EditorWindow::updateTitle);
    buildControls();
    buildMenus();
    resize(1040, 700);
    showDraft(m_draft, 0);
    updateTitle();
    m_questionText->setFocus(Qt::OtherFocusReason);
}

EditorWindow::~EditorWindow() = default;

void EditorWindow::notify(const QString &message)
{
    m_notice->setText(message);
    m_notice->setAccessibleDescription(message);
}

void EditorWindow::buildControls()
{
    auto *central = new QWidget(this);
    auto *columns = new QHBoxLayout(central);

    // The questions.
    auto *left = new QVBoxLayout;
    auto *listLabel = new QLabel(QStringLiteral("&Вопросы"), central);
    m_list = new QListWidget(central);
    m_list->setObjectName(QStringLiteral("questionList"));
    m_list->setAccessibleName(QStringLiteral("Вопросы"));
    listLabel->setBuddy(m_list);
    connect(m_list, &QListWidget::currentRowChanged, this, [this](int row) {
        if (m_showing || row < 0)
            return;
        m_current = row;
        showQuestion();
    });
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
    m_try->setEnabled(bool(m_take));
    left->addWidget(m_try);

    // What is edited.
    auto *middle = new QVBoxLayout;
    middle->addWidget(buildQuestionBox());
    middle->addWidget(buildClosingBox());
    middle->addWidget(buildVerdictBox(), 1);

    // What the checker and the picture say.
    auto *right = new QVBoxLayout;
    auto *pictureLabel = new QLabel(QStringLiteral("Кто какой вывод получит"), central);
    m_picture = new BandsPicture(central);
    auto *findingsLabel = new QLabel(QStringLiteral("&Замечания"), central);
    m_findings = new QListWidget(central);
    m_findings->setObjectName(QStringLiteral("findings"));
    m_findings->setAccessibleName(QStringLiteral("Замечания"));
    m_findings->setWordWrap(true);
    findingsLabel->setBuddy(m_findings);
    connect(m_findings, &QListWidget::itemClicked, this, &EditorWindow::findingActivated);
    connect(m_findings, &QListWidget::itemActivated, this, &EditorWindow::findingActivated);
    right->addWidget(pictureLabel);
    right->addWidget(m_picture, 1);
    right->addWidget(findingsLabel);
    right->addWidget(m_findings, 1);

    columns->addLayout(left, 2);
    columns->addLayout(middle, 4);
    columns->addLayout(right, 3);
    setCentralWidget(central);

    m_notice = new QLabel(this);
    m_notice->setObjectName(QStringLiteral("notice"));
    m_notice->setAccessibleName(QStringLiteral("Сообщение"));
    m_notice->setWordWrap(true);
    statusBar()->addWidget(m_notice, 1);
}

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
    m_questionText->setTabChangesFocus(true);
    m_questionText->setFixedHeight(m_questionText->fontMetrics().lineSpacing() * 4 + 12);
    textLabel->setBuddy(m_questionText);
    connect(m_questionText, &QPlainTextEdit::textChanged, this, &EditorWindow::questionTextEdited);
    form->addWidget(textLabel, 1, 0, 1, 4);
    form->addWidget(m_questionText, 2, 0, 1, 4);
    for (int k = 0; k < 3; ++k) {
        auto *answerLabel = new QLabel(QStringLiteral("Ответ &%1").arg(k + 1), box);
        auto *answer = new QLineEdit(box);
        answer->setObjectName(QStringLiteral("answer%1").arg(k + 1));
        answer->setAccessibleName(QStringLiteral("Ответ %1").arg(k + 1));
        answer->setValidator(new TextValidator([this](const QString &m) { notify(m); }, answer));
        answerLabel->setBuddy(answer);
        auto *pointsLabel = new QLabel(QStringLiteral("баллы"), box);
        auto *points = new QLineEdit(box);
        points->setObjectName(QStringLiteral("points%1").arg(k + 1));
        points->setAccessibleName(QStringLiteral("Баллы за ответ %1").arg(k + 1));
        points->setValidator(new NumberValidator([this](const QString &m) { notify(m); }, points));
        points->setMaximumWidth(90);
        pointsLabel->setBuddy(points);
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
    form->addRow(QStringLiteral("Те&кст"), m_closingText);
    auto *captions = new QHBoxLayout;
    for (int k = 0; k < 3; ++k) {
        auto *caption = new QLineEdit(box);
        caption->setObjectName(QStringLiteral("closingCaption%1").arg(k + 1));
        caption->setAccessibleName(QStringLiteral("Надпись %1 на экране окончания").arg(k + 1));
        caption->setValidator(new TextValidator([this](const QString &m) { notify(m); }, caption));
        connect(caption, &QLineEdit::textEdited, this, [this, k] { closingEdited(k + 1); });
        captions->addWidget(caption);
        m_closingCaptions[std::size_t(k)] = caption;
    }
    form->addRow(QStringLiteral("Надписи"), captions);
    return box;
}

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
        edit->setObjectName(QStringLiteral("band%1").arg(QChar(u'A' + i)));
        edit->setAccessibleName(QStringLiteral("Граница %1").arg(QLatin1String(names[i])));
        edit->setValidator(new NumberValidator([this](const QString &m) { notify(m); }, edit));
        label->setBuddy(edit);
        connect(edit, &QLineEdit::textEdited, this, &EditorWindow::bandEdited);
        bands->addWidget(label);
        bands->addWidget(edit);
        m_bandEdits[std::size_t(i)] = edit;
    }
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
    m_thresholdsExplained->setTextInteractionFlags(Qt::TextSelectableByMouse |
                                                   Qt::TextSelectableByKeyboard);
    raw->addWidget(m_thresholdsExplained);
    m_thresholdPages->addWidget(rawPage);
    layout->addWidget(m_thresholdPages);

    auto *verdicts = new QGridLayout;
    for (int v = 0; v < 4; ++v) {
        auto *label = new QLabel(box);
        auto *edit = new QPlainTextEdit(box);
        edit->setObjectName(QStringLiteral("verdict%1").arg(v + 1));
        edit->setTabChangesFocus(true);
        label->setBuddy(edit);
        label->setWordWrap(true);
        connect(edit, &QPlainTextEdit::textChanged, this, [this, v] { verdictEdited(v); });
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
    action(file, QStringLiteral("&Пройти тест"), QKeySequence(Qt::Key_F5),
           &EditorWindow::tryQuestionnaire)
        ->setEnabled(bool(m_take));
    file->addSeparator();
    action(file, QStringLiteral("&Закрыть"), QKeySequence::Close, &EditorWindow::close);

    QMenu *edit = menuBar()->addMenu(QStringLiteral("&Правка"));
    QAction *undo = m_undo->createUndoAction(this, QStringLiteral("&Отменить"));
    undo->setShortcut(QKeySequence::Undo);
    QAction *redo = m_undo->createRedoAction(this, QStringLiteral("&Повторить"));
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
    // Line edits and text boxes would take Ctrl+Z for their own undo, which knows nothing of
    // the draft: only the window's undo is offered.
    for (QLineEdit *e : findChildren<QLineEdit *>()) {
        e->setContextMenuPolicy(Qt::NoContextMenu);
        e->installEventFilter(this);
    }
    for (QPlainTextEdit *e : findChildren<QPlainTextEdit *>()) {
        e->setUndoRedoEnabled(false);
        e->installEventFilter(this);
    }
}

bool EditorWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::ShortcutOverride) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->matches(QKeySequence::Undo) || key->matches(QKeySequence::Redo) ||
            key->keyCombination() == QKeyCombination(Qt::CTRL, Qt::Key_Y)) {
            event->ignore(); // the window's shortcut takes it
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

bool EditorWindow::isModified() const
{
    return !m_undo->isClean();
}

void EditorWindow::updateTitle()
{
    const QString name = m_path.isEmpty() ? kUntitled : QFileInfo(m_path).fileName();
    setWindowTitle(kTitle + QStringLiteral(" — ") + name + QStringLiteral("[*]"));
    setWindowModified(isModified());
}

void EditorWindow::commit(const QuestionnaireDraft &next, int key, int select)
{
    if (next == m_draft)
        return;
    const bool structural = select != -2;
    m_undo->push(new DraftEdit(this, m_draft, next, structural ? -1 : key, m_current,
                               structural ? select : m_current, structural));
}

void EditorWindow::showDraft(const QuestionnaireDraft &draft, int select)
{
    m_draft = draft;
    const int count = int(m_draft.questions.size());
    m_current = std::clamp(select, 0, std::max(0, count - 1));
    m_showing = true;
    refreshList();
    m_list->setCurrentRow(count > 0 ? m_current : -1);

    const bool hasClosing = m_draft.closing.has_value();
    const ClosingScreen closing =
        hasClosing ? *m_draft.closing : QuestionnaireDraft::defaultClosingScreen();
    m_closingText->setText(forEditing(closing.text));
    for (std::size_t k = 0; k < 3; ++k)
        m_closingCaptions[k]->setText(forEditing(closing.captions[k]));
    m_closingText->parentWidget()->setEnabled(hasClosing);

    const auto bands = m_draft.bands();
    m_thresholdPages->setCurrentIndex(bands ? 0 : 1);
    if (bands) {
        for (std::size_t i = 0; i < 3; ++i) {
            m_bandEdits[i]->setText(m_draft.thresholds[i * 2].text());
            m_bandEdits[i]->setStyleSheet(QString());
        }
    }
    for (std::size_t i = 0; i < 5; ++i) {
        m_thresholdEdits[i]->setText(m_draft.thresholds[i].text());
        m_thresholdEdits[i]->setStyleSheet(QString());
    }
    for (std::size_t v = 0; v < 4; ++v) {
        if (m_verdicts[v]->toPlainText() != forEditing(m_draft.verdicts[v]))
            m_verdicts[v]->setPlainText(forEditing(m_draft.verdicts[v]));
    }
    m_showing = false;
    showQuestion();
    scheduleCheck();
}

void EditorWindow::refreshList()
{
    const bool was = m_showing;
    m_showing = true;
    const int count = int(m_draft.questions.size());
    while (m_list->count() > count)
        delete m_list->takeItem(m_list->count() - 1);
    while (m_list->count() < count)
        m_list->addItem(QString());
    for (int i = 0; i < count; ++i)
        m_list->item(i)->setText(QStringLiteral("%1. %2").arg(i + 1).arg(
            excerpt(m_draft.questions[std::size_t(i)].text.text())));
    m_showing = was;
    m_remove->setEnabled(count > 0);
    m_up->setEnabled(count > 0 && m_current > 0);
    m_down->setEnabled(count > 0 && m_current + 1 < count);

    // The verdict captions follow the bands.
    const auto bands = m_draft.bands();
    for (int v = 0; v < 4; ++v) {
        QString caption;
        if (bands) {
            const QString a = bands->a.toString(), b = bands->b.toString(), c = bands->c.toString();
            const QString ranges[4] = {QStringLiteral("сумма меньше %1").arg(a),
                                       QStringLiteral("сумма от %1 до %2, не включая %2").arg(a, b),
                                       QStringLiteral("сумма от %1 до %2, не включая %2").arg(b, c),
                                       QStringLiteral("сумма %1 и больше").arg(c)};
            caption = QStringLiteral("Вывод %1: %2").arg(v + 1).arg(ranges[v]);
        } else {
            caption = QStringLiteral("Вывод %1").arg(v + 1);
        }
        m_verdictLabels[std::size_t(v)]->setText(caption);
        m_verdicts[std::size_t(v)]->setAccessibleName(caption);
    }
}

void EditorWindow::showQuestion()
{
    const bool has = m_current < int(m_draft.questions.size());
    m_questionBox->setEnabled(has);
    const Question q = has ? m_draft.questions[std::size_t(m_current)] : Question{};
    m_showing = true;
    m_questionTitle->setText(
        has ? QStringLiteral("Вопрос %1 из %2").arg(m_current + 1).arg(m_draft.questions.size())
            : QStringLiteral("Вопросов нет: добавьте первый"));
    if (m_questionText->toPlainText() != forEditing(q.text))
        m_questionText->setPlainText(forEditing(q.text));
    for (std::size_t k = 0; k < 3; ++k) {
        m_answers[k]->setText(forEditing(q.answers[k].text));
        m_points[k]->setText(q.answers[k].points.text());
        m_points[k]->setStyleSheet(QString());
    }
    m_showing = false;
    const int count = int(m_draft.questions.size());
    m_up->setEnabled(has && m_current > 0);
    m_down->setEnabled(has && m_current + 1 < count);
}

void EditorWindow::scheduleCheck()
{
    m_checkTimer->start();
}

void EditorWindow::checkNow()
{
    m_checkTimer->stop();
    m_picture->setSpread(scoreSpread(m_draft), m_draft.numericThresholds());
    m_findings->clear();
    const auto bytes = m_draft.toBytes();
    if (!bytes)
        return; // every text is checked as it is typed
    const check::Report report = check::checkBytes(*bytes);
    std::vector<std::pair<qint64, qint64>> at;
    for (const check::Finding &f : report.findings)
        at.emplace_back(f.line, f.column);
    const std::vector<DraftPlace> places = m_draft.placesOf(at);
    for (std::size_t i = 0; i < report.findings.size(); ++i) {
        const check::Finding &f = report.findings[i];
        const DraftPlace &place = places[i];
        auto *item =
            new QListWidgetItem(placeName(place) + QStringLiteral(": ") + f.message, m_findings);
        item->setIcon(style()->standardIcon(f.severity == check::Severity::Error
                                                ? QStyle::SP_MessageBoxCritical
                                                : QStyle::SP_MessageBoxWarning));
        item->setData(Qt::UserRole, int(place.part));
        item->setData(Qt::UserRole + 1, place.index);
        item->setData(Qt::UserRole + 2, place.field);
        item->setToolTip(item->text());
    }
    if (report.findings.empty())
        new QListWidgetItem(QStringLiteral("Замечаний нет."), m_findings);
    if (!m_draft.bands())
        m_thresholdsExplained->setText(
            QStringLiteral("Пороги записаны не в виде трёх границ a < b < c и сохраняются как "
                           "есть. Вот какой вывод получает каждая сумма:\n") +
            check::formatBands(QStringLiteral("Тест"), report).section(u'\n', 1).trimmed());
}

void EditorWindow::findingActivated(QListWidgetItem *item)
{
    if (!item || !item->data(Qt::UserRole).isValid())
        return;
    DraftPlace p;
    p.part = DraftPlace::Part(item->data(Qt::UserRole).toInt());
    p.index = item->data(Qt::UserRole + 1).toInt();
    p.field = item->data(Qt::UserRole + 2).toInt();
    goTo(p);
}

void EditorWindow::goTo(const DraftPlace &p)
{
    QWidget *target = nullptr;
    switch (p.part) {
    case DraftPlace::Part::UncountedPoints:
    case DraftPlace::Part::Question: {
        const int count = int(m_draft.questions.size());
        if (count == 0)
            return;
        m_current = std::clamp(p.index, 0, count - 1);
        m_list->setCurrentRow(m_current);
        showQuestion();
        if (p.part == DraftPlace::Part::UncountedPoints || p.field == 0)
            target = m_questionText;
        else if (p.field <= 3)
            target = m_answers[std::size_t(p.field - 1)];
        else
            target = m_points[std::size_t(p.field - 4)];
        break;
    }
    case DraftPlace::Part::ClosingScreen:
        target = p.field == 0 ? m_closingText : m_closingCaptions[std::size_t(p.field - 1)];
        break;
    case DraftPlace::Part::Thresholds:
        target = m_draft.bands() ? m_bandEdits[std::size_t(std::clamp((p.field - 1) / 2, 0, 2))]
                                 : m_thresholdEdits[std::size_t(p.field - 1)];
        break;
    case DraftPlace::Part::Verdicts:
        target = m_verdicts[std::size_t(std::clamp(p.field - 1, 0, 3))];
        break;
    }
    if (target)
        target->setFocus(Qt::OtherFocusReason);
}

QString EditorWindow::takeText(QPlainTextEdit *edit)
{
    QString text = edit->toPlainText();
    const QString problem = textProblem(text);
    if (!problem.isEmpty()) {
        const QString clean = withoutForbidden(text);
        const int position = edit->textCursor().position() - int(text.size() - clean.size());
        const QSignalBlocker block(edit);
        edit->setPlainText(clean);
        QTextCursor cursor = edit->textCursor();
        cursor.setPosition(std::clamp(position, 0, int(clean.size())));
        edit->setTextCursor(cursor);
        notify(problem);
        text = clean;
    }
    return forFile(text);
}

QString EditorWindow::takeText(QLineEdit *edit)
{
    // The validator has refused what the file could not hold.
    return edit->text();
}

bool EditorWindow::takeNumber(QLineEdit *edit, FieldValue &value)
{
    const TypedNumber n = typedNumber(edit->text());
    if (!n.ok) {
        edit->setStyleSheet(kInvalidStyle);
        edit->setToolTip(kNumberUnfinished);
        notify(kNumberUnfinished);
        return false;
    }
    edit->setStyleSheet(QString());
    edit->setToolTip(QString());
    value = n.text.isEmpty() ? FieldValue() : numberValue(n.text);
    return true;
}

void EditorWindow::questionTextEdited()
{
    if (m_showing || m_current >= int(m_draft.questions.size()))
        return;
    QuestionnaireDraft next = m_draft;
    next.questions[std::size_t(m_current)].text = textValue(takeText(m_questionText));
    commit(next, kKeyQuestion + m_current * 16);
}

void EditorWindow::answerEdited(int answer)
{
    if (m_showing || m_current >= int(m_draft.questions.size()))
        return;
    QuestionnaireDraft next = m_draft;
    next.questions[std::size_t(m_current)].answers[std::size_t(answer)].text =
        textValue(takeText(m_answers[std::size_t(answer)]));
    commit(next, kKeyQuestion + m_current * 16 + 1 + answer);
}

void EditorWindow::pointsEdited(int answer)
{
    if (m_showing || m_current >= int(m_draft.questions.size()))
        return;
    QuestionnaireDraft next = m_draft;
    if (!takeNumber(m_points[std::size_t(answer)],
                    next.questions[std::size_t(m_current)].answers[std::size_t(answer)].points))
        return;
    commit(next, kKeyQuestion + m_current * 16 + 4 + answer);
}

void EditorWindow::closingEdited(int field)
{
    if (m_showing || !m_draft.closing)
        return;
    QuestionnaireDraft next = m_draft;
    if (field == 0)
        next.closing->text = textValue(takeText(m_closingText));
    else
        next.closing->captions[std::size_t(field - 1)] =
            textValue(takeText(m_closingCaptions[std::size_t(field - 1)]));
    commit(next, kKeyClosing + field);
}

void EditorWindow::bandEdited()
{
    if (m_showing)
        return;
    std::array<FieldValue, 3> values;
    for (std::size_t i = 0; i < 3; ++i) {
        if (!takeNumber(m_bandEdits[i], values[i]))
            return;
    }
    QuestionnaireDraft next = m_draft;
    if (!next.setBands(values[0], values[1], values[2])) {
        for (QLineEdit *e : m_bandEdits)
            e->setStyleSheet(kInvalidStyle);
        notify(kBandsOrder);
        return;
    }
    for (QLineEdit *e : m_bandEdits)
        e->setStyleSheet(QString());
    commit(next, kKeyBands);
    refreshList(); // the verdict captions name the boundaries
}

void EditorWindow::thresholdEdited(int threshold)
{
    if (m_showing)
        return;
    QuestionnaireDraft next = m_draft;
    if (!takeNumber(m_thresholdEdits[std::size_t(threshold)],
                    next.thresholds[std::size_t(threshold)]))
        return;
    commit(next, kKeyThreshold + threshold);
}

void EditorWindow::verdictEdited(int verdict)
{
    if (m_showing)
        return;
    QuestionnaireDraft next = m_draft;
    next.verdicts[std::size_t(verdict)] = textValue(takeText(m_verdicts[std::size_t(verdict)]));
    commit(next, kKeyVerdict + verdict);
}

void EditorWindow::addQuestion()
{
    QuestionnaireDraft next = m_draft;
    const int at = next.questions.empty() ? 0 : m_current + 1;
    next.questions.insert(next.questions.begin() + at, QuestionnaireDraft::newQuestion());
    if (!next.closing)
        next.closing = QuestionnaireDraft::defaultClosingScreen();
    commit(next, -1, at);
    m_questionText->setFocus(Qt::OtherFocusReason);
}

void EditorWindow::removeQuestion()
{
    if (m_draft.questions.empty())
        return;
    QuestionnaireDraft next = m_draft;
    next.questions.erase(next.questions.begin() + m_current);
    commit(next, -1, m_current - (m_current >= int(next.questions.size()) ? 1 : 0));
}

void EditorWindow::moveQuestionUp()
{
    if (m_current <= 0 || m_current >= int(m_draft.questions.size()))
        return;
    QuestionnaireDraft next = m_draft;
    std::swap(next.questions[std::size_t(m_current)], next.questions[std::size_t(m_current - 1)]);
    commit(next, -1, m_current - 1);
}

void EditorWindow::moveQuestionDown()
{
    if (m_current + 1 >= int(m_draft.questions.size()))
        return;
    QuestionnaireDraft next = m_draft;
    std::swap(next.questions[std::size_t(m_current)], next.questions[std::size_t(m_current + 1)]);
    commit(next, -1, m_current + 1);
}

void EditorWindow::newFile()
{
    if (!maybeSave())
        return;
    m_path.clear();
    m_undo->clear();
    showDraft(QuestionnaireDraft::newDraft(), 0);
    updateTitle();
}

void EditorWindow::open()
{
    if (!maybeSave())
        return;
    const QString path =
        QFileDialog::getOpenFileName(this, QStringLiteral("Открыть тест"), QFileInfo(m_path).path(),
                                     kFilter, nullptr, QFileDialog::DontUseNativeDialog);
    if (!path.isEmpty())
        openFile(path);
}

bool EditorWindow::openFile(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    OpenedDraft opened = openDraft(path);
    if (opened.looksUtf8WithoutBom) {
        const auto answer = QMessageBox::question(
            this, kTitle,
            QStringLiteral("Файл «%1» похож на текст в UTF-8 без метки порядка байтов (BOM): "
                           "программа прочтёт его как Windows-1251 и покажет искажённым.\n\n"
                           "Открыть его как UTF-8? Сохранён он будет в Windows-1251.")
                .arg(name));
        if (answer != QMessageBox::Yes)
            return false;
        opened = openDraft(path, true);
    }
    if (!opened.draft) {
        QMessageBox::warning(this, kTitle,
                             QStringLiteral("Тест «%1» не удалось открыть: %2.\n\nПодробно о "
                                            "том, что в нём не так, скажет ormik-check.")
                                 .arg(name, opened.error));
        return false;
    }
    m_path = path;
    m_undo->clear();
    showDraft(*opened.draft, 0);
    updateTitle();
    notify(QStringLiteral("Открыт тест «%1».").arg(name));
    return true;
}

bool EditorWindow::save()
{
    return m_path.isEmpty() ? saveAs() : saveTo(m_path);
}

bool EditorWindow::saveAs()
{
    const QString start = m_path.isEmpty() ? kUntitled + QStringLiteral(".tst") : m_path;
    QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Сохранить тест"), start,
                                                kFilter, nullptr, QFileDialog::DontUseNativeDialog);
    if (path.isEmpty())
        return false;
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".tst");
    return saveTo(path);
}

bool EditorWindow::saveTo(const QString &path)
{
    const QString error = saveDraft(m_draft, path);
    if (!error.isEmpty()) {
        QMessageBox::warning(this, kTitle,
                             QStringLiteral("Тест не сохранён: %1.\n\nПрежний файл «%2» остался "
                                            "как был.")
                                 .arg(error, QFileInfo(path).fileName()));
        return false;
    }
    m_path = path;
    m_undo->setClean();
    updateTitle();
    notify(QStringLiteral("Тест сохранён в «%1».").arg(QFileInfo(path).fileName()));
    return true;
}

void EditorWindow::tryQuestionnaire()
{
    if (!m_take)
        return;
    QString path = m_path;
    if (path.isEmpty() || isModified()) {
        // Unsaved work goes to a copy, so that trying it never overwrites the author's file.
        if (!m_tempDir)
            m_tempDir = std::make_unique<QTemporaryDir>();
        const QString base = m_path.isEmpty() ? kUntitled : QFileInfo(m_path).completeBaseName();
        path = QDir(m_tempDir->path()).filePath(base + QStringLiteral(".tst"));
        const QString error = saveDraft(m_draft, path);
        if (!error.isEmpty()) {
            QMessageBox::warning(this, kTitle,
                                 QStringLiteral("Копию теста не удалось записать: %1.").arg(error));
            return;
        }
    }
    if (const QString why = m_take(path); !why.isEmpty()) {
        QMessageBox::warning(
            this, kTitle, QStringLiteral("Тест не удалось открыть в главном окне: %1.").arg(why));
        return;
    }
    // A window manager that guards against focus stealing (openbox) may refuse to raise the main
    // window over the one the author is typing in; stepping aside uncovers it everywhere.
    // Command5 brings the editor back.
    showMinimized();
}

bool EditorWindow::maybeSave()
{
    if (!isModified())
        return true;
    QMessageBox box(QMessageBox::Question, kTitle, kAskSave,
                    QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, this);
    box.setObjectName(QStringLiteral("askSave"));
    box.button(QMessageBox::Save)->setText(QStringLiteral("Сохранить"));
    box.button(QMessageBox::Discard)->setText(QStringLiteral("Не сохранять"));
    box.button(QMessageBox::Cancel)->setText(QStringLiteral("Отмена"));
    box.setDefaultButton(QMessageBox::Save);
    switch (box.exec()) {
    case QMessageBox::Save:
        return save();
    case QMessageBox::Discard:
        return true;
    default:
        return false;
    }
}

void EditorWindow::closeEvent(QCloseEvent *event)
{
    if (maybeSave())
        event->accept();
    else
        event->ignore();
}

} // namespace ormik::editor
