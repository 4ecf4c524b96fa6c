/*
 * Shows the library's albums as a grid and opens one of them on the songs page. Loading,
 * refreshing and searching all end in reloadContent, which hands the items to the base page, fills
 * the grid from the same list and then recomputes the selection. Double-clicks and menu commands
 * go the other way, from a position to an item of contentItems(), so the grid and that list have
 * to keep the same order. The stack at the end supplies this grid as its list page and fills the
 * songs page's header with the album's title, artist and cover.
 */
#include "ui/library/ZQMyMacAlbumsStackedViewController.h"

#include "model/ZQRequestConstants.h"
#include "model/content/ZQMusicItem.h"
#include "model/sources/ZQLocalSource.h"
#include "platform/Dispatch.h"
#include "platform/NotificationCenter.h"
#include "platform/Resources.h"
#include "ui/library/ZQLibraryContent.h"
#include "ui/platform/Anchors.h"
#include "ui/platform/Color.h"
#include "ui/platform/Images.h"
#include "ui/widgets/ZQAlbumsCollectionView.h"
#include "ui/widgets/ZQCustomColorView.h"

#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QPixmap>

namespace {
constexpr const char *kMyMacAlbumsDefaultCover = "albumcover_default_310x310_01";
} // namespace

// ---- the grid page

ZQMyMacAlbumListItemViewController::ZQMyMacAlbumListItemViewController(QObject *parent)
    : ZQDMSItemViewController(parent)
{
}

ZQMyMacAlbumListItemViewController::~ZQMyMacAlbumListItemViewController()
{
    // The observer tokens are dropped first and the grid's delegate is unset next, so that neither
    // calls into a page being torn down.
    m_tokens.clear();
    if (ZQCustomCollectionView *grid = collectionView())
        grid->setDelegate(nullptr);
}

ZQAlbumsCollectionView *ZQMyMacAlbumListItemViewController::albumsGrid() const
{
    // Null while no grid is set or when the collection view is of another class, so callers test
    // the result.
    return qobject_cast<ZQAlbumsCollectionView *>(musicItemsCollectionView());
}

QWidget *ZQMyMacAlbumListItemViewController::responderView() const
{
    return musicItemsCollectionView();
}

void ZQMyMacAlbumListItemViewController::loadView()
{
    auto *view = new ZQCustomColorView;
    auto *grid = new ZQAlbumsCollectionView(view);
    grid->setObjectName(QStringLiteral("musicItemsCollectionView"));
    qm::ui::fill(view, grid);
    setView(view);
    // View and grid have to be registered before loadViewConnections, which finds the grid through
    // albumsGrid() and uses view() as the menu's parent.
    setMusicItemsCollectionView(grid);
    loadViewConnections();
}

void ZQMyMacAlbumListItemViewController::loadViewConnections()
{
    ZQAlbumsCollectionView *grid = albumsGrid();
    // Without the flag a second call would add another observer and another selection connection,
    // and each change would be handled twice. With no grid the flag stays false, so a later call
    // can still do the wiring.
    if (!grid || m_connected)
        return;
    m_connected = true;
    grid->setDelegate(this);
    // The handlers hold a guarded pointer, so a notification delivered through the main queue
    // after the page is gone does nothing.
    QPointer<ZQMyMacAlbumListItemViewController> self(this);
    m_tokens.push_back(qm::NotificationCenter::defaultCenter().addObserver(
        QString(kUICSpkNameNotification), nullptr, &qm::mainQueue(), [self](const qm::Notification &) {
            if (self)
                self->reloadMenuSpeakers();
        }));
    loadMenu();
    connect(grid->selectionModel(), &QItemSelectionModel::selectionChanged, this, [self] {
        if (self)
            self->selectionDidChange();
    });
    const QColor grey = qm::ui::colorWithRed(0.2, 0.2, 0.2, 1.0);
    if (auto *colorView = qobject_cast<ZQCustomColorView *>(view()))
        colorView->setBackgroundColor(grey);
    QPalette palette = grid->palette();
    palette.setColor(QPalette::Base, grey);
    palette.setColor(QPalette::Window, grey);
    grid->setPalette(palette);
    grid->viewport()->setAutoFillBackground(true);
}

void ZQMyMacAlbumListItemViewController::didSelectItemViewController()
{
    const auto library = ZQLocalSource::sharedLocalSource();
    reloadContent(zqValuesFromMusicItems(library ? ZQLibraryContent::allAlbums(*library) : ZQMusicItemList()));
}

