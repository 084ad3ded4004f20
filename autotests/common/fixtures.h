// SPDX-License-Identifier: GPL-3.0-or-later
// Helpers that write test fixtures in Windows-1251 with glibc's iconv, independently of the
// program's own decoder, so a fault in the decoder cannot hide itself.
#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <ftw.h>
#include <iconv.h>
#include <stdio.h>

#include <memory>
#include <stdexcept>

namespace fixtures {

inline QByteArray iconvConvert(const QByteArray &input, const char *from, const char *to)
{
    iconv_t cd = iconv_open(to, from);
    if (cd == iconv_t(-1))
        throw std::runtime_error("iconv_open failed");
    QByteArray out(input.size() * 4 + 16, Qt::Uninitialized);
    char *in = const_cast<char *>(input.constData());
    size_t inLeft = size_t(input.size());
    char *dst = out.data();
    size_t outLeft = size_t(out.size());
    const size_t rc = iconv(cd, &in, &inLeft, &dst, &outLeft);
    iconv_close(cd);
    if (rc == size_t(-1))
        throw std::runtime_error("iconv could not convert the fixture");
    out.truncate(out.size() - qsizetype(outLeft));
    return out;
}

// A fixture written in the source as UTF-8 becomes the bytes a test author's editor would save.
inline QByteArray cp1251(const QString &text)
{
    return iconvConvert(text.toUtf8(), "UTF-8", "CP1251");
}

inline std::unique_ptr<QBuffer> buffer(const QByteArray &bytes)
{
    auto device = std::make_unique<QBuffer>();
    device->setData(bytes);
    device->open(QIODevice::ReadOnly);
    return device;
}

// A temporary folder that is removed by its bytes: QTemporaryDir removes through QString, and
// names in an old encoding would stay behind.
struct NativeTemporaryDir : QTemporaryDir {
    QByteArray native = QFile::encodeName(path());
    ~NativeTemporaryDir()
    {
        ::nftw(
            native.constData(),
            [](const char *entry, const struct stat *, int, struct FTW *) {
                return ::remove(entry);
            },
            16, FTW_DEPTH | FTW_PHYS);
    }
};

} // namespace fixtures
