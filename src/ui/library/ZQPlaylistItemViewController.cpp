/*
 * Shows the stored playlists as a one-column table and lets the user open, play, drag, delete,
 * rename and create them. Every change of content ends in didSelectItemViewController, which
 * rebuilds m_playlists from the store through the search text and then reloads the table; row
 * numbers index that filtered list, not the store. Create and rename share one name field and one
 * pop-up, told apart by m_namePopup, and both pass the name through checkedName. A new name goes
 * on to the add-songs window, whose notification closes its modal session and refreshes the list.
 * The view must be loaded before loadViewConnections wires the table, menu and observers.
 */
#include "ui/library/ZQPlaylistItemViewController.h"

#include "model/ZQRequestConstants.h"
#include "model/content/ZQMusicItem.h"
#include "model/content/ZQPlaylist.h"
#include "model/content/ZQPlaylistsManager.h"
#include "model/content/ZQQueuelist.h"
#include "model/speaker/ZQSpeaker.h"
#include "platform/Archive.h"
#include "platform/Dispatch.h"
#include "platform/Resources.h"
#include "ui/library/ZQAddSongsToPlaylistController.h"
#include "ui/library/ZQPlaylistNameForm.h"
#include "ui/library/ZQPlaylistNameRule.h"
#include "ui/library/ZQQueueLimit.h"
#include "ui/library/ZQUICPlaybackMenuManager.h"
#include "ui/platform/Anchors.h"
#include "ui/platform/Color.h"
#include "ui/platform/DragTypes.h"
#include "ui/platform/Images.h"
#include "ui/shell/ZQPlaylistsCell.h"
#include "ui/shell/ZQPlaylistsLink.h"
#include "ui/widgets/MiniPopup.h"
#include "ui/widgets/ViewCategories.h"
#include "ui/widgets/ZQCustomColorView.h"
#include "ui/widgets/ZQDimViewController.h"
#include "ui/widgets/ZQInputLimits.h"
#include "ui/widgets/ZQScrollingTextView.h"
#include "ui/widgets/ZQSongsTableRowView.h"
#include "ui/widgets/ZQToastPopup.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFont>
#include <QGridLayout>
#include <QHeaderView>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QRandomGenerator>
#include <QVBoxLayout>

namespace {

constexpr int kPlaylistPageTopBarHeight = 36;
// Registered in loadViewConnections and asked for in tableViewRowViewForRow; both must use this
// same identifier.
const char *const kPlaylistPageRowViewId = "kZQRegularTableRowView";

} // namespace

ZQPlaylistItemViewController::ZQPlaylistItemViewController(QObject *parent) : ZQDMSItemViewController(parent) {}

ZQPlaylistItemViewController::~ZQPlaylistItemViewController()
{
    // Observers go first, so that nothing reloads the page while it is taken apart. The pop-up and
    // the add-songs session are ended next, and the table is told to forget the page, which is its
    // delegate and data source and may be destroyed before it.
    m_tokens.clear();
    closeNamePopup();
    if (m_addSongsSession)
        qm::ui::ModalRunner::instance().endModalSession(m_addSongsSession);
    if (m_table) {
        m_table->setDelegate(nullptr);
        m_table->setDataSource(nullptr);
    }
    // The pop-up views may sit in no widget of the page.
    for (QWidget *view : {m_createPlaylistView.data(), m_createPlaylistDownView.data(), m_editPlaylistDownView.data()})
        if (view && !view->parentWidget())
            delete view;
}

QString ZQPlaylistItemViewController::defaultPlaylistCoverName()
{
    // The upper bound of bounded is exclusive, so the number is 1 or 2 and the name ends in 01 or
    // 02. A third default picture would need the bound raised to 4.
    return QStringLiteral("album_default_29x29_0%1").arg(QRandomGenerator::global()->bounded(1, 3));
}

