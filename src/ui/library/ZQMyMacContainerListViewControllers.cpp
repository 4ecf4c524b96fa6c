/*
 * One list controller serves artists, genres and folders, with m_kind choosing the library query,
 * the columns, the row identifier and the titles. Full listings and search results both end in
 * reloadContent, and a selected row is later used as an index into contentItems to find its
 * container again. Opening a row hands that container to the delegate, which is the owning stack;
 * the menu instead expands it to songs or sends it to a speaker. The stack classes at the end
 * build their page and make themselves its delegate before handing it to the shared stack code.
 */
#include "ui/library/ZQMyMacContainerListViewControllers.h"

#include "model/content/ZQMusicItem.h"
#include "model/sources/ZQLocalSource.h"
#include "platform/Resources.h"
#include "ui/library/ZQLibraryContent.h"
#include "ui/platform/Images.h"
#include "ui/services/ZQBrowsingConstants.h"
#include "ui/widgets/ZQCustomImageTextCellView.h"
#include "ui/widgets/ZQSongsTableRowView.h"
#include "ui/widgets/tables/ZQCustomMenuTableView.h"

#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPixmap>

namespace {

// Used for the artist rows and for the back title of an artist's songs page, so both show the same
// shortened name.
constexpr int kMyMacContainerNameLimit = 80;
constexpr const char *kMyMacFolderIcon = "icon_folder_01";

} // namespace

// ---- the list page

ZQMyMacContainerListItemViewController::ZQMyMacContainerListItemViewController(ZQLibraryItemKind kind, QObject *parent)
    : ZQDMSBaseSongsViewController(parent), m_kind(kind)
{
}

ZQMyMacContainerListItemViewController::~ZQMyMacContainerListItemViewController() = default;

QString ZQMyMacContainerListItemViewController::rowIdentifier() const
{
    // The same identifier is used to register the row view in connectViews and to request it in
    // tableViewRowViewForRow, so both must go through this method. Genre falls to the default and
    // shares the song table's identifier.
    switch (m_kind) {
    case ZQLibraryItemKind::Artist: return QStringLiteral("kArtistsTableRow");
    case ZQLibraryItemKind::Folder: return QStringLiteral("kFoldersTableRow");
    default: return QString(kSongTableRow);
    }
}

QString ZQMyMacContainerListItemViewController::playTitle() const
{
    // Genre is the default here, so a further kind would also read "Play Genre" until it gets its
    // own case.
    switch (m_kind) {
    case ZQLibraryItemKind::Artist: return qm::localized("Play Artist");
    case ZQLibraryItemKind::Folder: return qm::localized("Play Folder");
    default: return qm::localized("Play Genre");
    }
}

QList<ZQDMSBaseSongsViewController::Column> ZQMyMacContainerListItemViewController::tableColumns() const
{
    // Genres are text only; artists and folders show a picture before the name.
    if (m_kind == ZQLibraryItemKind::Genre)
        return {{QString(kSongColumnIdentifier), 700}};
    return {{QString(kAlbumArtColumnIdentifier), 36}, {QString(kSongColumnIdentifier), 700}};
}

void ZQMyMacContainerListItemViewController::connectViews()
{
    // The base runs first and the table is asked for only afterwards; without a table the styling
    // and the row registration are skipped.
    ZQDMSBaseSongsViewController::connectViews();
    ZQCustomMenuTableView *table = musicItemsTable();
    if (!table)
        return;
    // One name a row: no header, no check boxes.
    table->horizontalHeader()->hide();
    // Only the songs table class has this setting, so a table of another class skips the step and
    // still gets its row view registered.
    if (auto *songs = qobject_cast<ZQMusicItemsTableView *>(table))
        songs->setFirstColumnType(0);
    table->registerRowViewForIdentifier(rowIdentifier(), [] { return std::make_shared<ZQSongsTableRowView>(); });
    // The same image goes in for both alternating backgrounds, so odd and even rows look alike. If
    // the image cannot be loaded, the table's background setting is left as it was.
    const QImage rowImage = qm::ui::imageNamed(QStringLiteral("listItem_bg"));
    if (!rowImage.isNull())
        table->setCustomAlternatingBackgroundImages({rowImage, rowImage});
}

void ZQMyMacContainerListItemViewController::didSelectItemViewController()
{
    // Without a library, or for a kind not listed, items stays empty and the reload below still
    // runs, so rows from an earlier listing do not linger. m_searchQueryKey is left alone, which
    // lets refreshSearch apply the text again later.
    const auto library = ZQLocalSource::sharedLocalSource();
    ZQMusicItemList items;
    if (library) {
        switch (m_kind) {
        case ZQLibraryItemKind::Artist: items = ZQLibraryContent::allArtists(*library); break;
        case ZQLibraryItemKind::Genre: items = ZQLibraryContent::allGenres(*library); break;
        case ZQLibraryItemKind::Folder: items = ZQLibraryContent::allFolders(*library); break;
        default: break;
        }
    }
    reloadContent(zqValuesFromMusicItems(items));
}

