// SPDX-License-Identifier: GPL-3.0-or-later
#include "panel/Controls.h"

#include <QEvent>
#include <QFontMetrics>
#include <QLineEdit>
#include <algorithm>

namespace kestrune {

RadioGroup::RadioGroup(const QString& caption, const QStringList& items, int columns,
                       QWidget* parent)
    : QGroupBox(caption, parent), m_grid(new QGridLayout(this)),
      m_columns(columns < 1 ? 1 : columns) {
    // The grid spans the whole box, with its own margins, rather than the style's frame inset.
    setAttribute(Qt::WA_LayoutOnEntireRect);
    m_grid->setSpacing(0);
    const int rows = (static_cast<int>(items.size()) + m_columns - 1) / m_columns;
    m_group.setExclusive(true);
    for (int i = 0; i < items.size(); ++i) {
        auto* b = new QRadioButton(items[i], this);
        // Each button takes its whole cell: its indicator and text sit at the cell's middle.
        b->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
        m_grid->addWidget(b, i % rows, i / rows);
        m_group.addButton(b, i);
        m_buttons << b;
    }
    for (int r = 0; r < rows; ++r)
        m_grid->setRowStretch(r, 1);
    for (int c = 0; c < m_columns; ++c)
        m_grid->setColumnStretch(c, 1);
    setMargins();
    connect(&m_group, &QButtonGroup::idToggled, this, [this](int, bool checked) {
        if (checked)
            emit OnClick();
    });
}

void RadioGroup::SetItemIndex(int index) {
    if (QRadioButton* b = button(index)) {
        b->setChecked(true);
        return;
    }
    if (QAbstractButton* b = m_group.checkedButton()) {
        m_group.setExclusive(false);
        b->setChecked(false);
        m_group.setExclusive(true);
    }
}

void RadioGroup::resizeEvent(QResizeEvent* e) {
    QGroupBox::resizeEvent(e);
    // The grid has already been laid out for the new size with the old margins: again, at once.
    setMargins();
    m_grid->activate();
}

void RadioGroup::changeEvent(QEvent* e) {
    QGroupBox::changeEvent(e);
    if (e->type() == QEvent::FontChange)
        setMargins();
}

// Below the caption, whose height follows the font, with a small inset on each side. Rows and
// columns share the room equally: pixels that do not divide go around the grid, half above and
// half below the rows, and to the right of the columns.
void RadioGroup::setMargins() {
    const int top = QFontMetrics(font()).height() + 1;
    const int left = 8, right = 2, bottom = 4;
    const int spareHeight = qMax(0, height() - top - bottom) % m_grid->rowCount();
    const int spareWidth = qMax(0, width() - left - right) % m_grid->columnCount();
    m_grid->setContentsMargins(left, top + spareHeight / 2, right + spareWidth,
                               bottom + spareHeight - spareHeight / 2);
}

SpinEdit::SpinEdit(QWidget* parent) : QSpinBox(parent) {
    // A text that is no number in range is fixed up to the minimum, as Value() reads it, not back
    // to the previous value, which the owner no longer holds.
    setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
    // Typed text that is not yet a valid value changes no value, so the edit is watched as well.
    connect(this, &QSpinBox::textChanged, this, &SpinEdit::textMaybeChanged);
    connect(lineEdit(), &QLineEdit::textEdited, this, &SpinEdit::textMaybeChanged);
    m_lastText = text();
}

int SpinEdit::Value() const {
    // The spin box's own reading and fix-up, so that Value() is what the text settles on.
    QString t = text();
    int pos = 0;
    if (validate(t, pos) != QValidator::Acceptable) {
        fixup(t);
        if (validate(t, pos) != QValidator::Acceptable)
            return minimum();
    }
    return valueFromText(t);
}

QValidator::State SpinEdit::validate(QString& input, int& pos) const {
    const QValidator::State state = QSpinBox::validate(input, pos);
    if (state != QValidator::Invalid)
        return state;
    const QString digits = input.trimmed();
    const bool allDigits =
        !digits.isEmpty() && std::all_of(digits.cbegin(), digits.cend(),
                                         [](QChar c) { return c.isDigit() && c < u'\x80'; });
    if (!allDigits || maximum() < 0)
        return state;
    // Digits only, so the number is at least 0: beyond the maximum when it is not within it.
    bool ok = false;
    const qulonglong n = digits.toULongLong(&ok);
    if (ok && n <= qulonglong(maximum()))
        return state;
    input = QString::number(maximum());
    pos = static_cast<int>(input.size());
    return QValidator::Acceptable;
}

void SpinEdit::SetValue(int v) {
    setValue(v);
    // Setting the value it already had rewrites a half-typed text without a signal.
    textMaybeChanged();
}

void SpinEdit::textMaybeChanged() {
    if (text() == m_lastText)
        return;
    m_lastText = text();
    emit OnChange();
}

} // namespace kestrune
