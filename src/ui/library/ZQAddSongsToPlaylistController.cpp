/*
 * Turns a walk through up to three pages of the library into a stored playlist. A page reports a
 * click to the stack through a plain delegate pointer; the stack writes a type, a title or an id
 * into the next page and then pushes it, and that page builds its list from what was written.
 * Types travel partly as translated text, so the text serves as a key between pages. The song page
 * holds the ticks, and the window reaches them through the stack: they must be read before the
 * clean-up shared by both buttons clears them.
 */
#include "ui/library/ZQAddSongsToPlaylistController.h"

#include "model/ZQRequestConstants.h"
#include "model/content/ZQMusicItem.h"
#include "model/content/ZQPlaylist.h"
#include "model/content/ZQPlaylistsManager.h"
#include "model/sources/ZQLocalSource.h"
#include "platform/NotificationCenter.h"
#include "platform/Resources.h"
#include "ui/library/ZQControlPanelViewController.h"
#include "ui/library/ZQLibraryContent.h"
#include "ui/platform/Anchors.h"
#include "ui/platform/Color.h"
#include "ui/platform/Images.h"
#include "ui/services/ZQBrowsingConstants.h"
#include "ui/widgets/ViewCategories.h"
#include "ui/widgets/ZQCustomColorView.h"
#include "ui/widgets/ZQCustomImageTextCellView.h"
#include "ui/widgets/ZQScrollingTextView.h"
#include "ui/widgets/ZQSearchField.h"
#include "ui/widgets/ZQSongsTableRowView.h"
#include "ui/widgets/ZQWindow.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int kAddSongsTopBarHeight = 32;

// A page's bar: a back button and the page's title.
QWidget *addSongsTopBar(QPointer<QPushButton> &back, QPointer<QLabel> &title, const QString &titleName)
{
    auto *bar = new ZQCustomColorView;
    bar->setObjectName(QStringLiteral("topBarView"));
    bar->setFixedHeight(kAddSongsTopBarHeight);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 0, 8, 0);
    // The callers pass QPointer members, since the layout hands both widgets to the bar and they
    // go away with it.
    back = new QPushButton(QStringLiteral("<"));
    back->setObjectName(QStringLiteral("backButton"));
    back->setFlat(true);
    back->setFixedWidth(28);
    qm::ui::setTextColor(back, Qt::white);
    title = new QLabel;
    title->setObjectName(titleName);
    // Album, artist and genre names end up here, so the text must not be read as markup: a name
    // with angle brackets shows letter for letter.
    title->setTextFormat(Qt::PlainText);
    qm::ui::setTextColor(title, Qt::white);
    row->addWidget(back);
    row->addWidget(title, 1);
    return bar;
}

// `inner` under a top bar, as one page view.
QWidget *addSongsPageWithBar(QWidget *bar, QWidget *inner)
{
    auto *page = new ZQCustomColorView;
    // Components run from 0 to 1: 33 / 255.0 is about 0.129, whereas integer division by 255 would
    // give 0.
    page->setBackgroundColor(qm::ui::colorWithRed(33 / 255.0, 34 / 255.0, 35 / 255.0, 1));
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(bar);
    column->addWidget(inner, 1);
    return page;
}

} // namespace

// ---- the type page

ZQSongsTypeViewController::ZQSongsTypeViewController(QObject *parent)
    : ZQTypeListViewController(QStringLiteral("kZQSongsTypeCell"), QStringLiteral("kSongsTypeTableRow"), parent)
{
}

QStringList ZQSongsTypeViewController::types()
{
    // Built on the first call and kept. The strings are keys as well as labels: the stack and the
    // other two pages compare the chosen one with qm::localized() of the same ids. An id changed
    // here alone would match no branch there, and two entries with one translation could not be
    // told apart.
    if (m_types.isEmpty())
        m_types = QStringList{qm::localized("COM_TV_SID_SONGS"), qm::localized("HTS_SID_MUSIC_ALBUMS"),
                              qm::localized("HTS_ARTISTS"), qm::localized("COM_TV_SID_GENRES"),
                              qm::localized("COM_SID_FAVORITES")};
    return m_types;
}