void ZQPlaylistItemViewController::loadView()
{
    auto *view = new ZQCustomColorView;
    view->setObjectName(QStringLiteral("ZQPlaylistItemViewController"));
    view->setBackgroundColor(qm::ui::colorWithRed(33 / 255.0, 34 / 255.0, 35 / 255.0, 1));
    auto *column = new QVBoxLayout(view);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *topBar = new ZQCustomColorView;
    topBar->setObjectName(QStringLiteral("topBarView"));
    topBar->setFixedHeight(kPlaylistPageTopBarHeight);
    auto *bar = new QHBoxLayout(topBar);
    bar->setContentsMargins(8, 0, 8, 0);
    m_backButton = new QPushButton(QStringLiteral("<"));
    m_backButton->setObjectName(QStringLiteral("backButton"));
    m_backButton->setFlat(true);
    m_backButton->setFixedWidth(28);
    qm::ui::setTextColor(m_backButton, Qt::white);
    m_playlistTypeLabel = new QLabel;
    m_playlistTypeLabel->setObjectName(QStringLiteral("playlistTypeLabel"));
    m_playlistTypeLabel->setTextFormat(Qt::PlainText);
    qm::ui::setTextColor(m_playlistTypeLabel, Qt::white);
    m_createPlaylistButton = new QPushButton;
    m_createPlaylistButton->setObjectName(QStringLiteral("createPlaylistButton"));
    bar->addWidget(m_backButton);
    bar->addWidget(m_playlistTypeLabel, 1);
    bar->addWidget(m_createPlaylistButton);
    column->addWidget(topBar);

    // The empty state lies under the table; the table's holder covers it while playlists exist.
    auto *body = new QWidget;
    auto *grid = new QGridLayout(body);
    grid->setContentsMargins(0, 0, 0, 0);
    auto *empty = new QWidget;
    empty->setObjectName(QStringLiteral("emptyStateView"));
    auto *emptyColumn = new QVBoxLayout(empty);
    m_createplaylisttext = new QLabel;
    m_createplaylisttext->setObjectName(QStringLiteral("createplaylisttext"));
    m_createplaylistdetailtext = new QLabel;
    m_createplaylistdetailtext->setObjectName(QStringLiteral("createplaylistdetailtext"));
    for (QLabel *label : {m_createplaylisttext.data(), m_createplaylistdetailtext.data()}) {
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Qt::AlignCenter);
        label->setWordWrap(true);
        qm::ui::setTextColor(label, Qt::white);
    }
    emptyColumn->addStretch();
    emptyColumn->addWidget(m_createplaylisttext);
    emptyColumn->addWidget(m_createplaylistdetailtext);
    emptyColumn->addStretch();
    m_tableContentView = new QWidget;
    m_tableContentView->setObjectName(QStringLiteral("tableContentView"));
    m_table = new ZQCustomMenuTableView;
    m_table->setObjectName(QStringLiteral("musicItemsTable"));
    // One column of cells: no header row.
    m_table->horizontalHeader()->hide();
    // A selected row shows in its cell's colours, also while its name is being changed.
    qm::ui::clearSelectionFill(m_table);
    qm::ui::fill(m_tableContentView, m_table);
    // Both widgets share cell 0,0 and the one added later lies on top, so these two calls must
    // stay in this order for the table to cover the empty state.
    grid->addWidget(empty, 0, 0);
    grid->addWidget(m_tableContentView, 0, 0);
    column->addWidget(body, 1);
    setView(view);
    setMusicItemsTable(m_table);

    // One hidden cell serves all rows: tableViewViewForTableColumn refills it and returns it each
    // time, so whatever a row shows must be set on each call or the previous row's value remains.
    m_cell = new ZQPlaylistsCell(view);
    m_cell->hide();
    m_cell->imageView()->show();

    // The pop-ups' views: one name field shared by both, and a button row for each.
    ZQPlaylistNameForm form = ZQPlaylistNameForm::make(
        QStringLiteral("enterNameText"), QStringLiteral("createPlaylistCancelButton"), QStringLiteral("createPlaylistOkButton"));
    // These views are built once and reused by each pop-up. They have no parent until a pop-up
    // takes them, which is why the destructor deletes those that are still without one.
    m_createPlaylistView = form.upper;
    m_createPlaylistView->setObjectName(QStringLiteral("createPlaylistView"));
    form.prompt->setText(qm::localized("HTS_ENTER_TITLE"));
    m_playlistNameTextField = form.field;
    m_createPlaylistDownView = form.lower;
    m_createPlaylistDownView->setObjectName(QStringLiteral("createPlaylistDownView"));
    m_createCancel = form.cancel;
    m_createOk = form.confirm;
    QPushButton *editCancel = nullptr;
    QPushButton *editOk = nullptr;
    m_editPlaylistDownView = ZQPlaylistNameForm::makeButtonRow(QStringLiteral("editPlaylistCancelButton"),
                                                               QStringLiteral("editPlaylistOkButton"), &editCancel, &editOk);
    m_editPlaylistDownView->setObjectName(QStringLiteral("editPlaylistDownView"));
    m_editCancel = editCancel;
    m_editOk = editOk;
    connect(m_createOk, &QPushButton::clicked, this, &ZQPlaylistItemViewController::createPlaylistOkClicked);
    connect(m_createCancel, &QPushButton::clicked, this, &ZQPlaylistItemViewController::createPlaylistCancelClicked);
    connect(m_editOk, &QPushButton::clicked, this, &ZQPlaylistItemViewController::editPlaylistOkClicked);
    connect(m_editCancel, &QPushButton::clicked, this, &ZQPlaylistItemViewController::editPlaylistCancelClicked);
    // The field belongs to both pop-ups, so m_namePopup decides which Done a Return stands for;
    // with no pop-up open it does nothing.
    connect(m_playlistNameTextField, &QLineEdit::returnPressed, this, [this] {
        if (m_namePopup == NamePopup::Create)
            createPlaylistOkClicked();
        else if (m_namePopup == NamePopup::Rename)
            editPlaylistOkClicked();
    });
    connect(m_backButton, &QPushButton::clicked, this, &ZQPlaylistItemViewController::backButtonClicked);
    connect(m_createPlaylistButton, &QPushButton::clicked, this, &ZQPlaylistItemViewController::createPlaylistButtonClicked);
}

