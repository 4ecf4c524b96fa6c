#pragma once
// Pages of a music list as the speaker sends them, and the per-source collection that accumulates
// one list per key (filter id + parent id + second parent id) so later pages extend the list shown.
//
// Neither class locks: lists are filled by answer handlers and read by views, which the owners keep
// apart by applying answers on the main queue.

#include "model/content/ZQMusicItem.h"

#include <QHash>
#include <QList>
#include <QString>

#include <cstdint>
#include <memory>

class ZQMusicItemsList
{
public:
    ZQMusicItemsList() : ZQMusicItemsList(1, QString(""), QString(""), QString("")) {}
    ZQMusicItemsList(uint64_t capacity, const QString &filterID, const QString &parentID, const QString &parentID2);

    QString filterID() const { return m_filterID; }
    QString parentID() const { return m_parentID; }
    QString parentID2() const { return m_parentID2; }
    uint64_t totalCount() const { return m_totalCount; }
    void setTotalCount(uint64_t count) { m_totalCount = count; }

    // Appends, also when an equal item is already held.
    void addMusicItem(const std::shared_ptr<ZQMusicItem> &item);
    // Of a list with the same key, appends the items not held yet; another key is refused with a log line.
    void addMusicItemsFromList(const ZQMusicItemsList &other);

    const QList<std::shared_ptr<ZQMusicItem>> &items() const { return m_musicItems; }
    const QList<std::shared_ptr<ZQMusicItem>> &musicItems() const { return m_musicItems; }
    qsizetype count() const { return m_musicItems.size(); }
    QString key() const { return m_filterID + m_parentID + m_parentID2; }
    bool isEqual(const ZQMusicItemsList *other) const { return other && other->key() == key(); }

private:
    bool holds(const std::shared_ptr<ZQMusicItem> &item) const;

    QString m_filterID;
    QString m_parentID;
    QString m_parentID2;
    uint64_t m_totalCount = 0;
    QList<std::shared_ptr<ZQMusicItem>> m_musicItems;
};

class ZQMusicItemListCollection
{
public:
    void addMusicItemsList(const std::shared_ptr<ZQMusicItemsList> &list);
    std::shared_ptr<ZQMusicItemsList> musicItemListForKey(const QString &key) const;
    std::shared_ptr<ZQMusicItemsList> musicItemListByFilterID(const QString &filterID) const;
    bool containsMusicItemList(const std::shared_ptr<ZQMusicItemsList> &list) const;
    void clearMusicItemListForKey(const QString &key);
    void clear();

    std::shared_ptr<ZQMusicItemsList> songs() const { return musicItemListForKey(QStringLiteral("songssongs")); }
    std::shared_ptr<ZQMusicItemsList> albums() const { return musicItemListForKey(QStringLiteral("folderalbum")); }
    std::shared_ptr<ZQMusicItemsList> artists() const { return musicItemListForKey(QStringLiteral("folderartist")); }
    std::shared_ptr<ZQMusicItemsList> folders() const { return musicItemListForKey(QStringLiteral("folder0")); }
    std::shared_ptr<ZQMusicItemsList> folders1() const { return musicItemListForKey(QStringLiteral("folder1")); }
    std::shared_ptr<ZQMusicItemsList> genres() const { return musicItemListForKey(QStringLiteral("genregenre")); }
    std::shared_ptr<ZQMusicItemsList> years() const { return musicItemListForKey(QStringLiteral("folderyear")); }

    static QString composeMultiIDKeyParentID1(const QString &parentID1, const QString &parentID2);

private:
    QHash<QString, std::shared_ptr<ZQMusicItemsList>> m_internalStore;
};
