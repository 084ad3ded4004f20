// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor_window.h"

#include "bands_picture.h"
#include "checker.h"
#include "draft_edit.h"
#include "draft_file.h"
#include "guide_place.h"
#include "question_list_model.h"
#include "save_place.h"
#include "score_spread.h"
#include "text_rules.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QStackedWidget>
#include <QStyle>
#include <QThreadPool>
#include <QTimer>
#include <QUndoStack>
#include <QUrl>

namespace ormik::editor {

namespace {

// ---- The window's texts and timings ------------------------------------------------------------
const auto kTitle = QStringLiteral("Создание теста");
const auto kUntitled = QStringLiteral("Новый тест");
const auto kFilter = QStringLiteral("Тесты (*.tst);;Все файлы (*)");
const auto kAskSave = QStringLiteral("Сохранить изменения?");
const auto kNumberUnfinished = QStringLiteral("Число не закончено: баллы и пороги — это числа "
                                              "вроде 2, -1 или 0.5.");
const auto kBandsOrder = QStringLiteral("Границы выводов должны возрастать: a < b < c.");
const auto kBandMissing = QStringLiteral("Граница %1 не задана: впишите число.");
const auto kRemoved = QStringLiteral("Вопрос %1 удалён. Вернуть его: Ctrl+Z (Правка → Отменить).");
constexpr int kCheckDelayMs = 300; // typing never waits for the checker
constexpr QSize kComfortable(1040, 700);
// A frame's title bar and borders before the window manager has told their size.
constexpr QSize kFrameGuess(12, 36);
// Where the client area starts inside the guessed frame: of its 12 by 36 pixels, 6 lie to the left
// and 30 above, which leaves 6 on the right and 6 below.
constexpr QPoint kFrameGuessTopLeft(6, 30);
const auto kInvalidStyle = QStringLiteral("background: rgb(255, 215, 215);");

// QPlainTextEdit gives its text back with bare \n, so text in this form can be compared with
// toPlainText() to see whether a box needs filling at all.
QString forEditing(const FieldValue &v)
{
    QString t = v.text();
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return t;
}

QString forFile(QString text)
{
    // Existing pairs are folded to \n first, or the next step would turn \r\n into \r\r\n. So
    // "a\r\nb\nc" becomes "a\r\nb\r\nc".
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\n', QStringLiteral("\r\n"));
    return text;
}

// Where a finding is, as the author sees it: the question by its number and text, the answer,
// the closing screen, a boundary or threshold, a verdict.
QString placeName(const DraftPlace &p, const QuestionnaireDraft &draft)
{
    // Within a question, field 0 is its text, 1 to 3 are the answers' texts and 4 to 6 their
    // points: field 5 reads as the points for answer 2, field 0 adds nothing.
    const auto answerPart = [&](int field) {
        if (field >= 4)
            return QStringLiteral(", баллы за ответ %1").arg(field - 3);
        if (field >= 1)
            return QStringLiteral(", ответ %1").arg(field);
        return QString();
    };
    switch (p.part) {
    case DraftPlace::Part::Question: {
        QString name = QStringLiteral("Вопрос %1").arg(p.index + 1);
        // An index outside the draft still gets its number, but no quoted text.
        if (p.index >= 0 && std::size_t(p.index) < draft.questions.size()) {
            // The text is cut before simplified(), so a huge question costs no more than a short
            // one. What is left is shown in at most 40 characters: 39 and the ellipsis.
            QString text = draft.questions[std::size_t(p.index)].text.text().left(200).simplified();
            if (text.size() > 40)
                text = text.left(39) + u'…';
            if (!text.isEmpty())
                name += QStringLiteral(" «%1»").arg(text);
        }
        return name + answerPart(p.field);
    }
    case DraftPlace::Part::UncountedPoints:
        return QStringLiteral("Перед первым вопросом");
    case DraftPlace::Part::ClosingScreen:
        return QStringLiteral("Экран окончания теста");
    case DraftPlace::Part::Thresholds:
        // Three boundaries are stored as five thresholds, so fields 1 and 2 are both called a, 3
        // and 4 are b, and 5 is c. For field 4, (4 - 1) / 2 = 1, which gives b.
        if (draft.bands())
            return QStringLiteral("Граница %1")
                .arg(QChar(u'a' + std::clamp((p.field - 1) / 2, 0, 2)));
        return QStringLiteral("Порог %1").arg(p.field);
    case DraftPlace::Part::Verdicts:
        return p.field >= 1 && p.field <= 4 ? QStringLiteral("Вывод %1").arg(p.field)
                                            : QStringLiteral("Выводы");
    }
    return {};
}

// The checker speaks of the file's records and fields; the author sees questions, answers and
// the closing screen, and never the file's syntax.
QString authorWords(QString message)
{
    // The order matters. The patterns anchored with ^ replace a whole message and must see it as
    // the checker wrote it; the last two then tidy what is left. Were the one that strips "(поле
    // N)" to run earlier, the pattern for an empty verdict, which looks for that very bracket,
    // would no longer match.
    static const std::pair<QRegularExpression, QString> kRewrites[] = {
        {QRegularExpression(
             QStringLiteral("^последняя запись-вопрос похожа на настоящий вопрос.*$")),
         QStringLiteral("надписи экрана окончания теста разные, как ответы вопроса, но выбор на "
                        "этом экране не засчитывается. Сделайте надписи одинаковыми (например, "
                        "«Готово») или добавьте после последнего вопроса ещё один")},
        {QRegularExpression(QStringLiteral("^в тесте одна запись-вопрос.*$")),
         QStringLiteral("в тесте нет вопросов: сумма баллов всегда 0")},
        {QRegularExpression(QStringLiteral("^баллы первой записи-вопроса не засчитываются.*$")),
         QStringLiteral("в файле перед первым вопросом записаны баллы, которые никому не "
                        "засчитываются; редактор сохраняет их как были")},
        {QRegularExpression(QStringLiteral("^поле 1 \\(текст вопроса\\) пусто.*$")),
         QStringLiteral("текст вопроса пуст: вопрос будет показан без текста")},
        {QRegularExpression(QStringLiteral("^текст вывода \\d+ \\(поле \\d+\\) пуст.*$")),
         QStringLiteral("текст вывода пуст: кто получит этот вывод, увидит пустое окно")},
        {QRegularExpression(QStringLiteral(" ?\\(поле \\d+[^)]*\\)")), QString()},
        {QRegularExpression(QStringLiteral("записи-вопроса|записи-вопросу")),
         QStringLiteral("вопроса")},
    };
    for (const auto &[pattern, words] : kRewrites)
        message.replace(pattern, words);
    return message;
}

// The finding is about a text the author has left empty, as the checker words it.
bool isAboutEmptyText(const DraftPlace &place, const QuestionnaireDraft &draft, FieldRef &field)
{
    switch (place.part) {
    case DraftPlace::Part::Question:
        // Fields above 3 are points, which are numbers and not texts.
        if (place.field > 3)
            return false;
        // The place counts the question's text as 0 and the answers from 1, while FieldRef counts
        // answers from 0: field 2 becomes AnswerText item 1. The max() keeps the item at 0 for the
        // question's own text.
        field = {place.field == 0 ? FieldRef::Kind::QuestionText : FieldRef::Kind::AnswerText,
                 place.index, std::max(0, place.field - 1)};
        break;
    case DraftPlace::Part::Verdicts:
        field = {FieldRef::Kind::Verdict, -1, std::clamp(place.field - 1, 0, 3)};
        break;
    default:
        return false;
    }
    // A text of nothing but spaces counts as empty too.
    return draft.field(field).text().trimmed().isEmpty();
}

// Qt looks for a word boundary to the end of a word for every line it wraps, which for a word
// of a mebibyte takes minutes: a text with such a word wraps anywhere instead.
void showText(QPlainTextEdit *box, const QString &text)
{
    constexpr qsizetype kLongestWord = 2000;
    qsizetype run = 0, longest = 0;
    for (const QChar c : text) {
        // Any white space ends the word, so longest becomes the length of the longest unbroken
        // run; up to 2000 characters the usual wrapping at words stays.
        run = c.isSpace() ? 0 : run + 1;
        longest = std::max(longest, run);
    }
    // The mode is set before the text, so the new text is not first laid out with the wrapping it
    // is meant to avoid.
    box->setWordWrapMode(longest > kLongestWord ? QTextOption::WrapAnywhere
                                                : QTextOption::WrapAtWordBoundaryOrAnywhere);
    box->setPlainText(text);
}

} // namespace

// Works from the given draft alone and touches no widget, since startCheck() runs it on a pool
// thread, while checkNow() calls it directly. The result carries everything showCheck() needs.
CheckOutcome checkDraft(const QuestionnaireDraft &draft)
{
    CheckOutcome outcome;
    // The spread and thresholds are taken before the draft is written out, so the picture can be
    // refreshed even when toBytes() gives nothing and the outcome goes back with written still
    // unset.
    outcome.spread = scoreSpread(draft);
    outcome.thresholds = draft.numericThresholds();
    const auto bytes = draft.toBytes();
    if (!bytes)
        return outcome;
    outcome.written = true;
    const check::Report report = check::checkBytes(*bytes);
    // All positions are translated in one call, and the answers are matched to the findings by
    // index, so the order of this list must stay that of report.findings.
    std::vector<std::pair<qint64, qint64>> at;
    for (const check::Finding &f : report.findings)
        at.emplace_back(f.line, f.column);
    const std::vector<DraftPlace> places = draft.placesOf(at);
    for (std::size_t i = 0; i < report.findings.size(); ++i) {
        const check::Finding &f = report.findings[i];
        CheckOutcome::Item item;
        item.place = places[i];
        item.text = placeName(item.place, draft) + QStringLiteral(": ") + authorWords(f.message);
        item.error = f.severity == check::Severity::Error;
        item.aboutEmptyText = isAboutEmptyText(item.place, draft, item.field);
        outcome.items.push_back(std::move(item));
    }
    // The file holds an answer without a text well enough, but the person taking the test
    // sees an option without a caption.
    for (std::size_t q = 0; q < draft.questions.size(); ++q) {
        for (int k = 0; k < 3; ++k) {
            // Spaces alone count as no text here, as they do in isAboutEmptyText().
            if (!draft.questions[q].answers[std::size_t(k)].text.text().trimmed().isEmpty())
                continue;
            CheckOutcome::Item item;
            // The place counts answers from 1 and the FieldRef below from 0, so the third answer
            // has field 3 here and item 2 there.
            item.place = {DraftPlace::Part::Question, int(q), k + 1};
            item.text = placeName(item.place, draft) +
                        QStringLiteral(": текст ответа пуст: вариант будет без подписи");
            item.aboutEmptyText = true;
            item.field = {FieldRef::Kind::AnswerText, int(q), k};
            outcome.items.push_back(std::move(item));
        }
    }
    // The captions found above were added after all of the checker's findings; sorting by part,
    // index and field puts them beside the other findings of their question. The sort is stable,
    // so findings about the same place keep the order they came in.
    std::stable_sort(outcome.items.begin(), outcome.items.end(), [](const auto &x, const auto &y) {
        return std::tuple(int(x.place.part), x.place.index, x.place.field) <
               std::tuple(int(y.place.part), y.place.index, y.place.field);
    });
    // With proper boundaries the verdict captions already tell the ranges, so the explanation
    // stays empty. Otherwise the report's table of sums is added, if the checker could make one.
    if (!draft.bands())
        outcome.thresholdsExplained =
            QStringLiteral("Пороги записаны не в виде трёх границ a < b < c и сохраняются как "
                           "есть. Вот какой вывод получает каждая сумма:\n") +
            (report.bands ? check::formatBandRows(*report.bands).trimmed() : QString());
    return outcome;
}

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
    connect(m_checkTimer, &QTimer::timeout, this, &EditorWindow::startCheck);
    connect(m_undo, &QUndoStack::cleanChanged, this, &EditorWindow::updateTitle);
    // The controls must exist before showDraft(), which writes into them.
    buildControls();
    buildMenus();
    resize(kComfortable);
    // The draft handed over is m_draft itself; assigning it to itself changes nothing, and the
    // call serves to fill the controls.
    showDraft(m_draft);
    startCheck();
    updateTitle();
    m_questionText->setFocus(Qt::OtherFocusReason);
}

