/*
 * Shows the songs of one playlist as a table page and turns menu, button and drag actions into
 * changes of the speaker's queue, the favourites or the playlist itself. setPlaylist() points the
 * stored cover addresses at the current host, then didSelectItemViewController() turns the songs
 * into rows; a playlist change notification runs the same reload. Most queue actions share one
 * path: chosenSongs() picks the items, expandedSongs() resolves them through the local library,
 * and queueSongs() or replaceQueueAndPlay() hands them on. Removal works by position instead, so
 * rows and playlist entries must keep the same order.
 */
#include "ui/library/ZQPlaylistSongListViewController.h"

#include "model/ZQRequestConstants.h"
#include "model/content/ZQMusicItem.h"
#include "model/content/ZQPlaylist.h"
#include "model/content/ZQQueuelist.h"
#include "model/sources/ZQLocalSource.h"
#include "model/speaker/ZQSpeaker.h"
#include "platform/Archive.h"
#include "platform/Dispatch.h"
#include "platform/Resources.h"
#include "ui/library/ZQQueueLimit.h"
#include "ui/library/ZQUICPlaybackMenuManager.h"
#include "ui/platform/Color.h"
#include "ui/platform/DragTypes.h"
#include "ui/services/ZQBrowsingConstants.h"
#include "ui/widgets/ViewCategories.h"
#include "ui/widgets/ZQCustomColorView.h"
#include "ui/widgets/ZQToastPopup.h"
#include "ui/widgets/tables/ZQCustomMenuTableView.h"
#include "ui/widgets/tables/ZQSectionedTableViewController.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Goes into a rebuilt cover address when the stored text names no port of its own.
constexpr int kPlaylistSongListDefaultPort = 49200;

} // namespace

ZQPlaylistSongListViewController::ZQPlaylistSongListViewController(const std::shared_ptr<ZQPlaylist> &playlist,
                                                                   QObject *parent)
    : ZQDMSBaseSongsViewController(parent)
{
    // The view comes first so that setPlaylist() finds the title label to fill, and the host comes
    // next because the cover addresses are rewritten with it.
    loadViewIfNeeded();
    m_deviceIPString = currentDeviceHost();
    setPlaylist(playlist);
    // Once, for the page's life: any playlist's change may be this one's.
    QPointer<ZQPlaylistSongListViewController> self(this);
    // The block holds only a weak pointer, so a notification handled after the page is gone does
    // nothing.
    m_playlistToken = qm::NotificationCenter::defaultCenter().addObserver(
        QString(kZQPlaylistDidChangeNotification), nullptr, &qm::mainQueue(), [self](const qm::Notification &) {
            if (self)
                self->didSelectItemViewController();
        });
}

ZQPlaylistSongListViewController::~ZQPlaylistSongListViewController()
{
    m_playlistToken.reset();
}

QList<ZQDMSBaseSongsViewController::Column> ZQPlaylistSongListViewController::tableColumns() const
{
    return {{QString(kCheckboxColumnIdentifier), 24}, {QString(kAlbumArtColumnIdentifier), 36},
            {QString(kSongColumnIdentifier), 240},    {QString(kAlbumColumnIdentifier), 180},
            {QString(kSongNumberIdentifier), 40},     {QString(kArtistColumnIdentifier), 180},
            {QString(kPlaytimeColumnIdentifier), 70}};
}

void ZQPlaylistSongListViewController::loadView()
{
    ZQDMSBaseSongsViewController::loadView();
    // The base's view is kept here because setView() below makes outer the page's view. By then
    // the layout has moved this one into outer, under the top bar.
    QWidget *songs = view();
    auto *outer = new ZQCustomColorView;
    outer->setObjectName(QStringLiteral("ZQPlaylistSongListViewController"));
    outer->setBackgroundColor(qm::ui::colorWithRed(33 / 255.0, 34 / 255.0, 35 / 255.0, 1));
    auto *column = new QVBoxLayout(outer);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *topBar = new QWidget;
    topBar->setObjectName(QStringLiteral("topBarView"));
    topBar->setFixedHeight(kPlaylistTopBarHeight);
    auto *bar = new QHBoxLayout(topBar);
    bar->setContentsMargins(8, 0, 8, 0);
    m_backButton = new QPushButton(QStringLiteral("<"));
    m_backButton->setObjectName(QStringLiteral("backButton"));
    m_backButton->setFlat(true);
    m_backButton->setFixedWidth(28);
    qm::ui::setTextColor(m_backButton, Qt::white);
    m_backButtonText = new QLabel;
    m_backButtonText->setObjectName(QStringLiteral("backButtonText"));
    m_backButtonText->setTextFormat(Qt::PlainText);
    qm::ui::setTextColor(m_backButtonText, Qt::white);
    bar->addWidget(m_backButton);
    bar->addWidget(m_backButtonText, 1);
    column->addWidget(topBar);
    column->addWidget(songs, 1);
    setView(outer);
    connect(m_backButton, &QPushButton::clicked, this, &ZQPlaylistSongListViewController::backButtonClicked);
}

