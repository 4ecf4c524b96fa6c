/*
 * Lists a service's playlists in a modal pop-up and sends the number of the picked row to the
 * service's source; for 7digital it also takes a name for a new playlist. Opening asks the source
 * for the list and meanwhile shows what the players manager already holds; a notification later
 * refills the table. The pages are built once, in the constructor, and moved in and out of the
 * pop-up, which is made on demand and dropped by OK or JUKE's Cancel. Opening, closing and page
 * changes share the pop-up pointer and the modal session number.
 */
#include "ui/player/ZQServicePlaylistChooser.h"

#include "model/ZQRequestConstants.h"
#include "model/content/ZQMusicItem.h"
#include "model/sources/ZQServiceCPMSources.h"
#include "model/util/Categories.h"
#include "platform/Dispatch.h"
#include "platform/Resources.h"
#include "ui/player/ZQPlayersManager.h"
#include "ui/widgets/MiniPopup.h"
#include "ui/widgets/ViewCategories.h"
#include "ui/widgets/ZQDimViewController.h"
#include "ui/widgets/ZQInputLimits.h"
#include "ui/widgets/ZQLoaderView.h"
#include "ui/widgets/ZQToastPopup.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Row kinds that reloadTable stores under Qt::UserRole; they tell a playlist row from JUKE's
// no-match row.
const QLatin1String kPlaylistChooser7digitalCell{"ZQ7digitalPlaylistCell"};
const QLatin1String kPlaylistChooserJukeCell{"ZQJukePlaylistCell"};
const QLatin1String kPlaylistChooserJukeNoMatchCell{"ZQJukePlaylistnomatchcellCell"};
// One key with three uses: the create button's text, the create page's title, and the title
// playlistDone compares against before it sends a name.
const QLatin1String kPlaylistChooserCreateTitle{"COM_TEXT_PLAYLIST_ADD_P_KR_LIST"};

QPushButton *playlistChooserButton(QWidget *parent, const char *name)
{
    auto *button = new QPushButton(parent);
    button->setObjectName(QLatin1String(name));
    return button;
}

void playlistChooserTitle(QPushButton *button, const QString &key)
{
    button->setProperty("titleKey", key);
    button->setText(qm::localized(key));
}

// Puts a page's halves into the pop-up's areas (after taking out whatever is there).
void playlistChooserPlace(QWidget *holder, QWidget *page)
{
    // A null page reaches this point when a QPointer's widget is already gone; the holder is then
    // left as it is.
    if (!holder || !page)
        return;
    // Direct children alone are taken out, so a page keeps its own table, fields and buttons. They
    // are unparented, not deleted, because the same pages are shown again later.
    for (QWidget *child : holder->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        if (child != page) {
            child->hide();
            child->setParent(nullptr);
        }
    // A page already in this holder is not laid out a second time, for instance when the list page
    // is asked for while it is showing.
    if (page->parentWidget() != holder)
        qm::ui::fillWithView(holder, page);
    // Needed after a swap: a page taken out earlier was hidden explicitly and would stay so in its
    // new parent.
    page->show();
}

} // namespace

ZQServicePlaylistChooser::ZQServicePlaylistChooser(Service service, SourceLookup source, QObject *parent)
    : QObject(parent), m_service(service), m_source(std::move(source))
{
    // The views come before the observers, whose callbacks use the table and the OK button without
    // null checks.
    buildViews();
    auto &center = qm::NotificationCenter::defaultCenter();
    // The callbacks hold a QPointer instead of a bare this, so one that runs after the chooser is
    // gone does nothing.
    QPointer<ZQServicePlaylistChooser> self(this);
    m_tokens.push_back(center.addObserver(kCPMplaylistdisplayNotification, nullptr, &qm::mainQueue(),
                                          [self](const qm::Notification &) {
                                              if (self)
                                                  self->playlistdisplay();
                                          }));
    // 7digital alone can change its set of playlists from here, so a created or deleted playlist
    // leads to a fresh request. JUKE's chooser listens for the arriving list and nothing else.
    if (isSevenDigital()) {
        for (const QLatin1String name : {kCPM7DigitalPlayListCreatedNotification, kCPM7DigitalPlayListDeletedNotification})
            m_tokens.push_back(center.addObserver(name, nullptr, &qm::mainQueue(), [self](const qm::Notification &) {
                if (self)
                    self->refreshplaylist();
            }));
        m_tokens.push_back(center.addObserver(kCPMPlaylistAddedNotification, nullptr, &qm::mainQueue(),
                                              [self](const qm::Notification &) {
                                                  if (self)
                                                      self->playListAdded();
                                              }));
    }
}

