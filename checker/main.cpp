// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli.h"
#include "regular_file.h"

#include <QCoreApplication>
#include <QTextStream>

#include <csignal>
#include <cstdio>

int main(int argc, char *argv[])
{
    // Past `ulimit -f` a write then fails with EFBIG, which the tool reports, instead of the signal
    // ending it with a temporary file left behind.
    std::signal(SIGXFSZ, SIG_IGN);
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    // From argv itself: Qt reads it as UTF-8 and loses a file name in other bytes.
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << ormik::pathFromNative(QByteArray(argv[i]));
    return ormik::check::runChecker(arguments, out, err);
}
