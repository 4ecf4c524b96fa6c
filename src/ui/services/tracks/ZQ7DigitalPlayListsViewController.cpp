/*
 * Shows the 7digital playlists as a check-box table with Create and Delete buttons, each of which
 * opens a small popup. Ticks live in the base class's selected items; the header box and the
 * Delete button are brought in line after each change. Confirming a popup sends a request to the
 * 7digital source, and the list is read again when the speaker's created or deleted notification
 * arrives. Both prompts share one popup and one session, so closeMiniPopup is the common way out.
 * loadView has to run before loadViewConnections, which fills in the widgets it made.
 */
#include "ui/services/tracks/ZQ7DigitalPlayListsViewController.h"

#include "model/ZQRequestConstants.h"
#include "model/content/ZQMusicItem.h"
#include "model/requests/ZQSourceLookup.h"
#include "model/sources/ZQServiceCPMSources.h"
#include "model/speaker/ZQSpeaker.h"
#include "platform/Dispatch.h"
#include "platform/Log.h"
#include "platform/Resources.h"
#include "ui/services/ZQBrowsingConstants.h"
#include "ui/widgets/MiniPopup.h"
#include "ui/widgets/ViewCategories.h"
#include "ui/widgets/ZQCustomImageTextCellView.h"
#include "ui/widgets/ZQDimViewController.h"
#include "ui/widgets/ZQInputLimits.h"
#include "ui/widgets/ZQToastPopup.h"
#include "ui/widgets/tables/ZQCustomMenuTableView.h"
#include "ui/widgets/tables/ZQTableColumn.h"

#include <QApplication>
#include <QBoxLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {
constexpr int kSevenDigitalPlaylistsHeaderHeight = 22;
constexpr int kSevenDigitalPlaylistsRefreshCount = 40;

const void *sevenDigitalPlaylistsIdentityOf(const std::shared_ptr<ZQSpeaker> &speaker)
{
    // Casting to const void gives the address of the whole object, whichever base class the
    // pointer is typed as, so the same speaker always compares equal as a notification sender. No
    // speaker gives null.
    return speaker ? dynamic_cast<const void *>(speaker.get()) : nullptr;
}
} // namespace

ZQ7DigitalPlayListsViewController::ZQ7DigitalPlayListsViewController(const QString &nibName, QObject *parent)
    : ZQCPMItemViewController(nibName, parent)
{
    setClassName(QStringLiteral("ZQ7DigitalPlayListsViewController"));
}

ZQ7DigitalPlayListsViewController::~ZQ7DigitalPlayListsViewController()
{
    // The order matters: observers go first so that no notification reaches a page being torn
    // down, then the popup lets go of the views, and only then are they deleted. Views that were
    // never made are null, which delete ignores.
    m_observers.clear();
    closeMiniPopup();
    for (QWidget *view : {m_createPlaylistView.data(), m_createPlaylistDownView.data(), m_deletePlaylistUpperView.data(),
                          m_deletePlaylistDownView.data()})
        delete view;
}

ZQMusicItemsTableView *ZQ7DigitalPlayListsViewController::musicTable() const
{
    // Null until the content table exists, so callers that use the result unchecked must run after
    // loadView.
    return qobject_cast<ZQMusicItemsTableView *>(contentTable());
}

ZQCustomMenuTableView *ZQ7DigitalPlayListsViewController::makeContentTable()
{
    auto *table = new ZQMusicItemsTableView;
    // The cell, value and header-click methods below tell the columns apart by these identifiers,
    // so a renamed or added column has to be handled there too.
    table->addTableColumn(QString(kCheckboxColumnIdentifier), QString(), 24);
    table->addTableColumn(QString(kSongColumnIdentifier), qm::localized("COM_SID_NAME"), 300);
    return table;
}

