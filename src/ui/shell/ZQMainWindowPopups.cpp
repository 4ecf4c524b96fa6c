// The main window's own pop-ups in the modal mini pop-up: the exit confirmation, the confirmation
// before a stereo or surround group is ungrouped, and the add-to-playlist pop-up with its list and
// its name field. One pop-up at a time; a dropped pop-up ends its own modal session.

#include "ui/shell/ZQMainWindowController.h"

#include "model/content/ZQMusicItem.h"
#include "model/registry/ZQGroupsManager.h"
#include "model/registry/ZQMixedSpeakerListItem.h"
#include "model/speaker/ZQSpeaker.h"
#include "model/speaker/ZQSpeakerGroup.h"
#include "model/util/Categories.h"
#include "model/ZQRequestConstants.h"
#include "platform/Dispatch.h"
#include "platform/Resources.h"
#include "ui/library/ZQPlaylistNameForm.h"
#include "ui/library/ZQPlaylistNameRule.h"
#include "ui/platform/Images.h"
#include "ui/platform/ModalRunner.h"
#include "ui/widgets/MiniPopup.h"
#include "ui/widgets/ViewCategories.h"
#include "ui/widgets/ZQAddToPlaylistCell.h"
#include "ui/widgets/ZQDimViewController.h"
#include "ui/widgets/ZQInputLimits.h"
#include "ui/widgets/ZQScrollingTextView.h"
#include "ui/widgets/ZQToastPopup.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

// Packs the items under the key that musicItemsFromUserInfo reads. Both sides must use the same
// key and the same array type, or the items are not found.
QVariantMap ZQPlaylistsLink::userInfoWithMusicItems(const ZQMusicItemArray &items)
{
    return {{QString(kmusicItemInfo), QVariant::fromValue(items)}};
}

// Only a count of exactly 1 takes the singular key; 0 and 2 both take the plural.
QString ZQPlaylistsLink::songCountText(qsizetype count)
{
    return QStringLiteral("%1 %2").arg(count).arg(qm::localized(count == 1 ? "COM_TV_SID_SONG" : "COM_TV_SID_SONGS"));
}

// Returns nothing when the key is absent or holds another type. An empty array is still a value,
// and playlistDone tells the two apart: with an empty array it creates the playlist, with nothing
// it reports a problem.
std::optional<ZQMusicItemArray> ZQPlaylistsLink::musicItemsFromUserInfo(const QVariantMap &userInfo)
{
    const QVariant value = userInfo.value(QString(kmusicItemInfo));
    if (!value.canConvert<ZQMusicItemArray>())
        return std::nullopt;
    return value.value<ZQMusicItemArray>();
}

namespace {

// The equal stretches at both ends keep the buttons centred. The row has no parent yet;
// putIntoPopup places it later.
QWidget *buttonRow(std::initializer_list<QPushButton *> buttons)
{
    auto *view = new QWidget;
    auto *row = new QHBoxLayout(view);
    row->addStretch(1);
    for (QPushButton *button : buttons)
        row->addWidget(button);
    row->addStretch(1);
    return view;
}

// Created without text; the code that shows a pair sets its localized button titles each time.
QPushButton *namedButton(const char *name)
{
    auto *button = new QPushButton;
    button->setObjectName(QString::fromLatin1(name));
    return button;
}

QLabel *namedLabel(const char *name)
{
    auto *label = new QLabel;
    label->setObjectName(QString::fromLatin1(name));
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    return label;
}

// A shown pop-up whose pair changed takes the new pair's size, about the same centre: the name
// pair does not stand in the middle of the list pair's room.
void fitShownPopup(QWidget *window)
{
    // A hidden window keeps its size, as there is no place on screen to preserve.
    if (!window || !window->isVisible())
        return;
    const QPoint centre = window->geometry().center();
    // The layout has to take in the swapped views first, or sizeHint would still describe the old
    // pair.
    if (QLayout *layout = window->layout())
        layout->activate();
    window->resize(window->sizeHint());
    QRect frame = window->geometry();
    // Resizing keeps the top-left corner, so the frame is moved back over the old centre. A window
    // at x 100 and 400 wide has its centre at 299; shrunk to 300 wide, it moves to x 150.
    frame.moveCenter(centre);
    window->move(frame.topLeft());
}

QWidget *column(const char *name, std::initializer_list<QWidget *> views)
{
    auto *view = new QWidget;
    view->setObjectName(QString::fromLatin1(name));
    auto *layout = new QVBoxLayout(view);
    for (QWidget *each : views)
        layout->addWidget(each);
    return view;
}

} // namespace

