/*
 * Shows the rows of one server folder, or of a title search in that server, and turns clicks and
 * menu choices on them into navigation or playback. Requests go to the server source, the answers
 * are read back from its collection, and shownList picks the list that showList puts in the table.
 * The search flag and the search key together make that choice, and paging applies the same test
 * so that both stay on one list. The fetching key has to be set before the page is selected,
 * because selecting requests the folder with it. Folder rows branch off at each step: own row
 * view, opened through the delegate, no context menu, not sent as songs.
 */
#include "ui/library/ZQUICSubFolderContentViewController.h"

#include "model/content/ZQMusicItem.h"
#include "model/content/ZQMusicItemsList.h"
#include "model/registry/ZQSpeakersManager.h"
#include "model/sources/ZQDMSSource.h"
#include "model/speaker/ZQSpeaker.h"
#include "platform/Resources.h"
#include "ui/library/ZQDevicesViewController.h"
#include "ui/library/ZQQueueLimit.h"
#include "ui/library/ZQUICPlaybackMenuManager.h"
#include "ui/platform/Anchors.h"
#include "ui/platform/Images.h"
#include "ui/services/ZQBrowsingConstants.h"
#include "ui/services/ZQCPMItemViewController.h"
#include "ui/widgets/ZQCustomColorView.h"
#include "ui/widgets/ZQCustomImageTextCellView.h"
#include "ui/widgets/ZQScrollingTextView.h"
#include "ui/widgets/ZQSongsTableRowView.h"
#include "ui/widgets/tables/ZQSectionedTableViewController.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>

#include <algorithm>

namespace {

constexpr qreal kSubFolderTextPoints = 13;
constexpr int kSubFolderHeaderHeight = 36;
constexpr const char *kSubFolderFolderIcon = "icon_folder";

// What a folder row shows in each column: nothing of its own, the row view spans the row.
class ZQSubFolderBlankCell : public QWidget
{
public:
    explicit ZQSubFolderBlankCell(QWidget *parent) : QWidget(parent)
    {
        setAttribute(Qt::WA_TranslucentBackground);
        hide();
    }
};

} // namespace

ZQUICSubFolderContentViewController::ZQUICSubFolderContentViewController(QObject *parent)
    : ZQDMSBaseSongsViewController(parent)
{
    setClassName(QStringLiteral("ZQDevicesUICSubFolderContentViewController"));
    registerBrowsingCells();
}

ZQUICSubFolderContentViewController::~ZQUICSubFolderContentViewController() = default;

// Null when the page has no source or one of another type, so the methods that send requests test
// the result first.
std::shared_ptr<ZQDMSSource> ZQUICSubFolderContentViewController::dmsSource()
{
    return std::dynamic_pointer_cast<ZQDMSSource>(source());
}

ZQDevicesContentViewController *ZQUICSubFolderContentViewController::delegate() const
{
    return m_delegate;
}

void ZQUICSubFolderContentViewController::setDelegate(ZQDevicesContentViewController *stack)
{
    // Held as a QPointer, so it turns null if the stack is destroyed first; playRow and back test
    // it for that reason.
    m_delegate = stack;
}

void ZQUICSubFolderContentViewController::setBackButtonTitle(const QString &title)
{
    // Stored even when there is no label yet: the label is created in loadView, and viewDidLoad
    // then copies the stored title into it.
    m_backButtonTitle = title;
    if (m_backButton)
        m_backButton->setText(title);
}

QList<ZQDMSBaseSongsViewController::Column> ZQUICSubFolderContentViewController::tableColumns() const
{
    return {{QString(kCheckboxColumnIdentifier), 24},
            {QString(kAlbumArtColumnIdentifier), 36},
            {QString(kSongColumnIdentifier), 320},
            {QString(kArtistColumnIdentifier), 240},
            {QString(kPlaytimeColumnIdentifier), 70}};
}