void ZQSongsTypeViewController::typeChosen(const QString &type)
{
    if (m_delegate)
        m_delegate->didSelectSongListType(type);
}

// ---- the item page

ZQSongsTypeItemViewController::ZQSongsTypeItemViewController(QObject *parent) : ZQDMSItemViewController(parent) {}

ZQSongsTypeItemViewController::~ZQSongsTypeItemViewController()
{
    // The table holds plain pointers to this controller, so they are cleared in case it lives
    // longer. If the page view went first, the QPointer is already null.
    if (m_table) {
        m_table->setDelegate(nullptr);
        m_table->setDataSource(nullptr);
    }
}

void ZQSongsTypeItemViewController::loadView()
{
    m_table = new ZQCustomMenuTableView;
    m_table->setObjectName(QStringLiteral("musicItemsTable"));
    // One column of cells: no header row.
    m_table->horizontalHeader()->hide();
    // The call fills m_backButton and m_songTypeTitleText as well as returning the bar, so the
    // connection below depends on it.
    QWidget *page = addSongsPageWithBar(addSongsTopBar(m_backButton, m_songTypeTitleText, QStringLiteral("songTypeTitleText")),
                                        m_table);
    setView(page);
    setMusicItemsTable(m_table);
    // One cell serves every row: tableViewViewForTableColumn() refills it and returns it again. It
    // belongs to the page but to no layout, so it is hidden to keep it from showing on its own in
    // the page's corner.
    m_cell = new ZQCustomImageTextCellView(page);
    m_cell->setTextAnimation(false);
    m_cell->hide();
    QFont font = m_cell->textView()->font();
    font.setPointSize(13);
    m_cell->textView()->setFont(font);
    connect(m_backButton, &QPushButton::clicked, this, &ZQSongsTypeItemViewController::backButtonClicked);
}

void ZQSongsTypeItemViewController::loadViewConnections()
{
    // The table exists only after loadView(), so the view comes first. m_connected then lets later
    // calls return without wiring the table again.
    loadViewIfNeeded();
    if (m_connected)
        return;
    m_connected = true;
    // The table keeps the action below, so the action holds a guarded pointer and does nothing
    // once the controller is gone.
    QPointer<ZQSongsTypeItemViewController> self(this);
    m_table->setDataSource(this);
    m_table->setDelegate(this);
    m_table->setDoubleAction([self](ZQSectionedTableView *) {
        if (self)
            self->selectItem();
    });
    m_table->registerRowViewForIdentifier(QStringLiteral("kSongsTypeItemTableRow"),
                                          [] { return std::make_shared<ZQSongsTableRowView>(); });
    const QImage background = qm::ui::imageNamed(QStringLiteral("listItem_bg"));
    // The same picture for both alternations makes odd and even rows look alike.
    m_table->setCustomAlternatingBackgroundImages({background, background});
}

void ZQSongsTypeItemViewController::setSearchQueryKey(const QString &key)
{
    // New searches, cleared searches and refreshes all pass through here. The key is stored as
    // typed and trimmed only when the list is built.
    m_searchQueryKey = key;
    didSelectItemViewController();
}

void ZQSongsTypeItemViewController::refreshSearch()
{
    ZQControlPanelViewController *panel = controlPanelViewController();
    // Without a search field to read, the last key is used again, so a refresh still rebuilds the
    // list with the same filter.
    setSearchQueryKey(panel && panel->searchField() ? panel->searchQuery() : m_searchQueryKey);
}