// Builds four pairs of an upper and a lower view once, without a parent. putIntoPopup places a
// pair in the current pop-up and takeOutPopupViews removes it again, so the same widgets and
// connections serve each later pop-up.
void ZQMainWindowController::buildPopupViews()
{
    m_exitConfirmationText = namedLabel("exitConfirmationText");
    m_miniUpperView = column("miniUpperView", {m_exitConfirmationText});
    m_popupOk = namedButton("popupOk");
    m_popupCancel = namedButton("popupCancel");
    // Return takes Yes: the quit question is asked only of a user who asked to quit.
    m_popupOk->setDefault(true);
    m_miniDownView = buttonRow({m_popupCancel, m_popupOk});
    m_miniDownView->setObjectName(QStringLiteral("miniDownView"));
    connect(m_popupOk, &QPushButton::clicked, this, &ZQMainWindowController::popupOk);
    connect(m_popupCancel, &QPushButton::clicked, this, &ZQMainWindowController::popupCancel);

    m_surroundungroupLabel = namedLabel("surroundungroupLabel");
    m_surroundminiUpperView = column("surroundminiUpperView", {m_surroundungroupLabel});
    m_surroundpopupYes = namedButton("surroundpopupYes");
    m_surroundpopupNo = namedButton("surroundpopupNo");
    m_surroundminiDownView = buttonRow({m_surroundpopupNo, m_surroundpopupYes});
    m_surroundminiDownView->setObjectName(QStringLiteral("surroundminiDownView"));
    connect(m_surroundpopupYes, &QPushButton::clicked, this, &ZQMainWindowController::popupYes);
    connect(m_surroundpopupNo, &QPushButton::clicked, this, &ZQMainWindowController::popupNo);

    m_playlistSheetTable = new QListWidget;
    m_playlistSheetTable->setObjectName(QStringLiteral("playlistSheetTable"));
    m_noPlaylistLabel = namedLabel("noPlaylistLabel");
    m_playlistsheetUpperView = column("playlistsheetUpperView", {m_playlistSheetTable, m_noPlaylistLabel});
    m_playlistcreateBtn = namedButton("playlistcreateBtn");
    // Despite its name this button carries the OK text and runs playlistSheetOk. savePlaylist
    // disables it until a row is chosen.
    m_playlistCancelBtn = namedButton("playlistCancelBtn");
    m_playlistsheetDownView = buttonRow({m_playlistcreateBtn, m_playlistCancelBtn});
    m_playlistsheetDownView->setObjectName(QStringLiteral("playlistsheetDownView"));
    // A click only chooses a row; a double click adds the items to that playlist and closes the
    // pop-up.
    connect(m_playlistSheetTable, &QListWidget::itemClicked, this, &ZQMainWindowController::onSingleClick);
    connect(m_playlistSheetTable, &QListWidget::itemDoubleClicked, this, &ZQMainWindowController::doubleClickRow);
    connect(m_playlistcreateBtn, &QPushButton::clicked, this, &ZQMainWindowController::playlistCreate);
    connect(m_playlistCancelBtn, &QPushButton::clicked, this, &ZQMainWindowController::playlistSheetOk);

    // The form hands back finished widgets. They are kept in members here so that this pair can be
    // swapped in and out like the other three.
    ZQPlaylistNameForm name = ZQPlaylistNameForm::make(QStringLiteral("enterNameLabel"), QStringLiteral("playlistcanBtn"),
                                                       QStringLiteral("playlistdoneBtn"));
    m_enterNameLabel = name.prompt;
    m_playlistNameTextField = name.field;
    m_playlistUpperView = name.upper;
    m_playlistUpperView->setObjectName(QStringLiteral("playlistUpperView"));
    m_playlistdoneBtn = name.confirm;
    m_playlistcanBtn = name.cancel;
    m_playlistDownView = name.lower;
    m_playlistDownView->setObjectName(QStringLiteral("playlistDownView"));
    connect(m_playlistdoneBtn, &QPushButton::clicked, this, &ZQMainWindowController::playlistDone);
    connect(m_playlistcanBtn, &QPushButton::clicked, this, &ZQMainWindowController::playlistCancel);
}

// ---- the mini pop-up

