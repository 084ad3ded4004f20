// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli.h"
#include "regular_file.h"

#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    // From argv itself: Qt reads it as UTF-8 and loses a file name in other bytes.
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << ormik::pathFromNative(QByteArray(argv[i]));
    return ormik::check::runChecker(arguments, out, err);
}
