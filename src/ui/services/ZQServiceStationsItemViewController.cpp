/*
 * Turns music items into row descriptions for the station and library pages of three services.
 * Each page's rowForItem passes the item to a static row function, which first separates
 * containers from playable items and then picks a cell and fills its texts and picture. The static
 * functions use nothing but their arguments, so a row can be computed without a page. Small
 * helpers in the unnamed namespace hold the picture choices that the services share. The cell a
 * row names must also stand in that page's cellIdentifiers list.
 */
#include "ui/services/ZQServiceStationsItemViewController.h"

#include "model/ZQRequestConstants.h"
#include "model/content/ZQMusicItem.h"
#include "platform/Log.h"
#include "ui/services/ZQBrowsingConstants.h"

#include <limits>

namespace {
// An exact, case-sensitive comparison: "album" matches "album" and not "Album".
bool stationsItemIs(const ZQMusicItem &item, QLatin1String type)
{
    return item.type() == type;
}
const QLatin1String kStationsPlayStation{"Play Station"};
const QLatin1String kStationsTuneInIcon{"tunein_icon"};

// The row is taken by value, changed and returned, so calls can be nested around containerRow
// without touching a shared row.
ZQServiceRow stationsRowWithArtwork(ZQServiceRow row)
{
    row.image = ZQServiceRow::Image::Thumbnail;
    return row;
}

ZQServiceRow stationsRowWithIcon(ZQServiceRow row)
{
    row.image = ZQServiceRow::Image::Named;
    row.imageName = kStationsTuneInIcon;
    return row;
}

// A container row described by the artist in 13 points.
ZQServiceRow stationsDescribedContainer(const ZQMusicItem &item)
{
    ZQServiceRow row = ZQServiceListItemViewController::containerRow(kZQCategoryWithDescriptionCell, item);
    row.right = ZQServiceListItemViewController::shown(item.artist());
    row.rightFont = true;
    return stationsRowWithArtwork(row);
}
} // namespace

ZQServiceStationsItemViewController::ZQServiceStationsItemViewController(const QString &nibName, QObject *parent)
    : ZQServiceListItemViewController(nibName, parent)
{
    setClassName(QStringLiteral("ZQServiceStationsItemViewController"));
}

// ---- Wisp Music

ZQWIspMusicFavoritesBaseItemViewController::ZQWIspMusicFavoritesBaseItemViewController(const QString &nibName,
                                                                                       QObject *parent)
    : ZQServiceStationsItemViewController(nibName, parent)
{
    setClassName(QStringLiteral("ZQWIspMusicFavoritesBaseItemViewController"));
}

QList<QLatin1String> ZQWIspMusicFavoritesBaseItemViewController::cellIdentifiers() const
{
    // The category cells with a picture are drawn too, so they are made here as well.
    return {kZQCategoryCell, kZQItemCell, kZQItemWithNumberAndDescriptionsCell, kZQItemWithDescriptionCell,
            kZQCategoryWithDescriptionCell, kZQCategoryImageCell};
}

ZQServiceRow ZQWIspMusicFavoritesBaseItemViewController::rowForItem(const ZQMusicItem &item,
                                                                    const ZQMusicItem *nowPlaying) const
{
    return row(item, nowPlaying);
}

QString ZQWIspMusicFavoritesBaseItemViewController::menuKey() const
{
    return kStationsPlayStation;
}

bool ZQWIspMusicFavoritesBaseItemViewController::refusesRow(int) const
{
    return true;
}