EditorWindow::~EditorWindow()
{
    // The undo stack outlives this class's members (it is a child, deleted by QObject), and its
    // last word, cleanChanged, would reach updateTitle() on a window already half destroyed.
    m_undo->disconnect(this);
}

// Each message replaces the one before together with its source. That way mended() can tell
// whether the text now on show is still about the field that was put right.
void EditorWindow::notify(const QString &message, const QObject *source)
{
    m_notice->setText(message);
    m_notice->setAccessibleDescription(message);
    m_noticeSource = source;
}

void EditorWindow::mended(const QObject *source)
{
    // A notice from another field, or one without a source such as "saved", stays. If points 1
    // complained and then points 2, putting points 1 right leaves the message about points 2.
    if (source && m_noticeSource == source)
        notify(QString());
}

bool EditorWindow::isModified() const
{
    // The clean state is the one last saved, opened or begun, so undoing back to it makes the
    // window unmodified again.
    return !m_undo->isClean();
}

void EditorWindow::updateTitle()
{
    const QString name = m_path.isEmpty() ? kUntitled : QFileInfo(m_path).fileName();
    // Qt replaces [*] with its mark of unsaved changes, or with nothing, according to
    // setWindowModified().
    setWindowTitle(kTitle + QStringLiteral(" — ") + name + QStringLiteral("[*]"));
    setWindowModified(isModified());
}