void ZQPlaylistItemViewController::loadViewConnections()
{
    // Every push connects the page again; the wiring is made once.
    loadViewIfNeeded();
    if (m_connected)
        return;
    // Set before the wiring below, so a repeated call cannot register the observers and menu a
    // second time.
    m_connected = true;
    loadMenu();
    m_createPlaylistButton->setText(qm::localized("COM_TEXT_PLAYLIST_ADD_P_KR_LIST"));
    // The handlers below can be called after the page is gone, for instance by a notification
    // still waiting on the main queue; the QPointer is null by then and they do nothing.
    QPointer<ZQPlaylistItemViewController> self(this);
    m_table->setDataSource(this);
    m_table->setDelegate(this);
    m_table->setDoubleAction([self](ZQSectionedTableView *) {
        if (self)
            self->selectPlaylist();
    });
    m_table->setDeleteAction([self](ZQSectionedTableView *) {
        if (self)
            self->deletePlaylist();
    });
    // Several rows may be chosen: play and delete act on all of them, while rename takes the
    // topmost.
    m_table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    QFont bold = m_createplaylisttext->font();
    bold.setBold(true);
    bold.setPointSize(14);
    m_createplaylisttext->setFont(bold);
    m_createplaylisttext->setText(qm::localized("HTS_SID_CREATE_PALYLIST_LISTEN_ANYWHERE"));
    QFont regular = m_createplaylistdetailtext->font();
    regular.setPointSize(12);
    m_createplaylistdetailtext->setFont(regular);
    m_createplaylistdetailtext->setText(QStringLiteral("%1 %2").arg(qm::localized("HTS_SID_CREATE_PLAYLIST_STORED"),
                                                                    qm::localized("HTS_SID_PLAYLISTS_GOOD_LISTEN_SONG_ANYTIME")));
    m_table->registerRowViewForIdentifier(QString::fromLatin1(kPlaylistPageRowViewId),
                                          [] { return std::make_shared<ZQRegularTableRowView>(); });
    const QImage background = qm::ui::imageNamed(QStringLiteral("listItem_bg"));
    m_table->setCustomAlternatingBackgroundImages({background, background});

    auto &center = qm::NotificationCenter::defaultCenter();
    const auto reload = [self](const qm::Notification &) {
        if (self)
            self->didSelectItemViewController();
    };
    // Both notifications lead to the same full rebuild, so it does not matter which of them
    // reports a change, and a search in progress stays applied.
    for (const QLatin1String name : {kZQPlaylistsListDidChangeNotification, kZQPlaylistDidChangeNotification})
        m_tokens.push_back(center.addObserver(QString(name), nullptr, &qm::mainQueue(), reload));
    m_tokens.push_back(center.addObserver(QString(kZQSongsToAddToPlaylistSelectedNotification), nullptr, &qm::mainQueue(),
                                          [self](const qm::Notification &) {
                                              if (self)
                                                  self->songsSelectedForAddingToPlaylist();
                                          }));
}

