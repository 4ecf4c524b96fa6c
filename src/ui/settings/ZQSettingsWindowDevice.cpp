/*
 * Runs a speaker list beside a details area that shows one page at a time. The pages are built
 * once in buildWindow, and showPage puts one in place, then rebuilds the list by that page's rule.
 * reloadDataWithPreservedSelection is the centre: showing a page, row clicks and speaker
 * notifications all pass through it, and it settles m_speakersList, m_selectedRow and
 * m_selectedSpeaker together. When the selected speaker changes, selectionDidChange refills the
 * current page. Two flags hold this back: m_placingPage while showPage works, and m_closing once
 * the list has run empty.
 */
#include "ui/settings/ZQSettingsWindowDevice.h"

#include "model/ZQRequestConstants.h"
#include "model/registry/ZQMixedSpeakerListItem.h"
#include "model/registry/ZQSpeakersManager.h"
#include "model/speaker/ZQRemoteDeviceInfo.h"
#include "model/speaker/ZQSpeaker.h"
#include "model/speaker/ZQSpeakerGroup.h"
#include "platform/Dispatch.h"
#include "platform/Log.h"
#include "platform/Resources.h"
#include "ui/platform/Color.h"
#include "ui/platform/Fonts.h"
#include "ui/settings/ZQSettingsWindowLook.h"
#include "ui/widgets/ZQCommonButton.h"
#include "ui/widgets/ZQCustomButton.h"
#include "ui/widgets/ZQDimViewController.h"
#include "ui/widgets/ZQLoaderView.h"
#include "ui/widgets/ZQScrollingTextView.h"
#include "ui/widgets/ZQToastPopup.h"
#include "ui/widgets/ViewCategories.h"
#include "ui/widgets/ZQWindow.h"

#include <QEnterEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

bool settingsWindowSameSpeaker(const ZQSpeaker &a, const ZQSpeaker &b)
{
    return a.isEqualToSpeaker(b);
}

int settingsWindowSpeakerType(const ZQSpeaker &speaker)
{
    // An unknown type counts as 0. Such a speaker passes the Equalizer rule, which only rejects
    // type 3, but not the Soundbar or Tethra rule.
    const auto info = speaker.remoteDeviceInfo();
    return info ? info->speakerType().value_or(0) : 0;
}

// The main speaker of a surround group entry (its main speaker in group mode 2), else null.
std::shared_ptr<ZQSpeaker> settingsWindowSurroundMain(const ZQMixedSpeakerListItem &item)
{
    // A group that names no main speaker falls back to the entry's own speaker. Whichever is found
    // must be in group mode 2, so other kinds of group give null.
    const auto group = item.group();
    if (!group)
        return nullptr;
    auto main = group->mainSpeaker();
    if (!main)
        main = item.speaker();
    return main && main->groupMode() == 2 ? main : nullptr;
}

} // namespace

// ---- row

ZQSettingsWindowDeviceCell::ZQSettingsWindowDeviceCell(QWidget *parent)
    : QWidget(parent), m_speakerName(new ZQScrollingTextView(this)), m_speakerListFakeButton(new QPushButton(this))
{
    setObjectName(QStringLiteral("ZQSettingsWindowDeviceCell"));
    setFixedHeight(kHeight);
    setAttribute(Qt::WA_Hover);
    m_speakerName->setObjectName(QStringLiteral("speakerName"));
    m_speakerName->setTextColor(Qt::white);
    m_speakerName->setTextFont(qm::ui::regularGuiFont(14));
    m_speakerListFakeButton->setObjectName(QStringLiteral("speakerListFakeButton"));
    m_speakerListFakeButton->setFlat(true);
    m_speakerListFakeButton->setFocusPolicy(Qt::NoFocus);
    m_speakerListFakeButton->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
    // Gives the cell its first background and name colour, so it is never painted with an unset
    // one.
    setSelected(false);
}

