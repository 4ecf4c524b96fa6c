/*
 * Edits playlists of song and server pairs, sends them to a speaker and archives them. The editing
 * methods build a changed copy of the songs and pass it to the two-argument setSongs, which
 * compares it with the stored list, stores it and posts the change notification. Playing turns the
 * entries into markup fragments and fills a command template for the given or selected speaker.
 * Archiving relies on the classes being registered, which happens while static objects are
 * initialized.
 */
#include "model/content/ZQPlaylist.h"

#include "model/ZQRequestConstants.h"
#include "model/ZQSpeakerAction.h"
#include "model/sources/ZQDMSSource.h"
#include "model/sources/ZQLocalSource.h"
#include "model/speaker/ZQSpeaker.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "platform/TextValue.h"

#include <mutex>

namespace {

// The comma expression runs the registration for its side effect during static initialization; the
// value itself is not needed.
[[maybe_unused]] const bool kRegistered = (ZQPlaylist::registerArchiveClasses(), true);

// Null when there is no directory, no selection, or a selected speaker that is not a ZQSpeaker, so
// callers have to check the result.
std::shared_ptr<ZQSpeaker> selectedSpeaker()
{
    ZQSpeakerDirectory *directory = ZQSpeakerDirectory::shared();
    return directory ? std::dynamic_pointer_cast<ZQSpeaker>(directory->selectedSpeaker()) : nullptr;
}

// Compares pointers, not content: replacing an entry by an equal but separate object counts as a
// change and is posted.
bool sameEntries(const ZQPlaylist::Songs &a, const ZQPlaylist::Songs &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (a.at(i) != b.at(i))
            return false;
    return true;
}

} // namespace

// ---- ZQPlaylistItem

std::shared_ptr<ZQPlaylistItem> ZQPlaylistItem::itemWithMusicItem(const std::shared_ptr<ZQMusicItem> &item,
                                                                  const QString &deviceUDN)
{
    if (!item || deviceUDN.isEmpty())
        return nullptr;
    auto entry = std::make_shared<ZQPlaylistItem>();
    entry->m_musicItem = item;
    entry->m_deviceUDN = deviceUDN;
    return entry;
}

std::shared_ptr<ZQPlaylistItem> ZQPlaylistItem::localItemWithMusicItem(const std::shared_ptr<ZQMusicItem> &item)
{
    // The library's identifier is read at each call and copied into the entry, so entries made
    // earlier keep the name they were given.
    return itemWithMusicItem(item, ZQLocalSource::sharedLocalSource()->identifier());
}

bool ZQPlaylistItem::isEqual(const ZQPlaylistItem *other) const
{
    if (other == this)
        return true;
    // An entry without a music item equals only itself, through the pointer check above.
    if (!other || other->m_deviceUDN != m_deviceUDN || !m_musicItem)
        return false;
    return m_musicItem->isEqual(other->m_musicItem.get());
}

void ZQPlaylistItem::encode(qm::ArchiveEncoder &coder) const
{
    coder.encode(kZQPlaylistItemMusicItemKey, m_musicItem);
    coder.encode(kZQPlaylistItemDeviceUDNKey, m_deviceUDN);
}

bool ZQPlaylistItem::decode(const qm::ArchiveDecoder &coder)
{
    // The members are overwritten before the check below, so after a false result the entry may be
    // half filled and should be dropped.
    m_musicItem = coder.decodeObject<ZQMusicItem>(kZQPlaylistItemMusicItemKey);
    m_deviceUDN = coder.decodeText(kZQPlaylistItemDeviceUDNKey);
    // An entry names both its song and its server.
    return !coder.failed() && m_musicItem && !m_deviceUDN.isEmpty();
}

// ---- ZQPlaylist: making and naming

void ZQPlaylist::registerArchiveClasses()
{
    static std::once_flag once;
    // Both the static initializer above and outside callers may come here; call_once lets the
    // table be filled a single time, even from several threads.
    std::call_once(once, [] {
        ZQMusicItem::registerArchiveClasses();
        qm::ArchiveRegistry::registerClass<ZQPlaylist>(QStringLiteral("ZQPlaylist"));
        qm::ArchiveRegistry::registerClass<ZQPlaylistItem>(QStringLiteral("ZQPlaylistItem"));
    });
}