void ZQ7DigitalPlayListsViewController::loadView()
{
    // The base class must go first: the table and the page layout used below come from it.
    ZQCPMItemViewController::loadView();
    ZQMusicItemsTableView *table = musicTable();
    table->horizontalHeader()->show();
    table->horizontalHeader()->setFixedHeight(kSevenDigitalPlaylistsHeaderHeight);

    // The Create and Delete buttons below the list.
    auto *bar = new QWidget;
    bar->setObjectName(QStringLiteral("playlistsActionBar"));
    bar->setFixedHeight(34);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(10, 4, 10, 4);
    row->addStretch(1);
    m_createPlaylistButton = new QPushButton;
    m_createPlaylistButton->setObjectName(QStringLiteral("createPlaylistButton"));
    m_deletePlaylistButton = new QPushButton;
    m_deletePlaylistButton->setObjectName(QStringLiteral("deletePlaylistButton"));
    // Nothing is ticked yet; updateDeleteButton enables the button once something is.
    m_deletePlaylistButton->setEnabled(false);
    row->addWidget(m_createPlaylistButton);
    row->addWidget(m_deletePlaylistButton);
    if (auto *column = qobject_cast<QBoxLayout *>(view()->layout()))
        column->addWidget(bar);
    connect(m_createPlaylistButton, &QPushButton::clicked, this, [this] { createPlaylistButtonClicked(); });
    connect(m_deletePlaylistButton, &QPushButton::clicked, this, [this] { deleteButtonClicked(); });

    // The name prompt: caption and field above, OK and Cancel below.
    JQCommon::MiniPopupViews create = JQCommon::makeMiniPopupViews(
        QStringLiteral("playlistEnterTitleText"), {QStringLiteral("createPlaylistCancelButton"), QStringLiteral("createPlaylistOkButton")});
    // The popup views are kept in members and reused for each opening. They are not given to the
    // page as children, which is why the destructor deletes them.
    m_createPlaylistView = create.upper;
    m_createPlaylistView->setObjectName(QStringLiteral("createPlaylistView"));
    m_playlistEnterTitleText = create.text;
    m_playlistEnterTitleText->setTextFormat(Qt::PlainText);
    qm::ui::setTextColor(m_playlistEnterTitleText, Qt::black);
    m_playlistNameTextField = new QLineEdit;
    m_playlistNameTextField->setObjectName(QStringLiteral("playlistNameTextField"));
    m_createPlaylistView->layout()->addWidget(m_playlistNameTextField);
    m_createPlaylistDownView = create.lower;
    m_createPlaylistDownView->setObjectName(QStringLiteral("createPlaylistDownView"));
    // Buttons come back in the order their names were passed, so 0 is Cancel and 1 is OK. Swapping
    // the names without the indexes would swap what the buttons do.
    m_createPlaylistCancelButton = create.buttons.value(0);
    m_createPlaylistOkButton = create.buttons.value(1);
    m_createPlaylistOkButton->setDefault(true);
    connect(m_createPlaylistOkButton, &QPushButton::clicked, this, [this] { createPlaylistOkClicked(); });
    connect(m_createPlaylistCancelButton, &QPushButton::clicked, this, [this] { createPlaylistCancelClicked(); });
    // Return in the field takes the same path as the OK button, including its check that the
    // prompt is still up.
    connect(m_playlistNameTextField, &QLineEdit::returnPressed, this, [this] { createPlaylistOkClicked(); });

    // The delete confirmation.
    JQCommon::MiniPopupViews remove = JQCommon::makeMiniPopupViews(
        QStringLiteral("deleteConfirmationText"), {QStringLiteral("deletePlaylistYesButton"), QStringLiteral("deletePlaylistNoButton")});
    m_deletePlaylistUpperView = remove.upper;
    m_deletePlaylistUpperView->setObjectName(QStringLiteral("deletePlaylistUpperView"));
    m_deletePlaylistDownView = remove.lower;
    m_deletePlaylistDownView->setObjectName(QStringLiteral("deletePlaylistDownView"));
    m_deleteConfirmationText = remove.text;
    m_deleteConfirmationText->setTextFormat(Qt::PlainText);
    qm::ui::setTextColor(m_deleteConfirmationText, Qt::black);
    // Here 0 is Yes and 1 is No, following the names passed above.
    m_deletePlaylistYesButton = remove.buttons.value(0);
    m_deletePlaylistNoButton = remove.buttons.value(1);
    connect(m_deletePlaylistYesButton, &QPushButton::clicked, this, [this] { deletePlaylistYesClicked(); });
    connect(m_deletePlaylistNoButton, &QPushButton::clicked, this, [this] { deletePlaylistNoClicked(); });
}