void ZQSongsTypeItemViewController::didSelectItemViewController()
{
    const auto library = ZQLocalSource::sharedLocalSource();
    // The title label is made in loadView(). A key set before that is kept, and the listing waits
    // for a later call.
    if (!library || !m_songTypeTitleText)
        return;
    // The title on the bar is the page's only record of its type, which is why the stack sets the
    // label before pushing the page.
    const QString type = m_songTypeTitleText->text();
    // A query of spaces alone counts as no query and lists everything; " rock " searches for
    // "rock".
    const QString key = m_searchQueryKey.trimmed();
    ZQMusicItemList items;
    if (type == qm::localized("HTS_SID_MUSIC_ALBUMS")) {
        items = key.isEmpty() ? ZQLibraryContent::allAlbums(*library) : ZQLibraryContent::albumsWithName(*library, key);
    } else if (type == qm::localized("HTS_ARTISTS")) {
        items = key.isEmpty() ? ZQLibraryContent::allArtists(*library) : ZQLibraryContent::artistsWithName(*library, key);
    } else if (type == qm::localized("COM_TV_SID_GENRES")) {
        // The library has no genre search: the genres are filtered here, literally.
        for (const auto &genre : ZQLibraryContent::allGenres(*library))
            if (genre && (key.isEmpty() || genre->title().contains(key, Qt::CaseInsensitive)))
                items.append(genre);
    } else if (type == qm::localized("COM_TV_SID_SONGS")) {
        // The search key plays no part for songs and favourites. The stack opens both on the song
        // page instead of this one.
        items = ZQLibraryContent::allSongs(*library);
    } else if (type == qm::localized("COM_SID_FAVORITES")) {
        items = ZQLibraryContent::favorites(*library);
    } else {
        // A title that matches no type leaves the present list and table as they are.
        return;
    }
    // The table's row callbacks read contentItems(), so the new values must be in place before the
    // table reloads.
    reloadContent(zqValuesFromMusicItems(items));
    m_table->reloadData();
}

QWidget *ZQSongsTypeItemViewController::responderView() const
{
    return m_table;
}

void ZQSongsTypeItemViewController::selectItem()
{
    if (!m_table)
        return;
    const int row = m_table->correctedSelectedRow();
    // A row with no item behind it ends the call here. The shared pointer also keeps the item
    // alive while the delegate changes pages.
    const auto item = zqMusicItemAt(contentItems(), row);
    if (!item)
        return;
    if (m_delegate)
        m_delegate->showSongsOfItem(this, item);
    // Cleared so that the item is not still selected when the user comes back to this page.
    m_table->deselectAll();
}

void ZQSongsTypeItemViewController::backButtonClicked()
{
    if (m_delegate)
        m_delegate->songTypeItemListControllerDidPressBackButton(this);
}

int ZQSongsTypeItemViewController::numberOfRowsInTableView(ZQSectionedTableView *)
{
    return int(contentItems().size());
}

