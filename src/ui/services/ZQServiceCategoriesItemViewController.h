#pragma once
// The category pages of the service browsers: a list of categories, playlists, artists, albums or
// channels, each row one of three cells ("ZQCategoryCell" plain, "ZQCategoryImageCell" with a
// picture, "ZQCategoryWithDescriptionCell" with a text on the right) chosen by the item's type.
// The family's rule is the Deezer page's (8tracks, 7digital, Murfie and Bugs Music the same);
// Napster also reads the menu-item codes, Tidal and SiriusXM describe playlists by their count and
// SiriusXM describes every other row by its artist. No menu, no playing mark, no fonts or marquee
// of their own; rows take the table's height. A stack shows them for lists that are neither its
// plain container lists nor its track lists.

#include "ui/services/ZQServiceListItemViewController.h"

class ZQServiceCategoriesItemViewController : public ZQServiceListItemViewController
{
    Q_OBJECT
public:
    explicit ZQServiceCategoriesItemViewController(const QString &nibName = QString(), QObject *parent = nullptr);

    QList<QLatin1String> cellIdentifiers() const override;
    std::optional<double> fixedRowHeight() const override { return std::nullopt; }
    ZQServiceRow rowForItem(const ZQMusicItem &item, const ZQMusicItem *nowPlaying) const override;

    // "7", "artist" and "radio": the image cell; "album": the described cell with the artist and
    // the delivered picture only; anything else the plain cell without picture.
    static ZQServiceRow row(const ZQMusicItem &item);
    // The parts of the family's rows.
    static ZQServiceRow imageRow(const ZQMusicItem &item);
    static ZQServiceRow albumRow(const ZQMusicItem &item);
    static ZQServiceRow plainRow(const ZQMusicItem &item);
    // A playlist described by its count ("7" on the Tidal and SiriusXM pages).
    static ZQServiceRow playlistCountRow(const ZQMusicItem &item);
};

// The members with the family's rule; they differ by class name only.
#define QM_CATEGORY_PAGE(Class)                                                                   \
    class Class : public ZQServiceCategoriesItemViewController                                    \
    {                                                                                             \
    public:                                                                                       \
        explicit Class(const QString &nibName = QString(), QObject *parent = nullptr);            \
    };

QM_CATEGORY_PAGE(ZQDeezerCategoriesItemViewController)
QM_CATEGORY_PAGE(ZQ8TracksCategoriesItemViewController)
QM_CATEGORY_PAGE(ZQ7DigitalCategoriesItemViewController)
QM_CATEGORY_PAGE(ZQMurfieCategoriesItemViewController)
QM_CATEGORY_PAGE(ZQBugsMusicCategoriesItemViewController)
#undef QM_CATEGORY_PAGE

// Also the menu-item codes: "3" as "artist", "4" as "album", "2" as "radio".
class ZQNapsterCategoriesItemViewController : public ZQServiceCategoriesItemViewController
{
    Q_OBJECT
public:
    explicit ZQNapsterCategoriesItemViewController(const QString &nibName = QString(), QObject *parent = nullptr);
    ZQServiceRow rowForItem(const ZQMusicItem &item, const ZQMusicItem *nowPlaying) const override;
    static ZQServiceRow row(const ZQMusicItem &item);
};

// "7": the described cell with the list count (as given, no unit) and the picture.
class ZQTidalCategoriesItemViewController : public ZQServiceCategoriesItemViewController
{
    Q_OBJECT
public:
    explicit ZQTidalCategoriesItemViewController(const QString &nibName = QString(), QObject *parent = nullptr);
    ZQServiceRow rowForItem(const ZQMusicItem &item, const ZQMusicItem *nowPlaying) const override;
    static ZQServiceRow row(const ZQMusicItem &item);
};

// The page of every SiriusXM list that is not a list of containers, tracks included. "7" as on
// the Tidal page, "artist" and "album" as the family's; every other row, "radio" and rows without
// a type included, the described cell with the artist and no picture at first: "radio" asks for
// its thumbnail, any other row with an address fetches it from the image cache (kept by the item).
class ZQSiriusXMCategoriesItemViewController : public ZQServiceCategoriesItemViewController
{
    Q_OBJECT
public:
    explicit ZQSiriusXMCategoriesItemViewController(const QString &nibName = QString(), QObject *parent = nullptr);
    ZQServiceRow rowForItem(const ZQMusicItem &item, const ZQMusicItem *nowPlaying) const override;
    static ZQServiceRow row(const ZQMusicItem &item);
};
