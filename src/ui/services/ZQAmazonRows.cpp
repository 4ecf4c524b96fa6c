/*
 * Builds the section header and the More row of Amazon's lists, making a fresh row on each call,
 * held by the returned shared pointer.
 */
#include "ui/services/ZQAmazonRows.h"

#include "ui/platform/Fonts.h"
#include "ui/platform/Images.h"
#include "ui/services/ZQBrowsingConstants.h"
#include "ui/widgets/ZQSongsTableRowView.h"
#include "ui/widgets/tables/ZQTableSectionView.h"

#include <QColor>

std::shared_ptr<ZQTableSectionView> amazonSectionHeaderRow(const QString &title)
{
    auto header = std::make_shared<ZQTableSectionView>(title, qm::ui::regularGuiFont(13), QColor::fromRgbF(1, 1, 1, 0.6f));
    const QImage bar = qm::ui::imageNamed(QStringLiteral("amazon_index_bar_02"));
    // If the picture cannot be loaded, the header keeps its own background.
    if (!bar.isNull())
        header->setBackgroundImage(bar);
    return header;
}

std::shared_ptr<ZQCustomTableRowView> amazonMoreRow()
{
    auto more = std::make_shared<ZQCustomTableRowView>(QString(kZQItemCell));
    // The null image gives the row a title without a picture.
    more->setTitle(QStringLiteral(">> More"), QImage());
    more->setTextColor(QColor::fromRgbF(1, 1, 1, 0.6f));
    more->setSelectionColor(QColor(40, 157, 253));
    return more;
}