// The way by which typing reaches the draft: the handlers describe the change, and push() at once
// runs the command's redo(). The handlers themselves never write to m_draft.
void EditorWindow::commitField(std::vector<FieldChange> changes, FieldRef typedIn,
                               TextChange change)
{
    bool changed = false;
    // One real difference is enough to commit the whole group, with the unchanged fields in it. If
    // nothing differs, no command is pushed, so no empty undo step appears and the window isn't
    // marked as modified.
    for (const FieldChange &c : changes)
        changed = changed || !(c.before == c.after);
    if (!changed)
        return;
    m_undo->push(new FieldEdit(this, std::move(changes), typedIn, change, m_stepBreak));
    // The break applies to one edit only. It is set again whenever undo, a change of question or a
    // change to the list interrupts the typing.
    m_stepBreak = false;
}

void EditorWindow::fieldTyped(const FieldRef &ref, const FieldValue &value)
{
    // The old value is read from the draft, so this must run before anything stores the new one
    // there.
    const FieldValue before = m_draft.field(ref);
    commitField({{ref, before, value}}, ref, textChange(before.text(), value.text()));
}

QWidget *EditorWindow::control(const FieldRef &ref) const
{
    const auto item = std::size_t(ref.item);
    switch (ref.kind) {
    case FieldRef::Kind::QuestionText:
        return m_questionText;
    case FieldRef::Kind::AnswerText:
        return m_answers.at(item);
    case FieldRef::Kind::Points:
        return m_points.at(item);
    case FieldRef::Kind::ClosingText:
        return m_closingText;
    case FieldRef::Kind::ClosingCaption:
        return m_closingCaptions.at(item);
    case FieldRef::Kind::Threshold:
        // In the form with boundaries, five thresholds share three edits: items 0 and 1 lead to a,
        // 2 and 3 to b, 4 to c. Otherwise each threshold has an edit of its own.
        return m_draft.bands() ? static_cast<QWidget *>(m_bandEdits.at(std::min(item / 2, 2ul)))
                               : m_thresholdEdits.at(item);
    case FieldRef::Kind::Verdict:
        return m_verdicts.at(item);
    }
    return nullptr;
}

void EditorWindow::fillControl(const FieldRef &ref)
{
    // While m_showing is set, the edit handlers return at once, so filling a control isn't taken
    // for typing and pushed as a new edit. The earlier value is put back at the end because
    // callers may have set the flag themselves.
    const bool was = m_showing;
    m_showing = true;
    const QString text = forEditing(m_draft.field(ref));
    QWidget *w = control(ref);
    if (auto *line = qobject_cast<QLineEdit *>(w)) {
        line->setText(text);
        line->setStyleSheet(QString());
        line->setToolTip(QString());
    } else if (auto *box = qobject_cast<QPlainTextEdit *>(w); box && box->toPlainText() != text) {
        // Setting the text again would throw the cursor back and lay the whole text out anew, so a
        // box that already shows it is left alone.
        showText(box, text);
        box->moveCursor(QTextCursor::End);
    }
    m_showing = was;
}

// Stores one side of each change: the new values with after set, the old ones without. With refill
// the controls are brought into line with the draft and the place is shown; without it they are
// left as they are.
void EditorWindow::applyChanges(const std::vector<FieldChange> &changes, bool after, bool refill)
{
    bool thresholds = false;
    for (const FieldChange &c : changes) {
        m_draft.setField(c.ref, after ? c.after : c.before);
        // The list has to redraw this question's row, since the model is not told of the change by
        // setField().
        if (c.ref.kind == FieldRef::Kind::QuestionText)
            m_listModel->rowChanged(c.ref.question);
        thresholds = thresholds || c.ref.kind == FieldRef::Kind::Threshold;
    }
    if (refill && !changes.empty()) {
        const FieldRef &ref = changes.front().ref;
        // Undo and redo show where they changed something: the question it belongs to.
        if (ref.question >= 0 && ref.question != m_current)
            selectQuestion(ref.question);
        // The thresholds are shown as a group, because a change may turn boundaries into free
        // thresholds or back, and then the other page has to come up.
        if (thresholds)
            showThresholds();
        else
            fillControl(ref);
        // The control is looked up after showThresholds(), as which edit stands for a threshold
        // depends on the form the draft has now.
        if (QWidget *w = control(ref); w && isVisible())
            w->setFocus(Qt::OtherFocusReason);
        m_stepBreak = true;
    } else if (thresholds) {
        // The verdict captions quote the boundaries, so they follow even when the edits themselves
        // are left alone.
        refreshVerdictCaptions();
    }
    scheduleCheck();
}

