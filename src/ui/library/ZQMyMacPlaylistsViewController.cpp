/*
 * Shows the store's playlists in a table, runs the commands on them, and builds the
 * add-to-playlist sheet on that table. Rows come from a kept copy of the store's list; a change to
 * the list drops that copy and reloads the table, while a change to one playlist just repaints.
 * Commands go to ZQPlaylistsManager or to the playlist, and the table follows through
 * notifications. One cell widget is refilled for each row, so what one row sets the next must set
 * again. The sheet records the chosen index and closes on a later turn of the main queue.
 */
#include "ui/library/ZQMyMacPlaylistsViewController.h"

#include "model/ZQRequestConstants.h"
#include "model/content/ZQMusicItem.h"
#include "model/content/ZQPlaylist.h"
#include "model/content/ZQPlaylistsManager.h"
#include "platform/Dispatch.h"
#include "platform/Resources.h"
#include "ui/library/ZQPlaylistItemViewController.h"
#include "ui/library/ZQPlaylistNameRule.h"
#include "ui/platform/Anchors.h"
#include "ui/platform/Color.h"
#include "ui/platform/Images.h"
#include "ui/shell/ZQPlaylistsLink.h"
#include "ui/widgets/TQVSheetManager.h"
#include "ui/widgets/ZQAddToPlaylistCell.h"
#include "ui/widgets/ZQCustomColorView.h"
#include "ui/widgets/ZQDimViewController.h"
#include "ui/widgets/ZQInputLimits.h"
#include "ui/widgets/ZQScrollingTextView.h"
#include "ui/widgets/ZQSongsTableRowView.h"
#include "ui/widgets/ZQToastPopup.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

// ---- the list

ZQMyMacPlaylistsViewController::ZQMyMacPlaylistsViewController(QObject *parent) : ZQShellComponent(parent)
{
    auto *view = new ZQCustomColorView;
    view->setObjectName(QStringLiteral("ZQMyMacPlaylistsViewController"));
    view->setBackgroundColor(qm::ui::colorWithRed(33 / 255.0, 34 / 255.0, 35 / 255.0, 1));
    // The sheet's constructor casts this layout back to QVBoxLayout to put its buttons below the
    // list, so the layout type has to stay.
    auto *column = new QVBoxLayout(view);
    column->setContentsMargins(0, 0, 0, 0);
    m_listView = new QWidget;
    m_listView->setObjectName(QStringLiteral("listView"));
    m_tableView = new ZQCustomMenuTableView;
    m_tableView->setObjectName(QStringLiteral("tableView"));
    // One column of cells: no header row.
    m_tableView->horizontalHeader()->hide();
    qm::ui::fill(m_listView, m_tableView);
    column->addWidget(m_listView, 1);
    setView(view);
    m_cell = new ZQAddToPlaylistCell(view);
    m_cell->hide();

    // The callbacks below are kept by the table, so they hold a guarded pointer and do nothing
    // once the controller is gone. They call virtual methods when they run, which lets the sheet's
    // overrides of double click and Delete take effect.
    QPointer<ZQMyMacPlaylistsViewController> self(this);
    m_tableView->setDataSource(this);
    m_tableView->setDelegate(this);
    m_tableView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_tableView->setDoubleAction([self](ZQSectionedTableView *) {
        if (self)
            self->tableDoubleClickAction();
    });
    m_tableView->setDeleteAction([self](ZQSectionedTableView *) {
        if (self)
            self->tableDeleteAction();
    });
    m_tableView->registerRowViewForIdentifier(QStringLiteral("ZQMyPCPlaylistsCellID"),
                                              [] { return std::make_shared<ZQRegularTableRowView>(); });
    const QImage background = qm::ui::imageNamed(QStringLiteral("listItem_bg"));
    m_tableView->setCustomAlternatingBackgroundImages({background, background});
    subscribeToNotifications();
    loadMenu();
}

ZQMyMacPlaylistsViewController::~ZQMyMacPlaylistsViewController()
{
    m_tokens.clear();
    // The table belongs to the widget tree and may already be gone. If it is still there, it must
    // not keep plain pointers to this object as its delegate and data source.
    if (m_tableView) {
        m_tableView->setDelegate(nullptr);
        m_tableView->setDataSource(nullptr);
    }
    // An opened song list sits inside the list view. Without a parent, its view is not deleted
    // along with that widget's children while the controller still refers to it.
    if (m_songListController && m_songListController->view())
        m_songListController->view()->setParent(nullptr);
}