ZQServicePlaylistChooser::~ZQServicePlaylistChooser()
{
    m_tokens.clear();
    // Only this chooser's own session and pop-up end; another modal run goes on.
    JQCommon::dropMiniPopup(m_miniPopup, m_modalSession, {m_miniUpperView, m_miniDownView, m_playlistUpperView, m_playlistDownView});
    // Pages outside a pop-up have no parent to delete them, so it is done here. A QPointer reads
    // null for a page already destroyed, and for JUKE's two create halves, which were never made;
    // deleting null does nothing.
    for (QWidget *page : {m_miniUpperView.data(), m_miniDownView.data(), m_playlistUpperView.data(), m_playlistDownView.data()})
        delete page;
}

// Makes the halves of each page as parentless widgets, which the chooser owns while they are not
// in a pop-up: an upper and a lower half for the list, and for 7digital two more for the create
// page. Runs once, so the halves must outlive each pop-up they are shown in.
void ZQServicePlaylistChooser::buildViews()
{
    m_miniUpperView = new QWidget;
    m_miniUpperView->setObjectName(QStringLiteral("miniUpperView"));
    auto *upper = new QVBoxLayout(m_miniUpperView);
    m_tableView = new QListWidget(m_miniUpperView);
    m_tableView->setObjectName(QStringLiteral("tableView"));
    m_tableView->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tableView->setUniformItemSizes(true);
    // Room for four rows: 4 * 40 = 160 pixels high.
    m_tableView->setMinimumSize(300, 4 * kRowHeight);
    upper->addWidget(m_tableView);
    m_miniDownView = new QWidget;
    m_miniDownView->setObjectName(QStringLiteral("miniDownView"));
    auto *lower = new QHBoxLayout(m_miniDownView);
    lower->addStretch();
    // The list page has either a create button (7digital) or a cancel button (JUKE). The other
    // pointer stays null, so code that uses one must check the service first.
    if (isSevenDigital()) {
        m_createplaylistBtn = playlistChooserButton(m_miniDownView, "createplaylistBtn");
        lower->addWidget(m_createplaylistBtn);
        connect(m_createplaylistBtn, &QPushButton::clicked, this, [this] { CreatePlaylistBtn(); });
    } else {
        m_cancelBtn = playlistChooserButton(m_miniDownView, "cancelBtn");
        playlistChooserTitle(m_cancelBtn, QStringLiteral("COM_SID_CANCEL"));
        lower->addWidget(m_cancelBtn);
        connect(m_cancelBtn, &QPushButton::clicked, this, [this] { CancelBtn(); });
    }
    m_okBtn = playlistChooserButton(m_miniDownView, "okBtn");
    playlistChooserTitle(m_okBtn, QStringLiteral("COM_TV_SID_OK"));
    lower->addWidget(m_okBtn);
    lower->addStretch();
    connect(m_okBtn, &QPushButton::clicked, this, [this] { OkBtn(); });
    if (isSevenDigital()) {
        // The table's action: a chosen row enables OK.
        connect(m_tableView, &QListWidget::itemSelectionChanged, this,
                [this] { m_okBtn->setEnabled(!m_tableView->selectedItems().isEmpty()); });
    } else {
        QPalette palette = m_tableView->palette();
        // The 255.0 makes this a floating-point division, about 0.32; with whole numbers 82 / 255
        // would be 0 and the ground black.
        palette.setColor(QPalette::Base, QColor::fromRgbF(82 / 255.0, 82 / 255.0, 82 / 255.0, 0.8));
        m_tableView->setPalette(palette);
        // JUKE has no create page: its four create widgets and two page halves stay null, which
        // showPage and playlistDone rely on.
        return;
    }

    m_playlistUpperView = new QWidget;
    m_playlistUpperView->setObjectName(QStringLiteral("playlistUpperView"));
    auto *nameColumn = new QVBoxLayout(m_playlistUpperView);
    m_enterNameLabel = new QLabel(m_playlistUpperView);
    m_enterNameLabel->setObjectName(QStringLiteral("enterNameLabel"));
    m_enterNameLabel->setTextFormat(Qt::PlainText);
    qm::ui::setTextColor(m_enterNameLabel, Qt::black);
    m_newplaylistname = new QLineEdit(m_playlistUpperView);
    m_newplaylistname->setObjectName(QStringLiteral("newplaylistname"));
    m_newplaylistname->setMinimumWidth(300);
    m_newplaylistname->setValidator(new ZQLengthRestrictedTextFieldCell(m_newplaylistname));
    nameColumn->addStretch();
    nameColumn->addWidget(m_enterNameLabel);
    nameColumn->addWidget(m_newplaylistname);
    nameColumn->addStretch();
    m_playlistDownView = new QWidget;
    m_playlistDownView->setObjectName(QStringLiteral("playlistDownView"));
    auto *createButtons = new QHBoxLayout(m_playlistDownView);
    createButtons->addStretch();
    // Shares its object name with JUKE's cancel button; one chooser never has both, since that one
    // is made for JUKE alone.
    m_createCancelBtn = playlistChooserButton(m_playlistDownView, "cancelBtn");
    m_doneBtn = playlistChooserButton(m_playlistDownView, "doneBtn");
    createButtons->addWidget(m_createCancelBtn);
    createButtons->addWidget(m_doneBtn);
    createButtons->addStretch();
    connect(m_createCancelBtn, &QPushButton::clicked, this, [this] { CancelBtn(); });
    connect(m_doneBtn, &QPushButton::clicked, this, [this] { playlistDone(); });
}

