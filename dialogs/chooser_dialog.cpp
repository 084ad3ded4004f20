// SPDX-License-Identifier: GPL-3.0-or-later
#include "chooser_dialog.h"

#include "button_face.h"
#include "captions.h"
#include "flat_folder_model.h"
#include "folder_list.h"
#include "folder_reading.h"
#include "input_channel.h"
#include "screen_reader.h"
#include "twips.h"
#include "window_fonts.h"
#include "window_places.h"
#include "window_setup.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStorageInfo>

#include <algorithm>

namespace ormik {

namespace {

// The window's layout: places in twips within the client area, colours as RGB.
const QString kCaption = QStringLiteral("Загрузка тестов");
constexpr QRect kClientArea = twipsRect(4815, 3495, 4680, 3195); // on the screen
const QColor kBackColour(192, 192, 255);
const QString kIcon = QStringLiteral(":/app.png");
const QString kSmallIcon = QStringLiteral(":/app16.png");

constexpr QRect kLabel1 = twipsRect(0, 240, 4695, 495);
const QString kLabel1Caption = QStringLiteral("Выберите желаемый тест");
const QColor kLabel1Back(128, 255, 128);
constexpr FontChoice kLabel1Font{u"Times New Roman", 15.75, false};

constexpr QRect kDir1 = twipsRect(0, 840, 1695, 2115);
constexpr QRect kDrive1 = twipsRect(0, 2880, 1695, 315);
constexpr QRect kFile1 = twipsRect(1800, 840, 2775, 1845);
const QString kFilePattern = QStringLiteral("*.tst");

constexpr QRect kCommand1 = twipsRect(1800, 2760, 2775, 375);
const QString kCommand1Caption = QStringLiteral("Конечно !");
const QColor kCommand1Face(255, 128, 128);
constexpr FontChoice kCommand1Font{u"MS Sans Serif", 8.25, true};

// The lists' focus mark: a frame in black, which shows on the lists' white and on the window's
// blue alike; without focus a grey frame of the same width, so nothing moves.
const QString kListStyle =
    QStringLiteral("QListView, QComboBox { border: 2px solid #808080; }"
                   "QListView:focus, QComboBox:focus { border-color: black; }");

bool isRootFolder(const QString &path)
{
    return path == QDir::rootPath();
}

} // namespace

ChooserDialog::ChooserDialog(InputChannel &channel, std::function<void()> armQuestionnaire,
                             const QStringList &drives)
    : m_channel(channel), m_armQuestionnaire(std::move(armQuestionnaire))
{
    // Destroyed on close: the close box unloads the chooser, the next show loads it afresh.
    // As a dialog, a screen reader reads its prompt when it comes up (a label of fewer than
    // three words, a file's name, it leaves out: the file list's description says it). Before
    // anything makes its accessible object.
    exposeAs(this, WindowKind::Dialog);
    setUpWindow(this, QStringLiteral("Form2"), kCaption, kIcon, kSmallIcon, kBackColour);
    placeAsDesigned(this, kClientArea);

    m_label1 = new QLabel(kLabel1Caption, this);
    m_label1->setObjectName(QStringLiteral("Label1"));
    m_label1->setGeometry(kLabel1);
    m_label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_label1->setWordWrap(true);
    m_label1Font = layoutFont(kLabel1Font);
    fitCaption(m_label1, m_label1Font);
    setColours(m_label1, kLabel1Back);

    m_dir1 = new FolderList(this);
    m_dir1->setObjectName(QStringLiteral("Dir1"));
    m_dir1->setAccessibleName(QStringLiteral("Папки"));
    m_dir1->setGeometry(kDir1);
    m_dir1->setStyleSheet(kListStyle);

    m_drive1 = new QComboBox(this);
    m_drive1->setObjectName(QStringLiteral("Drive1"));
    m_drive1->setAccessibleName(QStringLiteral("Диски"));
    // On Linux Qt names a combo box by its current item and leaves its name to a label that
    // names it: without one, a screen reader calls the drive list "/". The label is never shown.
    auto *drive1Label = new QLabel(QStringLiteral("Диски"), this);
    drive1Label->setBuddy(m_drive1);
    drive1Label->hide();
    m_drive1->setGeometry(kDrive1);
    m_drive1->setStyleSheet(kListStyle);
    for (const QString &drive : drives)
        m_drive1->addItem(drive, drive);

    // Regular files and links to them; "*.tst" also matches "A.TST", as on the program's home
    // platform.
    m_files = new FlatFolderModel(FolderEntries::Files, {kFilePattern}, this);

    m_file1 = new PickList(this);
    m_file1->setObjectName(QStringLiteral("File1"));
    m_file1->setAccessibleName(QStringLiteral("Файлы тестов"));
    m_file1->setGeometry(kFile1);
    m_file1->setStyleSheet(kListStyle);
    m_file1->setModel(m_files);
    m_file1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_file1->setSelectionMode(QAbstractItemView::SingleSelection);
    m_file1->setUniformItemSizes(true);

    m_command1 = new QPushButton(kCommand1Caption, this);
    m_command1->setObjectName(QStringLiteral("Command1"));
    m_command1->setAccessibleName(kCommand1Caption);
    m_command1->setGeometry(kCommand1);
    m_command1->setAutoDefault(false);
    setFaceColour(m_command1, kCommand1Face, ButtonEdge::Outset);
    fitCaption(m_command1, layoutFont(kCommand1Font));

    setTabOrder(m_dir1, m_drive1);
    setTabOrder(m_drive1, m_file1);
    setTabOrder(m_file1, m_command1);
    m_dir1->setFocus();
    m_file1->installEventFilter(this);
    // The lists hand Enter on to the window, where it must not confirm; only the button itself,
    // when it has the focus, takes Enter as a press.
    pressOnEnter(m_command1);

    connect(m_dir1, &FolderList::pathChanged, this, &ChooserDialog::Dir1_Change);
    // Load: both lists at the process's current folder, which also picks its drive.
    m_dir1->setNativePath(currentNativeFolder());
    connect(m_drive1, &QComboBox::currentIndexChanged, this, &ChooserDialog::Drive1_Change);
    connect(m_file1->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &ChooserDialog::File1_Click);
    connect(m_command1, &QPushButton::clicked, this, &ChooserDialog::Command1_Click);
    // A double-click on a file confirms it, as in every file dialog.
    connect(m_file1, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &index) {
        if (index.isValid() && m_file1->selectionModel()->isSelected(index))
            Command1_Click();
    });
}