QWidget *ZQSongsTypeItemViewController::tableViewViewForTableColumn(ZQSectionedTableView *, const ZQTableColumn *, int row)
{
    const auto item = zqMusicItemAt(contentItems(), row);
    if (!item)
        return nullptr;
    // The cell still holds the previous row's text and picture, so both must be set again for this
    // row.
    m_cell->textView()->setText(item->title());
    m_cell->setTextAnimation(false);
    if (QLabel *image = m_cell->imageView()) {
        // The item's own picture at once, its fetched cover when that comes.
        QPointer<ZQSongsTypeItemViewController> self(this);
        // An empty result from cover() falls back to the item's thumbnail. When the callback runs
        // it only repaints; the row is then asked for again and the cover is looked up anew.
        const QImage cover = m_covers
                                 .cover(item, [self] {
                                     if (self && self->m_table)
                                         self->m_table->viewport()->update();
                                 })
                                 .value_or(item->albumThumbnail());
        // The picture is fitted into 29 by 29 inside a row of 33, leaving 4 to spare; a 600 by 300
        // cover becomes 29 by 14. With no image an empty pixmap is set, or the shared cell would
        // show the previous row's cover.
        image->setPixmap(cover.isNull() ? QPixmap()
                                        : QPixmap::fromImage(cover.scaled(29, 29, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    }
    return m_cell;
}

std::shared_ptr<qm::ui::TableRowView> ZQSongsTypeItemViewController::tableViewRowViewForRow(ZQSectionedTableView *table, int)
{
    // The identifier must be the one registered in loadViewConnections().
    auto row = table->makeRowViewWithIdentifier(QStringLiteral("kSongsTypeItemTableRow"));
    if (row)
        row->setBackgroundColor(Qt::transparent);
    return row;
}

std::optional<double> ZQSongsTypeItemViewController::tableViewHeightOfRow(ZQSectionedTableView *, int row)
{
    return zqMusicItemAt(contentItems(), row) ? kItemRowHeight : kTextRowHeight;
}

void ZQSongsTypeItemViewController::tableViewSelectionDidChange(ZQSectionedTableView *)
{
    // Rebuilt from the table's rows at each change, skipping rows without an item. The panel is
    // updated last, because it asks its delegate for the button states that follow from the
    // selection.
    ZQMusicItemList chosen;
    if (m_table)
        for (int row : m_table->selectedRowIndexes())
            if (const auto item = zqMusicItemAt(contentItems(), row))
                chosen.append(item);
    ZQItemViewController::setSelectedItems(chosen);
    if (ZQControlPanelViewController *panel = controlPanelViewController())
        panel->updateState();
}

// ---- the song page

ZQAddSongsSongItemViewController::ZQAddSongsSongItemViewController(QObject *parent) : ZQDMSBaseSongsViewController(parent) {}

QList<ZQDMSBaseSongsViewController::Column> ZQAddSongsSongItemViewController::tableColumns() const
{
    return {{QString(kCheckboxColumnIdentifier), 24}, {QString(kAlbumArtColumnIdentifier), 36},
            {QString(kSongColumnIdentifier), 220},    {QString(kAlbumColumnIdentifier), 160},
            {QString(kSongNumberIdentifier), 40},     {QString(kArtistColumnIdentifier), 160},
            {QString(kPlaytimeColumnIdentifier), 70}};
}

void ZQAddSongsSongItemViewController::loadView()
{
    ZQDMSBaseSongsViewController::loadView();
    // The base class's view has to be fetched before setView() replaces it with the page that
    // wraps it.
    QWidget *songs = view();
    setView(addSongsPageWithBar(addSongsTopBar(m_backButton, m_backItemText, QStringLiteral("backItemText")), songs));
    connect(m_backButton, &QPushButton::clicked, this, &ZQAddSongsSongItemViewController::backButtonClicked);
}

void ZQAddSongsSongItemViewController::didSelectItemViewController()
{
    const auto library = ZQLocalSource::sharedLocalSource();
    if (!library)
        return;
    ZQMusicItemList songs;
    // A stand-alone item carrying just the id is enough to name the album, artist or genre. For
    // songs and favourites it is not used, so an id left from an earlier visit does not matter.
    ZQMusicItem container;
    container.setContentId(m_parentContentID);
    // The type comes in two forms: translated text when the stack came straight from the type
    // page, and an item type constant when it came from an item. An unknown type keeps the present
    // list.
    if (m_parentItemType == qm::localized("COM_TV_SID_SONGS"))
        songs = ZQLibraryContent::allSongs(*library);
    else if (m_parentItemType == qm::localized("COM_SID_FAVORITES"))
        songs = ZQLibraryContent::favorites(*library);
    else if (m_parentItemType == kAlbumsMusicItemType)
        songs = ZQLibraryContent::songsOfContainer(*library, ZQLibraryItemKind::Album, container);
    else if (m_parentItemType == kArtistsMusicItemType)
        songs = ZQLibraryContent::songsOfContainer(*library, ZQLibraryItemKind::Artist, container);
    else if (m_parentItemType == kGenresMusicItemType)
        songs = ZQLibraryContent::songsOfContainer(*library, ZQLibraryItemKind::Genre, container);
    else
        return;
    reloadContent(zqValuesFromMusicItems(songs));
}

void ZQAddSongsSongItemViewController::setSelectedItems(const ZQMusicItemList &items)
{
    // Ticked first stays first: the songs kept from before in their order, then the new ones.
    QSet<const ZQMusicItem *> now;
    // Songs are matched by object, not by title or id, so a second object for the same song counts
    // as another song.
    for (const auto &item : items)
        now.insert(item.get());
    ZQMusicItemList ordered;
    QSet<const ZQMusicItem *> placed;
    // With C then A ticked and A, B, C passed in, this loop places C and A, and the next one adds
    // B: C, A, B. A song missing from the new list is dropped here.
    for (const auto &item : selectedItems())
        if (now.contains(item.get()) && !placed.contains(item.get())) {
            ordered.append(item);
            placed.insert(item.get());
        }
    for (const auto &item : items)
        if (!placed.contains(item.get())) {
            ordered.append(item);
            placed.insert(item.get());
        }
    ZQDMSBaseSongsViewController::setSelectedItems(ordered);
}

void ZQAddSongsSongItemViewController::createPlaylist(const QString &name)
{
    const std::shared_ptr<ZQSource> library = ZQLocalSource::sharedLocalSource();
    ZQPlaylistsManager::sharedInstance().addPlaylist(ZQPlaylist::playlistWithName(name, selectedItems(), library));
}

void ZQAddSongsSongItemViewController::resetSelection()
{
    if (!selectedItems().isEmpty())
        setItemsSelected(false);
}

void ZQAddSongsSongItemViewController::backButtonClicked()
{
    // The ticks are given up before the page is left, so songs ticked in one album are not carried
    // into the next.
    setItemsSelected(false);
    if (m_backdelegate)
        m_backdelegate->controllerDidPressBackButton(this);
}

// ---- the stack

ZQAddSongsStackedViewController::ZQAddSongsStackedViewController(QObject *parent)
    : ZQLocalSourceStackedViewController(parent)
{
    setTitle(qm::localized("HTS_SID_ADD_SONGS"));
}

ZQAddSongsStackedViewController::~ZQAddSongsStackedViewController()
{
    // The pages are null if loadView() never ran. They are shared through the accessors and may
    // outlive the stack, so their plain pointers back to it are cleared.
    if (m_typePage)
        m_typePage->setDelegate(nullptr);
    if (m_itemPage)
        m_itemPage->setDelegate(nullptr);
    if (m_songPage)
        m_songPage->setBackdelegate(nullptr);
    setViewControllers({});
}

void ZQAddSongsStackedViewController::loadView()
{
    ZQLocalSourceStackedViewController::loadView();
    m_typePage = std::make_shared<ZQSongsTypeViewController>();
    m_itemPage = std::make_shared<ZQSongsTypeItemViewController>();
    m_songPage = std::make_shared<ZQAddSongsSongItemViewController>();
    for (const auto &page : {std::static_pointer_cast<ZQItemViewController>(m_typePage),
                             std::static_pointer_cast<ZQItemViewController>(m_itemPage),
                             std::static_pointer_cast<ZQItemViewController>(m_songPage)}) {
        page->setParentViewController(this);
        // The views are loaded now rather than at the push, because the stack writes into their
        // title labels before pushing them.
        page->loadViewIfNeeded();
    }
    m_typePage->setDelegate(this);
    m_itemPage->setDelegate(this);
    m_songPage->setBackdelegate(this);
    // Pushed first, the type page becomes the root that finish() returns to.
    pushItemViewController(m_typePage);
}

void ZQAddSongsStackedViewController::didSelectSongListType(const QString &type)
{
    // These two types need no album, artist or genre to choose from, so the item page is skipped.
    if (type == qm::localized("COM_TV_SID_SONGS") || type == qm::localized("COM_SID_FAVORITES")) {
        m_songPage->setParentItemType(type);
        m_songPage->backItemText()->setText(type);
        pushItemViewController(m_songPage);
        return;
    }
    m_itemPage->songTypeTitleText()->setText(type);
    pushItemViewController(m_itemPage);
}

void ZQAddSongsStackedViewController::showSongsOfItem(ZQSongsTypeItemViewController *, const std::shared_ptr<ZQMusicItem> &item)
{
    if (!item)
        return;
    // The type must be the album, artist or genre constant, as the song page lists nothing new for
    // other values. All three settings are made before the push, so the page finds them when it
    // lists.
    m_songPage->setParentItemType(item->type());
    m_songPage->backItemText()->setText(item->title());
    m_songPage->setParentContentID(item->contentId());
    pushItemViewController(m_songPage);
}

void ZQAddSongsStackedViewController::songTypeItemListControllerDidPressBackButton(ZQSongsTypeItemViewController *)
{
    popItemViewController();
}

void ZQAddSongsStackedViewController::controllerDidPressBackButton(ZQAddSongsSongItemViewController *)
{
    popItemViewController();
}

void ZQAddSongsStackedViewController::createPlaylistWithName(const QString &name)
{
    // This reads the song page even when another page is on top. After Back its ticks are gone, so
    // OK on an earlier page stores an empty playlist.
    m_songPage->createPlaylist(name);
}

void ZQAddSongsStackedViewController::resetSelection()
{
    m_songPage->resetSelection();
}

bool ZQAddSongsStackedViewController::shouldShowSearchControls()
{
    // Until loadView() has run the item page is null, and the first test keeps a null from passing
    // as the page on top.
    return m_itemPage && topViewController() == m_itemPage;
}

// ---- the window

ZQAddSongsToPlaylistController::ZQAddSongsToPlaylistController(QObject *parent) : QObject(parent)
{
    // The window has no parent widget, so the destructor deletes it.
    m_window = new ZQWindow;
    m_window->setObjectName(QStringLiteral("ZQAddSongsToPlaylistController"));
    m_window->customize();
    m_window->resize(kAddSongsWindowWidth, kAddSongsWindowHeight);
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    m_windowTitle = new QLabel;
    m_windowTitle->setObjectName(QStringLiteral("windowTitle"));
    m_windowTitle->setTextFormat(Qt::PlainText);
    m_windowTitle->setAlignment(Qt::AlignCenter);
    qm::ui::setTextColor(m_windowTitle, Qt::white);
    auto *mainView = new QWidget;
    mainView->setObjectName(QStringLiteral("mainView"));
    auto *buttons = new QHBoxLayout;
    m_cancelButton = new QPushButton;
    m_cancelButton->setObjectName(QStringLiteral("cancelButton"));
    m_okButton = new QPushButton;
    m_okButton->setObjectName(QStringLiteral("okButton"));
    buttons->addStretch();
    buttons->addWidget(m_cancelButton);
    buttons->addWidget(m_okButton);
    column->addWidget(m_windowTitle);
    column->addWidget(mainView, 1);
    column->addLayout(buttons);
    m_window->setContentView(content);

    m_okButton->setText(qm::localized("COM_TV_SID_OK"));
    m_cancelButton->setText(qm::localized("COM_SID_CANCEL"));
    m_windowTitle->setText(qm::localized("HTS_SID_ADD_SONGS"));
    // Named for the window manager too; the heading says it inside.
    m_window->setWindowTitle(m_windowTitle->text());
    m_window->titleBar()->setDrawsTitle(false);
    m_stack = std::make_shared<ZQAddSongsStackedViewController>();
    // The stack's view and pages must exist before the view is placed in the window and the first
    // page is told it is selected.
    m_stack->loadViewIfNeeded();
    qm::ui::fill(mainView, m_stack->view());
    m_stack->didSelectItemViewController();
    m_okButton->setEnabled(true);
    connect(m_okButton, &QPushButton::clicked, this, &ZQAddSongsToPlaylistController::okButtonAction);
    connect(m_cancelButton, &QPushButton::clicked, this, &ZQAddSongsToPlaylistController::closeWindow);
}

ZQAddSongsToPlaylistController::~ZQAddSongsToPlaylistController()
{
    // The stack's view is taken out of the window first, so that deleting the window does not
    // destroy it as a child. The controllers then go while the window still stands.
    if (m_stack && m_stack->view())
        m_stack->view()->setParent(nullptr);
    m_stack.reset();
    delete m_window.data();
}

void ZQAddSongsToPlaylistController::showWindow()
{
    m_window->show();
    m_window->raise();
}

void ZQAddSongsToPlaylistController::finish()
{
    // Editing ends before the pages change under the focused widget.
    if (QWidget *focused = m_window->focusWidget())
        focused->clearFocus();
    m_stack->resetSelection();
    m_stack->popToRootViewController();
    // Posted after OK and Cancel alike and with no data, so a receiver cannot tell from it whether
    // a playlist was stored.
    qm::NotificationCenter::defaultCenter().post(QString(kZQSongsToAddToPlaylistSelectedNotification));
    m_window->close();
}

void ZQAddSongsToPlaylistController::okButtonAction()
{
    // The playlist must be made first, since finish() clears the ticks it is built from.
    m_stack->createPlaylistWithName(m_playlistName);
    finish();
}

void ZQAddSongsToPlaylistController::closeWindow()
{
    finish();
}
