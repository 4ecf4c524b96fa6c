#pragma once
// One row of an equaliser preset drop-down: the preset's name, a mark button kept hidden, a click
// area over the whole row and a delete button that the owner shows for custom presets only. The
// owner connects the click area and the delete button and writes the row number into their
// "identifier" property. The hub's band window reuses the row for its own list.
//
// Main thread only.

#include <QColor>
#include <QWidget>

class QLabel;
class QPushButton;

class ZQSettingsEqListCell : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kHeight = 40;
    static inline const QString kIdentifier = QStringLiteral("eqListCellIdentifier");
    // Where the click area and the delete button keep their row number (decimal text).
    static constexpr char kIdentifierProperty[] = "identifier";

    explicit ZQSettingsEqListCell(QWidget *parent = nullptr);

    QLabel *eqName() const { return m_eqName; }
    QPushButton *eqButton() const { return m_eqButton; }
    QPushButton *eqFakeButton() const { return m_eqFakeButton; }
    QPushButton *eqDeleteButton() const { return m_eqDeleteButton; }
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected) { m_selected = selected; }
    // RGB(40,157,253) at 0.6, made on first use.
    QColor hoverTextColor();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QLabel *m_eqName;
    QPushButton *m_eqButton;
    QPushButton *m_eqFakeButton;
    QPushButton *m_eqDeleteButton;
    bool m_selected = false;
    QColor m_hoverTextColor;
};