// At the designed size every control stands where it was designed to; the room a larger window
// gives goes to the lists, shared as their designed widths share the designed width, and the
// controls below them move down with them.
void ChooserDialog::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (!m_command1)
        return; // sized before its controls were made
    const int wider = std::max(0, width() - kClientArea.width());
    const int taller = std::max(0, height() - kClientArea.height());
    const int dirWider = wider * kDir1.width() / (kDir1.width() + kFile1.width());
    const int fileWider = wider - dirWider;
    m_label1->setGeometry(kLabel1.adjusted(0, 0, wider, 0));
    m_dir1->setGeometry(kDir1.adjusted(0, 0, dirWider, taller));
    m_drive1->setGeometry(kDrive1.translated(0, taller).adjusted(0, 0, dirWider, 0));
    m_file1->setGeometry(kFile1.translated(dirWider, 0).adjusted(0, 0, fileWider, taller));
    m_command1->setGeometry(kCommand1.translated(dirWider, taller).adjusted(0, 0, fileWider, 0));
    showInLabel1(m_label1->toolTip().isEmpty() ? m_label1->text() : m_label1->toolTip());
}

QStringList ChooserDialog::drives()
{
    QStringList roots;
    const QList<QStorageInfo> volumes = QStorageInfo::mountedVolumes();
    for (const QStorageInfo &volume : volumes) {
        if (!volume.isValid() || !volume.isReady())
            continue;
        const QString root = volume.rootPath();
        // Bind mounts of single files are mount points too; only a folder the user may open
        // and list is a drive.
        const QFileInfo info(root);
        if (!info.isDir() || !info.isReadable() || !info.isExecutable() || roots.contains(root))
            continue;
        roots.append(root);
    }
    // The root is a drive even where it is not listed as mounted (some containers).
    if (!roots.contains(QDir::rootPath()))
        roots.append(QDir::rootPath());
    std::sort(roots.begin(), roots.end(), [](const QString &a, const QString &b) {
        if (isRootFolder(a) || isRootFolder(b))
            return isRootFolder(a) && !isRootFolder(b);
        return a < b;
    });
    return roots;
}

// Shown again after a test, the folder may have changed meanwhile: a file copied in by a tool
// that the folder's watch missed, or a folder on a file system that cannot be watched.
void ChooserDialog::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_dir1->refresh();
    m_files->refresh();
}

void ChooserDialog::Drive1_Change()
{
    m_dir1->setPath(m_drive1->currentData().toString());
}