std::shared_ptr<ZQPlaylist> ZQPlaylist::playlistWithName(const QString &name, const Songs &songs)
{
    auto playlist = std::make_shared<ZQPlaylist>();
    playlist->m_name = name;
    playlist->m_songs = songs;
    return playlist;
}

std::shared_ptr<ZQPlaylist> ZQPlaylist::playlistWithName(const QString &name, const MusicItems &items,
                                                         const std::shared_ptr<ZQSource> &source)
{
    // Without a source the name is empty, itemWithMusicItem refuses each item, and the result is a
    // named playlist with no songs.
    const QString udn = source ? source->identifier() : QString();
    Songs songs;
    for (const auto &item : items)
        if (auto entry = ZQPlaylistItem::itemWithMusicItem(item, udn))
            songs.append(std::move(entry));
    return playlistWithName(name, songs);
}

std::shared_ptr<ZQPlaylist> ZQPlaylist::playlistWithName(const QString &name, const MusicItems &items)
{
    return playlistWithName(name, localEntries(items));
}

void ZQPlaylist::changeName(const QString &name)
{
    if (name == m_name)
        return;
    m_name = name;
    postDidChange();
}

void ZQPlaylist::postDidChange()
{
    // Observers get a shared pointer that keeps the playlist alive during the post. A playlist not
    // owned by a shared_ptr, such as one on the stack, has nothing to lock, so qm::unowned wraps
    // the bare pointer instead.
    std::shared_ptr<void> object = weak_from_this().lock();
    if (!object)
        object = qm::unowned(this);
    qm::NotificationCenter::defaultCenter().post(kZQPlaylistDidChangeNotification, object);
}

// ---- editing

void ZQPlaylist::setSongs(const Songs &songs, bool resetSelection)
{
    if (sameEntries(songs, m_songs))
        return;
    m_songs = songs;
    // Cleared before the post, so that observers see the new songs and the new selection together.
    if (resetSelection)
        m_selectedSongIndex = kNoSelection;
    postDidChange();
}

ZQPlaylist::Songs ZQPlaylist::localEntries(const MusicItems &items)
{
    Songs entries;
    for (const auto &item : items) {
        // A null item fails here just like a missing library name, so the result holds no null
        // entries and callers need not filter it.
        if (auto entry = ZQPlaylistItem::localItemWithMusicItem(item))
            entries.append(std::move(entry));
        else
            qm::log(QStringLiteral("Song without a server name left out of the playlist"));
    }
    return entries;
}

// All adding methods end here. Entries must already be free of nulls, because they are inserted
// unchecked; the callers filter them.
void ZQPlaylist::insertSongs(const Songs &entries, qsizetype index)
{
    if (entries.isEmpty())
        return;
    // Works on a copy because setSongs compares against m_songs; an edit in place would look like
    // no change and post nothing.
    Songs songs = m_songs;
    qsizetype at = index;
    // An index equal to the size is a regular append and is not logged; a negative one is logged
    // and appended as well.
    if (at < 0 || at > songs.size()) {
        qm::log(QStringLiteral("Playlist insert at %1 of %2 songs: appended").arg(index).arg(songs.size()));
        at = songs.size();
    }
    // Advancing the position keeps the order of the entries: x, y inserted at 1 into a, b gives a,
    // x, y, b.
    for (const auto &entry : entries)
        songs.insert(at++, entry);
    setSongs(songs, false);
}

void ZQPlaylist::addItem(const std::shared_ptr<ZQPlaylistItem> &item)
{
    if (item)
        addItems({item});
}

void ZQPlaylist::addItems(const Songs &items)
{
    Songs entries;
    for (const auto &item : items)
        if (item)
            entries.append(item);
    insertSongs(entries, m_songs.size());
}

void ZQPlaylist::addItem(const std::shared_ptr<ZQPlaylistItem> &item, qsizetype index)
{
    if (item)
        insertSongs({item}, index);
}

void ZQPlaylist::addMusicItem(const std::shared_ptr<ZQMusicItem> &item)
{
    addMusicItems(MusicItems{item});
}

void ZQPlaylist::addMusicItems(const MusicItems &items)
{
    insertSongs(localEntries(items), m_songs.size());
}

void ZQPlaylist::addMusicItems(const MusicItems &items, qsizetype index)
{
    insertSongs(localEntries(items), index);
}

