// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor_window.h"

#include "bands_picture.h"
#include "checker.h"
#include "draft_edit.h"
#include "draft_file.h"
#include "score_spread.h"
#include "text_rules.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>
#include <QTimer>
#include <QUndoStack>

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
    // The box's name is what a screen reader says on entering it, and the title above the
    // fields is no label of any of them.
    m_questionBox->setAccessibleName(m_questionTitle->text());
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
            (report.bands ? check::formatBandRows(*report.bands).trimmed() : QString()));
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
            QStringLiteral("Файл «%1» записан в UTF-8 без метки порядка байтов (BOM).\n\n"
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