void ZQMyMacAlbumListItemViewController::reloadContent(const QVariantList &items)
{
    ZQDMSItemViewController::reloadContent(items);
    ZQAlbumsCollectionView *grid = albumsGrid();
    if (!grid)
        return;
    std::vector<std::shared_ptr<ZQMusicItem>> content;
    content.reserve(size_t(items.size()));
    for (const QVariant &value : items)
        if (const auto item = zqMusicItemFromValue(value))
            content.push_back(item);
    // Selected positions of the old list would point at other albums in the new one, so the
    // selection is emptied before the content changes.
    grid->setSelectionIndexes({});
    grid->setContent(content);
    // Called directly because clearing an already empty selection need not emit a signal; the
    // selected items and the control bar must match the new content in either case.
    selectionDidChange();
}

void ZQMyMacAlbumListItemViewController::searchWithQuery(const QString &query)
{
    setSearchQueryKey(query);
}

void ZQMyMacAlbumListItemViewController::clearSearchState()
{
    setSearchQueryKey(QString());
}

void ZQMyMacAlbumListItemViewController::refreshSearch()
{
    ZQControlPanelViewController *panel = controlPanelViewController();
    // Without a control bar the last stored text is applied again.
    setSearchQueryKey(panel ? panel->searchQuery() : m_searchQueryKey);
}

void ZQMyMacAlbumListItemViewController::setSearchQueryKey(const QString &text)
{
    // The text is stored even when there is no library, in which case the page is emptied. An
    // empty text lists every album, which is how clearSearchState restores the full grid.
    m_searchQueryKey = text;
    const auto library = ZQLocalSource::sharedLocalSource();
    if (!library) {
        reloadContent({});
        return;
    }
    reloadContent(zqValuesFromMusicItems(text.isEmpty() ? ZQLibraryContent::allAlbums(*library)
                                                        : ZQLibraryContent::albumsWithName(*library, text)));
}

void ZQMyMacAlbumListItemViewController::selectionDidChange()
{
    ZQAlbumsCollectionView *grid = albumsGrid();
    ZQMusicItemList chosen;
    if (grid) {
        const QVariantList content = contentItems();
        // Grid indexes serve as positions in contentItems(): a selection of 0 and 2 gives the
        // first and third albums. A position without an item is skipped.
        for (qsizetype index : grid->selectionIndexes())
            if (const auto item = zqMusicItemAt(content, int(index)))
                chosen.append(item);
    }
    setSelectedItems(chosen);
    // Comes after setSelectedItems, so that the bar's buttons are worked out from the new
    // selection.
    if (ZQControlPanelViewController *panel = controlPanelViewController())
        panel->updateState();
}

void ZQMyMacAlbumListItemViewController::zqCollectionViewDidDoubleClickItem(ZQCustomCollectionView *view,
                                                                           const ZQIndexSet &)
{
    // The album is taken from songIndex(), not from the indexes passed in, and is fetched before
    // the selection is cleared below.
    const auto item = zqMusicItemAt(contentItems(), songIndex());
    if (!item)
        return;
    if (m_delegate)
        m_delegate->showSubControllerWithItem(this, item);
    if (view)
        view->setSelectionIndexes({});
}

bool ZQMyMacAlbumListItemViewController::collectionViewWriteItemsAtIndexes(ZQCustomCollectionView *,
                                                                          const ZQIndexSet &indexes, QMimeData *data)
{
    QList<int> rows;
    for (qsizetype index : indexes)
        rows.append(int(index));
    return writeItemsAtIndexes(rows, data);
}

void ZQMyMacAlbumListItemViewController::loadMenu()
{
    ZQAlbumsCollectionView *grid = albumsGrid();
    if (!grid)
        return;
    auto *menu = new QMenu(view());
    setViewMenu(menu);
    grid->setMenu(menu);
    QPointer<ZQMyMacAlbumListItemViewController> self(this);
    connect(menu->addAction(qm::localized("HTS_SID_PLAY_THIS_ALBUM")), &QAction::triggered, this, [self] {
        if (self)
            self->menuPlay();
    });
    // This submenu has to stay the second entry, because reloadMenuSpeakers looks for it at
    // position 1 of the menu.
    menu->addMenu(qm::localized("HTS_SID_PLAYON_DIFFERENT_SPEAKER"));
    QMenu *playlists = menu->addMenu(qm::localized("COM_SID_ADD_TO_PLAYLIST"));
    // The playlist entries are brought up to date at each opening, not once when the menu is
    // built.
    connect(playlists, &QMenu::aboutToShow, this, [self, playlists] {
        if (self)
            self->menuNeedsUpdate(playlists);
    });
    refreshSpeakerSubmenuOnOpen(menu);
    refreshSpeakerSubmenu();
}

