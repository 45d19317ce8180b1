// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Text.h"

#include <QTest>

// Checks the two overloads of platform::escaped, one taking raw bytes and one taking UTF-16 text.
// For bytes, each row of the data function supplies an input, a character limit and the exact
// expected text, and Qt Test runs the test body once per row. The UTF-16 cases are written out
// directly and also call the function without a limit.
class TestText : public QObject {
    Q_OBJECT
private slots:
    void bytes_data();
    void bytes();
    void utf16Text();
};

void TestText::bytes_data() {
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("maxChars");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain digits stay") << QByteArray("12,34") << 60 << QStringLiteral("12,34");
    // The explicit length 4 keeps the embedded NUL, where the plain constructor would stop. The
    // literal is split because "\03" would be read as one octal escape.
    QTest::newRow("a NUL inside a number does not end the text")
        << QByteArray("12\0"
                      "3",
                      4)
        << 60 << QStringLiteral("12\\x003");
    QTest::newRow("terminal title sequence is escaped")
        << QByteArray("\x1b]0;owned\x07") << 60 << QStringLiteral("\\x1b]0;owned\\x07");
    QTest::newRow("clear screen is escaped")
        << QByteArray("\x1b[2J") << 60 << QStringLiteral("\\x1b[2J");
    QTest::newRow("tab, newline and DEL")
        << QByteArray("a\tb\nc\x7f") << 60 << QStringLiteral("a\\x09b\\x0ac\\x7f");
    QTest::newRow("valid UTF-8 stays") << QByteArray("Ошибка") << 60 << QStringLiteral("Ошибка");
    // Split after \xfe because a hex escape takes every hex digit that follows, so the 1 would
    // join it.
    QTest::newRow("invalid UTF-8 bytes, one escape each") << QByteArray("\xff\xfe"
                                                                        "1")
                                                          << 60 << QStringLiteral("\\xff\\xfe1");
    QTest::newRow("UTF-16 text read as bytes shows its NULs")
        << QByteArray("1\0"
                      "2\0",
                      4)
        << 60 << QStringLiteral("1\\x002\\x00");
    QTest::newRow("overlong encoding of a slash is not a slash")
        << QByteArray("\xc0\xaf") << 60 << QStringLiteral("\\xc0\\xaf");
    // C2 9B decodes to U+009B, and the escape shows that code point, not the two bytes.
    QTest::newRow("C1 control as UTF-8") << QByteArray("\xc2\x9b"
                                                       "2J")
                                         << 60 << QStringLiteral("\\x9b2J");
    QTest::newRow("right-to-left override is shown as an escape")
        << QByteArray("a\xe2\x80\xae"
                      "b")
        << 60 << QStringLiteral("a\\u202eb");
    // The input is five characters: a, one backslash, x, 1, b. Without doubling, it would look the
    // same as an escaped ESC byte.
    QTest::newRow("backslash is doubled so escapes stay unambiguous")
        << QByteArray("a\\x1b") << 60 << QStringLiteral("a\\\\x1b");
    // The ellipsis comes on top of the limit: ten sevens plus U+2026 make eleven characters.
    QTest::newRow("long text is cut with an ellipsis")
        << QByteArray(100, '7') << 10 << QString(10, QLatin1Char('7')) + QChar(0x2026);
    QTest::newRow("exactly the limit is not cut")
        << QByteArray(10, '7') << 10 << QString(10, QLatin1Char('7'));
    // Each letter takes two bytes, so a limit of 2 keeps four of the eight bytes.
    QTest::newRow("the cut counts characters, not bytes")
        << QByteArray("ЖЖЖЖ") << 2 << QStringLiteral("ЖЖ") + QChar(0x2026);
}

void TestText::bytes() {
    QFETCH(QByteArray, input);
    QFETCH(int, maxChars);
    QFETCH(QString, expected);
    QCOMPARE(platform::escaped(QByteArrayView(input), maxChars), expected);
}

void TestText::utf16Text() {
    const QString text = QStringLiteral("COM5") + QChar(0) + QChar(0x1b) + QStringLiteral("[2J") +
                         QString::fromUcs4(U"\U0001F600", 1);
    QCOMPARE(platform::escaped(QStringView(text)),
             QStringLiteral("COM5\\x00\\x1b[2J") + QString::fromUcs4(U"\U0001F600", 1));
    QCOMPARE(platform::escaped(QStringView(text), 4), QStringLiteral("COM5") + QChar(0x2026));
    // A high surrogate without its partner is not a character, so it is escaped, while the emoji's
    // full pair above stays.
    const QString lone(QChar(0xd800));
    QCOMPARE(platform::escaped(QStringView(lone)), QStringLiteral("\\ud800"));
}

QTEST_APPLESS_MAIN(TestText)
#include "tst_text.moc"