QWidget *ZQPlaylistItemViewController::responderView() const
{
    return m_table;
}

void ZQPlaylistItemViewController::reloadPlaylists()
{
    // The store's order is kept and null entries are dropped, so the rows have no gaps. The search
    // text is trimmed and compared without regard to case: " rock " finds "Classic Rock", and a
    // text of blanks alone finds every playlist.
    m_playlists.clear();
    const QString needle = m_searchText.trimmed();
    for (const auto &playlist : ZQPlaylistsManager::sharedInstance().playlists())
        if (playlist && (needle.isEmpty() || playlist->name().contains(needle, Qt::CaseInsensitive)))
            m_playlists.append(playlist);
}

void ZQPlaylistItemViewController::didSelectItemViewController()
{
    // m_playlists has to be rebuilt before the table reloads, because the row count, cells,
    // heights and menu are all read from it.
    reloadPlaylists();
    QVariantList items;
    // The base page receives row numbers, not playlists: three playlists shown give 0, 1 and 2.
    // The playlists themselves are looked up in m_playlists.
    for (int i = 0; i < m_playlists.size(); ++i)
        items << i;
    reloadContent(items);
    if (m_table)
        m_table->reloadData();
    // Hidden only while the store holds none: a search that finds nothing keeps the table.
    if (m_tableContentView)
        m_tableContentView->setHidden(ZQPlaylistsManager::sharedInstance().playlists().isEmpty());
}

// ---- search

void ZQPlaylistItemViewController::searchWithQuery(const QString &query)
{
    // The text is stored as typed and stays in force until clearSearchState, so reloads caused by
    // notifications keep the filter.
    m_searchText = query;
    didSelectItemViewController();
}

void ZQPlaylistItemViewController::clearSearchState()
{
    m_searchText.clear();
    didSelectItemViewController();
}

void ZQPlaylistItemViewController::refreshSearch()
{
    didSelectItemViewController();
}

// ---- table

int ZQPlaylistItemViewController::numberOfRowsInTableView(ZQSectionedTableView *)
{
    return int(m_playlists.size());
}

