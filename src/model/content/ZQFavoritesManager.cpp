/*
 * Keeps the favourites as one list in memory, loaded from the defaults by mutableFavorites() and
 * archived back as a whole by saveFavoritesData(). The adding, inserting and removing methods
 * change that list in place and save only when something really changed. Saving hands the archive
 * to the defaults object, while applicationWillTerminate() asks it to sync.
 */
#include "model/content/ZQFavoritesManager.h"

#include "model/content/ZQMusicItem.h"
#include "platform/Archive.h"
#include "platform/Defaults.h"
#include "platform/Log.h"

#include <QCoreApplication>

#include <algorithm>

ZQFavoritesManager &ZQFavoritesManager::sharedInstance()
{
    // The store is never deleted, so its destructor does not run and its final sync comes from the
    // quit signal.
    static ZQFavoritesManager *shared = new ZQFavoritesManager(qm::Defaults::standard());
    return *shared;
}

ZQFavoritesManager::ZQFavoritesManager(qm::Defaults &defaults, QObject *parent) : QObject(parent), m_defaults(defaults)
{
    // Without an application object nothing is connected, so that object must exist before the
    // first sharedInstance() call for the sync on quit to happen.
    if (QCoreApplication *app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, [this] { applicationWillTerminate(); });
}

ZQFavoritesManager::~ZQFavoritesManager()
{
    applicationWillTerminate();
}

void ZQFavoritesManager::applicationWillTerminate()
{
    m_defaults.sync();
}

ZQFavoritesManager::Items &ZQFavoritesManager::mutableFavorites()
{
    // The lock is released on return: it covers the first read, not what callers do with the
    // returned reference.
    std::lock_guard lock(m_lock);
    if (m_favorites)
        return *m_favorites;
    // Set before reading, so that every early return below leaves an empty list and the stored
    // value is not read a second time.
    m_favorites.emplace();
    const QString key = QString::fromLatin1(kZQFavoritesManagerFavoritesKey);
    if (!m_defaults.contains(key))
        return *m_favorites;
    const QByteArray data = m_defaults.dataValue(key);
    // The item classes must be known to the archive before it has to rebuild them by name.
    ZQMusicItem::registerArchiveClasses();
    std::optional<QString> error;
    const qm::ArchiveValue root = qm::Archive::unarchive(data, error);
    Items items;
    bool readable = !error && root.type() == qm::ArchiveValue::Type::Array;
    if (readable) {
        for (const qm::ArchiveValue &value : root.toArray()) {
            const auto item = value.toObject<ZQMusicItem>();
            // One bad entry rejects the whole list: if the second of three fails, the first is
            // dropped with the local list and all three stay together in the value kept aside.
            if (!item) {
                readable = false;
                break;
            }
            items.append(item);
        }
    }
    if (!readable) {
        // Kept aside, not overwritten by the next save.
        qm::log(QStringLiteral("Favorites Manager: the stored favourites cannot be read (%1); kept under %2")
                    .arg(error.value_or(QStringLiteral("not an array of music items")),
                         QString::fromLatin1(kZQFavoritesManagerUnreadableKey)));
        // Copied before the key is removed, and as the raw value, so that something other than
        // data is kept as well.
        m_defaults.setValue(QString::fromLatin1(kZQFavoritesManagerUnreadableKey), m_defaults.value(key));
        m_defaults.remove(key);
        return *m_favorites;
    }
    *m_favorites = items;
    return *m_favorites;
}

ZQFavoritesManager::Items ZQFavoritesManager::favorites()
{
    // The caller gets its own list but shares the items, so a change to an item shows in the store
    // without being saved.
    return mutableFavorites();
}

namespace {
bool favoritesHoldEqual(const ZQFavoritesManager::Items &items, const std::shared_ptr<ZQMusicItem> &item)
{
    // Items match by pointer or by stripped media id: "a:5" and "b:5" count as the same favourite,
    // while an item without a media id matches only itself.
    for (const auto &stored : items)
        if (stored == item || (stored && stored->isEqual(item.get())))
            return true;
    return false;
}
} // namespace

void ZQFavoritesManager::addItem(const std::shared_ptr<ZQMusicItem> &item)
{
    if (!item)
        return;
    Items &items = mutableFavorites();
    if (favoritesHoldEqual(items, item))
        return;
    items.append(item);
    saveFavoritesData();
}

void ZQFavoritesManager::addItems(const Items &items)
{
    // Each new item triggers its own save, and equal items within the given list are added once.
    for (const auto &item : items)
        addItem(item);
}

void ZQFavoritesManager::insertObject(const std::shared_ptr<ZQMusicItem> &item, qsizetype index)
{
    addMusicItems({item}, index);
}

void ZQFavoritesManager::addMusicItems(const Items &added, qsizetype index)
{
    Items &items = mutableFavorites();
    if (index < 0) {
        qm::log(QStringLiteral("Favorites Manager: insert at %1 ignored").arg(index));
        return;
    }
    // Index 10 in a list of 3 becomes 3, which appends.
    qsizetype at = std::min(index, items.size());
    bool changed = false;
    for (const auto &item : added) {
        if (!item)
            continue;
        // Moving the position on keeps the given order: A and B inserted at 1 into x, y give x, A,
        // B, y. Equal items are not filtered here, so the list can hold duplicates.
        items.insert(at++, item);
        changed = true;
    }
    if (changed)
        saveFavoritesData();
}

void ZQFavoritesManager::removeItem(const std::shared_ptr<ZQMusicItem> &item)
{
    if (!item)
        return;
    Items &items = mutableFavorites();
    const qsizetype before = items.size();
    items.removeIf([&item](const std::shared_ptr<ZQMusicItem> &stored) {
        return stored == item || (stored && stored->isEqual(item.get()));
    });
    if (items.size() != before)
        saveFavoritesData();
}

void ZQFavoritesManager::removeItems(const Items &items)
{
    for (const auto &item : items)
        removeItem(item);
}

void ZQFavoritesManager::removeItemAtIndex(qsizetype index)
{
    removeItemsAtIndexes({index});
}

void ZQFavoritesManager::removeItemsAtIndexes(const std::set<qsizetype> &indexes)
{
    Items &items = mutableFavorites();
    bool changed = false;
    // Goes from the highest index down, so a removal does not shift the ones still to come: 1 and
    // 3 out of a, b, c, d leave a, c. Upwards, 3 would be out of range once b is gone.
    for (auto it = indexes.rbegin(); it != indexes.rend(); ++it) {
        if (*it < 0 || *it >= items.size()) {
            qm::log(QStringLiteral("Favorites Manager: no favourite at %1 (of %2); ignored").arg(*it).arg(items.size()));
            continue;
        }
        items.removeAt(*it);
        changed = true;
    }
    if (changed)
        saveFavoritesData();
}

void ZQFavoritesManager::deleteAllFavorites()
{
    // Saves an empty array rather than removing the key, even if the list was already empty.
    mutableFavorites().clear();
    saveFavoritesData();
}

void ZQFavoritesManager::saveFavoritesData()
{
    ZQMusicItem::registerArchiveClasses();
    // Going through mutableFavorites() loads the stored list first if nothing has read it yet, so
    // a direct call does not replace it with an empty one.
    m_defaults.setData(QString::fromLatin1(kZQFavoritesManagerFavoritesKey),
                       qm::Archive::archivedData(qm::ArchiveValue(mutableFavorites())));
}
