/*
 * Builds the table rows of an iHeartRadio list and splits the list into headed sections. Rows come
 * from the static row, which picks a cell by item type, and sections from the static
 * sectionsForItems, which groups by search category. The two share no state, so how an item looks
 * does not depend on the section it lands in. A "text" item still gets a row, and refusesRow then
 * keeps that row from being chosen.
 */
#include "ui/services/ZQiHeartRadioBaseItemViewController.h"

#include "model/content/ZQMusicItem.h"
#include "model/sources/ZQServiceCPMSources.h"
#include "ui/services/ZQBrowsingConstants.h"
#include "ui/widgets/tables/ZQSectionedTableViewController.h"

namespace {
constexpr int kIHeartTalkRadioCategory = 7;
constexpr int kIHeartMusicAndEntertainmentCategory = 8;
} // namespace

ZQiHeartRadioBaseItemViewController::ZQiHeartRadioBaseItemViewController(const QString &nibName, QObject *parent)
    : ZQSectionedListItemViewController(nibName, parent)
{
    setClassName(QStringLiteral("ZQiHeartRadioBaseItemViewController"));
}

QList<QLatin1String> ZQiHeartRadioBaseItemViewController::cellIdentifiers() const
{
    return {kZQCategoryImageCell, kZQItemImageWithDescriptionCell, kZQItemCell, kZQCategoryCell};
}

ZQServiceRow ZQiHeartRadioBaseItemViewController::rowForItem(const ZQMusicItem &item, const ZQMusicItem *nowPlaying) const
{
    return row(item, nowPlaying);
}

ZQServiceRow ZQiHeartRadioBaseItemViewController::row(const ZQMusicItem &item, const ZQMusicItem *nowPlaying)
{
    // The genre test sits inside the container test, so an item typed as a genre gets the picture
    // cell only when isContainerType also holds for it. Otherwise it would run on to the playable
    // row below.
    if (item.isContainerType()) {
        if (item.type() == kGenresMusicItemType) {
            ZQServiceRow genre = containerRow(kZQCategoryImageCell, item);
            genre.image = ZQServiceRow::Image::Thumbnail;
            return genre;
        }
        return containerRow(kZQCategoryCell, item);
    }
    if (item.type() == kTextMusicItemType)
        return containerRow(kZQItemCell, item);
    ZQServiceRow playable = playableRow(kZQItemImageWithDescriptionCell, item, nowPlaying);
    playable.right = shown(item.artist());
    playable.image = ZQServiceRow::Image::Cached;
    return playable;
}

bool ZQiHeartRadioBaseItemViewController::refusesRow(int row) const
{
    // A text entry is a caption, not something to open or play.
    const auto item = itemAtTableRow(row);
    // A table row with no item behind it is not refused here.
    return item && item->type() == kTextMusicItemType;
}

ZQSectionDictionary ZQiHeartRadioBaseItemViewController::sectionsForItems(const QVariantList &items)
{
    // The original values are stored, not the converted items, and each group keeps the order of
    // the incoming list.
    QVariantList unheaded, talk, music;
    for (const QVariant &value : items) {
        auto item = zqMusicItemFromValue(value);
        if (!item)
            continue; // a plain text entry belongs to no section
        switch (item->searchCategory()) {
        case kIHeartTalkRadioCategory: talk.append(value); break;
        case kIHeartMusicAndEntertainmentCategory: music.append(value); break;
        default: unheaded.append(value); break;
        }
    }
    ZQSectionDictionary sections;
    // An empty result tells the caller to show a plain list. Categories 0, 3, 0 give an empty
    // result although unheaded holds three values; categories 8, 0, 7 give three sections of one
    // value each.
    if (talk.isEmpty() && music.isEmpty())
        return sections;
    if (!unheaded.isEmpty())
        sections.insert({QString::fromLatin1(kNoSectionsKey), unheaded});
    if (!talk.isEmpty())
        sections.insert({QString(kCPMiHeartSearchResultTalkRadio), talk});
    if (!music.isEmpty())
        sections.insert({QString(kCPMiHeartSearchResultMusicAndEntertainment), music});
    return sections;
}
