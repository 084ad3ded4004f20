// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "decimal.h"

#include <QByteArray>
#include <QString>
#include <QStringView>

namespace ormik {

// One field as read from a test file: nothing, a number or a text.
class FieldValue {
public:
    enum class Kind { Empty, Number, Text };

    FieldValue() = default;
    static FieldValue fromText(QString text);
    // A number keeps the text it was written as, so that it shows on screen exactly so.
    static FieldValue fromNumber(Decimal number, QString written);

    Kind kind() const { return m_kind; }
    bool isEmpty() const { return m_kind == Kind::Empty; }
    bool isNumber() const { return m_kind == Kind::Number; }
    bool isText() const { return m_kind == Kind::Text; }

    // What a control shows: empty for an empty field, a number as written. The fields of a record
    // share one decoded string, so this copies the field's part of it; only a field that is the
    // whole string comes without a copy.
    QString text() const;
    QStringView textView() const { return QStringView(m_shared).sliced(m_offset, m_size); }
    // What sums and comparisons use: empty fields and texts count as 0.
    Decimal number() const { return m_number; }

    friend bool operator==(const FieldValue &a, const FieldValue &b)
    {
        return a.m_kind == b.m_kind && a.m_number == b.m_number && a.textView() == b.textView();
    }

private:
    friend class TestRecord;
    friend class RecordReader;
    FieldValue(Kind kind, Decimal number, QString shared, qsizetype offset, qsizetype size);

    Kind m_kind = Kind::Empty;
    // The text is m_size characters of m_shared from m_offset on.
    QString m_shared;
    qsizetype m_offset = 0;
    qsizetype m_size = 0;
    Decimal m_number;
};

} // namespace ormik