void ZQ7DigitalPlayListsViewController::loadViewConnections()
{
    ZQCPMItemViewController::loadViewConnections();
    for (const QLatin1String name : {kZQCategoryCell, kZQCategoryImageCell, kZQCategoryWithDescriptionCell})
        cellWithIdentifier(name);
    ZQMusicItemsTableView *table = musicTable();
    table->setFirstColumnType(1);
    // The callbacks below hold this guarded pointer instead of this; it turns null when the page
    // is destroyed, so a late call does nothing.
    QPointer<ZQ7DigitalPlayListsViewController> self(this);
    table->setCheckboxTarget([self](ZQSectionedTableView *clicked) {
        if (self)
            self->selectItem(clicked->clickedRow());
    });
    // Registers once even if this method runs again. A second set of observers would make each
    // created or deleted playlist trigger two refreshes.
    if (!m_observing) {
        m_observing = true;
        // Only the speaker selected now: another speaker's playlists are not this page's.
        const void *speaker = sevenDigitalPlaylistsIdentityOf(selectedSpeaker());
        for (const QLatin1String name : {kCPM7DigitalPlayListCreatedNotification, kCPM7DigitalPlayListDeletedNotification})
            m_observers.push_back(qm::NotificationCenter::defaultCenter().addObserver(
                name, speaker, &qm::mainQueue(), [self](const qm::Notification &) {
                    if (self)
                        self->refreshPlaylists();
                }));
    }
    m_createPlaylistButton->setText(qm::localized("COM_TEXT_PLAYLIST_ADD_P_KR_LIST"));
    m_deletePlaylistButton->setText(qm::localized("COM_SID_DELETE"));
    m_playlistEnterTitleText->setText(qm::localized("HTS_ENTER_TITLE"));
}

std::shared_ptr<ZQ7digitalCPMSource> ZQ7DigitalPlayListsViewController::currentSource()
{
    // The page's own source is used when it is a 7digital one. Otherwise, also when there is none,
    // the selected speaker is asked for its 7digital service. The result can be null, so each
    // caller checks it.
    if (auto seven = std::dynamic_pointer_cast<ZQ7digitalCPMSource>(cpmSource()))
        return seven;
    const auto speaker = selectedSpeaker();
    return speaker ? std::dynamic_pointer_cast<ZQ7digitalCPMSource>(
                         ZQSourceLookup::serviceWithIdentifier(*speaker, ZQSourceID7digital))
                   : nullptr;
}

void ZQ7DigitalPlayListsViewController::didReceiveMusicList(const std::shared_ptr<ZQSpeaker> &speaker)
{
    // Cleared before the base takes in the new list, since row numbers kept from the old list
    // would point at other playlists.
    clearSelectionIndexSet();
    ZQCPMItemViewController::didReceiveMusicList(speaker);
    // A new list starts with nothing checked.
    contentTable()->selectRowIndexes({}, false);
    // The ticks show up in several places: the table's selected rows, the base's selected items,
    // the header box and the Delete button. All are reset together, or Delete could stay enabled
    // with nothing ticked.
    setSelectedItems({});
    musicTable()->setFirstColumnCheckboxState(Qt::Unchecked);
    updateDeleteButton(false);
}

void ZQ7DigitalPlayListsViewController::refreshPlaylists()
{
    // Asks for one batch from the start of the list, indexes 0 to 39 with a count of 40.
    if (auto seven = currentSource())
        seven->getCurrentRadioListFromIndex(0, kSevenDigitalPlaylistsRefreshCount);
    if (contentTable())
        contentTable()->reloadData();
}

void ZQ7DigitalPlayListsViewController::updateDeleteButton(bool enabled)
{
    // The button does not exist before loadView, so an earlier call is ignored.
    if (m_deletePlaylistButton)
        m_deletePlaylistButton->setEnabled(enabled);
}

void ZQ7DigitalPlayListsViewController::selectItem(int row)
{
    // The base changes the selection first; the header box and the Delete button are then worked
    // out from the result, so these lines cannot be moved above it. One ticked playlist is enough
    // to enable Delete.
    ZQCPMItemViewController::selectItem(row, false);
    musicTable()->setFirstColumnCheckboxState(headerChecked() ? Qt::Checked : Qt::Unchecked);
    updateDeleteButton(!selectedItems().isEmpty());
}