void EditorWindow::selectQuestion(int row)
{
    const int count = int(m_draft.questions.size());
    // Any row is accepted and brought into range. With no questions m_current becomes 0, which is
    // not less than the count of 0; showQuestion() and the edit handlers take that as no question
    // being shown.
    m_current = std::clamp(row, 0, std::max(0, count - 1));
    const bool was = m_showing;
    m_showing = true;
    m_list->setCurrentIndex(count > 0 ? m_listModel->index(m_current) : QModelIndex());
    m_showing = was;
    showQuestion();
}

void EditorWindow::insertQuestionAt(int at, const Question &q,
                                    const std::optional<ClosingScreen> &closing)
{
    // A Qt model must announce an insertion before the data changes and confirm it afterwards, or
    // its views keep wrong rows.
    m_listModel->beginInsert(at);
    m_draft.questions.insert(m_draft.questions.begin() + at, q);
    m_listModel->endInsert();
    // The questions after the new one have moved down by one, so their rows must be drawn again.
    m_listModel->rowsChangedFrom(at + 1);
    // The closing screen comes from the caller together with the question and replaces the present
    // one, even with none, so one step sets both.
    m_draft.closing = closing;
    showClosing();
    selectQuestion(at);
    m_stepBreak = true;
    scheduleCheck();
}

void EditorWindow::removeQuestionAt(int at, const std::optional<ClosingScreen> &closing)
{
    m_listModel->beginRemove(at);
    m_draft.questions.erase(m_draft.questions.begin() + at);
    m_listModel->endRemove();
    m_listModel->rowsChangedFrom(at);
    m_draft.closing = closing;
    showClosing();
    // The question that moved into the gap is selected, or the new last one: of three questions,
    // removing row 2 selects min(2, 1) = 1. Removing the only one gives -1, which selectQuestion()
    // turns into 0.
    selectQuestion(std::min(at, int(m_draft.questions.size()) - 1));
    m_stepBreak = true;
    scheduleCheck();
}

void EditorWindow::swapQuestions(int a, int b, int select)
{
    // The number of rows stays the same, so redrawing the two rows is enough. Both indices must be
    // valid; moveQuestionUp() and moveQuestionDown() see to that before they push the edit.
    std::swap(m_draft.questions[std::size_t(a)], m_draft.questions[std::size_t(b)]);
    m_listModel->rowChanged(a);
    m_listModel->rowChanged(b);
    selectQuestion(select);
    m_stepBreak = true;
    scheduleCheck();
}

void EditorWindow::showDraft(const QuestionnaireDraft &draft)
{
    // The draft is replaced between the two halves of the reset, so that the list drops every row
    // it knew before.
    m_listModel->beginReset();
    m_draft = draft;
    m_listModel->endReset();
    m_stepBreak = true;
    showClosing();
    showThresholds();
    m_showing = true;
    for (std::size_t v = 0; v < 4; ++v) {
        // Boxes that already show the text are skipped, which spares laying out long verdicts
        // again.
        if (m_verdicts[v]->toPlainText() != forEditing(m_draft.verdicts[v]))
            showText(m_verdicts[v], forEditing(m_draft.verdicts[v]));
    }
    m_showing = false;
    // The question's fields are filled from here, so the draft must already be in place.
    selectQuestion(0);
}

void EditorWindow::showClosing()
{
    const bool was = m_showing;
    m_showing = true;
    const bool hasClosing = m_draft.closing.has_value();
    // A draft without a closing screen shows the default one in a disabled box. These are words on
    // the screen only: closingEdited() returns early in this case, so they don't enter the draft.
    const ClosingScreen closing =
        hasClosing ? *m_draft.closing : QuestionnaireDraft::defaultClosingScreen();
    m_closingText->setText(forEditing(closing.text));
    for (std::size_t k = 0; k < 3; ++k)
        m_closingCaptions[k]->setText(forEditing(closing.captions[k]));
    m_closingText->parentWidget()->setEnabled(hasClosing);
    m_showing = was;
}

void EditorWindow::showThresholds()
{
    const bool was = m_showing;
    m_showing = true;
    const auto bands = m_draft.bands();
    // Page 0 holds the three boundaries, page 1 the five separate thresholds.
    m_thresholdPages->setCurrentIndex(bands ? 0 : 1);
    if (bands) {
        for (std::size_t i = 0; i < 3; ++i) {
            // Thresholds 0, 2 and 4 hold a, b and c.
            m_bandEdits[i]->setText(m_draft.thresholds[i * 2].text());
            m_bandEdits[i]->setStyleSheet(QString());
        }
    }
    // The separate edits are filled even while their page is hidden, so they are up to date
    // whenever it comes up.
    for (std::size_t i = 0; i < 5; ++i) {
        m_thresholdEdits[i]->setText(m_draft.thresholds[i].text());
        m_thresholdEdits[i]->setStyleSheet(QString());
    }
    m_showing = was;
    // bandEdited() gives the first edit as the source of its messages about all three boundaries,
    // so this one call clears them.
    mended(m_bandEdits[0]);
    refreshVerdictCaptions();
}

