// SPDX-License-Identifier: GPL-3.0-or-later
#include "input_channel.h"

#include "file_encoding.h"
#include "record_reader.h"
#include "regular_file.h"

#include <QFile>

namespace ormik {

InputChannel::InputChannel() = default;

InputChannel::~InputChannel() = default;

InputChannel::OpenError InputChannel::open(const QString &path)
{
    if (isOpen())
        return OpenError::AlreadyOpen;
    std::unique_ptr<QIODevice> device;
    const OpenError error = openFile(nativePath(path), device);
    return error == OpenError::None ? open(std::move(device), path) : error;
}

InputChannel::OpenError InputChannel::replace(const QString &path)
{
    return replace(nativePath(path), path);
}

InputChannel::OpenError InputChannel::replace(const QByteArray &nativePath, const QString &name)
{
    std::unique_ptr<QIODevice> device;
    const OpenError error = openFile(nativePath, device);
    if (error != OpenError::None)
        return error;
    close();
    return open(std::move(device), name);
}

InputChannel::OpenError InputChannel::openFile(const QByteArray &path,
                                               std::unique_ptr<QIODevice> &device)
{
    OpenError error = OpenError::None;
    std::unique_ptr<QFile> file = openRegularFile(path, error);
    if (!file)
        return error;
    // A file that cannot be read at all (EISDIR-like or I/O failure) is refused up front.
    char probe;
    if (file->peek(&probe, 1) < 0)
        return OpenError::CannotRead;
    device = std::move(file);
    return OpenError::None;
}

InputChannel::OpenError InputChannel::open(std::unique_ptr<QIODevice> device, const QString &name)
{
    if (isOpen())
        return OpenError::AlreadyOpen;
    if (!device || !device->isReadable())
        return OpenError::CannotOpen;
    // Decided once, before the first press reads anything, from the first part of the file; the
    // device goes back to where it stood. A device that cannot go back is read by its mark alone.
    bool utf8 = false;
    if (!device->isSequential()) {
        const qint64 start = device->pos();
        const Utf8Scan scan = scanUtf8(*device);
        if (!device->seek(start))
            return OpenError::CannotOpen;
        utf8 = scan.looksUtf8;
    }
    m_device = std::move(device);
    m_reader = std::make_unique<RecordReader>(m_device.get(), utf8);
    m_name = name;
    return OpenError::None;
}

void InputChannel::close()
{
    m_reader.reset();
    m_device.reset();
    m_name.clear();
}

bool InputChannel::atEnd()
{
    return !m_reader || m_reader->atEnd();
}

void InputChannel::startAllowance()
{
    if (m_reader)
        m_reader->startAllowance();
}

TestRecord InputChannel::readRecord()
{
    return m_reader ? m_reader->readRecord() : TestRecord{};
}

} // namespace ormik