ZQServiceRow ZQWIspMusicFavoritesBaseItemViewController::row(const ZQMusicItem &item, const ZQMusicItem *nowPlaying)
{
    // The container test comes first, so the artist and track number checks below apply to
    // playable items alone. Within containers an unmatched type falls through to the plain cell
    // with the named icon.
    if (item.isContainerType()) {
        if (stationsItemIs(item, kAlbumsMusicItemType))
            return stationsDescribedContainer(item);
        if (stationsItemIs(item, kArtistsMusicItemType))
            return stationsRowWithArtwork(containerRow(kZQCategoryImageCell, item));
        return stationsRowWithIcon(containerRow(kZQCategoryCell, item));
    }
    // The test is for null, not for empty. An artist of "" still takes this branch and gives a row
    // with a blank second text, while a null artist goes on to the number check.
    if (!item.artist().isNull()) {
        ZQServiceRow row = playableRow(kZQItemWithDescriptionCell, item, nowPlaying);
        row.right = item.artist();
        return row;
    }
    // Both values must be present, yet the track number merely opens the branch: with track number
    // "3" and list count "12" the row shows 12 as its number and the title in the centre.
    if (!item.trackNumber().isEmpty() && !item.listCount().isEmpty()) {
        ZQServiceRow row = playableRow(kZQItemWithNumberAndDescriptionsCell, item, nowPlaying);
        row.main = item.listCount();
        row.center = shown(item.title());
        row.right = shown(QString());
        return row;
    }
    ZQServiceRow row = playableRow(kZQItemCell, item, nowPlaying);
    row.rightFont = false;
    return row;
}

ZQWIspMusicMyStationsBaseItemViewController::ZQWIspMusicMyStationsBaseItemViewController(const QString &nibName,
                                                                                         QObject *parent)
    : ZQWIspMusicFavoritesBaseItemViewController(nibName, parent)
{
    setClassName(QStringLiteral("ZQWIspMusicMyStationsBaseItemViewController"));
}

bool ZQWIspMusicMyStationsBaseItemViewController::refusesRow(int) const
{
    return false;
}

// ---- SiriusXM

ZQSiriusXMBaseItemViewController::ZQSiriusXMBaseItemViewController(const QString &nibName, QObject *parent)
    : ZQServiceStationsItemViewController(nibName, parent)
{
    setClassName(QStringLiteral("ZQSiriusXMBaseItemViewController"));
}

QList<QLatin1String> ZQSiriusXMBaseItemViewController::cellIdentifiers() const
{
    // These are the three cells that row can name. A new cell used there has to be added here too.
    return {kZQCategoryCell, kZQItemImageWithDescriptionCell, kZQCategoryWithDescriptionCell};
}

ZQServiceRow ZQSiriusXMBaseItemViewController::rowForItem(const ZQMusicItem &item, const ZQMusicItem *nowPlaying) const
{
    return row(item, nowPlaying);
}

ZQServiceRow ZQSiriusXMBaseItemViewController::row(const ZQMusicItem &item, const ZQMusicItem *nowPlaying)
{
    if (item.isContainerType()) {
        if (stationsItemIs(item, kCPMMenuItemAlbum))
            return stationsDescribedContainer(item);
        // The plain cell's own picture: none.
        return containerRow(kZQCategoryCell, item);
    }
    // Items take the picture from the cache, unlike the described containers above, whose helper
    // asks for the thumbnail kind.
    ZQServiceRow row = playableRow(kZQItemImageWithDescriptionCell, item, nowPlaying);
    row.right = shown(item.artist());
    row.image = ZQServiceRow::Image::Cached;
    return row;
}

ZQSiriusXMRecentBaseItemViewController::ZQSiriusXMRecentBaseItemViewController(const QString &nibName, QObject *parent)
    : ZQSiriusXMBaseItemViewController(nibName, parent)
{
    setClassName(QStringLiteral("ZQSiriusXMRecentBaseItemViewController"));
}

// ---- Murfie

int ZQMurfieListItemViewController::numberOfRowsInTableView(ZQSectionedTableView *table)
{
    // The call is qualified to reach the base count; an unqualified one would call this override
    // again without end.
    const int rows = ZQServiceStationsItemViewController::numberOfRowsInTableView(table);
    qm::log(QStringLiteral("No of row %1\n\n").arg(rows));
    return rows;
}

QString ZQMurfieListItemViewController::menuKey() const
{
    return kStationsPlayStation;
}

ZQMurfieHomeItemViewController::ZQMurfieHomeItemViewController(const QString &nibName, QObject *parent)
    : ZQMurfieListItemViewController(nibName, parent)
{
    setClassName(QStringLiteral("ZQMurfieHomeItemViewController"));
}