QColor ZQSettingsWindowDeviceCell::selectedBackground()
{
    return Qt::black;
}

QColor ZQSettingsWindowDeviceCell::plainBackground()
{
    return qm::ui::rgb255(82, 82, 82, 0.7);
}

QColor ZQSettingsWindowDeviceCell::hoverBackground()
{
    return qm::ui::rgb255(40, 157, 253, 0.2);
}

QColor ZQSettingsWindowDeviceCell::selectedNameColor()
{
    return qm::ui::rgb255(36, 132, 212);
}

void ZQSettingsWindowDeviceCell::setSelected(bool selected)
{
    // The state is kept apart from the background, because hovering replaces the background and
    // leaveEvent needs the state to restore it.
    m_selected = selected;
    setBackground(selected ? selectedBackground() : plainBackground());
    m_speakerName->setTextColor(selected ? selectedNameColor() : QColor(Qt::white));
}

void ZQSettingsWindowDeviceCell::setBackground(const QColor &color)
{
    // The colour is only stored here; update() schedules the paintEvent that fills the row with
    // it.
    m_background = color;
    update();
}

void ZQSettingsWindowDeviceCell::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event);
    QPainter painter(this);
    painter.fillRect(rect(), m_background);
}

void ZQSettingsWindowDeviceCell::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    // Only the background changes, so a selected row keeps its blue name while the pointer is over
    // it.
    setBackground(hoverBackground());
}

void ZQSettingsWindowDeviceCell::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    setBackground(m_selected ? selectedBackground() : plainBackground());
}

void ZQSettingsWindowDeviceCell::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The name keeps 16 free on each side: at width 200 it is 168 wide. The click area covers the
    // whole row and is raised above the name, so a press anywhere selects the row.
    m_speakerName->setGeometry(16, 10, std::max(0, width() - 32), 20);
    m_speakerListFakeButton->setGeometry(rect());
    m_speakerListFakeButton->raise();
}

// ---- window

ZQSettingsWindowDevice::ZQSettingsWindowDevice(QObject *parent)
    : ZQSpeakerListDialogController(parent), m_customButton(std::make_unique<ZQCustomButton>())
{
    setClassName(QStringLiteral("ZQSettingsWindowDevice"));
    // The widgets come first, since the observers and the updates that follow may work on them.
    buildWindow();
    observeSpeakers();
    querySettings();
    updateSleepTimer();
    // The page opens on the speaker the main window has selected, when its rule lists it.
    m_selectedSpeaker = speakers().selectedZQSpeaker();
    m_deviceList = ZQDoNotShowAgainList::load();
}

ZQSettingsWindowDevice::~ZQSettingsWindowDevice()
{
    // The observations are dropped first, so that none is left to act on views while the pop-up
    // and the dimming are taken down.
    m_tokens.clear();
    m_equalizerTokens.clear();
    m_softwareUpdateTokens.clear();
    m_termsTokens.clear();
    // The pop-up goes before the views it shows.
    if (m_miniPopup)
        closeMiniPopup();
    // The main content is looked up again instead of being remembered, because it may no longer
    // exist by now.
    if (m_dimming)
        if (QWidget *content = mainContentToDim())
            ZQDimViewController::removeLoaderFromView(content);
}

QWidget *ZQSettingsWindowDevice::mainContentToDim() const
{
    // Content that sits in this very window does not count: dimming it would cover the settings
    // themselves.
    QWidget *content = ZQMiniPopupController::mainContentView();
    return content && content->window() != m_window ? content : nullptr;
}

void ZQSettingsWindowDevice::windowDidLoad()
{
    // Tells the destructor that there may be a dim view to remove.
    m_dimming = true;
    dimMainWindow();
}

void ZQSettingsWindowDevice::dimMainWindow()
{
    // Presenting takes an earlier dim view away first.
    if (QWidget *content = mainContentToDim())
        ZQDimViewController::presentLoaderOnView(content);
}

