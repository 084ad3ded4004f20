// SPDX-License-Identifier: GPL-3.0-or-later
#include "utf8_sniff.h"

#include <QIODevice>

#include <cstring>

namespace ormik::check::detail {

// Tells whether a device's bytes form valid UTF-8 and locates the first multi-byte character.
// startsWithByteOrderMark() only peeks, so scanUtf8() can ask it first and still read from the
// same position. The scan is a byte-by-byte state machine whose state outlives each 64 KiB chunk,
// so a sequence or a CR LF split between two chunks is still taken as one.
bool startsWithByteOrderMark(QIODevice &device)
{
    char head[3];
    return device.peek(head, 3) == 3 && std::memcmp(head, kByteOrderMark, 3) == 0;
}

Utf8Scan scanUtf8(QIODevice &device)
{
    constexpr int kSampleChars = 12;
    Utf8Scan scan;
    if (startsWithByteOrderMark(device)) {
        scan.byteOrderMark = true; // the reader reads it as UTF-8 anyway
        return scan;
    }
    qint64 display = 1; // the display column of the next byte, as DisplayColumns counts it
    QByteArray chunk(64 * 1024, Qt::Uninitialized);
    qint64 offset = 0, line = 1;
    bool pendingCr = false, found = false, capturing = false;
    int need = 0, sampleChars = 0;
    // Bounds for the next continuation byte only: a lead byte may narrow them, and the first
    // continuation byte restores the full range.
    unsigned char lo = 0x80, hi = 0xBF;
    for (;;) {
        const qint64 n = device.read(chunk.data(), chunk.size());
        if (n < 0)
            scan.readError = true;
        if (n <= 0)
            break;
        for (qint64 i = 0; i < n; ++i, ++offset) {
            const auto b = static_cast<unsigned char>(chunk[i]);
            if (need > 0) {
                // Returning early leaves looksUtf8 false, though line, column and sample may
                // already be filled in.
                if (b < lo || b > hi)
                    return scan;
                lo = 0x80;
                hi = 0xBF;
                if (--need == 0)
                    ++sampleChars;
                if (capturing)
                    scan.sample.append(char(b));
                continue;
            }
            // Tested only where a character starts, so the limit never cuts a multi-byte character
            // in half.
            if (capturing &&
                (sampleChars >= kSampleChars || b == '\r' || b == '\n' || b == '"' || b == ','))
                capturing = false;
            if (b < 0x80) {
                if (b == '\r' || (b == '\n' && !pendingCr)) {
                    ++line;
                    display = 1;
                } else if (b == '\n') {
                    display = 1;
                } else if (b == '\t') {
                    display = (display - 1) / 8 * 8 + 9;
                } else {
                    ++display;
                }
                pendingCr = b == '\r';
                if (capturing) {
                    scan.sample.append(char(b));
                    ++sampleChars;
                }
                continue;
            }
            pendingCr = false;
            if (b >= 0xC2 && b <= 0xDF) {
                need = 1;
            } else if (b >= 0xE0 && b <= 0xEF) {
                need = 2;
                // After E0 a second byte below A0 would be an overlong form, and after ED one
                // above 9F a surrogate; UTF-8 forbids both.
                lo = b == 0xE0 ? 0xA0 : 0x80;
                hi = b == 0xED ? 0x9F : 0xBF;
            } else if (b >= 0xF0 && b <= 0xF4) {
                need = 3;
                lo = b == 0xF0 ? 0x90 : 0x80;
                hi = b == 0xF4 ? 0x8F : 0xBF;
            } else {
                return scan;
            }
            if (!found) {
                found = true;
                capturing = true;
                scan.line = line;
                scan.column = display;
            }
            ++display;
            if (capturing)
                scan.sample.append(char(b));
        }
    }
    // Plain ASCII never sets `found`, and input that ends inside a sequence leaves `need` above
    // zero: neither counts as UTF-8.
    scan.looksUtf8 = found && need == 0 && !scan.readError;
    return scan;
}

} // namespace ormik::check::detail