QString ZQMyMacPlaylistsViewController::title() const
{
    return qm::localized("COM_TV_SID_PLAYLIST_KR_BLANK");
}

void ZQMyMacPlaylistsViewController::subscribeToNotifications()
{
    // Delivery goes through the main queue, so a handler could run after this object is destroyed;
    // the guarded pointer covers that case.
    QPointer<ZQMyMacPlaylistsViewController> self(this);
    auto &center = qm::NotificationCenter::defaultCenter();
    m_tokens.push_back(center.addObserver(QString(kZQPlaylistsListDidChangeNotification), nullptr, &qm::mainQueue(),
                                          [self](const qm::Notification &) {
                                              if (self)
                                                  self->playlistsListDidChange();
                                          }));
    m_tokens.push_back(center.addObserver(QString(kZQPlaylistDidChangeNotification), nullptr, &qm::mainQueue(),
                                          [self](const qm::Notification &n) {
                                              if (self)
                                                  self->playlistDidChange(n);
                                          }));
}

void ZQMyMacPlaylistsViewController::loadMenu()
{
    m_rowMenu = new QMenu(view());
    connect(m_rowMenu->addAction(qm::localized("Play Playlist")), &QAction::triggered, this,
            &ZQMyMacPlaylistsViewController::playPlaylist);
    connect(m_rowMenu->addAction(qm::localized("COM_SID_DELETE")), &QAction::triggered, this,
            &ZQMyMacPlaylistsViewController::deletePlaylist);
    // Rename takes the single row that selectedRow() reports, while Delete takes the whole
    // selection. With no row selected the index is -1, which beginPlaylistRenameAtIndex() turns
    // down.
    connect(m_rowMenu->addAction(qm::localized("COM_SID_EDIT_NAME_KR_EDIT_NAME")), &QAction::triggered, this, [this] {
        beginPlaylistRenameAtIndex(m_tableView->selectedRow());
    });
}

ZQMyMacPlaylistsViewController::Playlists ZQMyMacPlaylistsViewController::playlists()
{
    // The optional tells "not fetched yet" from "fetched and empty", so an empty store is not
    // asked again on each call. The copy lasts until playlistsListDidChange() or
    // beginPlaylistRenameAtIndex() resets it.
    if (!m_playlists)
        m_playlists = ZQPlaylistsManager::sharedInstance().playlists();
    return *m_playlists;
}

void ZQMyMacPlaylistsViewController::playlistsListDidChange()
{
    // The rename index refers to the old order, so an open name field is closed first and its text
    // dropped. The kept copy must go before reloadData(), or the table would count and fill its
    // rows from the old list.
    endPlaylistRename();
    m_playlists.reset();
    if (m_tableView)
        m_tableView->reloadData();
}

void ZQMyMacPlaylistsViewController::playlistDidChange(const qm::Notification &notification)
{
    // The sender is matched by address. The kept list shares its playlist objects with the store,
    // so a new name or song is already visible through it and a repaint is enough; the copy is not
    // fetched again.
    for (const auto &playlist : playlists())
        if (static_cast<const void *>(playlist.get()) == notification.object.get()) {
            if (m_tableView)
                m_tableView->viewport()->update();
            return;
        }
}

QImage ZQMyMacPlaylistsViewController::coverFor(const std::shared_ptr<ZQPlaylist> &playlist)
{
    const auto first = playlist->songs().isEmpty() ? nullptr : playlist->songs().first();
    // The first song's cover once it came; a default cover until then.
    if (const auto item = first ? first->musicItem() : nullptr) {
        // A cover that arrives later repaints the table. A missing or null image falls through to
        // the default cover, so the row is not left blank while waiting.
        QPointer<ZQMyMacPlaylistsViewController> self(this);
        const std::optional<QImage> cover = m_covers.cover(item, [self] {
            if (self && self->m_tableView)
                self->m_tableView->viewport()->update();
        });
        if (cover && !cover->isNull())
            return *cover;
    }
    // The reference points into the hash, so the assignment below stores the name. A playlist is
    // given its default cover once and keeps it on later repaints instead of having a new one
    // picked each time.
    QString &name = m_defaultCovers[playlist.get()];
    if (name.isEmpty())
        name = ZQPlaylistItemViewController::defaultPlaylistCoverName();
    return qm::ui::imageNamed(name);
}

