#pragma once
// A store of favourite music items in the user defaults: one archived array of ZQMusicItem under
// "ZQFavoritesManagerFavoritesKey", read once on first use, in the order given; addItem keeps
// equal items once. Every change is stored at once and the defaults are written out when the
// application quits. Indexes outside the list are ignored with a log line; an insert past the
// end appends. A stored value that is no array of music items is kept aside under
// "ZQFavoritesManagerFavoritesKey.unreadable" (logged) and the store starts empty, so nothing
// that was stored is overwritten unread.
//
// The list is read lazily under the store's lock; the other operations belong to the main thread.

#include <QList>
#include <QObject>
#include <QString>

#include <memory>
#include <mutex>
#include <optional>
#include <set>

class ZQMusicItem;

namespace qm {
class Defaults;
}

inline constexpr char kZQFavoritesManagerFavoritesKey[] = "ZQFavoritesManagerFavoritesKey";
inline constexpr char kZQFavoritesManagerUnreadableKey[] = "ZQFavoritesManagerFavoritesKey.unreadable";

class ZQFavoritesManager : public QObject
{
    Q_OBJECT
public:
    using Items = QList<std::shared_ptr<ZQMusicItem>>;

    // The one store, over the application's defaults; created on first call.
    static ZQFavoritesManager &sharedInstance();
    // A store over `defaults` (not owned; it must outlive the store).
    explicit ZQFavoritesManager(qm::Defaults &defaults, QObject *parent = nullptr);
    ~ZQFavoritesManager() override;

    Items favorites();

    // Appends the item unless an equal one is there; saves only on a change.
    void addItem(const std::shared_ptr<ZQMusicItem> &item);
    void addItems(const Items &items);
    // Inserts at `index` (past the end: appends) and saves.
    void insertObject(const std::shared_ptr<ZQMusicItem> &item, qsizetype index);
    // Inserts the items as one block from `index` (past the end: appends) and saves.
    void addMusicItems(const Items &items, qsizetype index);
    // Removes every item equal to the given one; saves on a change.
    void removeItem(const std::shared_ptr<ZQMusicItem> &item);
    void removeItems(const Items &items);
    void removeItemAtIndex(qsizetype index);
    // Indexes outside the list are ignored with a log line.
    void removeItemsAtIndexes(const std::set<qsizetype> &indexes);
    void deleteAllFavorites();
    void saveFavoritesData();

    // Writes the defaults out (on quit and when the store goes).
    void applicationWillTerminate();

private:
    Items &mutableFavorites();

    qm::Defaults &m_defaults;
    std::recursive_mutex m_lock; // guards the lazy first read of m_favorites
    std::optional<Items> m_favorites;
};