QWidget *ZQMainWindowController::minipopupwindowobj() const
{
    return m_miniPopup ? m_miniPopup->mainWindow() : nullptr;
}

// Detaches whichever pair is in a pop-up. A Qt parent deletes its children, so a pair left inside
// would be destroyed together with the pop-up and could not be used again.
void ZQMainWindowController::takeOutPopupViews()
{
    for (QWidget *view : {m_miniUpperView.data(), m_miniDownView.data(), m_surroundminiUpperView.data(),
                          m_surroundminiDownView.data(), m_playlistsheetUpperView.data(), m_playlistsheetDownView.data(),
                          m_playlistUpperView.data(), m_playlistDownView.data()}) {
        if (view && view->parentWidget()) {
            view->hide();
            view->setParent(nullptr);
        }
    }
}

// Replaces the content of the standing pop-up with the given pair. The window and its modal
// session stay, which is how the list pair and the name pair change places.
void ZQMainWindowController::putIntoPopup(QWidget *upper, QWidget *lower)
{
    if (!m_miniPopup)
        return;
    // Dark texts on the pop-up's white plate.
    for (QLabel *label : {m_miniPopup->miniPopupTitle(), m_miniPopup->miniPopupSubTitle(), m_exitConfirmationText.data(),
                          m_surroundungroupLabel.data(), m_noPlaylistLabel.data(), m_enterNameLabel.data()})
        if (label)
            qm::ui::setTextColor(label, Qt::black);
    if (QPushButton *close = m_miniPopup->closeButton())
        qm::ui::setTextColor(close, Qt::black);
    // The old pair has to leave before the new one fills the areas, or both would sit in them.
    takeOutPopupViews();
    if (upper)
        qm::ui::fillWithView(m_miniPopup->miniUpperView(), upper);
    if (lower)
        qm::ui::fillWithView(m_miniPopup->miniDownView(), lower);
    // takeOutPopupViews hid these views when they were last removed, so they must be shown
    // explicitly.
    for (QWidget *view : {upper, lower})
        if (view)
            view->show();
}

// Closes the current pop-up, if there is one, while keeping its views for the next. The views are
// taken out first, because the controller is destroyed when this method returns.
void ZQMainWindowController::dropMiniPopup()
{
    if (!m_miniPopup)
        return;
    takeOutPopupViews();
    // Ends the session only if it belongs to this pop-up's window; a session run by another window
    // is left alone.
    if (m_modalWindow && m_modalWindow == m_miniPopup->mainWindow())
        endModalSession();
    // Moving the pointer out empties m_miniPopup before the window closes, so a call that comes
    // back here during the close finds no pop-up and returns.
    std::unique_ptr<ZQMiniPopupController> popup = std::move(m_miniPopup);
    if (QWidget *window = popup->mainWindow())
        window->close();
}

// Opens a new pop-up with the given pair and title. While one is already standing it only dims the
// window and returns without placing the pair, so a caller that needs a fresh pop-up must drop the
// old one first, as showAppExitPopUp does.
void ZQMainWindowController::drawMiniPopup(QWidget *upper, QWidget *lower, const QString &title)
{
    dimMainWindowAnew();
    if (m_miniPopup)
        return;
    m_miniPopup = std::make_unique<ZQMiniPopupController>();
    putIntoPopup(upper, lower);
    m_miniPopup->setTitle(title);
    // Set for each new pop-up, although only the exit pair displays these three texts.
    m_exitConfirmationText->setText(qm::localized("HTS_SID_WANT_TO_EXIT"));
    m_popupOk->setText(qm::localized("COM_SID_YES"));
    m_popupCancel->setText(qm::localized("COM_SID_NO"));
    // The session begins last, when the views, title and texts are in place.
    beginModalSession(m_miniPopup->mainWindow());
}

// ---- the exit confirmation

void ZQMainWindowController::showAppExitPopUp()
{
    // Always a new pop-up.
    dropMiniPopup();
    drawMiniPopup(m_miniUpperView, m_miniDownView, qm::localized("HTS_SID_NON_VELMORA_QUILLMESH"));
    // popupCancel takes this loader away again; whatever else ends the question without quitting
    // has to do the same.
    ZQDimViewController::presentLoaderOnView(m_mainView);
    // Held at false while the question is open; only popupOk raises it.
    m_shouldCloseTopWindow = false;
}

