// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QChar>

// The typographic quotes that authors put around a text in place of straight ones: «…» and the
// Russian „…“, and the English “…”. The checker names them and the converter replaces them, by
// this one list.
namespace ormik {

inline bool isTypographicOpening(QChar c)
{
    return c == u'«' || c == u'“' || c == u'„';
}

inline QChar typographicClosing(QChar opening)
{
    return opening == u'«' ? QChar(u'»') : opening == u'„' ? QChar(u'“') : QChar(u'”');
}

} // namespace ormik