QImage ZQPlaylistItemViewController::coverFor(const std::shared_ptr<ZQPlaylist> &playlist)
{
    // A playlist without songs, or whose first song has no music item, goes straight to the
    // default cover.
    const auto first = playlist->songs().isEmpty() ? nullptr : playlist->songs().first();
    // The first song's cover once it came; a default cover until then.
    if (const auto item = first ? first->musicItem() : nullptr) {
        QPointer<ZQPlaylistItemViewController> self(this);
        // The call returns at once with or without a picture. The callback only repaints the
        // viewport; the repaint asks for the cell again and so comes back here.
        const std::optional<QImage> cover = m_covers.cover(item, [self] {
            if (self && self->m_table)
                self->m_table->viewport()->update();
        });
        if (cover && !cover->isNull())
            return *cover;
    }
    // The random name is drawn once for a playlist and then kept; drawn on each call, the picture
    // could change with every repaint.
    QString &name = m_defaultCovers[playlist.get()];
    if (name.isEmpty())
        name = defaultPlaylistCoverName();
    return qm::ui::imageNamed(name);
}

QWidget *ZQPlaylistItemViewController::tableViewViewForTableColumn(ZQSectionedTableView *, const ZQTableColumn *, int row)
{
    if (row < 0 || row >= m_playlists.size() || !m_playlists[row])
        return nullptr;
    const auto &playlist = m_playlists[row];
    m_cell->playlistName()->setAnimationRequired(false);
    m_cell->playlistName()->setText(playlist->name());
    m_cell->songsCount()->setText(ZQPlaylistsLink::songCountText(playlist->songs().size()));
    const QImage cover = coverFor(playlist);
    // The cover is fitted into 29 by 29 without distortion: 580 by 400 becomes 29 by 20. A null
    // cover sets an empty pixmap, or the shared cell would still show the picture of the row drawn
    // before.
    m_cell->imageView()->setPixmap(cover.isNull() ? QPixmap()
                                                  : QPixmap::fromImage(cover.scaled(29, 29, Qt::KeepAspectRatio,
                                                                                    Qt::SmoothTransformation)));
    return m_cell;
}

std::shared_ptr<qm::ui::TableRowView> ZQPlaylistItemViewController::tableViewRowViewForRow(ZQSectionedTableView *table, int)
{
    auto row = table->makeRowViewWithIdentifier(QString::fromLatin1(kPlaylistPageRowViewId));
    if (row)
        row->setBackgroundColor(Qt::transparent);
    return row;
}

std::optional<double> ZQPlaylistItemViewController::tableViewHeightOfRow(ZQSectionedTableView *, int row)
{
    // A row outside the list gets the text row height, so a query made while the list is shrinking
    // still has an answer.
    return row >= 0 && row < m_playlists.size() ? kPlaylistRowHeight : kPlaylistTextRowHeight;
}

std::optional<bool> ZQPlaylistItemViewController::tableViewIsGroupRow(ZQSectionedTableView *, int)
{
    return false;
}

QMenu *ZQPlaylistItemViewController::tableViewMenuForRows(ZQSectionedTableView *table, const QList<int> &rows)
{
    if (rows.isEmpty() || table->isGroupRow(rows.first()) || table->isFooterView(rows.first()))
        return nullptr;
    // Only the first row given decides whether the menu appears; the menu's actions then work on
    // the table's selection, not on these rows.
    const int row = rows.first();
    return row >= 0 && row < m_playlists.size() ? m_menu : nullptr;
}

void ZQPlaylistItemViewController::loadMenu()
{
    // The menu is made once, as a child of the page's view, which must therefore be loaded
    // already. Later calls empty and refill the same object, so the table keeps a valid menu and
    // old actions do not pile up.
    if (!m_menu) {
        m_menu = new QMenu(view());
        setViewMenu(m_menu);
        m_table->setMenu(m_menu);
    }
    m_menu->clear();
    connect(m_menu->addAction(qm::localized("COM_SID_PLAY")), &QAction::triggered, this, &ZQPlaylistItemViewController::playPlaylist);
    connect(m_menu->addAction(qm::localized("COM_SID_DELETE")), &QAction::triggered, this,
            &ZQPlaylistItemViewController::deletePlaylist);
    connect(m_menu->addAction(qm::localized("COM_SID_EDIT_NAME_KR_EDIT_NAME")), &QAction::triggered, this,
            &ZQPlaylistItemViewController::editPlaylistName);
}

