#pragma once
// The base of the service list pages that split their list into titled sections by the category
// the service gives each item (the Rdio Browse and Your Music pages, the iHeartRadio Discover page,
// the Rhapsody albums page). A page answers its sections; this base shows them after each list
// answer, rebuilt over the whole list, through the sectioned table's mapping, so each row shows
// and acts on its own item whatever order the speaker listed them in (the page's items stay in
// list order). The unheaded first section (kNoSectionsKey) has a 0.1-point header row, every
// other section a 22-point one. A page that answers no sections keeps the plain list.
// Main thread only.

#include "ui/services/ZQServiceListItemViewController.h"
#include "ui/widgets/tables/ZQSectionedTableViewController.h"

#include <QVariantList>

class ZQSectionedListItemViewController : public ZQServiceListItemViewController
{
    Q_OBJECT
public:
    static constexpr double kUnheadedSectionHeight = 0.1;
    static constexpr double kSectionHeight = 22.0;

    explicit ZQSectionedListItemViewController(const QString &nibName = QString(), QObject *parent = nullptr);

    // The sections of the page's list, the empty ones left out; none: not sectioned.
    virtual ZQSectionDictionary sectionsForList(const QVariantList &items) const = 0;

    std::optional<double> tableViewSectionHeightForSection(ZQSectionedTableView *table, const QString &key) override;
    void didReceiveMusicList(const std::shared_ptr<ZQSpeaker> &speaker) override;
};