// The host comes from the cover address of the library's first song, and from the device's own
// address when there is no such song. A first song without a cover address gives an empty host,
// with which rewrittenCoverAddress() leaves every address as it is.
QString ZQPlaylistSongListViewController::currentDeviceHost()
{
    const auto library = ZQLocalSource::sharedLocalSource();
    if (library) {
        const auto first = library->songsFromIndex(0, 1);
        if (first && !first->isEmpty() && first->first())
            return QUrl(first->first()->albumThumbnailResource()).host();
    }
    return ZQLocalSource::getIPAddressofDevice();
}

QString ZQPlaylistSongListViewController::rewrittenCoverAddress(const QString &stored, const QString &host)
{
    // An unknown host would only spoil an address that may still be right.
    if (stored.isEmpty() || host.isEmpty() || host == QLatin1String("error"))
        return stored;
    // With a scheme present only the host is swapped: the scheme, port, path and query stay as
    // stored.
    QUrl url(stored);
    if (url.isValid() && !url.scheme().isEmpty()) {
        url.setHost(host);
        const QString rebuilt = url.toString();
        if (url.isValid() && !rebuilt.isEmpty())
            return rebuilt;
    }
    // Text without a scheme is rebuilt from its port and path alone. For example, "/art/1.jpg"
    // gets http, the given host and port 49200 in front of it, and a query is not carried over.
    const QUrl parts(stored);
    return QStringLiteral("http://%1:%2%3").arg(host).arg(parts.port(kPlaylistSongListDefaultPort)).arg(parts.path());
}

// A null playlist is allowed: it empties the title and, through the reload at the end, the rows.
void ZQPlaylistSongListViewController::setPlaylist(const std::shared_ptr<ZQPlaylist> &playlist)
{
    if (playlist) {
        for (const auto &song : playlist->songs()) {
            const auto item = song ? song->musicItem() : nullptr;
            if (!item || item->albumThumbnailResource().isEmpty())
                continue;
            item->setAlbumThumbnailResource(rewrittenCoverAddress(item->albumThumbnailResource(), m_deviceIPString));
        }
        // The same entries back, without a notification: the next save stores the new addresses.
        playlist->setSongs(playlist->songs());
    }
    m_playlist = playlist;
    if (m_backButtonText)
        m_backButtonText->setText(playlist ? playlist->name() : QString());
    didSelectItemViewController();
}

// Looks up the library's length for songs stored with "0:00" and keeps it by media id for
// textForColumn(). A song the library does not know is kept with empty text, so later reloads do
// not ask for it again. A song stored with "3:25" is skipped.
void ZQPlaylistSongListViewController::refreshPlayTimes()
{
    const auto library = ZQLocalSource::sharedLocalSource();
    if (!m_playlist || !library)
        return;
    for (const auto &song : m_playlist->songs()) {
        const auto item = song ? song->musicItem() : nullptr;
        if (!item || item->normalizedLength() != QLatin1String("0:00") || m_libraryLengths.contains(item->mediaId()))
            continue;
        const auto current = library->songFromID(item->mediaId());
        m_libraryLengths.insert(item->mediaId(), current ? current->normalizedLength() : QString());
    }
}

void ZQPlaylistSongListViewController::didSelectItemViewController()
{
    QVariantList items;
    // A null song still adds an entry, so row 4 stays entry 4 of the playlist;
    // removeSelectedSongs() relies on this.
    if (m_playlist)
        for (const auto &song : m_playlist->songs())
            items << zqValueFromMusicItem(song ? song->musicItem() : nullptr);
    // Runs before the reload so that the play-time cells find the looked-up lengths when they ask
    // for their text.
    refreshPlayTimes();
    reloadContent(items);
}

QString ZQPlaylistSongListViewController::textForColumn(const QString &identifier, const ZQMusicItem &item) const
{
    if (identifier == kPlaytimeColumnIdentifier) {
        const QString stored = item.normalizedLength();
        // A missing lookup gives empty text, so an unknown length shows as a blank cell, not as
        // "0:00".
        return stored == QLatin1String("0:00") ? m_libraryLengths.value(item.mediaId()) : stored;
    }
    if (identifier == kGenreColumnIdentifier)
        return {};
    return ZQDMSBaseSongsViewController::textForColumn(identifier, item);
}

// ---- the menu

