#pragma once

#include <QButtonGroup>
#include <QGroupBox>
#include <QList>
#include <QRadioButton>
#include <QSpinBox>
#include <QStringList>

namespace kestrune {

// A captioned group of radio buttons in columns, as the panel's layout describes them: the items
// fill each column top to bottom, ceil(items / columns) to a column, rows spread evenly over the
// group's height. ItemIndex is -1 while no item is chosen.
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
    void showEvent(QShowEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    void arrangeButtons();

    QButtonGroup m_group;
    QList<QRadioButton*> m_buttons;
    int m_columns;
};

// The frequency field: whole numbers only, never outside its range. OnChange follows every change
// of the text, typed or set.
class SpinEdit : public QSpinBox {
    Q_OBJECT
public:
    explicit SpinEdit(QWidget* parent = nullptr);

    // The text read as an integer: the minimum when it is not one, kept within the range.
    int Value() const;
    // Clamps to the range and shows the value.
    void SetValue(int v);

signals:
    void OnChange();

private:
    void textMaybeChanged();

    QString m_lastText;
};

} // namespace kestrune