// Each range includes its lower end and not its upper one. With a = 0, b = 5 and c = 10, a sum of
// 5 belongs to the third verdict, "от 5 до 10, не включая 10". Without three proper boundaries
// only the verdict's number is shown.
void EditorWindow::refreshVerdictCaptions()
{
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
        // The label's words are also given to the box itself, so a screen reader tells the range
        // on entering it.
        m_verdicts[std::size_t(v)]->setAccessibleName(caption);
    }
}

void EditorWindow::updateQuestionButtons()
{
    const int count = int(m_draft.questions.size());
    // With no questions m_current and count are both 0, so all three buttons go off.
    const bool has = m_current < count;
    m_remove->setEnabled(count > 0);
    m_up->setEnabled(has && m_current > 0);
    m_down->setEnabled(has && m_current + 1 < count);
}

void EditorWindow::showQuestion()
{
    const bool has = m_current < int(m_draft.questions.size());
    m_questionBox->setEnabled(has);
    // Without a question an empty one stands in, which blanks the fields of the disabled box.
    const Question q = has ? m_draft.questions[std::size_t(m_current)] : Question{};
    m_showing = true;
    m_questionTitle->setText(
        has ? QStringLiteral("Вопрос %1 из %2").arg(m_current + 1).arg(m_draft.questions.size())
            : QStringLiteral("Вопросов нет: добавьте первый"));
    // The box's name is what a screen reader says on entering it, and the title above the
    // fields is no label of any of them.
    m_questionBox->setAccessibleName(m_questionTitle->text());
    if (m_questionText->toPlainText() != forEditing(q.text))
        showText(m_questionText, forEditing(q.text));
    for (std::size_t k = 0; k < 3; ++k) {
        m_answers[k]->setText(forEditing(q.answers[k].text));
        m_points[k]->setText(q.answers[k].points.text());
        m_points[k]->setStyleSheet(QString());
        m_points[k]->setToolTip(QString());
        // The edits now show this question's stored points, so a complaint about what was typed
        // there before no longer applies.
        mended(m_points[k]);
    }
    m_showing = false;
    // Typing in the newly shown question must not run on into the undo step of the one before.
    m_stepBreak = true;
    updateQuestionButtons();
}

void EditorWindow::scheduleCheck()
{
    // Starting a running timer begins its wait anew. Keys pressed at 0, 100 and 200 ms lead to one
    // check, at 500 ms.
    m_checkTimer->start();
}

bool EditorWindow::isChecking() const
{
    // Covers both halves of the wait: the pause after typing and the worker's run.
    return m_checkTimer->isActive() || m_checkRunning;
}

void EditorWindow::startCheck()
{
    m_checkTimer->stop();
    // One worker runs at a time. A request made meanwhile is only noted, and the worker's return
    // starts a fresh check with the draft as it is by then; several such requests become one.
    if (m_checkRunning) {
        m_checkWanted = true;
        return;
    }
    m_checkRunning = true;
    m_checkWanted = false;
    // The number marks this run. checkNow() raises the counter, and this run's result is then
    // dropped as out of date.
    const int generation = ++m_checkGeneration;
    // The window may be closed and deleted while the worker runs; the pointer then becomes null,
    // and the result goes nowhere.
    QPointer<EditorWindow> window(this);
    // The worker has a copy of its own (a field's text is an implicitly shared QString, which
    // threads may share), writes and checks it there: the author goes on typing meanwhile.
    QThreadPool::globalInstance()->start([draft = m_draft, window, generation] {
        CheckOutcome outcome = checkDraft(draft);
        // The result is posted to the application object, which lives in the GUI thread. The
        // window is touched only there, after the test that it still exists.
        QMetaObject::invokeMethod(
            qApp,
            [window, generation, outcome = std::move(outcome)] {
                if (!window)
                    return;
                // Cleared even when the result is out of date, and before the restart below:
                // startCheck() would otherwise see a check running and merely note the wish again.
                window->m_checkRunning = false;
                if (generation == window->m_checkGeneration)
                    window->showCheck(outcome);
                if (window->m_checkWanted)
                    window->startCheck();
            },
            Qt::QueuedConnection);
    });
}

// Checks in the calling thread and shows the findings before it returns. A worker still running is
// left to finish, and m_checkRunning stays set until it reports back.
void EditorWindow::checkNow()
{
    m_checkTimer->stop();
    ++m_checkGeneration; // what a running check brings back is older
    // This check already sees the latest draft, so a repeat asked for earlier is no longer needed.
    m_checkWanted = false;
    showCheck(checkDraft(m_draft));
}

void EditorWindow::seeAllFields()
{
    if (m_allSeen)
        return;
    m_allSeen = true;
    // The last outcome is filtered again, without a new check: it holds the findings about empty
    // texts too, and showCheck() merely passed over them.
    showCheck(m_lastCheck);
}

void EditorWindow::showCheck(const CheckOutcome &outcome)
{
    m_lastCheck = outcome;
    // The picture comes before the test of written, as the spread is known even for a draft that
    // could not be written out.
    m_picture->setSpread(outcome.spread, outcome.thresholds);
    m_findings->clear();
    if (!outcome.written)
        return; // every text is checked as it is typed
    int shown = 0;
    for (const CheckOutcome::Item &f : outcome.items) {
        // A new test is full of empty texts, so a finding about one waits until its field is in
        // m_seen or m_allSeen is set. Other findings show at once.
        if (f.aboutEmptyText && !m_allSeen &&
            std::find(m_seen.begin(), m_seen.end(), f.field) == m_seen.end())
            continue;
        ++shown;
        // Giving the list as parent adds the item to it and makes the list its owner.
        auto *item = new QListWidgetItem(f.text, m_findings);
        item->setIcon(style()->standardIcon(f.error ? QStyle::SP_MessageBoxCritical
                                                    : QStyle::SP_MessageBoxWarning));
        // The place is kept in the item's data in three parts, from which findingActivated() puts
        // it together again.
        item->setData(Qt::UserRole, int(f.place.part));
        item->setData(Qt::UserRole + 1, f.place.index);
        item->setData(Qt::UserRole + 2, f.place.field);
        item->setToolTip(f.text);
    }
    if (shown == 0)
        new QListWidgetItem(QStringLiteral("Замечаний нет."), m_findings);
    if (!outcome.thresholdsExplained.isEmpty())
        m_thresholdsExplained->setText(outcome.thresholdsExplained);
}