QString ZQServicePlaylistChooser::serviceName() const
{
    return isSevenDigital() ? QString(ZQSourceName7digital) : QString(ZQSourceNameJuke);
}

// Reads the manager afresh at each call. The answer is empty without a manager or while it holds
// another service's list, and entries that carry no item are left out. reloadTable and OkBtn both
// go through here, so they count rows in the same way.
ZQServicePlaylistChooser::Items ZQServicePlaylistChooser::playlists() const
{
    Items out;
    const auto *manager = ZQPlayersManager::sharedInstance();
    if (!manager || manager->userPlaylistService() != serviceName())
        return out;
    for (const QVariant &value : manager->userPlaylistArray())
        if (const auto item = value.value<std::shared_ptr<ZQMusicItem>>())
            out.append(item);
    return out;
}

// ---- opening

void ZQServicePlaylistChooser::performAddToPlaylist(bool fromMoreMenu, const Items &items)
{
    // Remembered until OK: it decides there whether the playing track or the stored songs are
    // added.
    m_isMoreButtonPlaylist = fromMoreMenu;
    // An empty list leaves the earlier songs stored; OkBtn does not read them when the call came
    // from the more menu.
    if (!items.isEmpty())
        m_selectedItemsArray = items;
    // An unset lookup, a missing source and one of another type all end as null here, and then
    // nothing is requested. The request covers the first 30 playlists, and its answer arrives
    // through playlistdisplay.
    if (const auto source = std::dynamic_pointer_cast<ZQ7digitalCPMSource>(m_source ? m_source() : nullptr))
        source->getMyPlaylist(0, kPageSize);
    reloadTable();
    drawMiniPopup();
}