// Closes the pop-up and asks for termination again, this time with the answer recorded.
void ZQMainWindowController::popupOk()
{
    endModalSession();
    dropMiniPopup();
    m_shouldCloseTopWindow = true;
    // Set before the signal, because directly connected slots run inside the emit. The exit menu
    // item emits the same signal without setting this flag, so it marks a confirmed exit.
    m_shouldExit = true;
    emit terminationRequested();
}

// Leaves both exit flags as they are and clears the loader from the main view and from the content
// view.
void ZQMainWindowController::popupCancel()
{
    endModalSession();
    dropMiniPopup();
    ZQDimViewController::removeLoaderFromView(m_mainView);
    ZQDimViewController::removeLoaderFromView(mainContentView());
}

// ---- the ungroup confirmation

void ZQMainWindowController::drawSurroundminipopup()
{
    dimMainWindowAnew();
    // Unlike drawMiniPopup, this takes over a pop-up that is already standing and swaps its own
    // pair in.
    if (!m_miniPopup)
        m_miniPopup = std::make_unique<ZQMiniPopupController>();
    putIntoPopup(m_surroundminiUpperView, m_surroundminiDownView);
    m_miniPopup->setTitle(qm::localized("COM_POPUP_UNGROUP_KR_BALNK"));
    m_surroundpopupYes->setText(qm::localized("COM_SID_YES"));
    m_surroundpopupNo->setText(qm::localized("COM_SID_NO"));
    m_surroundungroupLabel->setText(qm::localized("HTS_SID_TURN_OFF_STEREO_SURROUND_SPEAKER_PLAYBACK"));
    beginModalSession(m_miniPopup->mainWindow());
}

void ZQMainWindowController::popupYes()
{
    // The group is looked up when the user answers, from the entry selected at that moment. If the
    // entry, its speaker or a group is missing, nothing is ungrouped, but the pop-up still closes
    // and the buttons are retitled.
    const auto entry = selectedEntry();
    const auto speaker = entry ? entry->speaker() : nullptr;
    if (const auto group = speaker ? ZQGroupsManager::current().groupForSpeaker(speaker) : nullptr)
        group->ungroup();
    endModalSession();
    dropMiniPopup();
    setPlayerButtonTitles("COM_SID_GROUP", "HTS_OSD_SURROUND");
}

void ZQMainWindowController::popupNo()
{
    endModalSession();
    dropMiniPopup();
}

// ---- the add-to-playlist pop-up

void ZQMainWindowController::reloadPlaylistTable()
{
    // Rebuilds all rows from the store and keeps the chosen row by its position.
    QListWidget *table = m_playlistSheetTable;
    // Read before clear(), which resets the current row to -1.
    const int selected = table->currentRow();
    table->clear();
    ZQPlaylistsLink *store = ZQPlaylistsLink::shared();
    // Without a store the list is simply empty.
    const auto playlists = store ? store->playlists() : QList<ZQPlaylistsLink::Playlist>();
    for (const auto &playlist : playlists) {
        auto *item = new QListWidgetItem(table);
        // The list does not take a row's height from the widget placed in it, so the item has to
        // state it: 40 pixels.
        item->setSizeHint(QSize(0, 40));
        auto *cell = new ZQAddToPlaylistCell;
        cell->nameLabel()->setText(playlist.name);
        cell->nameLabel()->setAnimationRequired(true);
        cell->songsAmountLabel()->setText(ZQPlaylistsLink::songCountText(playlist.songCount));
        qm::ui::setTextColor(cell->songsAmountLabel(), QColor::fromRgbF(1, 1, 1, 0.7f));
        if (playlist.firstSong) {
            // The next reload deletes this cell, and the thumbnail may arrive after that. The
            // QPointer then reads null and the picture is dropped.
            QPointer<QLabel> image = cell->imageView();
            ZQMusicItem::requestAlbumThumbnailForItem(playlist.firstSong, [image](const QImage &picture) {
                // Widgets may be touched only on the main thread, so the picture is handed over to
                // its queue.
                qm::mainQueue().async([image, picture] {
                    if (image && !picture.isNull())
                        image->setPixmap(QPixmap::fromImage(picture));
                });
            });
        } else {
            cell->imageView()->setPixmap(QPixmap::fromImage(qm::ui::imageNamed(QStringLiteral("album_default_29x29_01"))));
        }
        table->setItemWidget(item, cell);
    }
    // A saved row 2 is dropped if only two rows remain. setCurrentRow emits no itemClicked, so the
    // OK button keeps its state.
    if (selected >= 0 && selected < table->count())
        table->setCurrentRow(selected);
}

