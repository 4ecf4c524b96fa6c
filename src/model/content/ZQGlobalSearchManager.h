#pragma once
// The results of one global search, by source kind, until the search page shows them: the
// services' results, the media servers' results, this computer's results and the media servers'
// songs by artist and by album. The handlers write it from their main-queue blocks and the search
// page reads and empties it there: main thread only, no lock.

#include "model/content/ZQMusicItem.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <memory>

// Keys of the two drill-down dictionaries.
inline constexpr QLatin1String kZQGlobalSearchInnerArtistKey{"InnerArtist"};
inline constexpr QLatin1String kZQGlobalSearchInnerAlbumsKey{"InnerAlbums"};
// Posted with no object when results came in, and when a part of the search failed.
inline constexpr QLatin1String kGlobalSearchResultDidChangeNotification{"GlobalSearchResultDidChange"};
inline constexpr QLatin1String kGlobalSearchResultDidFailedNotification{"GlobalSearchResultDidFailed"};
// Posted with the found artist's or album's items as the object.
inline constexpr QLatin1String kGlobalSearchnthLevelResultDidChangeNotification{"GlobalSearchnthLevelResultDidChange"};

class ZQGlobalSearchManager
{
public:
    using Items = QList<std::shared_ptr<ZQMusicItem>>;
    // Source name (service or media server, or artist or album name) -> items.
    using ItemsByName = QMap<QString, Items>;
    // Kind ("song", "artist", ...) or drill-down key -> items by name.
    using Results = QMap<QString, ItemsByName>;
    // Kind -> this computer's items.
    using LocalResults = QMap<QString, Items>;

    static ZQGlobalSearchManager &sharedInstance();
    ZQGlobalSearchManager() = default;

    // The live dictionaries, changed in place by their callers.
    Results &globalSearchCPResultDict() { return m_cp; }
    void setGlobalSearchCPResultDict(const Results &value) { m_cp = value; }
    Results &globalSearchDMSResultDict() { return m_dms; }
    void setGlobalSearchDMSResultDict(const Results &value) { m_dms = value; }
    LocalResults &globalSearchMyMacResultDict() { return m_myMac; }
    void setGlobalSearchMyMacResultDict(const LocalResults &value) { m_myMac = value; }
    Results &globalSearchDMSInnerArtistResultDict() { return m_innerArtist; }
    void setGlobalSearchDMSInnerArtistResultDict(const Results &value) { m_innerArtist = value; }
    Results &globalSearchDMSInnerAlbumsResultDict() { return m_innerAlbums; }
    void setGlobalSearchDMSInnerAlbumsResultDict(const Results &value) { m_innerAlbums = value; }

    // Files `found` under `kind`; a name already there keeps what it had (a source's first answer
    // of a search stays until the store is emptied).
    static void mergeFirstAnswers(Results &results, const QString &kind, const ItemsByName &found);

    // The services and media servers (by name) the running search asked, so that a search that
    // times out can say which of them never answered.
    void addAskedSources(const QStringList &names);
    void clearAskedSources() { m_asked.clear(); }
    QStringList askedSources() const { return m_asked; }
    // The asked sources under whose name no answer of any kind is stored, in the order asked.
    QStringList sourcesWithoutAnswer() const;

private:
    Results m_cp;
    Results m_dms;
    LocalResults m_myMac;
    Results m_innerArtist;
    Results m_innerAlbums;
    QStringList m_asked;
};