QList<QLatin1String> ZQMurfieHomeItemViewController::cellIdentifiers() const
{
    // Items are drawn in "ZQItemWithDescriptionsCell", made here with the container cell.
    return {kZQCategoryWithDescriptionCell, kZQItemWithDescriptionsCell};
}

ZQServiceRow ZQMurfieHomeItemViewController::rowForItem(const ZQMusicItem &item, const ZQMusicItem *nowPlaying) const
{
    return row(item, nowPlaying);
}

ZQServiceRow ZQMurfieHomeItemViewController::row(const ZQMusicItem &item, const ZQMusicItem *nowPlaying)
{
    if (item.isContainerType()) {
        // The shared helper turns the second text's font setting on, so it is switched off again
        // here. Changing the helper therefore affects this page as well as the Wisp Music and
        // SiriusXM containers.
        ZQServiceRow row = stationsDescribedContainer(item);
        row.mainFont = false;
        row.rightFont = false;
        row.stopped = ZQServiceRow::Marquee::MainAndRight;
        return row;
    }
    ZQServiceRow row = playableRow(kZQItemWithDescriptionsCell, item, nowPlaying);
    row.right = shown(item.artist());
    row.image = ZQServiceRow::Image::Cached;
    return row;
}

ZQMurfieBaseItemViewController::ZQMurfieBaseItemViewController(const QString &nibName, QObject *parent)
    : ZQMurfieListItemViewController(nibName, parent)
{
    setClassName(QStringLiteral("ZQMurfieBaseItemViewController"));
}

QList<QLatin1String> ZQMurfieBaseItemViewController::cellIdentifiers() const
{
    // One cell for containers and one for items, matching the two branches of row.
    return {kZQCategoryImageCell, kZQItemWithNumberAndDescriptionsCell};
}

ZQServiceRow ZQMurfieBaseItemViewController::rowForItem(const ZQMusicItem &item, const ZQMusicItem *nowPlaying) const
{
    return row(item, nowPlaying);
}

QString ZQMurfieBaseItemViewController::numberForContentId(const QString &contentId)
{
    // The leading integer, as the speaker's ids are read elsewhere: blanks, a sign, digits.
    const QString text = contentId.trimmed();
    // Parsing walks the trimmed text once and stops at the first character that is not an ASCII
    // digit. " 12abc" reads as 12 and gives "13", and "abc" reads as 0 and gives "1".
    qsizetype at = 0;
    bool negative = false;
    // At most one sign is consumed, and a plus is skipped without effect. "+-3" stops at the
    // second sign, reads as 0 and gives "1".
    if (at < text.size() && (text[at] == QLatin1Char('-') || text[at] == QLatin1Char('+')))
        negative = text[at++] == QLatin1Char('-');
    qint64 value = 0;
    // The ceiling is one below the largest qint64, so the plus one at the end cannot overflow even
    // for a clamped value.
    constexpr qint64 limit = std::numeric_limits<qint64>::max() - 1;
    // isDigit also accepts digits of other scripts. The bound of 128 keeps those out, since
    // subtracting '0' gives a right value for ASCII digits alone.
    for (; at < text.size() && text[at].isDigit() && text[at].unicode() < 128; ++at) {
        const int digit = text[at].unicode() - '0';
        // The check is made before multiplying, so the product never overflows. With value
        // 922337203685477580, a digit of 6 just reaches the limit and a digit of 7 clamps to it;
        // once clamped, further digits leave the value there.
        value = value > (limit - digit) / 10 ? limit : value * 10 + digit;
    }
    // The sign is applied before the one is added: "-5" gives "-4" and "-1" gives "0".
    return QString::number((negative ? -value : value) + 1);
}

ZQServiceRow ZQMurfieBaseItemViewController::row(const ZQMusicItem &item, const ZQMusicItem *nowPlaying)
{
    if (item.isContainerType())
        return stationsRowWithIcon(containerRow(kZQCategoryImageCell, item));
    ZQServiceRow row = playableRow(kZQItemWithNumberAndDescriptionsCell, item, nowPlaying);
    // The number comes from the content id, not from the item's track number, so it follows the
    // ids even where they skip or repeat.
    row.main = numberForContentId(item.contentId());
    row.center = shown(item.title());
    row.right = shown(item.artist());
    return row;
}