void ZQ7DigitalPlayListsViewController::setItemsSelected(bool selected)
{
    ZQCPMItemViewController::setItemsSelected(selected);
    musicTable()->setFirstColumnCheckboxState(selected ? Qt::Checked : Qt::Unchecked);
    // Both conditions are needed: ticking all in an empty list sets the header box but selects no
    // items, and Delete must stay disabled.
    updateDeleteButton(selected && !selectedItems().isEmpty());
}

void ZQ7DigitalPlayListsViewController::tableViewDidClickTableColumn(ZQSectionedTableView *, const ZQTableColumn *column)
{
    // Only the check-box header answers: the playlists keep the speaker's order.
    if (!column || column->identifier() != kCheckboxColumnIdentifier)
        return;
    // One click ticks all or clears all, depending on the current header state; setItemsSelected
    // then updates the header box and the Delete button.
    setItemsSelected(!headerChecked());
}

QWidget *ZQ7DigitalPlayListsViewController::tableViewViewForTableColumn(ZQSectionedTableView *, const ZQTableColumn *column,
                                                                       int index)
{
    auto item = itemAtIndex(index);
    // The check-box column gets no view from here; its state comes from tableViewObjectValue
    // instead.
    if (!item || !column || column->identifier() != kSongColumnIdentifier)
        return nullptr;
    auto *cell = qobject_cast<ZQCustomImageTextCellView *>(cellWithIdentifier(kZQCategoryCell));
    if (!cell)
        return nullptr;
    if (cell->imageView())
        cell->imageView()->hide();
    // A checked playlist is a selected row, drawn on the selection colour: its name stays readable.
    cell->setHoverTextColor(Qt::white);
    if (ZQScrollingTextView *text = cell->textView()) {
        text->setAnimationRequired(false);
        QFont font = QApplication::font();
        font.setPointSizeF(13);
        text->setTextFont(font);
        auto cpm = cpmSource();
        const QString search = cpm && !cpm->searchQueryText().isNull() ? cpm->searchQueryText() : QStringLiteral("");
        text->setText(item->title().isNull() ? QStringLiteral("") : item->title(), search);
    }
    return cell;
}

std::optional<QVariant> ZQ7DigitalPlayListsViewController::tableViewObjectValue(ZQSectionedTableView *,
                                                                               const ZQTableColumn *column, int index)
{
    // Having no value means this method does not supply one for the column; the name column is
    // drawn by tableViewViewForTableColumn.
    if (!column || column->identifier() != kCheckboxColumnIdentifier)
        return std::nullopt;
    auto item = itemAtIndex(index);
    if (!item)
        return std::nullopt;
    // Read from the selected items each time, so the box has no state of its own and a redraw is
    // enough to bring it up to date.
    return QVariant(selectedItems().contains(item) ? int(Qt::Checked) : int(Qt::Unchecked));
}

// ---- creating

void ZQ7DigitalPlayListsViewController::createPlaylistButtonClicked()
{
    // The popup opens from a later turn of the main queue, after the click has been handled. The
    // page may be gone by then, hence the guarded pointer.
    QPointer<ZQ7DigitalPlayListsViewController> self(this);
    qm::mainQueue().async([self] {
        if (self)
            self->drawMiniPopup(self->m_createPlaylistView, self->m_createPlaylistDownView,
                                qm::localized("COM_TEXT_PLAYLIST_ADD_P_KR_LIST"));
    });
}