void ZQPlaylistSongListViewController::loadMenu()
{
    QMenu *menu = ensureMenu();
    // Clearing first lets this run again without doubling the entries. Their order matters:
    // reloadMenuSpeakers() finds the speaker submenu by the index PlayOnSpeaker, so an entry added
    // above it would shift it.
    menu->clear();
    QPointer<ZQPlaylistSongListViewController> self(this);
    const auto on = [self](void (ZQPlaylistSongListViewController::*action)()) {
        return [self, action] {
            if (self)
                (self.data()->*action)();
        };
    };
    connect(menu->addAction(qm::localized("COM_BDP_SID_NEXT_SONG")), &QAction::triggered, this,
            on(&ZQPlaylistSongListViewController::menuPlayNext));
    connect(menu->addAction(qm::localized("HTS_SID_ADD_TO_QUEUE")), &QAction::triggered, this,
            on(&ZQPlaylistSongListViewController::addToQueue));
    connect(menu->addAction(qm::localized("COM_FAVORITE_KR_BOOKMARK")), &QAction::triggered, this,
            on(&ZQPlaylistSongListViewController::addToFavourites));
    menu->addMenu(qm::localized("HTS_SID_PLAYON_DIFFERENT_SPEAKER"));
    connect(menu->addAction(qm::localized("COM_IDWS_MOIP_SKYPE_REMOVE_KR_MNT")), &QAction::triggered, this,
            on(&ZQPlaylistSongListViewController::removeFromPlaylist));
    // Comes last because it fills the submenu added above and returns early if that is not in
    // place.
    reloadMenuSpeakers();
}

void ZQPlaylistSongListViewController::reloadMenuSpeakers()
{
    QMenu *menu = viewMenu();
    // The size test must come before at(), which may not be asked for an index past the end.
    if (!menu || menu->actions().size() <= PlayOnSpeaker || !menu->actions().at(PlayOnSpeaker)->menu())
        return;
    QPointer<ZQPlaylistSongListViewController> self(this);
    reloadMenuSpeakersWithItem(menu->actions().at(PlayOnSpeaker)->menu(), this, [self](QAction *entry) {
        if (self)
            self->menuSelectSpeaker(entry);
    });
}

QMenu *ZQPlaylistSongListViewController::tableViewMenuForRows(ZQSectionedTableView *table, const QList<int> &rows)
{
    return ZQDMSBaseSongsViewController::tableViewMenuForRows(table, rows);
}

// ---- the roads

ZQMusicItemList ZQPlaylistSongListViewController::chosenSongs() const
{
    // The selected items win over the selected row: with two items there and a third row
    // highlighted, only the two are returned. An empty result makes the callers stop.
    if (!selectedItems().isEmpty())
        return selectedItems();
    if (const auto row = itemAtSelectedRow())
        return {row};
    return {};
}

// One item may turn into several songs, which take its place in the order. An item for which the
// library gives no content is kept as it is, and null items are dropped.
ZQMusicItemList ZQPlaylistSongListViewController::expandedSongs(const ZQMusicItemList &items)
{
    const std::shared_ptr<ZQSource> library = ZQLocalSource::sharedLocalSource();
    ZQMusicItemList songs;
    for (const auto &item : items) {
        if (!item)
            continue;
        if (const auto content = ZQMusicItem::contentFromSource(library, item))
            songs += *content;
        else
            songs.append(item);
    }
    return songs;
}

void ZQPlaylistSongListViewController::toast(const QString &key) const
{
    if (view() && view()->window())
        ZQToastPopup::showToastPopupWithMessage(qm::localized(key), view()->window());
}

// Returns true only when the songs went into the queue. A negative position appends them; any
// other inserts them there.
bool ZQPlaylistSongListViewController::queueSongs(const ZQMusicItemList &songs, qsizetype position)
{
    if (songs.isEmpty())
        return false;
    const auto speaker = selectedSpeaker();
    if (const QString why = ZQUICPlaybackMenuManager::whyThisComputerCannotPlay(speaker); !why.isEmpty()) {
        ZQUICPlaybackMenuManager::tellWhy(why);
        return false;
    }
    const auto queue = speaker->queuelist();
    // The limit is tested on the queue as it would be after the addition, so a batch goes in whole
    // or not at all.
    if (!queue || !ZQQueueLimit::admits(ZQQueueLimit::grown(queue->items(), songs), view()))
        return false;
    if (position < 0)
        queue->addItemsFromArray(songs);
    else
        queue->addItems(songs, position);
    // Posted after the queue has changed, so observers that read it find the new songs.
    qm::NotificationCenter::defaultCenter().post(QString(kZQThisMacQueuelistSongsAddedToQueueNotification),
                                                 notificationObject());
    return true;
}

void ZQPlaylistSongListViewController::doubleClickRow(int itemIndex)
{
    const auto item = zqMusicItemAt(contentItems(), itemIndex);
    if (itemIndex < 0 || !item)
        return;
    // The clicked item alone replaces the queue; the rest of the playlist does not follow it.
    replaceQueueAndPlay({item}, notificationObject());
    setItemsSelected(false);
}