void ZQPlaylist::addUniqueMusicItems(const MusicItems &items)
{
    addUniqueMusicItems(items, m_songs.size());
}

void ZQPlaylist::addUniqueMusicItems(const MusicItems &items, qsizetype index)
{
    // Collects the songs to insert, so that duplicates within `items` are caught too: with a in
    // the playlist, the items b, b, a leave just one b. The survivors go in as one block, with a
    // single notification.
    Songs fresh;
    const auto held = [](const Songs &list, const std::shared_ptr<ZQPlaylistItem> &entry) {
        for (const auto &other : list)
            if (entry->isEqual(other.get()))
                return true;
        return false;
    };
    for (const auto &entry : localEntries(items))
        if (!held(m_songs, entry) && !held(fresh, entry))
            fresh.append(entry);
    insertSongs(fresh, index);
}

void ZQPlaylist::removeSongAtIndex(qsizetype index)
{
    removeSongsAtIndexes({index});
}

// Indexes refer to positions before the removal. The selection moves down by the number of removed
// songs in front of it: removing 0 and 2 from five songs with 3 selected counts two below and
// leaves 1 selected, which is the same song. Removing 3 itself would clear the selection.
void ZQPlaylist::removeSongsAtIndexes(const ZQPlaylistIndexes &indexes)
{
    Songs songs = m_songs;
    uint64_t selection = m_selectedSongIndex;
    uint64_t below = 0;
    bool selectionRemoved = false;
    // From the back, so that the indexes still to come keep their songs.
    for (auto it = indexes.rbegin(); it != indexes.rend(); ++it) {
        const qsizetype index = *it;
        // The shrinking copy is a valid bound: indexes come in descending order, so a valid one is
        // still below the reduced size after the removals behind it.
        if (index < 0 || index >= songs.size()) {
            qm::log(QStringLiteral("Playlist has no song %1 (%2 songs): not removed").arg(index).arg(m_songs.size()));
            continue;
        }
        songs.removeAt(index);
        if (selection == kNoSelection)
            continue;
        if (uint64_t(index) == selection)
            selectionRemoved = true;
        else if (uint64_t(index) < selection)
            ++below;
    }
    // Set before setSongs posts, so observers find a selection that matches the new songs. If no
    // index was valid, `below` is 0, the selection keeps its value and setSongs posts nothing.
    if (selection != kNoSelection)
        m_selectedSongIndex = selectionRemoved ? kNoSelection : selection - below;
    setSongs(songs, false);
}

bool ZQPlaylist::containsMusicItem(const std::shared_ptr<ZQMusicItem> &item) const
{
    // The comparison includes the server name, so an equal song held under another server's name
    // does not count.
    const auto entry = ZQPlaylistItem::localItemWithMusicItem(item);
    if (!entry)
        return false;
    for (const auto &song : m_songs)
        if (entry->isEqual(song.get()))
            return true;
    return false;
}

// The selection and the queue flag do not take part. A null entry makes two separate playlists
// unequal, even if the other has a null at the same place.
bool ZQPlaylist::isEqual(const ZQPlaylist *other) const
{
    if (other == this)
        return true;
    if (!other || other->m_name != m_name || other->m_songs.size() != m_songs.size())
        return false;
    for (qsizetype i = 0; i < m_songs.size(); ++i)
        if (!m_songs.at(i) || !m_songs.at(i)->isEqual(other->m_songs.at(i).get()))
            return false;
    return true;
}

// ---- playing on a speaker

QString ZQPlaylist::songFragments(const Songs &songs)
{
    QString out;
    for (const auto &song : songs) {
        // Entries skipped here must be the ones left out of the count in
        // setPlaylistPlaybackControl, or the command would announce a different number of songs
        // than it carries.
        if (!song || !song->musicItem())
            continue;
        // The two-argument arg() fills both places in one pass, so a "%2" inside a server name is
        // not taken for a placeholder.
        out += QStringLiteral("<p type=\"str\" name=\"device_udn\" val=\"%1\"/><p type=\"str\" name=\"objectid\" val=\"%2\"/>")
                   .arg(qm::htmlEscape(song->deviceUDN()), qm::htmlEscape(song->musicItem()->mediaId()));
    }
    return out;
}