void ZQUICSubFolderContentViewController::loadView()
{
    ZQDMSBaseSongsViewController::loadView();
    QWidget *root = view();
    QWidget *table = musicItemsTable();
    auto *grid = qobject_cast<QGridLayout *>(root->layout());
    // Leaving here means no back bar is built and m_backButton stays null, which is why the code
    // that sets the title tests it.
    if (!grid || !table)
        return;
    // The back bar above the table; the empty-list cover lies over the table's own host.
    grid->removeWidget(table);
    auto *content = new QWidget(root);
    content->setObjectName(QStringLiteral("contentView"));
    qm::ui::fill(content, table);

    auto *bar = new ZQCustomColorView(root);
    bar->setObjectName(QStringLiteral("backBar"));
    bar->setFixedHeight(kSubFolderHeaderHeight);
    bar->setBackgroundImage(qm::ui::imageNamed(QStringLiteral("tab_06")));
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 0, 8, 0);
    row->setSpacing(6);
    auto *arrow = new QPushButton(QStringLiteral("<"), bar);
    arrow->setObjectName(QStringLiteral("backArrow"));
    arrow->setFlat(true);
    arrow->setFixedSize(24, 24);
    arrow->setStyleSheet(QStringLiteral("color: white; border: none;"));
    m_backButton = new QLabel(bar);
    m_backButton->setObjectName(QStringLiteral("backButton"));
    // A folder title from another server is shown as it is, never as markup.
    m_backButton->setTextFormat(Qt::PlainText);
    m_backButton->setFont(zqRegularGuiFont(kSubFolderTextPoints));
    QPalette palette = m_backButton->palette();
    palette.setColor(QPalette::WindowText, ZQColorStateCellView::defaultNormalTextColor());
    m_backButton->setPalette(palette);
    row->addWidget(arrow);
    row->addWidget(m_backButton, 1);
    grid->addWidget(bar, 0, 0);
    grid->addWidget(content, 1, 0);
    // All spare height goes to the table's row; the bar above keeps its fixed 36.
    grid->setRowStretch(1, 1);

    QPointer<ZQUICSubFolderContentViewController> self(this);
    QObject::connect(arrow, &QPushButton::clicked, this, [self] {
        if (self)
            self->back();
    });
}

void ZQUICSubFolderContentViewController::viewDidLoad()
{
    if (m_backButton)
        m_backButton->setText(m_backButtonTitle);
}

// The cell is returned without a parent, so the caller has to place it in a widget or delete it.
ZQCustomImageTextCellView *ZQUICSubFolderContentViewController::makeTextCell() const
{
    auto *cell = new ZQCustomImageTextCellView;
    cell->setTextAnimation(false);
    if (cell->textView())
        cell->textView()->setTextFont(zqRegularGuiFont(kSubFolderTextPoints));
    return cell;
}

// ---- lists

std::shared_ptr<ZQMusicItemsList> ZQUICSubFolderContentViewController::shownList()
{
    const auto collection = zqServerListCollection(dmsSource());
    if (!collection)
        return nullptr;
    // Both conditions are needed. searchWithQuery sets the key at once, but the flag turns true
    // only when a result is reported, so during a first search the folder is still the list shown.
    if (m_showingSearch && !m_searchQueryKey.isEmpty())
        return collection->musicItemListByFilterID(m_searchQueryKey);
    return collection->musicItemListForKey(contentKey());
}

void ZQUICSubFolderContentViewController::showList(const std::shared_ptr<ZQMusicItemsList> &list)
{
    // A null list, meaning nothing is stored under the key yet, empties the table with 0 of 0
    // items.
    const QVariantList items = list ? zqValuesFromMusicItems(list->items()) : QVariantList();
    loadTableMoreViewForMusicList(items, list ? list->count() : 0, list ? qsizetype(list->totalCount()) : 0);
}

void ZQUICSubFolderContentViewController::didSelectItemViewController()
{
    // The request goes out first, then whatever the collection already holds is shown;
    // didReceiveMusicList redraws the rows when the folder list is reported.
    if (const auto server = dmsSource())
        server->getMusicListInFolder(m_fetchingKey);
    updateContentFromSpeaker(selectedSpeaker());
}

void ZQUICSubFolderContentViewController::updateContentFromSpeaker(const std::shared_ptr<ZQSpeaker> &)
{
    // Returns the page to the folder but keeps the search key and text, so refreshSearch can
    // repeat the search and its result can be shown again. The speaker argument is not needed,
    // since the rows come from the server's collection.
    m_showingSearch = false;
    showList(shownList());
}

void ZQUICSubFolderContentViewController::didReceiveMusicList(const std::shared_ptr<ZQSpeaker> &speaker)
{
    updateContentFromSpeaker(speaker);
    setItemsSelected(false);
}

void ZQUICSubFolderContentViewController::loadNextMusicList()
{
    // Paging starts from the number of rows shown: with 100 rows the next request starts at 99,
    // and with none max(0, -1) gives 0. The maximum is taken while the number is still signed;
    // converted first, -1 would become a huge start index.
    const auto server = dmsSource();
    if (!server)
        return;
    // Overlaps the last row shown; the collection drops the repeat. Never below the first row.
    const quint64 start = quint64(std::max<qsizetype>(0, contentItems().size() - 1));
    // The same test as in shownList, so the page requested belongs to the list on screen. If the
    // two differed, the footer would extend a list the user is not looking at.
    if (m_showingSearch && !m_searchQueryKey.isEmpty())
        server->musicItemsSearchQuery(m_searchText, kMusicItemsSearchQueryCategoryTitle, start, ZQDMSSource::kDefaultCount);
    else
        server->getMusicListInFolder(m_fetchingKey, start, ZQDMSSource::kDefaultCount);
    showList(shownList());
}

