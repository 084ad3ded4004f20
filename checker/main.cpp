// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli.h"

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
    return ormik::check::runChecker(QCoreApplication::arguments().mid(1), out, err);
}