void EditorWindow::findingActivated(QListWidgetItem *item)
{
    // The line saying there are no findings carries no place, so activating it does nothing.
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
        // The index is brought into range there, so an outdated finding about a question since
        // removed still leads to an existing one.
        selectQuestion(p.index);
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
        // The same pairing as in placeName(): fields 1 and 2 lead to a, 3 and 4 to b, 5 to c.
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
        // The cursor goes back by as many characters as were taken out: at 8 in a text that lost
        // 2, it lands on 6. The clamp below keeps it inside the cleaned text.
        const int position = edit->textCursor().position() - int(text.size() - clean.size());
        // Replacing the text would otherwise emit textChanged and bring the handler back in here
        // in the middle of its work.
        const QSignalBlocker block(edit);
        edit->setPlainText(clean);
        QTextCursor cursor = edit->textCursor();
        cursor.setPosition(std::clamp(position, 0, int(clean.size())));
        edit->setTextCursor(cursor);
        notify(problem);
        text = clean;
    }
    // The result has the file's line ends, while the box goes on with its own.
    return forFile(text);
}

QString EditorWindow::takeText(QLineEdit *edit)
{
    // The validator has refused what the file could not hold.
    return edit->text();
}

// Returns false for an unfinished number and leaves value untouched. The callers then stop, so the
// draft keeps the last finished number while the edit shows the unfinished one marked in red. An
// empty edit is accepted and gives an empty value.
bool EditorWindow::takeNumber(QLineEdit *edit, FieldValue &value)
{
    const TypedNumber n = typedNumber(edit->text());
    if (!n.ok) {
        edit->setStyleSheet(kInvalidStyle);
        edit->setToolTip(kNumberUnfinished);
        notify(kNumberUnfinished, edit);
        return false;
    }
    edit->setStyleSheet(QString());
    edit->setToolTip(QString());
    mended(edit);
    value = n.text.isEmpty() ? FieldValue() : numberValue(n.text);
    return true;
}

void EditorWindow::questionTextEdited()
{
    // The first test ignores text put in by the window itself, the second typing with no question
    // to hold it.
    if (m_showing || m_current >= int(m_draft.questions.size()))
        return;
    fieldTyped({FieldRef::Kind::QuestionText, m_current, 0}, textValue(takeText(m_questionText)));
}

void EditorWindow::answerEdited(int answer)
{
    if (m_showing || m_current >= int(m_draft.questions.size()))
        return;
    fieldTyped({FieldRef::Kind::AnswerText, m_current, answer},
               textValue(takeText(m_answers[std::size_t(answer)])));
}

void EditorWindow::pointsEdited(int answer)
{
    if (m_showing || m_current >= int(m_draft.questions.size()))
        return;
    FieldValue value;
    if (!takeNumber(m_points[std::size_t(answer)], value))
        return;
    fieldTyped({FieldRef::Kind::Points, m_current, answer}, value);
}

void EditorWindow::closingEdited(int field)
{
    if (m_showing || !m_draft.closing)
        return;
    // Field 0 is the screen's text, and 1 to 3 are its captions, stored as items 0 to 2. The
    // question is -1 because the closing screen belongs to none, and applyChanges() then leaves
    // the selection alone.
    if (field == 0)
        fieldTyped({FieldRef::Kind::ClosingText, -1, 0}, textValue(takeText(m_closingText)));
    else
        fieldTyped({FieldRef::Kind::ClosingCaption, -1, field - 1},
                   textValue(takeText(m_closingCaptions[std::size_t(field - 1)])));
}

// All three boundaries are read again whichever was typed in, since whether one is right depends
// on its neighbours. Until all are complete and in order, the draft keeps its former thresholds.
void EditorWindow::bandEdited()
{
    if (m_showing)
        return;
    // sender() is known only while a signal is being handled. It is needed at the end, to tell the
    // undo step which boundary was typed in.
    const auto *typedIn = qobject_cast<QLineEdit *>(sender());
    const QObject *source = m_bandEdits[0]; // one message for the three boundaries
    std::array<FieldValue, 3> values;
    for (std::size_t i = 0; i < 3; ++i) {
        if (!takeNumber(m_bandEdits[i], values[i]))
            return;
    }
    for (std::size_t i = 0; i < 3; ++i) {
        // takeNumber() lets an empty edit pass, but a missing boundary can't form a range.
        if (values[i].isEmpty()) {
            m_bandEdits[i]->setStyleSheet(kInvalidStyle);
            notify(kBandMissing.arg(QChar(u'a' + int(i))), source);
            return;
        }
    }
    // A spare draft tests the order and works out all five thresholds from the three boundaries;
    // m_draft stays as it was until the commit.
    QuestionnaireDraft next;
    if (!next.setBands(values[0], values[1], values[2])) {
        for (std::size_t i = 0; i < 3; ++i) {
            // Both sides of a wrong pair are marked, as either could be the mistake. For 1, 5, 3
            // the marks fall on b and c, and a stays plain. Equal neighbours count as wrong too.
            const bool wrong = (i > 0 && values[i].number() <= values[i - 1].number()) ||
                               (i < 2 && values[i].number() >= values[i + 1].number());
            m_bandEdits[i]->setStyleSheet(wrong ? kInvalidStyle : QString());
        }
        notify(kBandsOrder, source);
        return;
    }
    // Correcting one boundary may have put its neighbour right as well, so all three marks go.
    for (QLineEdit *e : m_bandEdits)
        e->setStyleSheet(QString());
    mended(source);
    std::vector<FieldChange> changes;
    // All five go into one edit, so a single undo brings back the whole set and never half of it.
    for (int i = 0; i < 5; ++i)
        changes.push_back({{FieldRef::Kind::Threshold, -1, i},
                           m_draft.thresholds[std::size_t(i)],
                           next.thresholds[std::size_t(i)]});
    // Finds which edit was typed in: for b it stops at 1, and the step is recorded against
    // threshold 1 * 2 = 2. If neither of the first two matches, it ends at 2, which is c.
    int band = 0;
    while (band < 2 && m_bandEdits[std::size_t(band)] != typedIn)
        ++band;
    const FieldValue &before = m_draft.thresholds[std::size_t(band * 2)];
    commitField(std::move(changes), {FieldRef::Kind::Threshold, -1, band * 2},
                textChange(before.text(), values[std::size_t(band)].text()));
}

