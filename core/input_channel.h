// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "open_error.h"
#include "questionnaire_record.h"

#include <QByteArray>
#include <QString>

#include <memory>

class QIODevice;

namespace ormik {

class RecordReader;

// The one input channel of the program: closed, or open on one test file for forward reading.
class InputChannel {
public:
    // The reasons of every open of a test file, so that the caller can word them with
    // openErrorText().
    using OpenError = ormik::OpenError;

    InputChannel();
    ~InputChannel();
    InputChannel(const InputChannel &) = delete;
    InputChannel &operator=(const InputChannel &) = delete;

    // Folders, FIFOs and devices are refused without blocking, so a hostile entry named "*.tst"
    // never freezes the program.
    OpenError open(const QString &path);
    // Opens on a device that the channel then owns, such as an in-memory buffer.
    OpenError open(std::unique_ptr<QIODevice> device, const QString &name);
    // Opens `path` whether or not the channel is open; only when that succeeds does the test open
    // before it close. A failed replace leaves the channel exactly as it was.
    OpenError replace(const QString &path);
    // The same by the bytes the system gave for the path, so that a name in an old encoding opens
    // too; `name` is what fileName() then says.
    OpenError replace(const QByteArray &nativePath, const QString &name);
    void close();
    bool isOpen() const { return m_reader != nullptr; }
    QString fileName() const { return m_name; }

    // A closed channel has nothing left to read.
    bool atEnd();
    TestRecord readRecord();
    // From here on until the next call, the records read and the end tests share one allowance
    // of RecordReader::kMaxRecordBytes, past which the rest of the file is its end; without a
    // call, each record has an allowance of its own. The runner calls it at each press of the
    // step button, so that no press reads more than that, however many records it takes in.
    void startAllowance();

private:
    static OpenError openFile(const QByteArray &nativePath, std::unique_ptr<QIODevice> &device);

    std::unique_ptr<QIODevice> m_device;
    std::unique_ptr<RecordReader> m_reader;
    QString m_name;
};

} // namespace ormik