void ZQMyMacAlbumListItemViewController::reloadMenuSpeakers()
{
    QMenu *menu = viewMenu();
    // A speaker notification can arrive when the menu is not in place; then there is nothing to
    // refill.
    if (!menu || menu->actions().size() < 2 || !menu->actions().at(1)->menu())
        return;
    QPointer<ZQMyMacAlbumListItemViewController> self(this);
    reloadMenuSpeakersWithItem(menu->actions().at(1)->menu(), this, [self](QAction *entry) {
        if (self)
            self->menuSelectSpeaker(entry);
    });
}

void ZQMyMacAlbumListItemViewController::menuPlay()
{
    const auto album = zqMusicItemAt(contentItems(), songIndex());
    if (!album)
        return;
    // The album is expanded into its songs first. If it yields none, replaceQueueAndPlay refuses
    // the empty list and the queue stays as it was.
    ZQMyMacQueueRoads::replaceQueueAndPlay(ZQMyMacQueueRoads::songsOf({album}, ZQLibraryItemKind::Album),
                                           notificationObject(), view());
}

void ZQMyMacAlbumListItemViewController::menuSelectSpeaker(QAction *entry)
{
    playMusicItemAtIndex(songIndex(), ZQLibraryItemKind::Album, entry);
}

// ---- the stack

ZQMyMacAlbumsStackedViewController::ZQMyMacAlbumsStackedViewController(QObject *parent)
    : ZQMyMacBrowseStackedViewController(ZQLibraryItemKind::Album, parent)
{
    setTitle(qm::localized("HTS_SID_MUSIC_ALBUMS"));
}

std::shared_ptr<ZQMyMacAlbumListItemViewController> ZQMyMacAlbumsStackedViewController::albumList() const
{
    return std::dynamic_pointer_cast<ZQMyMacAlbumListItemViewController>(listPage());
}

std::shared_ptr<ZQItemViewController> ZQMyMacAlbumsStackedViewController::makeListPage()
{
    auto page = std::make_shared<ZQMyMacAlbumListItemViewController>();
    // The page reports double-clicks to this stack, whose showSubControllerWithItem opens the
    // album.
    page->setDelegate(this);
    return page;
}

void ZQMyMacAlbumsStackedViewController::prepareSongsPage(ZQMyMacAlbumSongsListViewController &page,
                                                          const std::shared_ptr<ZQMusicItem> &container)
{
    page.setHeaderShown(true);
    page.setBackTitle(qm::localized("HTS_SID_MUSIC_ALBUMS"));
    if (page.albumTitle())
        page.albumTitle()->setText(container->title());
    if (page.artistName())
        page.artistName()->setText(container->artist());
    QLabel *art = page.albumArt();
    if (!art)
        return;
    // The songs page is reused, so the default cover has to replace the previous album's picture
    // before the early return below and before any request is sent. Its 120 by 120 size is twice
    // the label's side of 60, and the label scales it down.
    art->setPixmap(QPixmap::fromImage(qm::ui::imageNamed(QString::fromLatin1(kMyMacAlbumsDefaultCover), QSize(120, 120))));
    if (container->albumThumbnailResource().isEmpty())
        return;
    // A cover that arrives late is taken only while its album is still the one shown.
    const auto item = container;
    // If album B is opened while A's cover is loading, this key still names A but the page's
    // contentKey names B, so A's image is dropped. Going back to the grid does not change
    // contentKey, which is why the callback also tests the top page.
    const QString key = page.contentKey();
    QPointer<QLabel> target(art);
    // Held weakly, so that a pending request does not keep the songs page alive.
    std::weak_ptr<ZQMyMacAlbumSongsListViewController> weakPage = songsPage();
    QPointer<ZQMyMacAlbumsStackedViewController> self(this);
    ZQMusicItem::requestAlbumThumbnailForItem(item, [self, target, weakPage, key](const QImage &image) {
        const auto shown = weakPage.lock();
        if (!self || !target || !shown || shown->contentKey() != key || image.isNull()
            || self->topViewController() != shown)
            return;
        target->setPixmap(QPixmap::fromImage(image));
    });
}