void ZQPlaylistSongListViewController::menuSelectSpeaker(QAction *entry)
{
    ZQDMSBaseSongsViewController::menuSelectSpeaker(entry);
}

void ZQPlaylistSongListViewController::menuPlayNext()
{
    const ZQMusicItemList songs = expandedSongs(chosenSongs());
    if (songs.isEmpty())
        return;
    const auto speaker = selectedSpeaker();
    const auto current = speaker ? speaker->musicItem() : nullptr;
    bool known = false;
    const int playIndex = current ? current->playIndex().toInt(&known) : 0;
    // A current play index of 4 gives position 5, right behind the playing song, and -1 gives 0.
    // With no current song or no readable index, the songs go to the front.
    const qsizetype position = known ? std::max(0, playIndex + 1) : 0;
    queueSongs(songs, position);
    setItemsSelected(false);
}

void ZQPlaylistSongListViewController::addToQueue()
{
    const ZQMusicItemList songs = expandedSongs(chosenSongs());
    if (songs.isEmpty())
        return;
    // The toast appears only after a real addition, but the selection is cleared either way.
    if (queueSongs(songs, -1))
        toast(QStringLiteral("HTS_SID_ADDED_TO_YOUR_QUEUE"));
    setItemsSelected(false);
}

void ZQPlaylistSongListViewController::didClickAddToQueue()
{
    addToQueue();
}

void ZQPlaylistSongListViewController::didClickPlay()
{
    const ZQMusicItemList songs = expandedSongs(chosenSongs());
    // Stopping here means that a click with nothing chosen leaves the present queue alone.
    if (songs.isEmpty())
        return;
    replaceQueueAndPlay(songs, notificationObject());
    setItemsSelected(false);
}

void ZQPlaylistSongListViewController::addToFavourites()
{
    const auto library = ZQLocalSource::sharedLocalSource();
    ZQMusicItemList chosen;
    // Unlike chosenSongs(), this joins the selected row and the selected items, with the row
    // first.
    if (const auto row = itemAtSelectedRow())
        chosen.append(row);
    chosen += selectedItems();
    const ZQMusicItemList songs = expandedSongs(chosen);
    if (!library || songs.isEmpty())
        return;
    library->addSongsToFavorites(songs);
    toast(QStringLiteral("HTS_SID_ADDED_YOUR_FAVORITES"));
    setItemsSelected(false);
}

// Works on the table's highlighted rows, not on selectedItems(). The menu entry asks for a toast,
// the remove button does not.
void ZQPlaylistSongListViewController::removeSelectedSongs(bool withToast)
{
    auto *table = musicItemsTable();
    if (!m_playlist || !table)
        return;
    ZQPlaylistIndexes indexes;
    for (int row : table->selectedRowIndexes()) {
        // Table rows and playlist positions can differ, so each row is mapped first. A result
        // outside the playlist is dropped.
        const int index = tableController()->correctedRow(row);
        if (index >= 0 && index < m_playlist->songs().size())
            indexes.insert(index);
    }
    if (indexes.empty())
        return;
    // All indexes go in one call because single removals would shift the later ones: once entry 2
    // is gone, the old entry 5 is at 4.
    m_playlist->removeSongsAtIndexes(indexes);
    if (withToast)
        toast(QStringLiteral("HTS_SID_REMOVED_FROM_PLAYLIST"));
    setItemsSelected(false);
}

void ZQPlaylistSongListViewController::removeFromPlaylist()
{
    removeSelectedSongs(true);
}

void ZQPlaylistSongListViewController::didClickRemove()
{
    removeSelectedSongs(false);
}

void ZQPlaylistSongListViewController::backButtonClicked()
{
    if (m_delegate)
        m_delegate->songListControllerDidPressBackButton(this);
}

bool ZQPlaylistSongListViewController::writeItemsAtIndexes(const QList<int> &indexes, QMimeData *data) const
{
    const auto library = ZQLocalSource::sharedLocalSource();
    if (!library || !data)
        return false;
    // The drag carries the songs in page order, whatever order the indexes come in: 7, 2, 5 is
    // written as 2, 5, 7.
    QList<int> sorted = indexes;
    std::sort(sorted.begin(), sorted.end());
    const QVariantList content = contentItems();
    ZQMusicItemList items;
    for (int index : sorted)
        if (const auto stored = zqMusicItemAt(content, index))
            if (const auto current = library->songFromID(stored->mediaId()))
                items.append(current);
    // If no song could be resolved, the mime data stays untouched and the caller is told there is
    // nothing to drag.
    if (items.isEmpty())
        return false;
    ZQMusicItem::registerArchiveClasses();
    data->setData(qm::ui::generalDragMimeType(), qm::Archive::archivedData(qm::ArchiveValue(items)));
    return true;
}