QString ZQMyMacContainerListItemViewController::textForColumn(const QString &identifier, const ZQMusicItem &item) const
{
    if (identifier != kSongColumnIdentifier)
        return ZQDMSBaseSongsViewController::textForColumn(identifier, item);
    // Only the displayed text is cut. The item keeps its full title, so opening, playing and
    // searching do not depend on the limit.
    if (m_kind == ZQLibraryItemKind::Artist)
        return ZQMyMacQueueRoads::cutName(item.title(), kMyMacContainerNameLimit);
    return item.title();
}

QWidget *ZQMyMacContainerListItemViewController::tableViewViewForTableColumn(ZQSectionedTableView *table,
                                                                            const ZQTableColumn *column, int row)
{
    // The base builds the cell for each kind and column; this override only swaps the picture in
    // the folder list's picture column.
    QWidget *cell = ZQDMSBaseSongsViewController::tableViewViewForTableColumn(table, column, row);
    if (m_kind != ZQLibraryItemKind::Folder || !column || column->identifier() != kAlbumArtColumnIdentifier)
        return cell;
    const auto item = zqMusicItemAt(contentItems(), row);
    auto *picture = qobject_cast<QLabel *>(cell);
    // A cell that is not a QLabel, a row without an item or an item of another type keeps whatever
    // the base put there.
    if (item && picture && item->type() == kFolderMusicItemType) {
        // Loaded once, when the first folder row needs it, and shared by later rows. It has to
        // stay inside the function: a QPixmap needs the running GUI application, which does not
        // exist yet when file-level statics are built.
        static const QPixmap folderIcon = QPixmap::fromImage(qm::ui::imageNamed(QString::fromLatin1(kMyMacFolderIcon), QSize(29, 29)));
        picture->setPixmap(folderIcon);
    }
    return cell;
}

std::shared_ptr<qm::ui::TableRowView> ZQMyMacContainerListItemViewController::tableViewRowViewForRow(ZQSectionedTableView *table,
                                                                                                   int)
{
    // A null row view is passed on to the caller as it is; only an existing one has its colour
    // set.
    auto row = table->makeRowViewWithIdentifier(rowIdentifier());
    if (row)
        row->setBackgroundColor(Qt::transparent);
    return row;
}

void ZQMyMacContainerListItemViewController::searchWithQuery(const QString &query)
{
    setSearchQueryKey(query);
}

void ZQMyMacContainerListItemViewController::clearSearchState()
{
    // Clearing is a search for empty text, which setSearchQueryKey turns into the full listing.
    setSearchQueryKey(QString());
}

void ZQMyMacContainerListItemViewController::refreshSearch()
{
    ZQControlPanelViewController *panel = controlPanelViewController();
    // The control panel's current text wins over the stored one. With no panel the last stored
    // text is searched again, for example after didSelectItemViewController has listed everything.
    setSearchQueryKey(panel ? panel->searchQuery() : m_searchQueryKey);
}

void ZQMyMacContainerListItemViewController::setSearchQueryKey(const QString &text)
{
    // Stored before the early return, so the text is remembered even for genres or while there is
    // no library.
    m_searchQueryKey = text;
    const auto library = ZQLocalSource::sharedLocalSource();
    // Genres ignore the text and show the full list. A missing library takes the same way and ends
    // with an empty list. The text is not trimmed, so a single space still counts as a search for
    // artists and folders.
    if (text.isEmpty() || !library || m_kind == ZQLibraryItemKind::Genre) {
        didSelectItemViewController();
        return;
    }
    // Genre has already returned above, so what is not Artist is searched as a folder; a new kind
    // would need its own branch.
    const ZQMusicItemList found = m_kind == ZQLibraryItemKind::Artist ? ZQLibraryContent::artistsWithName(*library, text)
                                                                      : ZQLibraryContent::foldersWithName(*library, text);
    reloadContent(zqValuesFromMusicItems(found));
}

void ZQMyMacContainerListItemViewController::doubleClickRow(int)
{
    // The row passed in is ignored; the table's selected row decides what opens, which gives the
    // double-click and Return the same path.
    openSelectedContainer();
}

void ZQMyMacContainerListItemViewController::openSelectedContainer()
{
    ZQCustomMenuTableView *table = musicItemsTable();
    if (!table)
        return;
    // The row must fall inside the current contents: with 5 items, 0 to 4 are accepted, while -1
    // and 5 do nothing.
    const int index = table->correctedSelectedRow();
    if (index < 0 || index >= contentItems().size())
        return;
    const auto item = zqMusicItemAt(contentItems(), index);
    if (!item)
        return;
    // The delegate is held by a QPointer, so it reads as null once the stack is destroyed. The
    // selection is cleared afterwards, whether or not there was a delegate to open the page.
    if (m_delegate)
        m_delegate->showSubControllerWithItem(this, item);
    setItemsSelected(false);
}