ZQAddToPlaylistCell *ZQMyMacPlaylistsViewController::fillCell(int row)
{
    // The same cell is returned for each row, so its contents hold only until the next call. A row
    // outside the list, or an empty entry, gives null and leaves the cell as it was.
    const Playlists list = playlists();
    if (row < 0 || row >= list.size() || !list[row])
        return nullptr;
    const auto &playlist = list[row];
    m_cell->nameLabel()->setText(playlist->name());
    m_cell->songsAmountLabel()->setText(ZQPlaylistsLink::songCountText(playlist->songs().size()));
    const QImage cover = coverFor(playlist);
    // The cover is fitted into 29 by 29 with its proportions kept: a 290 by 100 image becomes 29
    // by 10. A null cover sets an empty pixmap, because the shared cell would otherwise still show
    // the previous row's picture.
    m_cell->imageView()->setPixmap(
        cover.isNull() ? QPixmap() : QPixmap::fromImage(cover.scaled(29, 29, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    // Undoes the greying that the sheet may have applied to the shared cell for an earlier row.
    m_cell->setEnabled(true);
    return m_cell;
}

int ZQMyMacPlaylistsViewController::numberOfRowsInTableView(ZQSectionedTableView *)
{
    return int(playlists().size());
}

QWidget *ZQMyMacPlaylistsViewController::tableViewViewForTableColumn(ZQSectionedTableView *, const ZQTableColumn *, int row)
{
    return fillCell(row);
}

std::optional<double> ZQMyMacPlaylistsViewController::tableViewHeightOfRow(ZQSectionedTableView *, int)
{
    return kPlaylistsRowHeight;
}

QMenu *ZQMyMacPlaylistsViewController::tableViewMenuForRows(ZQSectionedTableView *, const QList<int> &)
{
    // The same menu serves whichever rows are passed in; its actions read the table's selection
    // when they are triggered.
    return m_rowMenu;
}

void ZQMyMacPlaylistsViewController::createPlaylist()
{
    // The size before the creation is the index of the new playlist, given that the store appends
    // it: with 3 playlists the new one is row 3.
    const qsizetype row = playlists().size();
    ZQPlaylistsManager::sharedInstance().createPlaylist();
    QPointer<ZQMyMacPlaylistsViewController> self(this);
    // Naming waits for a later turn of the main queue, since playlistsListDidChange() ends a
    // rename: a field opened before the notice of this creation is handled would be closed again.
    qm::mainQueue().async([self, row] {
        if (self)
            self->beginPlaylistRenameAtIndex(row);
    });
}

void ZQMyMacPlaylistsViewController::beginPlaylistRenameAtIndex(qsizetype index)
{
    // At most one name field is open at a time. The kept copy is dropped as well, so the index is
    // checked against the store's present list and not against one from before a creation.
    endPlaylistRename();
    m_playlists.reset();
    if (index < 0 || index >= playlists().size() || !m_tableView)
        return;
    m_currentRenamedPlaylistIndex = index;
    m_nameField = new QLineEdit(m_tableView->viewport());
    m_nameField->setObjectName(QStringLiteral("playlistNameField"));
    m_nameField->setValidator(new ZQLengthRestrictedTextFieldCell(m_nameField));
    m_nameField->setText(playlists()[index]->name());
    // The field is placed over the row in viewport coordinates, inset 40 on the left, 70 on the
    // right and 4 above and below. A row 400 wide and 40 high gives a field 290 by 32.
    m_nameField->setGeometry(m_tableView->rectOfRow(int(index)).adjusted(40, 4, -70, -4));
    m_nameField->show();
    m_nameField->selectAll();
    m_nameField->setFocus();
    connect(m_nameField, &QLineEdit::returnPressed, this, &ZQMyMacPlaylistsViewController::textFieldDidReturn);
}

void ZQMyMacPlaylistsViewController::endPlaylistRename()
{
    m_currentRenamedPlaylistIndex = kNotFound;
    if (m_nameField) {
        m_nameField->hide();
        // This can run inside the field's own returnPressed signal, by way of
        // textFieldDidReturn(), so the field must outlive the call. Clearing the pointer at once
        // lets a new rename start before the old widget is deleted.
        m_nameField->deleteLater();
        m_nameField = nullptr;
    }
}

void ZQMyMacPlaylistsViewController::textFieldDidReturn()
{
    const Playlists list = playlists();
    if (!m_nameField || m_currentRenamedPlaylistIndex < 0 || m_currentRenamedPlaylistIndex >= list.size())
        return;
    const auto playlist = list[m_currentRenamedPlaylistIndex];
    // The names are used as the store gives them, without taking out this playlist's own. That is
    // why the test for an unchanged name comes before the rule check: " Jazz " typed for "Jazz"
    // just closes the field.
    QStringList others = ZQPlaylistNameRule::storedNames();
    // Confirming the name just given (or the store's own "New playlist N") is no change.
    if (m_nameField->text().trimmed() == playlist->name()) {
        endPlaylistRename();
        return;
    }
    const ZQPlaylistNameRule::Verdict verdict = ZQPlaylistNameRule::check(m_nameField->text(), others);
    if (!verdict.accepted()) {
        // The old name stays; the field stays open for another try.
        if (verdict.clearField)
            m_nameField->clear();
        ZQToastPopup::showToastPopupWithMessage(qm::localized(verdict.refusalKey), view());
        return;
    }
    // Closing the field resets the index and frees the text, but the playlist and the verdict are
    // local copies and stay valid. The name that is stored is the verdict's, not the raw text.
    endPlaylistRename();
    playlist->changeName(verdict.name);
}

void ZQMyMacPlaylistsViewController::clearAllPlaylists()
{
    if (!m_tableView || m_tableView->numberOfRows() == 0)
        return;
    auto *alert = new QMessageBox(view() ? view()->window() : nullptr);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setTextFormat(Qt::PlainText);
    alert->setText(qm::localized("Are you sure you want to delete all playlists?"));
    // The order of adding decides the answer codes: Yes is added first here, so it is
    // kFirstButtonReturn. deletePlaylist() adds No first, and there Yes is one higher. Swapping
    // the buttons means changing the comparison too.
    QAbstractButton *yes = TQVSheetManager::addAlertButton(alert, qm::localized("COM_SID_YES"));
    TQVSheetManager::addAlertButton(alert, qm::localized("COM_SID_NO"));
    alert->setDefaultButton(qobject_cast<QPushButton *>(yes));
    // The answer needs nothing from this controller, so it still works if the list is gone by
    // then. It deletes what the store holds at that moment, including playlists added while the
    // question was open.
    TQVSheetManager::beginAlertSheet(alert, alert->parentWidget(), [](qint64 code) {
        if (code == TQVSheetManager::kFirstButtonReturn)
            ZQPlaylistsManager::sharedInstance().deleteAllPlaylists();
    });
}

void ZQMyMacPlaylistsViewController::deletePlaylist()
{
    if (!m_tableView)
        return;
    // The chosen playlists are collected as objects, not rows, because the list may change before
    // the question is answered.
    const Playlists list = playlists();
    Playlists chosen;
    for (int row : m_tableView->selectedRowIndexes())
        if (row >= 0 && row < list.size())
            chosen.append(list[row]);
    if (chosen.isEmpty())
        return;
    auto *alert = new QMessageBox(view() ? view()->window() : nullptr);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setTextFormat(Qt::PlainText);
    if (chosen.size() == 1) {
        alert->setText(qm::localized("Are you sure you want to delete this playlist?"));
        alert->setInformativeText(chosen.first()->name());
        alert->setIconPixmap(QPixmap::fromImage(coverFor(chosen.first())));
    } else {
        alert->setText(qm::localized("Are you sure you want to delete these playlists?"));
    }
    QAbstractButton *no = TQVSheetManager::addAlertButton(alert, qm::localized("COM_SID_NO"));
    TQVSheetManager::addAlertButton(alert, qm::localized("COM_SID_YES"));
    alert->setDefaultButton(qobject_cast<QPushButton *>(no));
    // The captured pointers keep the chosen playlists alive until the answer, and their rows are
    // looked up afresh. If rows 1 and 2 were chosen and row 0 has since been deleted, indexes 0
    // and 1 are removed; a playlist no longer in the store is skipped.
    TQVSheetManager::beginAlertSheet(alert, alert->parentWidget(), [chosen](qint64 code) {
        if (code != TQVSheetManager::kFirstButtonReturn + 1)
            return;
        // The playlists the question showed, wherever they stand now.
        ZQPlaylistsManager &store = ZQPlaylistsManager::sharedInstance();
        const auto now = store.playlists();
        ZQPlaylistIndexes indexes;
        for (const auto &playlist : chosen)
            if (const qsizetype index = now.indexOf(playlist); index >= 0)
                indexes.insert(index);
        if (!indexes.empty())
            store.deletePlaylistsAtIndexes(indexes);
    });
}

void ZQMyMacPlaylistsViewController::tableDeleteAction()
{
    // Reached from the table's Delete action; the sheet overrides this method with an empty body,
    // so Delete does nothing there.
    deletePlaylist();
}

void ZQMyMacPlaylistsViewController::playPlaylist()
{
    const Playlists list = playlists();
    const int row = m_tableView ? m_tableView->selectedRow() : -1;
    if (row < 0 || row >= list.size())
        return;
    ZQPlaylist::setPlaylistPlaybackControl(list[row]);
}

void ZQMyMacPlaylistsViewController::tableDoubleClickAction()
{
    const Playlists list = playlists();
    const int row = m_tableView ? m_tableView->selectedRow() : -1;
    if (row < 0 || row >= list.size())
        return;
    // Going back only hides a song list, so the one opened before may still sit in the list view.
    // It is detached here before the assignment below releases its controller.
    if (m_songListController && m_songListController->view())
        m_songListController->view()->setParent(nullptr);
    m_songListController = std::make_shared<ZQPlaylistSongListViewController>(list[row]);
    m_songListController->setDelegate(this);
    // The table and the song list share one host widget. The table is disabled as well as hidden,
    // and songListControllerDidPressBackButton() has to undo both.
    m_tableView->setEnabled(false);
    m_tableView->hide();
    qm::ui::fill(m_listView, m_songListController->view());
    m_songListController->view()->show();
    if (QWidget *responder = m_songListController->responderView())
        responder->setFocus();
}

void ZQMyMacPlaylistsViewController::songListControllerDidPressBackButton(ZQPlaylistSongListViewController *)
{
    // The song list controller is itself making this call, so it is hidden and not released;
    // dropping the pointer here could destroy it in the middle of its own method. It stays until
    // the next playlist is opened or this object ends.
    if (m_songListController && m_songListController->view())
        m_songListController->view()->hide();
    m_tableView->setEnabled(true);
    m_tableView->show();
    m_tableView->setFocus();
}

QString ZQMyMacPlaylistsViewController::songsAddedText(unsigned long count)
{
    // Just 1 takes the singular; 0 takes the plural. The number goes in by text replacement, not
    // printf formatting, so a translation may put the placeholder anywhere.
    const QString format = count == 1 ? qm::localized("%lu song added") : qm::localized("%lu songs added");
    QString text = format;
    text.replace(QLatin1String("%lu"), QString::number(count));
    return text;
}

void ZQMyMacPlaylistsViewController::showSongsAddedPopupWithCount(unsigned long count, QWidget *host)
{
    // Without a host the toast goes over the main content view; if there is none either, it is
    // skipped.
    if (!host)
        host = ZQMiniPopupController::mainContentView();
    if (host)
        ZQToastPopup::showToastPopupWithMessage(songsAddedText(count), host);
}

// ---- the sheet

ZQAddToPlaylistSheetController::ZQAddToPlaylistSheetController(QObject *parent) : ZQMyMacPlaylistsViewController(parent)
{
    QWidget *root = ZQShellComponent::view();
    root->setObjectName(QStringLiteral("ZQAddToPlaylistSheetController"));
    root->resize(360, 320);
    auto *buttons = new QHBoxLayout;
    m_createButton = new QPushButton(qm::localized("COM_TEXT_PLAYLIST_ADD_P_KR_LIST"));
    m_createButton->setObjectName(QStringLiteral("createButton"));
    m_cancelButton = new QPushButton(qm::localized("COM_SID_CANCEL"));
    m_cancelButton->setObjectName(QStringLiteral("cancelButton"));
    buttons->setContentsMargins(8, 6, 8, 8);
    buttons->addWidget(m_createButton);
    buttons->addStretch();
    buttons->addWidget(m_cancelButton);
    // The cast relies on the base constructor having given the root a QVBoxLayout. The list was
    // added with stretch 1, so it takes the spare height and the buttons stay below it.
    static_cast<QVBoxLayout *>(root->layout())->addLayout(buttons);
    // The base allows several selected rows, but the items go to a single playlist.
    tableView()->setSelectionMode(QAbstractItemView::SingleSelection);
    tableView()->setMenu(nullptr);
    connect(m_createButton, &QPushButton::clicked, this, &ZQAddToPlaylistSheetController::createPlaylistClicked);
    connect(m_cancelButton, &QPushButton::clicked, this, &ZQAddToPlaylistSheetController::cancelClicked);
}

void ZQAddToPlaylistSheetController::setMusicItemsToAdd(const ZQMusicItemList &items)
{
    if (items == m_musicItemsToAdd)
        return;
    m_musicItemsToAdd = items;
    // Which rows are greyed depends on these items, so the table has to ask for its cells again.
    if (tableView())
        tableView()->reloadData();
}

bool ZQAddToPlaylistSheetController::isRowEnabled(int row)
{
    // The store is read directly here, not the kept copy. A row outside the list counts as
    // enabled, so tableDoubleClickAction() tests the range itself.
    const Playlists list = ZQPlaylistsManager::sharedInstance().playlists();
    if (row < 0 || row >= list.size())
        return true;
    // At least one item the playlist does not hold yet.
    for (const auto &item : m_musicItemsToAdd)
        if (ZQPlaylistsManager::canAddSong(item, list[row]))
            return true;
    // This is also the result when no items are set, so every existing playlist is then greyed.
    return false;
}

QWidget *ZQAddToPlaylistSheetController::tableViewViewForTableColumn(ZQSectionedTableView *, const ZQTableColumn *, int row)
{
    ZQAddToPlaylistCell *cell = fillCell(row);
    // This must follow fillCell(), which enables the shared cell each time.
    if (cell)
        cell->setEnabled(isRowEnabled(row));
    return cell;
}

std::optional<bool> ZQAddToPlaylistSheetController::tableViewShouldSelectRow(ZQSectionedTableView *, int row)
{
    return isRowEnabled(row);
}

void ZQAddToPlaylistSheetController::tableDoubleClickAction()
{
    const int row = tableView() ? tableView()->selectedRow() : -1;
    // The row is tested again although greyed rows cannot be selected, because the playlist may
    // have gained the items since it was selected.
    if (row < 0 || row >= tableView()->numberOfRows() || !isRowEnabled(row))
        return;
    m_selectedPlaylist = row;
    endSheet();
}

void ZQAddToPlaylistSheetController::createPlaylistClicked()
{
    const auto created = ZQPlaylistsManager::sharedInstance().createPlaylist();
    // The new playlist is found by identity rather than assumed to be last. If it is not in the
    // list the index is -1, the same value that cancelClicked() sets.
    m_selectedPlaylist = int(ZQPlaylistsManager::sharedInstance().playlists().indexOf(created));
    endSheet();
}

void ZQAddToPlaylistSheetController::cancelClicked()
{
    m_selectedPlaylist = -1;
    endSheet();
}

void ZQAddToPlaylistSheetController::endSheet()
{
    // On the next turn: ending the sheet may drop this controller, and with it the button whose
    // click is still being delivered.
    QWidget *root = ZQShellComponent::view();
    // The queued step captures just the window, not this controller, so it can run after the
    // controller is gone. If the window has been destroyed too, nothing is left to close.
    QPointer<QWidget> window = root ? root->window() : nullptr;
    qm::mainQueue().async([window] {
        if (window)
            TQVSheetManager::removeSheet(window, window->parentWidget());
    });
}