// ---- rows to playlists

ZQPlaylistItemViewController::Playlists ZQPlaylistItemViewController::selectedPlaylists() const
{
    Playlists chosen;
    if (!m_table)
        return chosen;
    QList<int> rows = m_table->selectedRowIndexes();
    // Sorted so that the result follows the table from top to bottom, whatever the order of
    // clicking: rows chosen as 4, 1 give the playlists of rows 1, 4. Play order and the playlist
    // that rename picks depend on this.
    std::sort(rows.begin(), rows.end());
    for (int row : rows)
        if (row >= 0 && row < m_playlists.size() && m_playlists[row])
            chosen.append(m_playlists[row]);
    return chosen;
}

ZQMusicItemList ZQPlaylistItemViewController::songsOf(const Playlists &playlists)
{
    // Songs come playlist by playlist in their stored order, and repeats are kept. Songs without a
    // music item are skipped. The playlists themselves must not be null; both callers filter them
    // first.
    ZQMusicItemList songs;
    for (const auto &playlist : playlists)
        for (const auto &song : playlist->songs())
            if (song && song->musicItem())
                songs.append(song->musicItem());
    return songs;
}

bool ZQPlaylistItemViewController::writeItemsAtIndexes(const QList<int> &indexes, QMimeData *data) const
{
    // Works from the rows the table hands over, not from the selection, but applies the same
    // sorting and range check as selectedPlaylists.
    QList<int> rows = indexes;
    std::sort(rows.begin(), rows.end());
    Playlists dragged;
    for (int row : rows)
        if (row >= 0 && row < m_playlists.size() && m_playlists[row])
            dragged.append(m_playlists[row]);
    const ZQMusicItemList songs = songsOf(dragged);
    // Returning false means there is nothing to drag, as when all the playlists in question are
    // empty; the mime data is left untouched then.
    if (songs.isEmpty() || !data)
        return false;
    ZQMusicItem::registerArchiveClasses();
    data->setData(qm::ui::generalDragMimeType(), qm::Archive::archivedData(qm::ArchiveValue(songs)));
    return true;
}

// ---- actions

void ZQPlaylistItemViewController::selectPlaylist()
{
    if (!m_table)
        return;
    const int row = m_table->correctedSelectedRow();
    if (row < 0 || row >= m_playlists.size() || !m_playlists[row])
        return;
    // The playlist is passed on before deselectAll, so the row is still valid when read. Without a
    // back delegate the double click only clears the selection.
    if (m_backDelegate)
        m_backDelegate->showSongListForPlaylist(this, m_playlists[row]);
    m_table->deselectAll();
}

void ZQPlaylistItemViewController::playPlaylist()
{
    // Repeats are taken out before the limit is checked, so admits judges the very list that
    // addItems receives.
    const ZQMusicItemList songs = ZQQueueLimit::distinct(songsOf(selectedPlaylists()));
    if (songs.isEmpty())
        return;
    const auto speaker = selectedSpeaker();
    // The speaker is checked before its queue is touched; a non-empty text is the reason for
    // refusal, is shown to the user and ends the action.
    if (const QString why = ZQUICPlaybackMenuManager::whyThisComputerCannotPlay(speaker); !why.isEmpty()) {
        ZQUICPlaybackMenuManager::tellWhy(why);
        return;
    }
    if (!speaker->queuelist() || !ZQQueueLimit::admits(songs, view()))
        return;
    // The queue is extended before the notification goes out, so observers find the songs already
    // in it.
    speaker->queuelist()->addItems(songs);
    qm::NotificationCenter::defaultCenter().post(QString(kZQThisMacQueuelistSongsAddedForPlayNotification),
                                                 notificationObject());
}