void ZQMyMacContainerListItemViewController::loadMenu()
{
    QMenu *menu = ensureMenu();
    // Emptied first, so loading the menu again does not add the entries a second time.
    menu->clear();
    QPointer<ZQMyMacContainerListItemViewController> self(this);
    connect(menu->addAction(playTitle()), &QAction::triggered, this, [self] {
        if (self)
            self->menuPlay();
    });
    menu->addMenu(qm::localized("HTS_SID_PLAYON_DIFFERENT_SPEAKER"));
    QMenu *playlists = menu->addMenu(qm::localized("COM_SID_ADD_TO_PLAYLIST"));
    // The playlist submenu is brought up to date each time it is about to open, not when the menu
    // is built.
    connect(playlists, &QMenu::aboutToShow, this, [self, playlists] {
        if (self)
            self->menuNeedsUpdate(playlists);
    });
    // Comes last, after the speaker submenu has been added to the menu.
    refreshSpeakerSubmenu();
}

void ZQMyMacContainerListItemViewController::menuPlay()
{
    const auto container = itemAtSelectedRow();
    if (!container)
        return;
    // The row holds a container, so it is expanded to its songs according to m_kind before the
    // queue is replaced.
    ZQMyMacQueueRoads::replaceQueueAndPlay(ZQMyMacQueueRoads::songsOf({container}, m_kind), notificationObject(), view());
}

void ZQMyMacContainerListItemViewController::menuSelectSpeaker(QAction *entry)
{
    if (ZQCustomMenuTableView *table = musicItemsTable())
        playMusicItemAtIndex(table->correctedSelectedRow(), m_kind, entry);
}

// ---- the stacks

ZQMyMacArtistsStackedViewController::ZQMyMacArtistsStackedViewController(QObject *parent)
    : ZQMyMacBrowseStackedViewController(ZQLibraryItemKind::Artist, parent)
{
    setTitle(qm::localized("HTS_ARTISTS"));
}

std::shared_ptr<ZQMyMacContainerListItemViewController> ZQMyMacArtistsStackedViewController::artistsList() const
{
    // Null when there is no list page yet, or when it is of another class; callers must check.
    return std::dynamic_pointer_cast<ZQMyMacContainerListItemViewController>(listPage());
}

std::shared_ptr<ZQItemViewController> ZQMyMacArtistsStackedViewController::makeListPage()
{
    auto page = std::make_shared<ZQMyMacArtistsListItemViewController>();
    // Without the delegate a double-click would open nothing. The page keeps only a QPointer to
    // the stack, so the two do not own each other.
    page->setDelegate(this);
    return page;
}

void ZQMyMacArtistsStackedViewController::prepareSongsPage(ZQMyMacAlbumSongsListViewController &page,
                                                           const std::shared_ptr<ZQMusicItem> &container)
{
    page.setHeaderShown(false);
    // The container is read without a check, so it must not be null.
    page.setBackTitle(ZQMyMacQueueRoads::cutName(container->title(), kMyMacContainerNameLimit));
}

ZQMyMacGenresStackedViewController::ZQMyMacGenresStackedViewController(QObject *parent)
    : ZQMyMacBrowseStackedViewController(ZQLibraryItemKind::Genre, parent)
{
    setTitle(qm::localized("COM_TV_SID_GENRES"));
}

std::shared_ptr<ZQMyMacContainerListItemViewController> ZQMyMacGenresStackedViewController::genresList() const
{
    return std::dynamic_pointer_cast<ZQMyMacContainerListItemViewController>(listPage());
}

std::shared_ptr<ZQItemViewController> ZQMyMacGenresStackedViewController::makeListPage()
{
    // This stack does not override prepareSongsPage, so its songs page gets no shortened back
    // title from here, unlike the artists' one.
    auto page = std::make_shared<ZQMyPcGenresListItemViewController>();
    page->setDelegate(this);
    return page;
}

ZQMyMacFoldersStackedViewController::ZQMyMacFoldersStackedViewController(QObject *parent)
    : ZQMyMacBrowseStackedViewController(ZQLibraryItemKind::Folder, parent)
{
    setTitle(qm::localized("COM_EBD_MOBILE_FOLDERS"));
}

std::shared_ptr<ZQMyMacContainerListItemViewController> ZQMyMacFoldersStackedViewController::artistsList() const
{
    // Returns the folder list page, in spite of the method's name.
    return std::dynamic_pointer_cast<ZQMyMacContainerListItemViewController>(listPage());
}

std::shared_ptr<ZQItemViewController> ZQMyMacFoldersStackedViewController::makeListPage()
{
    auto page = std::make_shared<ZQMyMacFoldersListItemViewController>();
    page->setDelegate(this);
    return page;
}
