/*
 * Builds the title and message labels of an exit confirmation popup when its view loads, and gives
 * them their localized texts.
 */
#include "ui/shell/ZQExitConfirmationViewController.h"

#include "platform/Resources.h"
#include "ui/platform/Anchors.h"
#include "ui/widgets/ViewCategories.h"
#include "ui/widgets/ZQCustomColorView.h"

#include <QLabel>

void ZQExitConfirmationViewController::viewDidLoad()
{
    ZQBaseModelPopupViewController::viewDidLoad();
    // Keeps a second load from adding another pair of labels. The question is set outside this
    // block, so it is looked up again on each load.
    if (!m_titleTextField) {
        m_titleTextField = new QLabel(qm::localized("HTS_SID_NON_VELMORA_QUILLMESH"));
        m_titleTextField->setObjectName(QStringLiteral("titleTextField"));
        qm::ui::setTextColor(m_titleTextField, Qt::black);
        qm::ui::centre(m_titleView, m_titleTextField);
        m_descTextField = new QLabel;
        m_descTextField->setObjectName(QStringLiteral("descTextField"));
        m_descTextField->setAlignment(Qt::AlignCenter);
        m_descTextField->setWordWrap(true);
        qm::ui::fill(m_contentView, m_descTextField);
    }
    m_descTextField->setText(qm::localized("HTS_SID_WANT_TO_EXIT"));
}