void ZQPlaylistItemViewController::deletePlaylist()
{
    // Taken before the question, because exec runs an event loop in which a notification may
    // rebuild m_playlists. The shared pointers still name the same playlists afterwards, where row
    // numbers might not.
    const Playlists chosen = selectedPlaylists();
    if (chosen.isEmpty())
        return;
    QMessageBox alert(QApplication::activeWindow());
    alert.setTextFormat(Qt::PlainText);
    alert.setWindowModality(Qt::ApplicationModal);
    // Its own name for the window manager, not the application's.
    alert.setWindowTitle(qm::localized("COM_SID_DELETE"));
    alert.setText(qm::localized("COM_SID_DELETE"));
    alert.setInformativeText(qm::localized("PC_APP_PENDING_STRING26"));
    QPushButton *no = alert.addButton(qm::localized("COM_SID_NO"), QMessageBox::RejectRole);
    QPushButton *yes = alert.addButton(qm::localized("COM_SID_YES"), QMessageBox::AcceptRole);
    // No answers both Return and Escape, so only a deliberate Yes deletes; closing the question
    // any other way leaves everything as it was.
    alert.setDefaultButton(no);
    alert.setEscapeButton(no);
    alert.exec();
    if (alert.clickedButton() != yes)
        return;
    // The playlists shown, wherever they stand now: the list may have changed during the question.
    ZQPlaylistsManager &store = ZQPlaylistsManager::sharedInstance();
    // The store wants its own positions, which differ from the rows during a search: with A, B, C,
    // D stored and only B and D shown, deleting row 1 must remove index 3.
    const auto now = store.playlists();
    ZQPlaylistIndexes indexes;
    // A playlist that has left the store meanwhile gives -1 and is skipped. The indexes are
    // collected first and deleted in one call, since deleting one by one would shift those that
    // follow.
    for (const auto &playlist : chosen)
        if (const qsizetype index = now.indexOf(playlist); index >= 0)
            indexes.insert(index);
    if (!indexes.empty())
        store.deletePlaylistsAtIndexes(indexes);
}

// ---- the name pop-ups

void ZQPlaylistItemViewController::drawMiniPopup(QWidget *lower, const QString &title, NamePopup kind)
{
    // An earlier pop-up must let go of the shared views before they are put into a new one. If
    // opening fails, m_namePopup stays None.
    closeNamePopup();
    if (!JQCommon::openMiniPopup(m_miniPopup, m_createPlaylistView, lower, title))
        return;
    m_namePopup = kind;
    // The field still holds what was typed last time, perhaps for the other pop-up, so both start
    // empty; rename does not offer the old name.
    m_playlistNameTextField->clear();
    m_playlistNameTextField->setValidator(new ZQLengthRestrictedTextFieldCell(m_playlistNameTextField));
    for (QPushButton *ok : {m_createOk.data(), m_editOk.data()})
        ok->setText(qm::localized("COM_TV_SID_DONE"));
    for (QPushButton *cancel : {m_createCancel.data(), m_editCancel.data()})
        cancel->setText(qm::localized("COM_SID_CANCEL"));
    // As in any dialog: Escape is the pop-up's Cancel, Return its Done.
    QPointer<ZQPlaylistItemViewController> self(this);
    JQCommon::answerKeys(
        *m_miniPopup,
        [self, kind] {
            if (self)
                kind == NamePopup::Create ? self->createPlaylistCancelClicked() : self->editPlaylistCancelClicked();
        },
        [self, kind] {
            if (self)
                kind == NamePopup::Create ? self->createPlaylistOkClicked() : self->editPlaylistOkClicked();
        });
    if (QWidget *window = m_miniPopup->mainWindow())
        window->show();
    m_playlistNameTextField->setFocus();
    JQCommon::runMiniPopupLater(this, m_miniPopup, m_popupSession);
}

void ZQPlaylistItemViewController::closeNamePopup()
{
    // May be called with no pop-up open, as the destructor and drawMiniPopup do. The views are
    // passed along because they belong to the page and are needed again next time.
    m_namePopup = NamePopup::None;
    JQCommon::dropMiniPopup(m_miniPopup, m_popupSession,
                            {m_createPlaylistView.data(), m_createPlaylistDownView.data(), m_editPlaylistDownView.data()});
}

