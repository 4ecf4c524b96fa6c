/*
 * Places the parts of one preset row by hand, with no layout: resizeEvent works out each rectangle
 * from the row's current size. The constructor hides the mark button and the delete button, so a
 * new row shows its name under a transparent click area.
 */
#include "ui/settings/ZQSettingsEqListCell.h"

#include "ui/platform/Color.h"
#include "ui/platform/Fonts.h"
#include "ui/platform/Images.h"
#include "ui/widgets/ViewCategories.h"

#include <QLabel>
#include <QPixmap>
#include <QPushButton>

#include <algorithm>

namespace {

constexpr int kEqListCellDeleteSize = 24;

} // namespace

ZQSettingsEqListCell::ZQSettingsEqListCell(QWidget *parent)
    : QWidget(parent), m_eqName(new QLabel(this)), m_eqButton(new QPushButton(this)), m_eqFakeButton(new QPushButton(this)),
      m_eqDeleteButton(new QPushButton(this))
{
    setObjectName(kIdentifier);
    setFixedHeight(kHeight);
    m_eqName->setObjectName(QStringLiteral("eqName"));
    // Markup characters in a name appear as typed.
    m_eqName->setTextFormat(Qt::PlainText);
    m_eqName->setFont(qm::ui::regularGuiFont(13));
    qm::ui::setTextColor(m_eqName, Qt::white);
    m_eqButton->setObjectName(QStringLiteral("eqButton"));
    m_eqButton->hide();
    m_eqFakeButton->setObjectName(QStringLiteral("eqFakeButton"));
    m_eqFakeButton->setFlat(true);
    m_eqFakeButton->setFocusPolicy(Qt::NoFocus);
    m_eqFakeButton->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
    m_eqDeleteButton->setObjectName(QStringLiteral("eqDeleteButton"));
    m_eqDeleteButton->setFlat(true);
    m_eqDeleteButton->setFocusPolicy(Qt::NoFocus);
    m_eqDeleteButton->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
    m_eqDeleteButton->setIconSize(QSize(16, 16));
    m_eqDeleteButton->setIcon(QIcon(QPixmap::fromImage(qm::ui::imageNamed(QStringLiteral("queue_btn_remove"), QSize(16, 16)))));
    m_eqDeleteButton->hide();
}

QColor ZQSettingsEqListCell::hoverTextColor()
{
    // A default QColor is invalid, which here means not made yet.
    if (!m_hoverTextColor.isValid())
        m_hoverTextColor = qm::ui::rgb255(40, 157, 253, 0.6);
    return m_hoverTextColor;
}

void ZQSettingsEqListCell::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // At width 200 `right` is 168: the name spans 12 to 164, the click area 0 to 164 and the
    // delete button starts at 168. The clamps keep widths from going negative in a narrow row.
    const int right = width() - kEqListCellDeleteSize - 8;
    m_eqName->setGeometry(12, 0, std::max(0, right - 16), height());
    m_eqFakeButton->setGeometry(0, 0, std::max(0, right - 4), height());
    m_eqDeleteButton->setGeometry(right, (height() - kEqListCellDeleteSize) / 2, kEqListCellDeleteSize, kEqListCellDeleteSize);
    // The click area must lie above the name it covers, or presses there would not reach it.
    m_eqFakeButton->raise();
    m_eqDeleteButton->raise();
}