void ZQPlaylist::setPlaylistPlaybackControl(const std::shared_ptr<ZQPlaylist> &playlist, uint64_t startIndex,
                                            const std::shared_ptr<ZQSpeaker> &speaker)
{
    const auto target = speaker ? speaker : selectedSpeaker();
    if (!playlist || !target) {
        qm::log(QStringLiteral("Playlist not played: no playlist or no speaker"));
        return;
    }
    // Counts what songFragments will emit: three entries, one of them without a music item, give
    // 2. An empty playlist is still sent, with a count of 0.
    int count = 0;
    for (const auto &song : playlist->songs())
        count += song && song->musicItem() ? 1 : 0;
    // The name goes as plain text (the filler escapes it); the fragments are markup of escaped values.
    target->performActionWithTemplateAndParams(
        kUICSetPlaylistPlaybackControl,
        {playlist->name(), QString::number(startIndex), QStringLiteral("0"), count,
         TemplateValue::markup(songFragments(playlist->songs()))});
    target->sendPlayPauseAction();
}

void ZQPlaylist::setPlaylistPlaybackControl(const std::shared_ptr<ZQPlaylist> &playlist)
{
    // The null speaker makes the full overload fall back to the selected one.
    setPlaylistPlaybackControl(playlist, 0, nullptr);
}

void ZQPlaylist::setPlaylistPlaybackControl(const std::shared_ptr<ZQPlaylist> &playlist,
                                            const std::shared_ptr<ZQSpeaker> &speaker)
{
    setPlaylistPlaybackControl(playlist, 0, speaker);
}

void ZQPlaylist::setPlaylistPlaybackControl(const std::shared_ptr<ZQPlaylist> &playlist, uint64_t startIndex)
{
    setPlaylistPlaybackControl(playlist, startIndex, nullptr);
}

void ZQPlaylist::takePlaylist()
{
    // Requests 50 entries from the start; later ones need takePlaylistFromIndex with a higher
    // start, such as 50.
    takePlaylistFromIndex(0, 50);
}

void ZQPlaylist::takePlaylistFromIndex(uint64_t startIndex, uint64_t count)
{
    ZQSpeakerAction::startActionToSelectedSpeakerWithTemplate(
        kUICGetCurrentPlaylist, {QString::number(startIndex), QString::number(count)});
}

void ZQPlaylist::setFolderPlaybackControlWithItem(const std::shared_ptr<ZQMusicItem> &item,
                                                  const std::shared_ptr<ZQDMSSource> &server)
{
    // The commands below find the selected speaker themselves; it is fetched here for its
    // clientSocketMobileName, which the play command carries.
    const auto speaker = selectedSpeaker();
    if (!item || !server || !speaker)
        return;
    // The server is set first, and the folder command that follows names the same server.
    ZQSpeakerAction::startActionToSelectedSpeakerWithTemplate(kUICSetDms, {server->identifier()});
    ZQSpeakerAction::startActionToSelectedSpeakerWithTemplate(
        kUICSetFolderPlaybackControl,
        {server->identifier(), speaker->clientSocketMobileName(), item->playIndex(), item->mediaId()});
}

// ---- archiving

void ZQPlaylist::encode(qm::ArchiveEncoder &coder) const
{
    coder.encode(kZQPlaylistSongsKey, m_songs);
    coder.encode(kZQPlaylistNameKey, m_name);
    // kNoSelection is the largest qint64, so it survives the cast; on reading it lies beyond the
    // songs and becomes no selection again. The queue flag is not archived.
    coder.encode(kZQPlaylistSelectedSongIndexKey, qint64(m_selectedSongIndex));
}

bool ZQPlaylist::decode(const qm::ArchiveDecoder &coder)
{
    // The songs must be read before the index, which is checked against their number: with three
    // songs, a stored 3 is dropped and 2 is kept.
    m_songs = coder.decodeObjects<ZQPlaylistItem>(kZQPlaylistSongsKey);
    m_name = coder.decodeText(kZQPlaylistNameKey);
    m_selectedSongIndex = kNoSelection;
    // An archive without this key still decodes, with nothing selected.
    if (coder.contains(kZQPlaylistSelectedSongIndexKey)) {
        const qint64 index = coder.decodeInt64(kZQPlaylistSelectedSongIndexKey);
        // A selection outside the songs is no selection.
        if (index >= 0 && index < m_songs.size())
            m_selectedSongIndex = uint64_t(index);
    }
    return !coder.failed();
}