void ZQPlaylistItemViewController::createPlaylistButtonClicked()
{
    drawMiniPopup(m_createPlaylistDownView, qm::localized("COM_TEXT_PLAYLIST_ADD_P_KR_LIST"), NamePopup::Create);
}

void ZQPlaylistItemViewController::editPlaylistName()
{
    drawMiniPopup(m_editPlaylistDownView, qm::localized("COM_SID_EDIT_NAME_KR_EDIT_NAME"), NamePopup::Rename);
}

std::optional<QString> ZQPlaylistItemViewController::checkedName()
{
    // The rule sees the names already stored as well as the text. Callers get the name from the
    // verdict, not the raw text of the field.
    const ZQPlaylistNameRule::Verdict verdict =
        ZQPlaylistNameRule::check(m_playlistNameTextField->text(), ZQPlaylistNameRule::storedNames());
    if (verdict.accepted())
        return verdict.name;
    if (verdict.clearField)
        m_playlistNameTextField->clear();
    // The refusal appears over the open pop-up. The null result makes both callers return before
    // closing it, so the user can correct the name at once.
    QWidget *host = m_miniPopup ? m_miniPopup->miniUpperView() : m_createPlaylistView.data();
    ZQToastPopup::showToastPopupWithMessage(qm::localized(verdict.refusalKey), host);
    return std::nullopt;
}

void ZQPlaylistItemViewController::createPlaylistOkClicked()
{
    const std::optional<QString> name = checkedName();
    if (!name)
        return;
    // Nothing is stored yet: the accepted name is only carried to the add-songs window, so the
    // name pop-up closes first to make way for it.
    closeNamePopup();
    addSongsToPlaylist(*name);
}

void ZQPlaylistItemViewController::createPlaylistCancelClicked()
{
    closeNamePopup();
}

void ZQPlaylistItemViewController::editPlaylistOkClicked()
{
    const std::optional<QString> name = checkedName();
    if (!name)
        return;
    // The playlist is found from the selection at this moment, not from when the pop-up opened.
    // With rows 2 and 5 selected, row 2 is renamed; with none selected, the name is dropped.
    const Playlists chosen = selectedPlaylists();
    closeNamePopup();
    if (!chosen.isEmpty())
        chosen.first()->changeName(*name);
}

void ZQPlaylistItemViewController::editPlaylistCancelClicked()
{
    closeNamePopup();
    didSelectItemViewController();
}

void ZQPlaylistItemViewController::addSongsToPlaylist(const QString &name)
{
    // The session runs on the window of the old controller, so it must end before make_unique
    // below destroys that controller. Zero stands for no session.
    if (m_addSongsSession) {
        qm::ui::ModalRunner::instance().endModalSession(m_addSongsSession);
        m_addSongsSession = 0;
    }
    m_addSongsPopup = std::make_unique<ZQAddSongsToPlaylistController>();
    m_addSongsPopup->setPlaylistName(name);
    m_addSongsPopup->showWindow();
    // The session is begun on the window after showWindow; its number is kept so that the
    // notification handler or the destructor can end it.
    m_addSongsSession = qm::ui::ModalRunner::instance().beginModalSession(m_addSongsPopup->window());
}

void ZQPlaylistItemViewController::songsSelectedForAddingToPlaylist()
{
    // The number is cleared along with the session, or the destructor would end it again. The
    // controller itself stays alive until the next addSongsToPlaylist replaces it or the page
    // goes.
    if (m_addSongsSession) {
        qm::ui::ModalRunner::instance().endModalSession(m_addSongsSession);
        m_addSongsSession = 0;
    }
    closeNamePopup();
    didSelectItemViewController();
}

void ZQPlaylistItemViewController::backButtonClicked()
{
    if (m_backDelegate)
        m_backDelegate->playlistItemDidClickBackButton();
}
