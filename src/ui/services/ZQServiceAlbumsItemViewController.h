#pragma once
// The album and playlist list pages: the lists of containers (albums, artists, playlists,
// categories) that may also hold playable items, of Tidal, JUKE, Napster, 7digital and MelOn.
// Rows are 33 points high. A container row shows its title (13 points, not scrolling) and for
// some types a right text and artwork (way A); a playable row shows its title, artist, for some
// services a number, its thumbnail (way B), every text still, and the playing mark. A context
// menu with one command plays the selected row (all but Tidal); JUKE's album-tag rows ("11")
// cannot be selected. The Tidal, JUKE, Napster and 7digital stacks show them as root lists and
// for lists of containers; the MelOn page is the base of MelOn's search page.

#include "ui/services/ZQServiceListItemViewController.h"

class ZQServiceAlbumsItemViewController : public ZQServiceListItemViewController
{
    Q_OBJECT
public:
    explicit ZQServiceAlbumsItemViewController(const QString &nibName = QString(), QObject *parent = nullptr);

    // A container row with `right` on the right (13 points) and artwork (way A).
    static ZQServiceRow describedContainerRow(const ZQMusicItem &item, const QString &right);
    // A playable row with the artist on the right and the thumbnail (way B).
    static ZQServiceRow describedPlayableRow(const QString &cell, const ZQMusicItem &item,
                                             const ZQMusicItem *nowPlaying);
    // A playable row numbered `number`: the title in the centre, the artist on the right.
    static ZQServiceRow numberedPlayableRow(const QString &cell, const QString &number, const ZQMusicItem &item,
                                            const ZQMusicItem *nowPlaying);
};

// Containers: "4" described by the artist with artwork, any other the plain cell. Playables: title
// and artist with the thumbnail. No context menu.
class ZQTidalBaseItemViewController : public ZQServiceAlbumsItemViewController
{
    Q_OBJECT
public:
    explicit ZQTidalBaseItemViewController(const QString &nibName = QString(), QObject *parent = nullptr);
    QList<QLatin1String> cellIdentifiers() const override;
    ZQServiceRow rowForItem(const ZQMusicItem &item, const ZQMusicItem *nowPlaying) const override;
    static ZQServiceRow row(const ZQMusicItem &item, const ZQMusicItem *nowPlaying);
};

// Containers: "album" described by the artist, "7" the image cell, both with artwork; others plain.
// Playables: with a thumbnail address title and artist with the thumbnail, without one the content
// id as number, the title and the artist, no picture. "Play Station". Rows of type "11" are refused.
class ZQJUKEBaseItemViewController : public ZQServiceAlbumsItemViewController
{
    Q_OBJECT
public:
    explicit ZQJUKEBaseItemViewController(const QString &nibName = QString(), QObject *parent = nullptr);
    QList<QLatin1String> cellIdentifiers() const override;
    ZQServiceRow rowForItem(const ZQMusicItem &item, const ZQMusicItem *nowPlaying) const override;
    QString menuKey() const override;
    bool refusesRow(int row) const override;
    static ZQServiceRow row(const ZQMusicItem &item, const ZQMusicItem *nowPlaying);
    // Whether the user may select a row holding `item` (not an album tag, "11").
    static bool isSelectable(const ZQMusicItem &item);
};

// Containers: "album" described by the artist, "artist" the image cell, both with artwork; others
// plain with "tunein_icon". Playables: the title, the artist in the centre, the title again on the
// right, the thumbnail. "Play Station".
class ZQNapsterBaseItemViewController : public ZQServiceAlbumsItemViewController
{
    Q_OBJECT
public:
    explicit ZQNapsterBaseItemViewController(const QString &nibName = QString(), QObject *parent = nullptr);
    QList<QLatin1String> cellIdentifiers() const override;
    ZQServiceRow rowForItem(const ZQMusicItem &item, const ZQMusicItem *nowPlaying) const override;
    QString menuKey() const override;
    static ZQServiceRow row(const ZQMusicItem &item, const ZQMusicItem *nowPlaying);
};

// Containers: "artist" described by "1 Albums" (texts in the cell's own font, both still),
// "album" by the artist, both with artwork scaled to the image view; others plain. Playables: an
// empty track number gives title and artist, any other (a missing one too) the numbered cell; the
// thumbnail scaled. "Play Song" only while the list's first entry is a playable item, decided
// whenever a list arrives.
class ZQ7DigitalBaseItemViewController : public ZQServiceAlbumsItemViewController
{
    Q_OBJECT
public:
    explicit ZQ7DigitalBaseItemViewController(const QString &nibName = QString(), QObject *parent = nullptr);
    QList<QLatin1String> cellIdentifiers() const override;
    ZQServiceRow rowForItem(const ZQMusicItem &item, const ZQMusicItem *nowPlaying) const override;
    QString menuKey() const override;
    void didReceiveMusicList(const std::shared_ptr<ZQSpeaker> &speaker) override;
    static ZQServiceRow row(const ZQMusicItem &item, const ZQMusicItem *nowPlaying);
};

// Containers: "album" described by the artist, "-" and the date the row is drawn ("%@ %@ %@"),
// "7" by the artist, both with artwork; others plain. Playables: a missing or empty track number
// gives title and artist, any other the numbered cell; the thumbnail. "Play Station".
class ZQMelOnBaseItemViewController : public ZQServiceAlbumsItemViewController
{
    Q_OBJECT
public:
    explicit ZQMelOnBaseItemViewController(const QString &nibName = QString(), QObject *parent = nullptr);
    QList<QLatin1String> cellIdentifiers() const override;
    ZQServiceRow rowForItem(const ZQMusicItem &item, const ZQMusicItem *nowPlaying) const override;
    QString menuKey() const override;
    static ZQServiceRow row(const ZQMusicItem &item, const ZQMusicItem *nowPlaying, const QString &date);
    // Today in the user's locale, "yyyy.MM.dd".
    static QString getCurrentDateString();
};
