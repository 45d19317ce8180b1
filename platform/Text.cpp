// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Text.h"

#include <QChar>

namespace platform {

namespace {

// Appends one code point, escaped when a terminal or a message box would not show it as itself.
void appendCodePoint(QString& out, char32_t c) {
    // C0 controls, DEL and the C1 range up to 0x9f, where 0x9b alone can start a terminal
    // sequence.
    const bool control = c < 0x20 || (c >= 0x7f && c < 0xa0);
    if (control) {
        out += QStringLiteral("\\x%1").arg(unsigned(c), 2, 16, QLatin1Char('0'));
    } else if (c == U'\\') {
        // Doubled so that the output stays unambiguous: a typed \x1b shows as \\x1b, a real escape
        // character as \x1b.
        out += QStringLiteral("\\\\");
    } else if (QChar::category(c) == QChar::Other_Format ||
               QChar::category(c) == QChar::Other_Surrogate ||
               QChar::category(c) == QChar::Other_NotAssigned || c == 0x2028 || c == 0x2029) {
        out += QStringLiteral("\\u%1").arg(unsigned(c), 4, 16, QLatin1Char('0'));
    } else {
        out += QString::fromUcs4(&c, 1);
    }
}

// Length of the UTF-8 sequence that starts at `p` (at most `n` bytes), with its code point, or 0
// when it is not a valid, shortest-form sequence.
int decodeUtf8(const unsigned char* p, qsizetype n, char32_t& c) {
    const unsigned char b = p[0];
    int len = 0;
    if (b < 0x80) {
        c = b;
        return 1;
    }
    // 0xc0 and 0xc1 could only start overlong forms, so two-byte sequences need no later check for
    // them.
    if (b >= 0xc2 && b <= 0xdf) {
        len = 2;
        c = b & 0x1f;
    } else if (b >= 0xe0 && b <= 0xef) {
        len = 3;
        c = b & 0x0f;
    } else if (b >= 0xf0 && b <= 0xf4) {
        len = 4;
        c = b & 0x07;
    } else {
        return 0;
    }
    if (n < len)
        return 0;
    for (int i = 1; i < len; ++i) {
        if ((p[i] & 0xc0) != 0x80)
            return 0;
        c = (c << 6) | (p[i] & 0x3f);
    }
    // The bytes e0 80 80 decode to 0 and are refused as overlong; f4 90 80 80 gives 0x110000, past
    // the last code point.
    const bool overlong = (len == 3 && c < 0x800) || (len == 4 && c < 0x10000);
    if (overlong || c > 0x10ffff || (c >= 0xd800 && c <= 0xdfff))
        return 0;
    return len;
}

} // namespace

QString escaped(QByteArrayView bytes, int maxChars) {
    QString out;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype n = bytes.size();
    int shown = 0;
    for (qsizetype i = 0; i < n; ++shown) {
        // Tested only while input is left, so a text of exactly maxChars characters gets no
        // ellipsis. An escape counts as one character, however long it is.
        if (shown == maxChars)
            return out + QChar(0x2026);
        char32_t c = 0;
        const int len = decodeUtf8(p + i, n - i, c);
        if (len == 0) {
            out += QStringLiteral("\\x%1").arg(unsigned(p[i]), 2, 16, QLatin1Char('0'));
            // Only the bad byte is skipped, so decoding resumes right after it: e2 41 becomes
            // \xe2A.
            ++i;
        } else {
            appendCodePoint(out, c);
            i += len;
        }
    }
    return out;
}

QString escaped(QStringView text, int maxChars) {
    QString out;
    int shown = 0;
    for (qsizetype i = 0; i < text.size(); ++shown) {
        if (shown == maxChars)
            return out + QChar(0x2026);
        const QChar ch = text[i];
        if (ch.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            appendCodePoint(out, QChar::surrogateToUcs4(ch, text[i + 1]));
            i += 2;
        } else {
            appendCodePoint(out, ch.unicode());
            ++i;
        }
    }
    return out;
}

} // namespace platform