void ChooserDialog::Dir1_Change()
{
    m_files->setNativeFolder(m_dir1->nativePath());
    selectDriveOf(m_dir1->path());
    // A screen reader entering a list tells its name and the number of rows, not where it
    // stands: the descriptions, which it reads too, say the folder and the file chosen.
    m_dir1->setAccessibleDescription(QStringLiteral("Открыта папка ") + m_dir1->path());
    describeFile1();
}

void ChooserDialog::describeFile1()
{
    const QModelIndexList rows = m_file1->selectionModel()->selectedRows();
    m_file1->setAccessibleDescription(
        rows.isEmpty() ? QStringLiteral("Файл не выбран")
                       : QStringLiteral("Выбран файл ") +
                             rows.first().data(QFileSystemModel::FileNameRole).toString());
}

// The folder list can climb out of a drive to the file system's root and walk into another;
// the drive list then shows the drive the folder is on. Doing so is no pick of a drive, so it
// does not move the folder list back to that drive's root.
void ChooserDialog::selectDriveOf(const QString &folder)
{
    int best = -1;
    qsizetype bestLength = -1;
    for (int i = 0; i < m_drive1->count(); ++i) {
        const QString root = m_drive1->itemData(i).toString();
        const QString prefix = root.endsWith(u'/') ? root : root + u'/';
        if ((folder == root || folder.startsWith(prefix)) && root.size() > bestLength) {
            best = i;
            bestLength = root.size();
        }
    }
    if (best >= 0 && best != m_drive1->currentIndex()) {
        const QSignalBlocker blocker(m_drive1);
        m_drive1->setCurrentIndex(best);
    }
}

void ChooserDialog::File1_Click()
{
    // A change of folder clears the selection; the label keeps naming the file chosen last.
    describeFile1();
    const QModelIndexList rows = m_file1->selectionModel()->selectedRows();
    if (rows.isEmpty())
        return;
    showInLabel1(rows.first().data(QFileSystemModel::FileNameRole).toString());
}

// A long name is shown smaller; only a name too long even at the smallest size is cut in the
// middle, which keeps its ending ".tst" in view, and the label's tooltip then holds it whole.
void ChooserDialog::showInLabel1(const QString &name)
{
    m_label1->setText(name);
    m_label1->setToolTip(QString());
    if (fitCaption(m_label1, m_label1Font))
        return;
    m_label1->setToolTip(name);
    m_label1->setText(QFontMetrics(m_label1->font())
                          .elidedText(name, Qt::ElideMiddle, captionRect(m_label1).width()));
}

// The confirm action. The new test is opened before the one open so far is closed, so a second
// test takes one press, and a file that cannot be opened leaves the open test as it was. Every
// failure is silent: the dialog stays as it is, the step button untouched.
void ChooserDialog::Command1_Click()
{
    const QModelIndexList rows = m_file1->selectionModel()->selectedRows();
    if (rows.isEmpty())
        return;
    // Opened by the bytes the folder gave, which a name in an old encoding needs.
    const QByteArray path = rows.first().data(kNativePathRole).toByteArray();
    const QString shown = rows.first().data(QFileSystemModel::FilePathRole).toString();
    if (m_channel.replace(path, shown) != InputChannel::OpenError::None)
        return;
    if (m_armQuestionnaire)
        m_armQuestionnaire();
    hide();
}

bool ChooserDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    const auto &key = static_cast<const QKeyEvent &>(*event);
    const bool plain = (key.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    // Enter on the selected file confirms it, as in every file dialog; Enter where no file is
    // selected does nothing, and the other lists hand it on to the window, where it must not
    // confirm either. A held key confirms once.
    const bool enter = plain && (key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter);
    if (watched == m_file1 && enter) {
        const QModelIndex current = m_file1->currentIndex();
        if (!key.isAutoRepeat() && current.isValid() &&
            m_file1->selectionModel()->isSelected(current))
            Command1_Click();
        return true;
    }
    // Tabbed into, the file list stands on its first file without selecting it, and an arrow
    // would step past that file (or, with one file, select nothing). The first arrow selects
    // the file the list stands on.
    const bool arrow = plain && (key.key() == Qt::Key_Up || key.key() == Qt::Key_Down);
    QItemSelectionModel *selection = m_file1->selectionModel();
    if (watched == m_file1 && arrow && !selection->hasSelection() &&
        m_file1->currentIndex().isValid()) {
        // Made current afresh, not merely selected: the view tells a screen reader of a new
        // current row only, and the file would be chosen in silence.
        const QModelIndex current = m_file1->currentIndex();
        selection->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
        selection->setCurrentIndex(current,
                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace ormik