void ZQServicePlaylistChooser::addtomyplaylist()
{
    if (const auto source = std::dynamic_pointer_cast<ZQJukeCPMSource>(m_source ? m_source() : nullptr))
        source->getMyPlaylist(0, kPageSize);
    // Rows already known appear at once; the loader laid over them next stays until
    // playlistdisplay takes it away.
    reloadTable();
    ZQLoaderView::showLoaderOnView(m_tableView);
    drawMiniPopup();
}

// Opens the pop-up on the list page, or brings back one that still exists. Callers fill the table
// first, so that the window is sized with its page in place.
void ZQServicePlaylistChooser::drawMiniPopup()
{
    QWidget *content = ZQMiniPopupController::mainContentView();
    // Closing the window lifts the dim but keeps the pop-up object, so reopening must dim the main
    // window again. The event filter is already installed in that case.
    if (m_miniPopup) {
        ZQDimViewController::presentLoaderOnView(content);
    } else {
        // Dims the main window as it is made.
        m_miniPopup = std::make_unique<ZQMiniPopupController>();
        // Dark texts on the pop-up's white ground.
        qm::ui::setTextColor(m_miniPopup->miniPopupTitle(), Qt::black);
        qm::ui::setTextColor(m_miniPopup->miniPopupSubTitle(), Qt::black);
        if (QWidget *window = m_miniPopup->mainWindow())
            window->installEventFilter(this);
    }
    showPage(false);
    if (isSevenDigital()) {
        playlistChooserTitle(m_createplaylistBtn, kPlaylistChooserCreateTitle);
        m_createplaylistBtn->setToolTip(m_createplaylistBtn->text());
        m_okBtn->setEnabled(false);
        m_miniPopup->setTitle(qm::localized("COM_SID_ADD_TO_PLAYLIST"));
        m_miniPopup->setSubTitle(qm::localized("HTS_SID_CHOOSE_A_PLAYLIST"));
    } else {
        m_miniPopup->setTitle(qm::localized("Add to My Playlists"));
    }
    if (QWidget *window = m_miniPopup->mainWindow())
        window->adjustSize();
    // A second call while the session runs keeps that session; windowWillClose sets the number to
    // 0, so a reopened pop-up gets a new one.
    if (m_modalSession == 0)
        m_modalSession = qm::ui::ModalRunner::instance().beginModalSession(m_miniPopup->mainWindow());
    if (!isSevenDigital())
        m_okBtn->setEnabled(false);
}

// Switches both halves together, so the buttons always belong to the page above them. The titles
// are left to the callers.
void ZQServicePlaylistChooser::showPage(bool create)
{
    if (!m_miniPopup)
        return;
    // Without a create page the request falls back to the list page, and the flag tells what is
    // really shown.
    m_onCreatePage = create && m_playlistUpperView;
    playlistChooserPlace(m_miniPopup->miniUpperView(), m_onCreatePage ? m_playlistUpperView : m_miniUpperView);
    playlistChooserPlace(m_miniPopup->miniDownView(), m_onCreatePage ? m_playlistDownView : m_miniDownView);
    if (QWidget *window = m_miniPopup->mainWindow())
        window->adjustSize();
}

// ---- the list

void ZQServicePlaylistChooser::playlistdisplay()
{
    // This can arrive with no pop-up open; the table exists from construction on, so it is simply
    // kept up to date. For JUKE a list with entries enables OK before a row is chosen, and the
    // loader goes even when the list is empty.
    const bool any = !playlists().isEmpty();
    reloadTable();
    if (!isSevenDigital()) {
        if (any)
            m_okBtn->setEnabled(true);
        ZQLoaderView::removeLoaderFromView(m_tableView);
    }
}