// Opens the add-to-playlist pop-up for the items carried by the notification. Without usable items
// m_musicItems is empty and the pop-up still opens; the problem is reported once the user tries to
// add or create.
void ZQMainWindowController::savePlaylist(const qm::Notification *notification)
{
    m_musicItems = notification ? ZQPlaylistsLink::musicItemsFromUserInfo(notification->userInfo) : std::nullopt;
    reloadPlaylistTable();
    // The reload restores the row chosen in an earlier pop-up. It is cleared here so that the list
    // opens with no choice, in step with the disabled OK button.
    m_playlistSheetTable->setCurrentRow(-1);
    m_noPlaylistLabel->setVisible(m_playlistSheetTable->count() == 0);
    m_noPlaylistLabel->setText(qm::localized("HTS_SID_CREATE_PALYLIST_LISTEN_ANYWHERE"));
    m_playlistcreateBtn->setText(qm::localized("COM_TEXT_PLAYLIST_ADD_P_KR_LIST"));
    m_playlistCancelBtn->setText(qm::localized("COM_TV_SID_OK"));
    m_playlistCancelBtn->setEnabled(false);
    m_enterNameLabel->setText(qm::localized("HTS_ENTER_TITLE"));
    drawMiniPopup(m_playlistsheetUpperView, m_playlistsheetDownView, qm::localized("COM_SID_ADD_TO_PLAYLIST"));
    if (!m_miniPopup)
        return;
    m_miniPopup->setSubTitle(qm::localized("HTS_SID_CHOOSE_A_PLAYLIST"));
    // As in any dialog: Escape takes the shown pair's way back (the name pair's Cancel, else the
    // pop-up's), Return its way on (Done, or OK once a playlist is chosen).
    QPointer<ZQMainWindowController> self(this);
    // Asked at each key press rather than once, because playlistCreate and playlistCancel swap the
    // pairs while the pop-up and its key handlers stay.
    const auto namePairShown = [self] { return self && self->m_playlistUpperView && self->m_playlistUpperView->isVisible(); };
    JQCommon::answerKeys(
        *m_miniPopup,
        [self, namePairShown] {
            if (!self)
                return;
            if (namePairShown())
                self->playlistCancel();
            else
                self->playlistSheetCancel();
        },
        [self, namePairShown] {
            if (!self)
                return;
            if (namePairShown())
                self->playlistDone();
            else if (self->m_playlistCancelBtn->isEnabled())
                self->playlistSheetOk();
        });
}

void ZQMainWindowController::onSingleClick()
{
    QListWidgetItem *item = m_playlistSheetTable->currentItem();
    // The row's state lives on the cell widget, not on the list item, so the cell has to be
    // fetched to test it.
    auto *cell = item ? qobject_cast<ZQAddToPlaylistCell *>(m_playlistSheetTable->itemWidget(item)) : nullptr;
    // A disabled row cannot be chosen.
    if (cell && !cell->isEnabled()) {
        m_playlistSheetTable->setCurrentRow(-1);
        return;
    }
    m_playlistCancelBtn->setEnabled(m_playlistSheetTable->currentRow() >= 0);
}

// Adds the pending items to the playlist at this row and shows the given toast. m_musicItems must
// hold a value, which doubleClickRow and playlistDone check before calling.
void ZQMainWindowController::addItemsToPlaylist(int row, const QString &doneToast)
{
    ZQPlaylistsLink *store = ZQPlaylistsLink::shared();
    // A negative row means no playlist; nothing is added and no toast appears.
    if (!store || row < 0)
        return;
    // The content of all items is gathered first, so the store gets a single call and the user a
    // single toast.
    ZQMusicItemArray songs;
    for (const auto &item : *m_musicItems)
        if (item)
            songs += store->contentFromSource(item);
    store->addUniqueMusicItems(row, songs);
    // Refreshes the song counts and thumbnails in the list.
    reloadPlaylistTable();
    ZQToastPopup::showToastPopupWithMessage(doneToast, mainContentView());
}

void ZQMainWindowController::doubleClickRow()
{
    const int row = m_playlistSheetTable->currentRow();
    // Without a current row the pop-up stays open; from here on it closes whether or not the items
    // could be added.
    if (row < 0)
        return;
    if (m_musicItems)
        addItemsToPlaylist(row, qm::localized("HTS_SID_ADDED_TO_YOUR_PLAYLIST"));
    else
        ZQToastPopup::showToastPopupWithMessage(QStringLiteral("Some problem in Saving Playlist"), mainContentView());
    endModalSession();
    dropMiniPopup();
}