void ZQ7DigitalPlayListsViewController::drawMiniPopup(QWidget *upper, QWidget *lower, const QString &title)
{
    if (!upper || !lower)
        return;
    // When opening fails the method stops here; the lines below use m_miniPopup without checking
    // it and depend on this test.
    if (!JQCommon::openMiniPopup(m_miniPopup, upper, lower, title))
        return;
    // The field is reused between openings, so a name typed earlier, even one that was cancelled,
    // is cleared here.
    m_playlistNameTextField->clear();
    m_playlistNameTextField->setValidator(new ZQLengthRestrictedTextFieldCell(m_playlistNameTextField));
    m_createPlaylistOkButton->setText(qm::localized("COM_TV_SID_OK"));
    m_createPlaylistCancelButton->setText(qm::localized("COM_SID_CANCEL"));
    if (QWidget *window = m_miniPopup->mainWindow())
        window->show();
    m_playlistNameTextField->setFocus();
    // Started last, when the texts, the field and the window are ready. It uses the same session
    // member that closeMiniPopup passes on when dropping the popup.
    JQCommon::runMiniPopupLater(this, m_miniPopup, m_popupSession);
}

void ZQ7DigitalPlayListsViewController::createPlaylistOkClicked()
{
    // Only while the name prompt is up.
    if (!m_miniPopup || !m_createPlaylistView || !m_createPlaylistView->parentWidget())
        return;
    // Outer spaces are dropped: "  Road  " becomes "Road", and a name of spaces alone becomes
    // empty. In that case a toast appears over the prompt, which stays open for another try.
    const QString name = m_playlistNameTextField->text().trimmed();
    if (name.isEmpty()) {
        ZQToastPopup::showToastPopupWithMessage(qm::localized("PC_APP_PENDING_STRING57"), m_miniPopup->miniUpperView());
        return;
    }
    // The name was copied out above, so the popup can close before the request is sent. The list
    // is not changed here; refreshPlaylists runs when the created notification comes in.
    closeMiniPopup();
    if (auto seven = currentSource())
        seven->createPlaylist(name);
    else
        qm::log(QStringLiteral("%1: no 7digital source to create a playlist with").arg(className()));
}

void ZQ7DigitalPlayListsViewController::createPlaylistCancelClicked()
{
    closeMiniPopup();
}

// ---- deleting

void ZQ7DigitalPlayListsViewController::deleteButtonClicked()
{
    drawDeleteMiniPopup(m_deletePlaylistUpperView, m_deletePlaylistDownView, qm::localized("COM_SID_DELETE"));
}

void ZQ7DigitalPlayListsViewController::drawDeleteMiniPopup(QWidget *upper, QWidget *lower, const QString &title)
{
    if (!upper || !lower)
        return;
    // Both prompts share one popup member, so whatever is still open is dropped before the
    // confirmation takes its place.
    closeMiniPopup();
    if (!JQCommon::openMiniPopup(m_miniPopup, upper, lower, title))
        return;
    m_deleteConfirmationText->setText(qm::localized("PC_APP_PENDING_STRING27"));
    m_deletePlaylistYesButton->setText(qm::localized("COM_SID_YES"));
    m_deletePlaylistNoButton->setText(qm::localized("COM_SID_NO"));
    if (QWidget *window = m_miniPopup->mainWindow())
        window->show();
    JQCommon::runMiniPopupLater(this, m_miniPopup, m_popupSession);
}

void ZQ7DigitalPlayListsViewController::deletePlaylistYesClicked()
{
    // The checked playlists in row order, as the base keeps them.
    const ZQMusicItemList checked = selectedItems();
    if (!checked.isEmpty()) {
        if (auto seven = currentSource())
            seven->deletePlaylistWithMusicItems(checked);
        else
            qm::log(QStringLiteral("%1: no 7digital source to delete playlists with").arg(className()));
    }
    // Clearing and closing happen in every case, also when no source was found and only a log line
    // was written.
    clearSelectionIndexSet();
    closeMiniPopup();
}

void ZQ7DigitalPlayListsViewController::deletePlaylistNoClicked()
{
    // Answering No leaves the ticks alone, so the same playlists can still be deleted afterwards.
    closeMiniPopup();
}

void ZQ7DigitalPlayListsViewController::closeMiniPopup()
{
    // All four views are passed whichever prompt is open, so callers need not know which one it
    // is. It is also called with no popup open, from the destructor and before the delete
    // confirmation, so it must stay harmless then.
    JQCommon::dropMiniPopup(m_miniPopup, m_popupSession,
                            {m_createPlaylistView.data(), m_createPlaylistDownView.data(), m_deletePlaylistUpperView.data(),
                             m_deletePlaylistDownView.data()});
}
