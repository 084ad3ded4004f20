// SPDX-License-Identifier: GPL-3.0-or-later
// A widget test case of the main window as the program shows it, in a folder of its own that is
// the process's current folder while the test case runs: the chooser lists the current folder
// when it opens. A test class derives from it and gets a fresh main window for every test
// function.
#pragma once

#include "widget_start.h"

#include "about_box.h"
#include "chooser_dialog.h"
#include "dialogs.h"
#include "main_window.h"
#include "options_dialog.h"
#include "result_window.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QObject>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace fixtures {

class MainWindowInFolder : public QObject {
    Q_OBJECT

protected:
    // Called once at the start, in the folder: writes the files the test functions use.
    virtual void fillFolder() {}
    // Called for every test function once the main window is shown.
    virtual void opened() {}

    ormik::MainWindow *form() const { return m_form.get(); }

    QString path(const QString &name) const { return m_folder.filePath(name); }

    void write(const QString &name, const QByteArray &bytes) const
    {
        QFile file(path(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(bytes), bytes.size());
    }

    // A window by its object name, shown (and brought to the front) first.
    QWidget *window(const QString &name) const
    {
        if (name == u"Form1")
            return m_form.get();
        if (name == u"Form2")
            return m_form->dialogs().showChooser();
        if (name == u"Form6")
            return m_form->dialogs().showOptions();
        return m_form->dialogs().showAbout();
    }

    // A new main window in place of the one there is, as if the program started again: for what
    // the windows read only when they open.
    void reopen()
    {
        close();
        open();
    }

private slots:
    void initTestCase()
    {
        startLikeTheProgram();
        QVERIFY(m_folder.isValid());
        m_startFolder = QDir::currentPath();
        QVERIFY(QDir::setCurrent(m_folder.path()));
        fillFolder();
    }

    // Back to where the test started, before the folder goes.
    void cleanupTestCase() { QDir::setCurrent(m_startFolder); }

    void init() { open(); }

    void cleanup() { close(); }

private:
    void open()
    {
        m_form = std::make_unique<ormik::MainWindow>();
        QVERIFY(m_form->Form_Load());
        m_form->show();
        opened();
    }

    // The main window closes the chooser and the other dialogs with it; the result window has
    // no owner.
    void close()
    {
        m_form.reset();
        if (ormik::ResultWindow *result = ormik::ResultWindow::shared())
            result->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    QTemporaryDir m_folder;
    QString m_startFolder;
    std::unique_ptr<ormik::MainWindow> m_form;
};

} // namespace fixtures