// Escape leads here while the list pair is shown. Nothing is added.
void ZQMainWindowController::playlistSheetCancel()
{
    endModalSession();
    dropMiniPopup();
}

// Swaps the name pair into the same pop-up and starts with an empty field. The modal session goes
// on, so playlistCancel can lead back to the list.
void ZQMainWindowController::playlistCreate()
{
    if (!m_miniPopup)
        return;
    putIntoPopup(m_playlistUpperView, m_playlistDownView);
    m_miniPopup->setTitle(qm::localized("COM_TEXT_PLAYLIST_ADD_P_KR_LIST"));
    m_playlistdoneBtn->setText(qm::localized("COM_TV_SID_DONE"));
    m_playlistcanBtn->setText(qm::localized("COM_SID_CANCEL"));
    m_playlistNameTextField->clear();
    // Follows putIntoPopup, which has made the field visible.
    m_playlistNameTextField->setFocus();
    // Names of 65 bytes or more are refused as they are typed.
    delete m_playlistNameTextField->validator();
    // The line edit does not delete a replaced validator, and each one is a child of the field.
    // Without the delete above, one more would remain every time this pair opens.
    m_playlistNameTextField->setValidator(new ZQLengthRestrictedTextFieldCell(m_playlistNameTextField));
    fitShownPopup(m_miniPopup->mainWindow());
}

// Goes back to the list without storing a name. The table is not reloaded, so a chosen row and the
// state of the OK button survive the detour.
void ZQMainWindowController::playlistCancel()
{
    if (!m_miniPopup)
        return;
    putIntoPopup(m_playlistsheetUpperView, m_playlistsheetDownView);
    m_miniPopup->setTitle(qm::localized("COM_SID_ADD_TO_PLAYLIST"));
    m_miniPopup->setSubTitle(qm::localized("HTS_SID_CHOOSE_A_PLAYLIST"));
    fitShownPopup(m_miniPopup->mainWindow());
}

void ZQMainWindowController::refuseName(const char *toastKey, bool emptyField)
{
    // One toast per guard time; attempts in between show nothing.
    if (!m_popup)
        return;
    m_popup = false;
    // Reached only by an attempt that shows a toast, so repeated attempts within the guard time
    // leave the typed text alone.
    if (emptyField)
        m_playlistNameTextField->clear();
    ZQToastPopup::showToastPopupWithMessage(qm::localized(toastKey), ZQMiniPopupController::mainContentView());
    QPointer<ZQMainWindowController> self(this);
    // Toasts are allowed again after kToastGuardDelay, provided the controller still exists.
    qm::mainQueue().after(kToastGuardDelay, [self] {
        if (self)
            self->m_popup = true;
    });
}

// Creates the playlist under the entered name and adds the pending items. A refused name leaves
// the pop-up open for another try; an accepted one closes it, even when the items or the store are
// missing.
void ZQMainWindowController::playlistDone()
{
    // The one name rule, but an equal stored name is no refusal here: that playlist takes the items.
    const ZQPlaylistNameRule::Verdict verdict = ZQPlaylistNameRule::check(m_playlistNameTextField->text(), {});
    if (!verdict.accepted()) {
        // The temporary Latin-1 text lives until this call returns. refuseName uses the key only
        // within the call and does not keep it for the delayed part.
        refuseName(verdict.refusalKey.toLatin1().constData(), verdict.clearField);
        return;
    }
    qm::ui::ModalRunner::instance().stopModal();
    ZQPlaylistsLink *store = ZQPlaylistsLink::shared();
    // Both are needed before a playlist is made, so missing items do not leave an empty playlist
    // behind.
    if (m_musicItems && store) {
        // An equal stored playlist takes the items instead of a second one of that name.
        const int index = store->addPlaylist(verdict.name);
        // The index from the store serves as the row, for a new playlist and an existing one
        // alike. If it is negative, nothing is added and no toast shows.
        addItemsToPlaylist(index, qm::localized("HTS_SID_PLAYIST_CREATED"));
    } else {
        ZQToastPopup::showToastPopupWithMessage(QStringLiteral("Some problem in Saving Playlist"), mainContentView());
    }
    // Last, because the pop-up holds the name field and the list that the steps above still use.
    dropMiniPopup();
}