// ---- search

void ZQUICSubFolderContentViewController::searchWithQuery(const QString &query)
{
    const auto server = dmsSource();
    if (!server)
        return;
    // Composed from the same text and category as the request below, because shownList finds the
    // result by this key. The plain text is kept beside it, since paging and refreshing have to
    // send the query itself again.
    m_searchQueryKey = ZQDMSSource::composeSearchQuery(query, kMusicItemsSearchQueryCategoryTitle);
    m_searchText = query;
    server->musicItemsSearchQuery(query, kMusicItemsSearchQueryCategoryTitle);
}

void ZQUICSubFolderContentViewController::refreshSearch()
{
    const auto server = dmsSource();
    // The flag is not tested, so a search whose rows were replaced by the folder is repeated too.
    // No start is passed, unlike in loadNextMusicList.
    if (server && !m_searchQueryKey.isEmpty())
        server->musicItemsSearchQuery(m_searchText, kMusicItemsSearchQueryCategoryTitle);
}

void ZQUICSubFolderContentViewController::didReceiveSearchMusicList(const std::shared_ptr<ZQSpeaker> &)
{
    // A result reported after clearSearchState finds an empty key and is dropped; otherwise it
    // would set the flag again and clear the selection in the folder list.
    if (m_searchQueryKey.isEmpty())
        return;
    m_showingSearch = true;
    showList(shownList());
    setItemsSelected(false);
}

void ZQUICSubFolderContentViewController::clearSearchState()
{
    const auto server = dmsSource();
    // The stored result is removed while the key is still set, as the key is the only way to find
    // it. The list is looked up by filter but cleared by its own key. The table is not reloaded
    // here: its rows stay until the next showList.
    if (server && !m_searchQueryKey.isEmpty()) {
        const auto collection = zqServerListCollection(server);
        if (collection)
            if (const auto list = collection->musicItemListByFilterID(m_searchQueryKey))
                collection->clearMusicItemListForKey(list->key());
    }
    m_searchQueryKey.clear();
    m_searchText.clear();
    m_showingSearch = false;
}

// ---- playing

void ZQUICSubFolderContentViewController::playRow(int itemIndex)
{
    const QVariantList content = contentItems();
    if (itemIndex < 0 || itemIndex >= content.size())
        return;
    const auto item = zqMusicItemAt(content, itemIndex);
    if (!item)
        return;
    // Returns even without a delegate, so a folder never reaches the playing code below. The queue
    // limit is asked only after this, since opening a folder queues nothing.
    if (zqIsServerFolder(*item)) {
        if (m_delegate)
            m_delegate->sender(this, item);
        return;
    }
    if (!ZQQueueLimit::admits({item}, view()))
        return;
    // Goes to the selected speaker. The list holds just this song, so playback starts with it
    // whatever the index says.
    playbackMenuManager().playMusicItems({item}, ZQLibraryItemKind::Song, source(), unsigned(itemIndex));
}

void ZQUICSubFolderContentViewController::doubleClickRow(int itemIndex)
{
    playRow(itemIndex);
}

void ZQUICSubFolderContentViewController::menuPlay()
{
    // Folders are left out of the selection: two songs and a folder send two songs, in list order.
    // With one song or none left, playRow handles the selected row instead, and that may open a
    // folder.
    ZQMusicItemList songs;
    for (const auto &item : menuItemsWithSelectedRow())
        if (item && !zqIsServerFolder(*item))
            songs.append(item);
    if (songs.size() <= 1) {
        if (auto *table = songsTable())
            playRow(table->correctedSelectedRow());
        return;
    }
    if (!ZQQueueLimit::admits(songs, view()))
        return;
    playbackMenuManager().playMusicItems(songs, ZQLibraryItemKind::Song, source(), 0);
}

void ZQUICSubFolderContentViewController::menuSelectSpeaker(QAction *entry)
{
    auto *table = songsTable();
    if (!table)
        return;
    const int index = table->correctedSelectedRow();
    const auto item = zqMusicItemAt(contentItems(), index);
    // Folders stop here, and the song has to pass the queue limit before the speaker behind the
    // entry is sent anything.
    if (!item || zqIsServerFolder(*item) || !ZQQueueLimit::admits({item}, view()))
        return;
    playMusicItemAtIndex(index, ZQLibraryItemKind::Song, entry);
}

