#pragma once
// The Rdio list pages: the root list and every sub-list of the "Browse" tab
// (ZQRdioBrowserBaseItemViewController) and of the "Your Music" tab
// (ZQRdioMusicBaseItemViewController). 33-point rows; "Play Station" plays the right-clicked
// row's item.
//
// Sections by the category the service gives each item (ZQMusicItem::searchCategory):
// - Browse, when some item is a top album (10) or a top song (11): the items without a category
//   (13) first under no heading, then "Top Albums" and "Top Songs". Items of another category (12)
//   join the unheaded first section, so every item has its row.
// - Your Music, when some item has a category (10, 11 or 12): the items without one first, then
//   one section per category text of the 12s in the order they first appear, then "Top Albums"
//   and "Top Songs".
// Empty sections are left out; a list without such items is a plain list.
//
// Cells: albums (with their picture when they have an address) and playlists (always through the
// item's thumbnail request) described by their artist, artists by "<count> Albums", other
// containers plain; on Browse a track with a track number shows its picture from the cache, any
// other playable item is described by its artist; on Your Music a playable item with a picture
// address is numbered by its content id + 1 (64-bit), titled and described, any other plain.
// Playable rows are still and carry the playing mark of the selected speaker's item.
//
// ZQRdioBaseItemViewController, the root page of the Rdio base stack, sections as Browse does and
// draws containers and tracks with a track number as Browse does; a playable item without one is
// numbered by its content id + 1, titled in the centre and described by its artist on the right,
// with its picture from the cache when it has an address.
// Main thread only.

#include "ui/services/ZQSectionedListItemViewController.h"

class ZQRdioBrowserBaseItemViewController : public ZQSectionedListItemViewController
{
    Q_OBJECT
public:
    explicit ZQRdioBrowserBaseItemViewController(const QString &nibName = QString(), QObject *parent = nullptr);

    QList<QLatin1String> cellIdentifiers() const override;
    QString menuKey() const override { return QStringLiteral("Play Station"); }
    ZQServiceRow rowForItem(const ZQMusicItem &item, const ZQMusicItem *nowPlaying) const override;
    ZQSectionDictionary sectionsForList(const QVariantList &items) const override { return sectionsForItems(items); }

    static ZQServiceRow row(const ZQMusicItem &item, const ZQMusicItem *nowPlaying);
    static ZQSectionDictionary sectionsForItems(const QVariantList &items);
};

class ZQRdioMusicBaseItemViewController : public ZQSectionedListItemViewController
{
    Q_OBJECT
public:
    explicit ZQRdioMusicBaseItemViewController(const QString &nibName = QString(), QObject *parent = nullptr);

    QList<QLatin1String> cellIdentifiers() const override;
    QString menuKey() const override { return QStringLiteral("Play Station"); }
    ZQServiceRow rowForItem(const ZQMusicItem &item, const ZQMusicItem *nowPlaying) const override;
    ZQSectionDictionary sectionsForList(const QVariantList &items) const override { return sectionsForItems(items); }

    static ZQServiceRow row(const ZQMusicItem &item, const ZQMusicItem *nowPlaying);
    static ZQSectionDictionary sectionsForItems(const QVariantList &items);
    // The row number of a content id: its leading integer + 1, in 64 bits ("0" → "1").
    static QString rowNumber(const QString &contentId);
};

class ZQRdioBaseItemViewController : public ZQSectionedListItemViewController
{
    Q_OBJECT
public:
    explicit ZQRdioBaseItemViewController(const QString &nibName = QString(), QObject *parent = nullptr);

    QList<QLatin1String> cellIdentifiers() const override;
    QString menuKey() const override { return QStringLiteral("Play Station"); }
    ZQServiceRow rowForItem(const ZQMusicItem &item, const ZQMusicItem *nowPlaying) const override;
    ZQSectionDictionary sectionsForList(const QVariantList &items) const override
    {
        return ZQRdioBrowserBaseItemViewController::sectionsForItems(items);
    }

    static ZQServiceRow row(const ZQMusicItem &item, const ZQMusicItem *nowPlaying);
};
