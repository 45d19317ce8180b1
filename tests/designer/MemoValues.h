// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "tests/designer/WindowDriver.h"

#include <QList>
#include <QPlainTextEdit>
#include <QRegularExpression>

// The numbers in the output memo, in order, whatever the line breaks.
inline QList<int> memoValues(const tabulor::TForm1& form) {
    QList<int> values;
    const QString text = windowdriver::memo(form)->toPlainText();
    for (const QString& s :
         text.split(QRegularExpression(QStringLiteral("[,\n]")), Qt::SkipEmptyParts))
        values << s.toInt();
    return values;
}