void ZQServicePlaylistChooser::reloadTable()
{
    // A new list drops the choice made in the old one.
    m_tableView->clear();
    // Clearing the table resets its selection without a selection signal, so the handler that
    // normally switches OK does not run and OK is disabled here.
    if (isSevenDigital())
        m_okBtn->setEnabled(false);
    const Items lists = playlists();
    for (const auto &playlist : lists) {
        // Plain text: a title is shown as it stands.
        auto *row = new QListWidgetItem(playlist->title(), m_tableView);
        row->setData(Qt::UserRole, isSevenDigital() ? kPlaylistChooser7digitalCell : kPlaylistChooserJukeCell);
        row->setSizeHint(QSize(0, kRowHeight));
    }
    // An empty 7digital list stays blank; JUKE's gets a single row that says so.
    if (lists.isEmpty() && !isSevenDigital()) {
        auto *row = new QListWidgetItem(QString::fromLatin1(kNoMatchesText), m_tableView);
        row->setData(Qt::UserRole, kPlaylistChooserJukeNoMatchCell);
        row->setSizeHint(QSize(0, kRowHeight));
        // Not a playlist: it cannot be chosen.
        row->setFlags(Qt::ItemIsEnabled);
    }
}

// ---- the buttons

void ZQServicePlaylistChooser::OkBtn()
{
    // With nothing chosen the row is -1 and nothing is sent. The row is also checked against the
    // manager's present list, which may have become shorter or changed service since the table was
    // filled.
    const QList<QListWidgetItem *> chosen = m_tableView->selectedItems();
    const int row = chosen.isEmpty() ? -1 : m_tableView->row(chosen.first());
    if (row >= 0 && row < playlists().size()) {
        // Rows count from 0: the third playlist goes out as "2".
        const QString index = QString::number(qlonglong(row));
        const auto source = m_source ? m_source() : nullptr;
        if (isSevenDigital()) {
            if (const auto digital = std::dynamic_pointer_cast<ZQ7digitalCPMSource>(source)) {
                if (m_isMoreButtonPlaylist)
                    digital->AddToPlaylistCurrentPlaying(index);
                else
                    digital->addToPlaylistWithMusicItems(m_selectedItemsArray, index);
            }
        } else if (const auto juke = std::dynamic_pointer_cast<ZQJukeCPMSource>(source)) {
            // JUKE has no stored songs, so it adds the playing track whatever the flag says.
            juke->AddToPlaylistCurrentPlaying(index);
        }
    }
    // The pop-up closes whether or not anything was sent.
    closeAndRelease();
}

// Serves two buttons: JUKE's on the list page, which ends the pop-up, and 7digital's on the create
// page, which goes back to the list. The table is not reloaded on the way back, so a row chosen
// before is still chosen and OK keeps its state.
void ZQServicePlaylistChooser::CancelBtn()
{
    if (!isSevenDigital()) {
        closeAndRelease();
        return;
    }
    if (!m_miniPopup)
        return;
    showPage(false);
    m_miniPopup->setTitle(qm::localized("COM_SID_ADD_TO_PLAYLIST"));
    m_miniPopup->setSubTitle(qm::localized("HTS_SID_CHOOSE_A_PLAYLIST"));
}

void ZQServicePlaylistChooser::CreatePlaylistBtn()
{
    if (!m_miniPopup || !isSevenDigital())
        return;
    showPage(true);
    m_miniPopup->setTitle(qm::localized(kPlaylistChooserCreateTitle));
    m_enterNameLabel->setText(qm::localized("HTS_ENTER_TITLE"));
    playlistChooserTitle(m_createCancelBtn, QStringLiteral("COM_SID_CANCEL"));
    playlistChooserTitle(m_doneBtn, QStringLiteral("COM_TV_SID_DONE"));
    m_newplaylistname->clear();
    m_newplaylistname->setFocus();
    // The field does not own its validator through setValidator, and the old one is its child;
    // without the delete each visit to this page would leave one more behind.
    delete m_newplaylistname->validator();
    m_newplaylistname->setValidator(new ZQLengthRestrictedTextFieldCell(m_newplaylistname));
}

