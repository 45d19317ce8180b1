// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QList>
#include <QRadioButton>
#include <QSpinBox>
#include <QStringList>

namespace kestrune {

// A captioned group of radio buttons in columns, as the panel's layout describes them: the items
// fill each column top to bottom, ceil(items / columns) to a column, in a grid whose rows share the
// group's height below the caption. ItemIndex is -1 while no item is chosen.
class RadioGroup : public QGroupBox {
    Q_OBJECT
public:
    RadioGroup(const QString& caption, const QStringList& items, int columns,
               QWidget* parent = nullptr);

    int ItemIndex() const { return m_group.checkedId(); }
    void SetItemIndex(int index);
    int Columns() const { return m_columns; }
    QRadioButton* button(int index) const { return m_buttons.value(index); }
    int count() const { return static_cast<int>(m_buttons.size()); }

signals:
    // A newly chosen item, by the user or by SetItemIndex.
    void OnClick();

protected:
    void resizeEvent(QResizeEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    void setMargins();

    QGridLayout* m_grid;
    QButtonGroup m_group;
    QList<QRadioButton*> m_buttons;
    int m_columns;
};

// The frequency field: whole numbers only, never outside its range. OnChange follows every change
// of the text, typed or set. Whenever the text is fixed up (the focus leaves, Enter) it becomes
// Value(), so the field then shows the number its owner took from it.
class SpinEdit : public QSpinBox {
    Q_OBJECT
public:
    explicit SpinEdit(QWidget* parent = nullptr);

    // The text read as an integer: the minimum when it is not one, kept within the range. This is
    // the value the text is fixed up to.
    int Value() const;
    // Clamps to the range and shows the value.
    void SetValue(int v);

    // A number beyond the maximum, typed or pasted, becomes the maximum at once rather than being
    // refused: a last digit silently dropped would leave a tenth of what was meant.
    QValidator::State validate(QString& input, int& pos) const override;

signals:
    void OnChange();

private:
    void textMaybeChanged();

    QString m_lastText;
};

} // namespace kestrune