void EditorWindow::thresholdEdited(int threshold)
{
    if (m_showing)
        return;
    FieldValue value;
    if (!takeNumber(m_thresholdEdits[std::size_t(threshold)], value))
        return;
    // Here the thresholds are independent: each is stored as soon as it is a complete number or
    // empty, and no order is asked of them.
    fieldTyped({FieldRef::Kind::Threshold, -1, threshold}, value);
}

void EditorWindow::verdictEdited(int verdict)
{
    if (m_showing)
        return;
    fieldTyped({FieldRef::Kind::Verdict, -1, verdict},
               textValue(takeText(m_verdicts[std::size_t(verdict)])));
}

void EditorWindow::addQuestion()
{
    // The new question goes right after the current one. In an empty draft m_current is 0 as well,
    // and adding 1 would point past the end.
    const int at = m_draft.questions.empty() ? 0 : m_current + 1;
    m_undo->push(new QuestionsEdit(this, QuestionsEdit::Kind::Insert, at,
                                   QuestionnaireDraft::newQuestion()));
    // push() has already carried out the edit, so the box now belongs to the new question.
    m_questionText->setFocus(Qt::OtherFocusReason);
}

void EditorWindow::removeQuestion()
{
    if (m_draft.questions.empty())
        return;
    // The row is kept, since the edit moves m_current: after removing the last of three it is 1,
    // while the notice must still speak of question 3.
    const int at = m_current;
    m_undo->push(new QuestionsEdit(this, QuestionsEdit::Kind::Remove, at,
                                   m_draft.questions[std::size_t(at)]));
    // Nothing asks before a question goes: the way back is told instead.
    notify(kRemoved.arg(at + 1));
}

void EditorWindow::moveQuestionUp()
{
    // The bounds are tested here too, and not left to the disabled button alone.
    if (m_current <= 0 || m_current >= int(m_draft.questions.size()))
        return;
    m_undo->push(new QuestionsEdit(this, QuestionsEdit::Kind::Swap, m_current, {}, m_current - 1));
}

void EditorWindow::moveQuestionDown()
{
    if (m_current + 1 >= int(m_draft.questions.size()))
        return;
    m_undo->push(new QuestionsEdit(this, QuestionsEdit::Kind::Swap, m_current, {}, m_current + 1));
}

void EditorWindow::showGuide()
{
    const QString path = authorGuidePath(QCoreApplication::applicationDirPath());
    // A guide that is absent and one the desktop fails to open end the same way: the message below
    // gives its path, so the author can find it by hand.
    if (QFileInfo::exists(path) && QDesktopServices::openUrl(QUrl::fromLocalFile(path))) {
        notify(
            QStringLiteral("Руководство автора открыто: %1").arg(QDir::toNativeSeparators(path)));
        return;
    }
    QMessageBox::information(
        this, kTitle,
        QStringLiteral("Руководство автора не удалось открыть. Оно лежит в файле\n%1")
            .arg(QDir::toNativeSeparators(path)));
}

