/*
 * Lays out one label, in white text, across the cell with margins of 12 at the left and right.
 */
#include "ui/widgets/ZQSpeakerTabMoreCell.h"

#include "ui/platform/Fonts.h"
#include "ui/widgets/ViewCategories.h"

#include <QHBoxLayout>
#include <QLabel>

ZQSpeakerTabMoreCell::ZQSpeakerTabMoreCell(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ZQSpeakerTabMoreCell"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 0, 12, 0);
    m_speakerName = new QLabel;
    m_speakerName->setObjectName(QStringLiteral("speakerName"));
    m_speakerName->setFont(qm::ui::regularGuiFont(14));
    qm::ui::setTextColor(m_speakerName, Qt::white);
    // The label is made without a parent; adding it here makes the cell its owner.
    row->addWidget(m_speakerName);
}