QWidget *ZQSettingsWindowDevice::overlayableBody(QWidget *view)
{
    // A grid cell can hold several widgets. The body fills the only cell, so a widget added to
    // that cell later lies over the body instead of pushing it aside. A view named "contentView"
    // gets a body named "contentViewBody".
    auto *grid = new QGridLayout(view);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    auto *body = new QWidget(view);
    body->setObjectName(view->objectName() + QStringLiteral("Body"));
    grid->addWidget(body, 0, 0);
    return body;
}

void ZQSettingsWindowDevice::buildWindow()
{
    m_window = new ZQWindow;
    m_window->setObjectName(QStringLiteral("ZQSettingsWindowDevice"));
    m_window->customize();
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("contentView"));
    content->setAutoFillBackground(true);
    QPalette palette = content->palette();
    palette.setColor(QPalette::Window, qm::ui::darkListColor());
    content->setPalette(palette);
    // The column belongs to the body, not to `content`. Widgets created with `content` as parent
    // move into the body when their layout is attached to it.
    auto *column = new QVBoxLayout(overlayableBody(content));
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_windowTitle = ZQSettingsWindowLook::makeWindowTitle(content, Qt::white);
    column->addWidget(m_windowTitle);
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_tableView = ZQSettingsWindowLook::makeRowList(content, QStringLiteral("tableView"));
    m_tableView->setFixedWidth(kSpeakerListWidth);
    row->addWidget(m_tableView);
    m_deviceDetails = new QWidget(content);
    m_deviceDetails->setObjectName(QStringLiteral("deviceDetails"));
    auto *details = new QVBoxLayout(m_deviceDetails);
    details->setContentsMargins(0, 0, 0, 0);
    // The stretch gives the details area all the width that the fixed-width list leaves.
    row->addWidget(m_deviceDetails, 1);
    column->addLayout(row, 1);
    m_window->setContentView(content);
    m_window->resize(kWindowWidth, kWindowHeight + m_window->titleBarHeight());

    // Pages are children of m_deviceDetails, so they can only be made from here on.
    m_continuousView = makeButtonsPage(QStringLiteral("deviceDetailsContinuosPlaybackStatus"), "continuous_PlaybackOkButton",
                                       "continuous_PlaybackCancelButton", nullptr);
    m_hubBandView = makeButtonsPage(QStringLiteral("deviceDetailsHubWirelessBand"), "wirelessBandOkButton",
                                    "wirelessBandCancelButton", "wirelessBandLabel");
    buildEditNamePage();
    buildNetworkStatusPage();
    buildSwitchPages();
    buildEqualizerPage();
    buildFrontLEDPage();
    buildTethraPage();
    buildSleepTimerPage();
    buildSoftwareUpdatePage();
    buildTermsPage();
    buildDeviceIDPage();
    // The base class is given the window last, when its content and pages are complete.
    setWindow(m_window);
}