void EditorWindow::newFile()
{
    if (!maybeSave())
        return;
    m_path.clear();
    // The old edits refer to questions of the draft being dropped and must not be applied to the
    // new one. Clearing also makes the stack clean, so the new test starts unmodified.
    m_undo->clear();
    // A fresh draft has empty texts by nature, so they are not reported until their fields count
    // as seen.
    m_allSeen = false;
    m_seen.clear();
    showDraft(QuestionnaireDraft::newDraft());
    startCheck();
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

// Replaces the draft without asking about unsaved changes; open() asks before it calls this. On a
// refusal or an error it returns false, with the present draft, path and undo history as they
// were.
bool EditorWindow::openFile(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    OpenedDraft opened = openDraft(path);
    if (opened.looksUtf8WithoutBom) {
        const auto answer = QMessageBox::question(
            this, kTitle,
            QStringLiteral("Файл «%1» записан в UTF-8 без метки порядка байтов (BOM).\n\n"
                           "Открыть его как UTF-8? Сохранён он будет в Windows-1251.")
                .arg(name));
        if (answer != QMessageBox::Yes)
            return false;
        // The file is read again from the start, this time as UTF-8.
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
    m_allSeen = true; // what the file holds is the author's, empty or not
    showDraft(*opened.draft);
    startCheck(); // the first findings need no pause in typing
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
    const QString start =
        suggestedSavePath(m_path, QDir::currentPath(), kUntitled + QStringLiteral(".tst"));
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
    // Done before writing, so the findings about empty texts appear whether or not the save
    // succeeds.
    seeAllFields();
    const QString error = saveDraft(m_draft, path);
    if (!error.isEmpty()) {
        QMessageBox::warning(this, kTitle,
                             QStringLiteral("Тест не сохранён: %1.\n\nПрежний файл «%2» остался "
                                            "как был.")
                                 .arg(error, QFileInfo(path).fileName()));
        return false;
    }
    // The path is taken over after a successful write only, so a failed "save as" leaves the
    // window tied to its former file.
    m_path = path;
    m_undo->setClean();
    // setClean() signals nothing if the stack was clean already, and an unchanged test saved under
    // a new name still needs its new title.
    updateTitle();
    notify(QStringLiteral("Тест сохранён в «%1».").arg(QFileInfo(path).fileName()));
    return true;
}

void EditorWindow::tryQuestionnaire()
{
    if (!m_take)
        return;
    seeAllFields();
    QString path = m_path;
    // A saved and unchanged test is handed over as its own file, with no copy.
    if (path.isEmpty() || isModified()) {
        // Unsaved work goes to a copy, so that trying it never overwrites the author's file.
        if (!m_tempDir)
            m_tempDir = std::make_unique<QTemporaryDir>();
        // The copy keeps the test's name, dots included: "a.b.tst" stays "a.b.tst". m_path and the
        // undo stack aren't touched, so the work still counts as unsaved.
        const QString base = m_path.isEmpty() ? kUntitled : QFileInfo(m_path).completeBaseName();
        path = QDir(m_tempDir->path()).filePath(base + QStringLiteral(".tst"));
        const QString error = saveDraft(m_draft, path);
        if (!error.isEmpty()) {
            QMessageBox::warning(this, kTitle,
                                 QStringLiteral("Копию теста не удалось записать: %1.").arg(error));
            return;
        }
    }
    // The handler returns the reason for a failure, or an empty text on success.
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

// Tells the caller whether the present draft may be dropped: true if nothing was changed, the
// changes were saved or the author gave them up.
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
        // A save that fails, or whose file dialog is cancelled, gives false, so the caller stops
        // and the work stays open.
        return save();
    case QMessageBox::Discard:
        return true;
    default:
        return false;
    }
}

void EditorWindow::setVisible(bool visible)
{
    // Placed before the first show lays the window out: a size given at its show event would
    // lay out every control a second time before the first paint.
    if (visible && !m_placed) {
        m_placed = true;
        // The style is applied first, since placeOnScreen() relies on minimumSizeHint(), which
        // depends on it.
        ensurePolished();
        placeOnScreen();
    }
    QMainWindow::setVisible(visible);
}

void EditorWindow::moveEvent(QMoveEvent *event)
{
    QMainWindow::moveEvent(event);
    // Before it is mapped no one knows the frame's size, and the first place was a guess.
    if (m_placed && !m_framed && frameGeometry().size() != geometry().size()) {
        // Set before placing, because the move made there brings another move event, which would
        // start the placing over again.
        m_framed = true;
        placeOnScreen();
    }
}

void EditorWindow::placeOnScreen()
{
    const QWidget *main = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->objectName() == QStringLiteral("Form1") && w->isVisible())
            main = w;
    }
    QScreen *screen = main ? main->screen() : this->screen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    // What the frame adds to the client area on both sides together; zero as long as no frame is
    // known.
    QSize frame = frameGeometry().size() - geometry().size();
    // Unframed yet, a window is placed by its client area: the guessed frame goes around it.
    const bool guessed = frame.isEmpty();
    if (guessed)
        frame = kFrameGuess;
    const QSize room = area.size() - frame;
    // The comfortable size is cut to the room there is, then raised to the smallest usable one,
    // itself cut to the same room, so the window never outgrows the screen. On a 1024 by 768 area
    // with the guessed frame the room is 1012 by 732; if the minimum is smaller, the size is 1012
    // by 700.
    QSize size = kComfortable.boundedTo(room).expandedTo(minimumSizeHint().boundedTo(room));

    // The main window's tool buttons stand in its top part; the editor keeps clear of them.
    QRect strip;
    if (main) {
        for (const QWidget *b : main->findChildren<QWidget *>()) {
            if (b->objectName().startsWith(QStringLiteral("Command")) &&
                b->objectName() != QStringLiteral("Command8"))
                strip |= QRect(b->mapToGlobal(QPoint(0, 0)), b->size());
        }
    }
    const QRect mainFrame = main ? main->frameGeometry() : QRect();
    // The middle of the screen serves when there is no main window, or when none of the places
    // below has room.
    QPoint at = area.topLeft() + QPoint((area.width() - size.width() - frame.width()) / 2,
                                        (area.height() - size.height() - frame.height()) / 2);
    if (main) {
        const int full = size.width() + frame.width();
        // QRect::right() is the last column inside, so the difference is the number of free
        // columns. With the area ending at 1919 and the main window at 800, 1119 are free, enough
        // for 1040 + 12 = 1052, and the editor starts at 801.
        if (area.right() - mainFrame.right() >= full) {
            at = {mainFrame.right() + 1, area.top()}; // beside it, on the right
        } else if (mainFrame.left() - area.left() >= full) {
            at = {mainFrame.left() - full, area.top()}; // or on the left
        } else if (!strip.isEmpty()) {
            // Below the strip, as tall as the rest of the screen allows.
            const int top = strip.bottom() + 1;
            // The height left for the client area. With the strip ending at row 99 and the screen
            // at 767, it is 768 - 100 - 36 = 632, and a height of 700 is cut to that.
            const int tall = area.bottom() + 1 - top - frame.height();
            // If even the smallest usable height doesn't fit below the strip, the editor stays in
            // the middle and covers part of it. The min() allows for a screen so low that the size
            // was already cut below the hint.
            if (tall >= std::min(size.height(), minimumSizeHint().height())) {
                size.setHeight(std::min(size.height(), tall));
                at = {area.left() + (area.width() - full) / 2, top};
            }
        }
    }
    resize(size);
    // With a guessed frame the position counts for the client area, so it is shifted to leave
    // space for the frame: 801, 0 becomes 807, 30. Once the real frame is known, moveEvent() has
    // the place worked out again without the guess.
    move(guessed ? at + kFrameGuessTopLeft : at);
}

void EditorWindow::closeEvent(QCloseEvent *event)
{
    // Cancelling the question or failing to save keeps the window open, with the draft in it.
    if (maybeSave())
        event->accept();
    else
        event->ignore();
}

} // namespace ormik::editor
