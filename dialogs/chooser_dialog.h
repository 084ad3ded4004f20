// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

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
// widget, not a dialog: Enter on a list and Escape must not reach the button.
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
    bool eventFilter(QObject *watched, QEvent *event) override;

private slots:
    void Drive1_Change();
    void Dir1_Change();
    void File1_Click();
    void Command1_Click();

private:
    void selectDriveOf(const QString &folder);

    InputChannel &m_channel;
    std::function<void()> m_armQuestionnaire;

    QLabel *m_label1;
    FolderList *m_dir1;
    QComboBox *m_drive1;
    PickList *m_file1;
    QPushButton *m_command1;
    FlatFolderModel *m_files;
};

} // namespace ormik
