/*
 * Shows a received list as titled sections: the subclass divides the items in sectionsForList(),
 * and the table's controller is then rebuilt from that result.
 */
#include "ui/services/ZQSectionedListItemViewController.h"

#include "ui/widgets/tables/ZQCustomMenuTableView.h"

ZQSectionedListItemViewController::ZQSectionedListItemViewController(const QString &nibName, QObject *parent)
    : ZQServiceListItemViewController(nibName, parent)
{
}

std::optional<double> ZQSectionedListItemViewController::tableViewSectionHeightForSection(ZQSectionedTableView *,
                                                                                          const QString &key)
{
    return key == QLatin1String(kNoSectionsKey) ? kUnheadedSectionHeight : kSectionHeight;
}

void ZQSectionedListItemViewController::didReceiveMusicList(const std::shared_ptr<ZQSpeaker> &speaker)
{
    // Goes first, because the sections are computed from the items the page holds after the base
    // has taken the answer.
    ZQServiceListItemViewController::didReceiveMusicList(speaker);
    const ZQSectionDictionary sections = sectionsForList(contentItems());
    auto controller = contentTable() ? contentTable()->sectionedTableViewController() : nullptr;
    if (sections.empty() || !controller)
        return;
    controller->setContentItems(contentItems());
    // The sections are captured by value, so the block stays valid after this method returns; it
    // ignores its argument.
    controller->setSectioningBlock([sections](const QVariantList &) { return sections; });
    controller->createSections();
    contentTable()->reloadData();
}
