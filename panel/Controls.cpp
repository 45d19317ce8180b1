#include "Controls.h"

#include "ErrorBox.h"
#include "SerialPort.h"

#include <QEvent>
#include <QFontMetrics>
#include <QLineEdit>

namespace kestrune {

RadioGroup::RadioGroup(const QString& caption, const QStringList& items, int columns,
                       QWidget* parent)
    : QGroupBox(caption, parent), m_columns(columns < 1 ? 1 : columns) {
    m_group.setExclusive(true);
    for (int i = 0; i < items.size(); ++i) {
        auto* b = new QRadioButton(items[i], this);
        m_group.addButton(b, i);
        m_buttons << b;
    }
    connect(&m_group, &QButtonGroup::idToggled, this, [this](int, bool checked) {
        if (checked)
            emit OnClick();
    });
    arrangeButtons();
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
    arrangeButtons();
}

// A hidden widget gets its resize event only when shown.
void RadioGroup::showEvent(QShowEvent* e) {
    QGroupBox::showEvent(e);
    arrangeButtons();
}

void RadioGroup::changeEvent(QEvent* e) {
    QGroupBox::changeEvent(e);
    if (e->type() == QEvent::FontChange)
        arrangeButtons();
}

void RadioGroup::arrangeButtons() {
    if (m_buttons.isEmpty())
        return;
    const int rows = (count() + m_columns - 1) / m_columns;
    // Below the caption, with a small inset on each side.
    const int top = QFontMetrics(font()).height() + 1;
    const int left = 8;
    const int bottom = 4;
    const int inner = qMax(0, height() - top - bottom);
    const int rowHeight = inner / rows;
    const int firstRow = top + (inner % rows) / 2;
    const int columnWidth = qMax(0, (width() - left - 2) / m_columns);
    for (int i = 0; i < count(); ++i)
        m_buttons[i]->setGeometry(left + (i / rows) * columnWidth,
                                  firstRow + (i % rows) * rowHeight, columnWidth, rowHeight);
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

PortBox::PortBox(QWidget* parent) : QComboBox(parent) {
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
}

void PortBox::refresh() {
    const QString typed = currentText();
    const QStringList names = platform::listSerialPorts();
    const QSignalBlocker blocker(this);
    clear();
    addItems(names);
    setCurrentIndex(static_cast<int>(names.indexOf(typed)));
    setEditText(typed);
}

void PortBox::showPopup() {
    platform::guarded(this, [this] { refresh(); });
    QComboBox::showPopup();
}

} // namespace kestrune