// Checks the name and asks for the playlist, but leaves the page open. The return to the list
// comes with the created notification, through refreshplaylist.
void ZQServicePlaylistChooser::playlistDone()
{
    if (!m_newplaylistname)
        return;
    const QString typed = m_newplaylistname->text();
    // The trimmed copy serves the checks alone: "   " counts as empty, while " Mix " is checked as
    // "Mix" and sent with its blanks.
    const QString trimmed = typed.trimmed();
    if (trimmed.isEmpty()) {
        toast(QStringLiteral("PC_APP_PENDING_STRING57"));
        return;
    }
    if (qm::isStringWithSpecialCharacters(trimmed)) {
        toast(QStringLiteral("HTS_SID_PLAYLIST_NAMES_NOT_CONTAIN_SPECIAL"));
        m_newplaylistname->clear();
        return;
    }
    // The title stands for the page: Cancel and refreshplaylist put the other title back, so a
    // press that comes after them sends nothing.
    if (!m_miniPopup || m_miniPopup->miniPopupTitle()->text() != qm::localized(kPlaylistChooserCreateTitle))
        return;
    // The request runs in a later turn of the main queue, so the chooser is checked again and the
    // source is looked up then, not at the press.
    QPointer<ZQServicePlaylistChooser> self(this);
    // The name goes as typed, blanks around it included.
    qm::mainQueue().async([self, typed] {
        if (!self)
            return;
        if (const auto source = std::dynamic_pointer_cast<ZQ7digitalCPMSource>(self->m_source ? self->m_source() : nullptr))
            source->createPlaylist(typed);
    });
}

// Asks for the list again after a playlist was created or deleted. Request and reload happen even
// with no pop-up; an existing one returns to the list page, also from a half-typed name.
void ZQServicePlaylistChooser::refreshplaylist()
{
    if (const auto source = std::dynamic_pointer_cast<ZQ7digitalCPMSource>(m_source ? m_source() : nullptr))
        source->getMyPlaylist(0, kPageSize);
    reloadTable();
    if (!m_miniPopup)
        return;
    showPage(false);
    m_okBtn->setEnabled(false);
    m_miniPopup->setTitle(qm::localized("COM_SID_ADD_TO_PLAYLIST"));
    m_miniPopup->setSubTitle(qm::localized("HTS_SID_CHOOSE_A_PLAYLIST"));
}

// Shown for each added notification, whether or not the pop-up is open; the toast sits on the main
// window's content, since OK has closed the pop-up by itself.
void ZQServicePlaylistChooser::playListAdded()
{
    toast(QStringLiteral("HTS_SID_ADDED_TO_YOUR_PLAYLIST"));
}

void ZQServicePlaylistChooser::toast(const QString &key)
{
    if (QWidget *host = ZQMiniPopupController::mainContentView())
        ZQToastPopup::showToastPopupWithMessage(qm::localized(key), host);
}

// ---- closing

void ZQServicePlaylistChooser::closeAndRelease()
{
    // The filter goes first, so that a close event during the release does not run windowWillClose
    // and end the session a second time.
    if (m_miniPopup)
        if (QWidget *window = m_miniPopup->mainWindow())
            window->removeEventFilter(this);
    // Releasing the pop-up lifts the main window's dim.
    JQCommon::dropMiniPopup(m_miniPopup, m_modalSession, {m_miniUpperView, m_miniDownView, m_playlistUpperView, m_playlistDownView});
    m_onCreatePage = false;
}

// Handles a close by the window itself. The pop-up object and its pages stay for the next
// drawMiniPopup; the session number must return to 0 or no new session would begin there.
void ZQServicePlaylistChooser::windowWillClose()
{
    if (m_modalSession != 0) {
        qm::ui::ModalRunner::instance().endModalSession(m_modalSession);
        m_modalSession = 0;
    }
    ZQDimViewController::removeLoaderFromView(ZQMiniPopupController::mainContentView());
}

// Watches the pop-up's window for its close event and passes the event on, so the window still
// closes in the normal way.
bool ZQServicePlaylistChooser::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Close && m_miniPopup && watched == m_miniPopup->mainWindow())
        windowWillClose();
    return QObject::eventFilter(watched, event);
}