QWidget *ZQSettingsWindowDevice::makeButtonsPage(const QString &name, const char *okName, const char *cancelName,
                                                 const char *labelName)
{
    // The page starts hidden, and showPage brings it up. A null labelName leaves the label out.
    // The object names matter, because the show operations find the parts by them.
    auto *page = new QWidget(m_deviceDetails);
    page->setObjectName(name);
    page->hide();
    auto *column = new QVBoxLayout(overlayableBody(page));
    column->setContentsMargins(24, 24, 24, 24);
    if (labelName) {
        auto *label = new QLabel(page);
        label->setObjectName(QString::fromLatin1(labelName));
        label->setTextFormat(Qt::PlainText);
        qm::ui::setTextColor(label, Qt::white);
        column->addWidget(label);
    }
    column->addStretch(1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    // Cancel is added first and so stands before OK; the stretch ahead of them pushes both to the
    // far side.
    for (const char *buttonName : {cancelName, okName}) {
        auto *button = new ZQCommonButton(page);
        button->setObjectName(QString::fromLatin1(buttonName));
        button->setMinimumWidth(100);
        // The page sends nothing: both buttons close the window.
        connect(button, &QPushButton::clicked, this, [this] { closeWindow(); });
        buttons->addWidget(button);
    }
    column->addLayout(buttons);
    return page;
}

void ZQSettingsWindowDevice::observeSpeakers()
{
    auto &center = qm::NotificationCenter::defaultCenter();
    QPointer<ZQSettingsWindowDevice> self(this);
    // Name changes are observed as well as arrivals and departures, because the names are both
    // shown and filtered on: a speaker whose name turns blank drops out of the list.
    for (const QString &name : {QString(kZQSpeakerDidDisconnect), QString(kZQSpeakerDidConnect), QString(kZQSpeakerListDidUpdate),
                               QString(kUICSpkNameNotification), QString(kUICGroupNameNotification)}) {
        m_tokens.push_back(center.addObserver(name, nullptr, &qm::mainQueue(), [self](const qm::Notification &) {
            // Until a page has been shown, m_currentPage is negative and there is no list to
            // rebuild.
            if (self && self->m_currentPage >= 0)
                self->reloadDataWithPreservedSelection();
        }));
    }
}

void ZQSettingsWindowDevice::querySettings()
{
    static const QLatin1String kSettingsWindowQueries[] = {kUICGetApInfo,          kUICGetLed,
                                                           kUICGetAudioUI,         kUICGetAutoUpdate,
                                                           kUICGetSoftwareVersion, kUICGetSubSoftwareVersion,
                                                           kUICGetKPI,             kUICGetTethraOutput};
    for (const auto &speaker : speakers().speakersList()) {
        if (!speaker)
            continue;
        // Network standby is asked of soundbars only; the table of queries goes to every speaker.
        if (settingsWindowSpeakerType(*speaker) == 2)
            speaker->performActionWithTemplateAndParams(QString(kUICGetNetworkStandByMode));
        for (const QLatin1String query : kSettingsWindowQueries)
            speaker->performActionWithTemplateAndParams(QString(query));
    }
}

// ---- the list

bool ZQSettingsWindowDevice::isNameEmpty(const QString &name)
{
    // Returns true when the name has something besides white space: "Kitchen" gives true, two
    // spaces give false. Callers therefore skip a speaker when this is false.
    return !name.trimmed().isEmpty();
}

QList<std::shared_ptr<ZQSpeaker>> ZQSettingsWindowDevice::filteredSpeakers(const ZQSpeakersManager &manager,
                                                                          ZQSettingsPages::Rule rule)
{
    using ZQSettingsPages::Rule;
    QList<std::shared_ptr<ZQSpeaker>> list;
    // The Name rule works from the manager's items, where a group is one entry, so a surround set
    // takes one row. The other rules use the flat speaker list.
    if (rule == Rule::Name) {
        const auto items = manager.speakerItemsList();
        // A missing item list gives an empty result, which the reload handles as no speaker found.
        if (!items)
            return list;
        for (const auto &item : *items) {
            const auto speaker = item ? item->speaker() : nullptr;
            if (!speaker || !isNameEmpty(speaker->name()))
                continue;
            // A single speaker is listed as it is. A group adds its main speaker only in group
            // mode 2, and otherwise adds nothing.
            if (!item->group())
                list.append(speaker);
            else if (const auto main = settingsWindowSurroundMain(*item))
                list.append(main);
        }
        return list;
    }
    for (const auto &speaker : manager.speakersList()) {
        if (!speaker || !isNameEmpty(speaker->name()))
            continue;
        const int type = settingsWindowSpeakerType(*speaker);
        bool listed = true;
        switch (rule) {
        case Rule::Equalizer:
            listed = type != 3 && !speaker->surroundInfo();
            break;
        case Rule::Soundbar:
            listed = type == 2;
            break;
        case Rule::Tethra:
            listed = type == 3;
            break;
        // All needs no further test. Name has returned above and stands here only so that the
        // switch covers every rule.
        case Rule::All:
        case Rule::Name:
            break;
        }
        if (listed)
            list.append(speaker);
    }
    return list;
}

bool ZQSettingsWindowDevice::isSurroundMain(const ZQSpeaker &speaker) const
{
    // Without an item list no speaker counts as a surround main, and displayedName falls back to
    // the speaker's own name.
    if (const auto items = speakers().speakerItemsList()) {
        for (const auto &item : *items) {
            const auto main = item ? settingsWindowSurroundMain(*item) : nullptr;
            // Compared by isEqualToSpeaker and not by pointer, as the same speaker may be held in
            // different objects.
            if (main && settingsWindowSameSpeaker(*main, speaker))
                return true;
        }
    }
    return false;
}

QString ZQSettingsWindowDevice::displayedName(const ZQSpeaker &speaker) const
{
    return isSurroundMain(speaker) ? speaker.groupName() : speaker.name();
}

QString ZQSettingsWindowDevice::rowText(const ZQSpeaker &speaker) const
{
    // Only the name page shows a surround main under its group name; on the other pages the same
    // speaker appears under its own.
    return m_currentPage == ZQSettingsPages::kEditName ? displayedName(speaker) : speaker.name();
}

int ZQSettingsWindowDevice::rowOf(const ZQSpeaker &speaker) const
{
    // Gives the first match, or -1 when the speaker is not listed.
    for (int row = 0; row < m_speakersList.size(); ++row)
        if (m_speakersList.at(row) && settingsWindowSameSpeaker(*m_speakersList.at(row), speaker))
            return row;
    return -1;
}

void ZQSettingsWindowDevice::reloadDataWithPreservedSelection()
{
    // Once closing is queued, later notifications must neither rebuild the list nor queue a second
    // close.
    if (m_closing)
        return;
    // The new list is stored before anything else, because the row search and redrawRows both read
    // it.
    m_speakersList = filteredSpeakers(speakers(), ZQSettingsPages::ruleOf(m_currentPage));
    if (m_speakersList.isEmpty()) {
        m_tableView->clear();
        showToastPopupNoSpeaker();
        // Not from inside the caller: the window goes on the next turn of the main queue.
        m_closing = true;
        // The window may be deleted before the queue gets to the block, so only a QPointer is
        // captured.
        QPointer<ZQSettingsWindowDevice> self(this);
        qm::mainQueue().async([self] {
            if (self)
                self->closeWindow();
        });
        return;
    }
    // The selection follows the speaker, not the row number. With row 2 selected, if the speaker
    // in row 0 leaves, rowOf gives 1 and m_selectedRow becomes 1. The page is not refilled, since
    // its speaker is the same.
    const int row = m_selectedSpeaker ? rowOf(*m_selectedSpeaker) : -1;
    if (row >= 0) {
        m_selectedRow = row;
        // The listed object carries the newest state of that address.
        m_selectedSpeaker = m_speakersList.at(row);
        redrawRows();
        return;
    }
    // The selected speaker is gone, was left out by the rule or was never set: the first row takes
    // over, and the page has to be filled for it.
    m_selectedRow = 0;
    m_selectedSpeaker = m_speakersList.first();
    redrawRows();
    selectionDidChange();
}

QWidget *ZQSettingsWindowDevice::speakerListTable() const
{
    return m_tableView;
}

void ZQSettingsWindowDevice::redrawRows()
{
    // The clicked row's button may be among the old rows: they go later.
    m_tableView->clear();
    // The entries can be used without a null test, because filteredSpeakers appends only non-null
    // speakers.
    for (int row = 0; row < m_speakersList.size(); ++row) {
        auto *item = new QListWidgetItem(m_tableView);
        item->setFlags(Qt::ItemIsEnabled);
        item->setSizeHint(QSize(0, ZQSettingsWindowDeviceCell::kHeight));
        auto *cell = new ZQSettingsWindowDeviceCell;
        cell->speakerName()->setText(rowText(*m_speakersList.at(row)));
        // Must come before the grey below: setSelected also sets the name colour and would
        // overwrite it. A selected speaker without a front LED therefore has a grey name too.
        cell->setSelected(row == m_selectedRow);
        // Speakers without the setting stay selectable, their names grey.
        if (m_currentPage == ZQSettingsPages::kFrontLED && lacksFrontLED(*m_speakersList.at(row)))
            cell->speakerName()->setTextColor(greyNameColor());
        QPushButton *button = cell->speakerListFakeButton();
        // The row travels as text: row 3 is stored as "3" and speakerSelectionChanged turns it
        // back into a number.
        button->setProperty(ZQSettingsWindowDeviceCell::kIdentifierProperty, QString::number(row));
        connect(button, &QPushButton::clicked, this, [this, button] { speakerSelectionChanged(button); });
        m_tableView->setItemWidget(item, cell);
        cell->speakerName()->startAnimation();
    }
    // This page's own table is rebuilt with the list, so it follows the same speaker changes.
    if (m_currentPage == ZQSettingsPages::kNetworkStatus)
        reloadNetworkStatusTable();
}

ZQSettingsWindowDeviceCell *ZQSettingsWindowDevice::rowView(int row) const
{
    QListWidgetItem *item = m_tableView->item(row);
    // Null for a row outside the list.
    return item ? qobject_cast<ZQSettingsWindowDeviceCell *>(m_tableView->itemWidget(item)) : nullptr;
}

void ZQSettingsWindowDevice::speakerSelectionChanged(QAbstractButton *sender)
{
    if (!sender)
        return;
    // A button without the property yields an empty text, which fails to parse, so the click is
    // ignored. The range test covers a row number that the current list no longer has.
    bool ok = false;
    const int row = sender->property(ZQSettingsWindowDeviceCell::kIdentifierProperty).toString().toInt(&ok);
    if (!ok || row < 0 || row >= m_speakersList.size())
        return;
    // Set before the reload, so that it finds the clicked speaker and keeps it. A kept selection
    // does not refill the page, so that is done below, unless the list turned out empty and the
    // window is closing.
    m_selectedRow = row;
    m_selectedSpeaker = m_speakersList.at(row);
    reloadDataWithPreservedSelection();
    if (!m_closing)
        selectionDidChange();
}

void ZQSettingsWindowDevice::selectionDidChange()
{
    // A loader still on the page belongs to the speaker shown before. It goes even while a page is
    // being placed.
    if (m_currentView)
        ZQLoaderView::removeLoaderFromView(m_currentView);
    // A show operation fills its page for the speaker itself once it is placed.
    if (m_placingPage)
        return;
    // Pages 5 and 6 show nothing of the speaker.
    switch (m_currentPage) {
    case ZQSettingsPages::kEqualizer:
        equalizerPageForSpeaker();
        break;
    case ZQSettingsPages::kFrontLED:
        frontLEDSelectionReaction();
        break;
    case ZQSettingsPages::kTethraOutput:
        updateTethraSwitch();
        break;
    case ZQSettingsPages::kEditName:
        refillEditName();
        break;
    case ZQSettingsPages::kSoundFeedback:
        updateSoundFeedbackUI();
        break;
    case ZQSettingsPages::kSoundbarStandby:
        // Reads the value the speaker object already holds; selecting a row sends no query for it.
        if (m_selectedSpeaker)
            setSwitchState(m_soundBarButton, m_selectedSpeaker->networkStandByMode());
        break;
    case ZQSettingsPages::kSleepTimer:
        reloadDefaultSleepTimerData(m_selectedSpeaker);
        break;
    case ZQSettingsPages::kSoftwareUpdate:
        softwareUpdateForSpeaker(true);
        break;
    case ZQSettingsPages::kTermsAndConditions:
        // Asked again at each selection, because querySettings only reaches the speakers listed
        // when it runs.
        if (m_selectedSpeaker)
            m_selectedSpeaker->performActionWithTemplateAndParams(QString(kUICGetKPI));
        termsCheckForSpeaker();
        break;
    case ZQSettingsPages::kDeviceID:
        fillDeviceID();
        break;
    // The network status page also ends up here: redrawRows refreshes it instead.
    default:
        break;
    }
}

// ---- pages

void ZQSettingsWindowDevice::showDeviceSettings(const QString &title)
{
    // The text goes both to the label inside the window and to the window's own title.
    m_windowTitle->setText(title);
    m_window->setWindowTitle(title);
}

void ZQSettingsWindowDevice::showPage(int number, QWidget *view)
{
    // An unknown number or a null view returns before anything has changed, so the page on display
    // stays.
    const ZQSettingsPages::Page *entry = ZQSettingsPages::page(number);
    if (!entry || !view)
        return;
    // A window kept between openings (the players') lists again after an empty list closed it.
    m_closing = false;
    m_tableView->show();
    if (m_currentView && m_currentView != view)
        m_currentView->hide();
    // Both are set before the reload below: the rule and the row texts depend on m_currentPage,
    // and selectionDidChange clears the loader from m_currentView.
    m_currentPage = number;
    m_currentView = view;
    if (view->parentWidget() != m_deviceDetails)
        view->setParent(m_deviceDetails);
    // A view is added to the layout only the first time; later showings find it there.
    if (auto *layout = m_deviceDetails->layout(); layout && layout->indexOf(view) < 0)
        layout->addWidget(view);
    // Must follow the reparenting, since setParent hides a widget.
    view->show();
    showDeviceSettings(qm::localized(entry->titleKey));
    // The reload may pick another speaker and call selectionDidChange. The flag stops it from
    // filling the page then, as the show operation does that after showPage returns.
    m_placingPage = true;
    reloadDataWithPreservedSelection();
    m_placingPage = false;
}

void ZQSettingsWindowDevice::showCountinuosPlayStatusSettings()
{
    // The titles are set at each opening, from the strings in force at that moment. The result of
    // findChild is used directly, so the name must match the one given in buildWindow exactly.
    m_continuousView->findChild<ZQCommonButton *>(QStringLiteral("continuous_PlaybackOkButton"))
        ->setTitle(qm::localized("COM_TV_SID_OK"));
    m_continuousView->findChild<ZQCommonButton *>(QStringLiteral("continuous_PlaybackCancelButton"))
        ->setTitle(qm::localized("COM_SID_CANCEL"));
    showPage(ZQSettingsPages::kContinuousPlay, m_continuousView);
}

void ZQSettingsWindowDevice::showHubWirelessBandSettings()
{
    // As on the continuous play page, the texts are put in before showPage makes the view visible.
    m_hubBandView->findChild<QLabel *>(QStringLiteral("wirelessBandLabel"))->setText(qm::localized("HTS_SID_HUB_WIRELESS_BAND"));
    m_hubBandView->findChild<ZQCommonButton *>(QStringLiteral("wirelessBandOkButton"))->setTitle(qm::localized("COM_TV_SID_OK"));
    m_hubBandView->findChild<ZQCommonButton *>(QStringLiteral("wirelessBandCancelButton"))
        ->setTitle(qm::localized("COM_SID_CANCEL"));
    showPage(ZQSettingsPages::kHubWirelessBand, m_hubBandView);
}

// ---- closing

void ZQSettingsWindowDevice::showToastPopupNoSpeaker()
{
    // Placed on the content view, over the list that has just been emptied; the window stays until
    // the queued close runs.
    ZQToastPopup::showToastPopupWithMessage(qm::localized("No Speaker Found"), m_window->contentView());
}

void ZQSettingsWindowDevice::closeWindow()
{
    // The page buttons and the empty list both end here, and the base class does the actual
    // closing.
    closeListDialog();
}