void ZQUICSubFolderContentViewController::loadMenu()
{
    // The order of the entries matters: reloadTableMenuSpeakers finds the speaker submenu by its
    // position, 1, so a new entry must not be put before it.
    QMenu *menu = ensureMenu();
    menu->clear();
    QPointer<ZQUICSubFolderContentViewController> self(this);
    connect(menu->addAction(qm::localized("Play Song")), &QAction::triggered, this, [self] {
        if (self)
            self->menuPlay();
    });
    QMenu *speakers = menu->addMenu(qm::localized("HTS_SID_PLAYON_DIFFERENT_SPEAKER"));
    const auto items = ZQUICPlaybackMenuManager::speakersManager().speakerItemsList();
    // Two speakers are the least that make sense: the submenu leaves out the selected one, so with
    // a single item it would be empty.
    speakers->menuAction()->setEnabled(items && items->size() >= 2);
    // The speakers may have changed since the menu was built.
    connect(speakers, &QMenu::aboutToShow, this, [self] {
        if (self)
            self->reloadTableMenuSpeakers();
    });
    // Kept in its place but not offered: the playlists hold this computer's songs only, and
    // another server's songs put there could never play.
    menu->addMenu(qm::localized("COM_SID_ADD_TO_PLAYLIST"))->menuAction()->setEnabled(false);
    reloadTableMenuSpeakers();
}

void ZQUICSubFolderContentViewController::reloadTableMenuSpeakers()
{
    QMenu *menu = viewMenu();
    // Checks that the menu exists and that position 1 really holds a submenu before indexing, as
    // this can be called before loadMenu has filled it.
    if (!menu || menu->actions().size() < 2 || !menu->actions().at(1)->menu())
        return;
    const auto items = ZQUICPlaybackMenuManager::speakersManager().speakerItemsList();
    menu->actions().at(1)->setEnabled(items && items->size() >= 2);
    reloadMenuSpeakers();
}

void ZQUICSubFolderContentViewController::back()
{
    if (m_delegate)
        m_delegate->backToUpperList();
}

// ---- table

std::optional<QVariant> ZQUICSubFolderContentViewController::tableViewObjectValue(ZQSectionedTableView *table,
                                                                                   const ZQTableColumn *column, int row)
{
    // The answer for a folder is an optional that holds an empty QVariant, which is not the same
    // as std::nullopt: the column has a value, and it is blank.
    const auto item = zqMusicItemAt(contentItems(), row);
    if (item && zqIsServerFolder(*item))
        return QVariant();
    return ZQDMSBaseSongsViewController::tableViewObjectValue(table, column, row);
}

QWidget *ZQUICSubFolderContentViewController::tableViewViewForTableColumn(ZQSectionedTableView *table,
                                                                         const ZQTableColumn *column, int row)
{
    const auto item = zqMusicItemAt(contentItems(), row);
    if (item && zqIsServerFolder(*item)) {
        // One blank widget serves all folder rows and columns. It belongs to the page's view, and
        // the QPointer turns null with it, so a new one is made if the view is rebuilt.
        if (!m_blankCell)
            m_blankCell = new ZQSubFolderBlankCell(view());
        return m_blankCell;
    }
    return ZQDMSBaseSongsViewController::tableViewViewForTableColumn(table, column, row);
}

std::shared_ptr<qm::ui::TableRowView> ZQUICSubFolderContentViewController::tableViewRowViewForRow(ZQSectionedTableView *table,
                                                                                                  int row)
{
    const auto item = zqMusicItemAt(contentItems(), row);
    // A row without an item takes the base class's path too; only a known folder gets the row view
    // built below.
    if (!item || !zqIsServerFolder(*item))
        return ZQDMSBaseSongsViewController::tableViewRowViewForRow(table, row);
    auto folder = std::make_shared<ZQCustomTableRowView>(QString(kZQItemImageCell));
    folder->setTitle(item->title(), item->albumThumbnail());
    folder->setImage(qm::ui::imageNamed(QString::fromLatin1(kSubFolderFolderIcon)));
    if (ZQCustomImageTextCellView *cell = folder->cell()) {
        cell->setTextAnimation(false);
        if (cell->textView())
            cell->textView()->setTextFont(zqRegularGuiFont(kSubFolderTextPoints));
    }
    folder->setBackgroundColor(Qt::transparent);
    return folder;
}

QMenu *ZQUICSubFolderContentViewController::tableViewMenuForRows(ZQSectionedTableView *table, const QList<int> &rows)
{
    if (rows.isEmpty())
        return nullptr;
    // Only the first row decides. A selection that starts with a song may still contain folders
    // further down, and menuPlay filters those out.
    const int row = rows.first();
    if (table->isGroupRow(row) || table->isFooterView(row))
        return nullptr;
    const auto controller = tableController();
    // The table's own numbering includes group and footer rows, so the row is translated to a
    // content index before the lookup; without a controller it is used as it is.
    const auto item = zqMusicItemAt(contentItems(), controller ? controller->correctedRow(row) : row);
    if (!item || zqIsServerFolder(*item))
        return nullptr;
    return ZQDMSBaseSongsViewController::tableViewMenuForRows(table, rows);
}
