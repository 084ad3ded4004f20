// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFont>
#include <QStringList>
#include <QWidget>

#include <functional>

class QComboBox;
class QLabel;
class QPushButton;

namespace ormik {

class FlatFolderModel;
class FolderList;
class PickList;
class InputChannel;

// The test chooser "Загрузка тестов": drive, folder and file lists chained so that the file list
// always shows the folder list's folder, and "Конечно !" to open the selected test. A plain
// widget, not a dialog: Enter on the folder and drive lists and Escape must not reach the
// button; Enter on the selected file and a double-click on a file confirm it.
class ChooserDialog : public QWidget {
    Q_OBJECT
public:
    // `armQuestionnaire` runs once a new test is open on `channel`. The drive list offers `drives`.
    ChooserDialog(InputChannel &channel, std::function<void()> armQuestionnaire,
                  const QStringList &drives = ChooserDialog::drives());

    // The mount points that the drive list offers: readable folders, the root first.
    static QStringList drives();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private slots:
    void Drive1_Change();
    void Dir1_Change();
    void File1_Click();
    void Command1_Click();

private:
    void selectDriveOf(const QString &folder);
    void showInLabel1(const QString &name);
    void describeFile1();

    InputChannel &m_channel;
    std::function<void()> m_armQuestionnaire;

    QLabel *m_label1 = nullptr;
    QFont m_label1Font; // at full size; the label's own is shrunk where a name would be cut
    FolderList *m_dir1 = nullptr;
    QComboBox *m_drive1 = nullptr;
    PickList *m_file1 = nullptr;
    QPushButton *m_command1 = nullptr;
    FlatFolderModel *m_files = nullptr;
};

} // namespace ormik
