/*
 * Runs a speaker firmware upgrade from notifications: a timed check first, then a list with one
 * row per speaker, then a pop-up or a button that closes the window. Handlers arrive on the main
 * queue and record outcomes by address in m_answered, m_failed and m_finished; refresh() then
 * derives the status and the rows from those sets and from the speakers' own upgrade flags.
 * m_phase gates the steps, so a late tick or answer finds another phase and is dropped or only
 * recorded. After construction nothing moves until loadProgressView() leaves Idle.
 */
#include "ui/settings/ZQManualSpeakerUpdate.h"

#include "model/ZQRequestConstants.h"
#include "model/registry/ZQSpeakersManager.h"
#include "model/speaker/ZQSpeaker.h"
#include "platform/Dispatch.h"
#include "platform/Resources.h"
#include "ui/platform/Color.h"
#include "ui/platform/Fonts.h"
#include "ui/speakers/ZQSpeakerListDialogController.h"
#include "ui/speakers/ZQSpeakerUpdateListCellView.h"
#include "ui/widgets/MiniPopup.h"
#include "ui/widgets/QWTCustomProgressIndicator.h"
#include "ui/widgets/ViewCategories.h"
#include "ui/widgets/ZQCommonButton.h"
#include "ui/widgets/ZQDimViewController.h"
#include "ui/widgets/ZQLoaderView.h"
#include "ui/widgets/ZQWindow.h"

#include <QEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QColor kUpgradeTextColor(41, 41, 41);
// The key of the one update-complete text (the status and a finished row).
constexpr const char *kUpdateCompleteKey = "COM_SID_UPDATE_COMPLETE";

// The parent owns the label. One that a layout places, such as the window title, passes an empty
// rectangle, since the layout sets its geometry.
QLabel *upgradeLabel(QWidget *parent, const char *name, const QRect &frame, const QFont &font)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    // Keeps QLabel from detecting rich text, so a string with tags is shown as written.
    label->setTextFormat(Qt::PlainText);
    label->setGeometry(frame);
    label->setFont(font);
    qm::ui::setTextColor(label, kUpgradeTextColor);
    return label;
}

// Shared by the checking bar and the row bars, so a change here shows in both phases.
void styleUpgradeBar(QWTCustomProgressIndicator *bar)
{
    bar->setCustomProgressIndicatorHeight(ZQManualSpeakerUpdate::kBarHeight);
    bar->setCustomProgressIndicatorTickHeight(ZQManualSpeakerUpdate::kBarTickHeight);
    bar->setIndicatorForegoundColor(ZQManualSpeakerUpdate::barColor());
    bar->setIndicatorBackgroundColor(ZQManualSpeakerUpdate::barTrackColor());
}

// Takes a fresh snapshot without null entries, so callers dereference without a test. The shared
// pointers keep a speaker alive while the snapshot is held, even if the manager drops it.
QList<std::shared_ptr<ZQSpeaker>> upgradeSpeakers()
{
    QList<std::shared_ptr<ZQSpeaker>> list;
    for (const auto &speaker : ZQSpeakerListDialogController::speakers().speakersList())
        if (speaker)
            list.append(speaker);
    return list;
}

} // namespace

QColor ZQManualSpeakerUpdate::barColor()
{
    return qm::ui::rgb255(36, 98, 197);
}

QColor ZQManualSpeakerUpdate::barTrackColor()
{
    return qm::ui::rgb255(211, 211, 211);
}

// The widgets come first because the handlers that observe() registers, and the bar set below, use
// them.
ZQManualSpeakerUpdate::ZQManualSpeakerUpdate(QObject *parent) : ZQShellComponent(parent)
{
    buildWindow();
    observe();
    m_progressValue = 0;
    m_progress->setProgress(m_progressValue);
}

// The pop-up is dropped by hand while the views it shows still exist. Left to the members,
// destruction in reverse order of declaration would delete both views before m_miniPopup.
ZQManualSpeakerUpdate::~ZQManualSpeakerUpdate()
{
    m_startTokens.clear();
    m_progressTokens.clear();
    m_errorTokens.clear();
    stopTimer();
    JQCommon::dropMiniPopup(m_miniPopup, m_popupSession, {m_miniUpperView.get(), m_miniDownView.get()});
}

// Builds the views of both phases once, stacked at the same place in the main view and both
// hidden. The phases later only show one and hide the other.
void ZQManualSpeakerUpdate::buildWindow()
{
    m_window = new ZQWindow;
    m_window->setObjectName(QStringLiteral("ZQManualSpeakerUpdate"));
    m_window->customize();
    m_window->setBackgroundColor(Qt::white);
    setView(m_window);
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("contentView"));
    // A plain child widget paints its palette's background only with auto-fill on; without it the
    // white set below would not be drawn.
    content->setAutoFillBackground(true);
    QPalette palette = content->palette();
    palette.setColor(QPalette::Window, Qt::white);
    content->setPalette(palette);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_windowTitle = upgradeLabel(content, "windowTitle", QRect(), qm::ui::boldGuiFont(16));
    m_windowTitle->setIndent(20);
    m_windowTitle->setContentsMargins(0, 12, 0, 4);
    column->addWidget(m_windowTitle);
    m_mainView = new QWidget(content);
    m_mainView->setObjectName(QStringLiteral("mainView"));
    // Everything inside is placed by fixed coordinates, so the layout must not stretch this view.
    m_mainView->setFixedSize(kMainViewWidth, kMainViewHeight);
    column->addWidget(m_mainView);

    // The checking phase.
    m_progressView = new QWidget(m_mainView);
    m_progressView->setObjectName(QStringLiteral("progressView"));
    m_progressView->setGeometry(0, 0, kMainViewWidth, kMainViewHeight);
    m_progressView->hide();
    m_checkingUpdateText = upgradeLabel(m_progressView, "checkingUpdateText", QRect(40, 50, 520, 24), qm::ui::regularGuiFont(14));
    m_progress = new QWTCustomProgressIndicator(m_progressView);
    m_progress->setObjectName(QStringLiteral("progress"));
    m_progress->setGeometry(40, 96, 520, 30);
    styleUpgradeBar(m_progress);
    m_checkingViewUpdatePercentage =
        upgradeLabel(m_progressView, "checkingViewUpdatePercentage", QRect(40, 146, 200, 24), qm::ui::regularGuiFont(13));
    // Sizes the busy overlay beside the percentage.
    m_loaderView = new QWidget(m_progressView);
    m_loaderView->setObjectName(QStringLiteral("loaderView"));
    // Qt measures y from the top, so the distance from the bottom is turned round: 440 - 262 - 36
    // = 142, about level with the percentage label at 146.
    m_loaderView->setGeometry(kLoaderX, kMainViewHeight - kLoaderYFromBottom - 36, 36, 36);
    m_cancelButton = new ZQCommonButton(m_progressView);
    m_cancelButton->setObjectName(QStringLiteral("cancelButton"));
    m_cancelButton->setGeometry(240, 380, 120, 32);
    connect(m_cancelButton, &QPushButton::clicked, this, [this] { cancelUpdate(); });

    // The list phase.
    m_upgradeDetailView = new QWidget(m_mainView);
    m_upgradeDetailView->setObjectName(QStringLiteral("upgradeDetailView"));
    m_upgradeDetailView->setGeometry(0, 0, kMainViewWidth, kMainViewHeight);
    m_upgradeDetailView->hide();
    m_updatedOrNotText = upgradeLabel(m_upgradeDetailView, "updatedOrNotText", QRect(20, 12, 560, 24), qm::ui::regularGuiFont(14));
    m_tableView = new QListWidget(m_upgradeDetailView);
    m_tableView->setObjectName(QStringLiteral("tableView"));
    // Room for three rows: 3 × 98 = 294, which ends at 342, above the button at 380. Further rows
    // scroll.
    m_tableView->setGeometry(20, 48, 560, 3 * kRowHeight);
    m_tableView->setFrameShape(QFrame::NoFrame);
    QPalette listPalette = m_tableView->palette();
    listPalette.setColor(QPalette::Base, Qt::white);
    m_tableView->setPalette(listPalette);
    m_tableView->setSelectionMode(QAbstractItemView::NoSelection);
    m_tableView->setFocusPolicy(Qt::NoFocus);
    m_tableView->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_updateDetailViewButton = new ZQCommonButton(m_upgradeDetailView);
    m_updateDetailViewButton->setObjectName(QStringLiteral("updateDetailViewButton"));
    m_updateDetailViewButton->setGeometry(240, 380, 120, 32);
    connect(m_updateDetailViewButton, &QPushButton::clicked, this, [this] { updateDetailViewButtonAction(); });

    // The pop-up's message and OK, kept by the window between pop-ups.
    JQCommon::MiniPopupViews views = JQCommon::makeMiniPopupViews(QStringLiteral("miniUpperViewText"), {QStringLiteral("updateStopOkButton")});
    m_miniUpperView.reset(views.upper);
    m_miniDownView.reset(views.lower);
    m_miniUpperViewText = views.text;
    qm::ui::setTextColor(m_miniUpperViewText, kUpgradeTextColor);
    // Connected once here, since the same button serves each pop-up; connecting in drawMiniPopup()
    // would run popupOk() several times per click.
    connect(views.buttons.first(), &QPushButton::clicked, this, [this] { popupOk(); });

    m_updatedOrNotText->setText(qm::localized(kUpdateCompleteKey));
    m_checkingUpdateText->setText(qm::localized("COM_TV_CHECKING_FOR_UPDATES"));
    m_cancelButton->setTitle(qm::localized("COM_SID_CANCEL"));
    m_updateDetailViewButton->setTitle(qm::localized("COM_TV_SID_OK"));
    m_window->setContentView(content);
    m_window->resize(kMainViewWidth, m_window->titleBarHeight() + m_windowTitle->sizeHint().height() + kMainViewHeight);
}

// Found by object name, so the name here must match the one given in buildWindow(). Null when the
// button is not there.
QAbstractButton *ZQManualSpeakerUpdate::updateStopOkButton() const
{
    return m_miniDownView ? m_miniDownView->findChild<QPushButton *>(QStringLiteral("updateStopOkButton")) : nullptr;
}

// Null for a row outside the list or an item without such a cell, so callers must test the result.
ZQSpeakerUpdateListCellView *ZQManualSpeakerUpdate::rowView(int row) const
{
    QListWidgetItem *item = m_tableView->item(row);
    return item ? qobject_cast<ZQSpeakerUpdateListCellView *>(m_tableView->itemWidget(item)) : nullptr;
}

// ---- answers

void ZQManualSpeakerUpdate::observe()
{
    // The tokens form three groups because they end at different times: starts when the list
    // opens, progress once nothing upgrades, errors when the window is cancelled or closed.
    auto &center = qm::NotificationCenter::defaultCenter();
    // A block already queued may run after this object is gone; the weak pointer is null by then
    // and the block does nothing.
    QPointer<ZQManualSpeakerUpdate> self(this);
    // Registers a handler that needs a speaker: a notification whose object is not one is dropped,
    // so the handlers registered here dereference without a test.
    auto on = [&](std::vector<qm::ObserverToken> &tokens, QLatin1String name, void (ZQManualSpeakerUpdate::*handler)(const std::shared_ptr<ZQSpeaker> &)) {
        tokens.push_back(center.addObserver(QString(name), nullptr, &qm::mainQueue(), [self, handler](const qm::Notification &n) {
            if (const auto speaker = n.objectAs<ZQSpeaker>(); self && speaker)
                ((*self).*handler)(speaker);
        }));
    };
    m_startTokens.push_back(center.addObserver(QString(kUICManualSpeakerUpgradeNotification), nullptr, &qm::mainQueue(),
                                               [self](const qm::Notification &n) {
                                                   if (self)
                                                       self->startAnswered(n.objectAs<ZQSpeaker>(), false);
                                               }));
    // A refused start is an answer too: the speaker will not upgrade. One that comes after the
    // check still marks its row failed, so it is observed as long as the errors are.
    on(m_errorTokens, kUICManualSpeakerUpgradeFailedNotification, &ZQManualSpeakerUpdate::startRefused);
    on(m_progressTokens, kUICManualSpeakerUpdateProgressChangedNotification, &ZQManualSpeakerUpdate::progressChanged);
    // Only a prompt to redraw: the object is ignored, and refresh() reads the current state of all
    // listed speakers.
    m_progressTokens.push_back(center.addObserver(QString(KUICSpeakerUpgradeEventNotification), nullptr, &qm::mainQueue(),
                                                  [self](const qm::Notification &) {
                                                      if (self)
                                                          self->refresh();
                                                  }));
    on(m_errorTokens, KUICManualSpeakerUpgradeErrorEventNotification, &ZQManualSpeakerUpdate::upgradeError);
}

// Clearing an empty group does nothing, so cancelUpdate(), popupOk() and closeWindow() may each
// call this in turn.
void ZQManualSpeakerUpdate::removeObserver()
{
    m_startTokens.clear();
    m_progressTokens.clear();
    m_errorTokens.clear();
}

// Counted from the two sets each time, with no counter to keep in step. With three addresses
// awaited and one answered it gives 2. An address listed twice counts twice until it answers, then
// not at all.
int ZQManualSpeakerUpdate::numberOfSpeakers() const
{
    int waiting = 0;
    for (const QString &address : m_awaited)
        waiting += m_answered.contains(address) ? 0 : 1;
    return waiting;
}

// The speaker's flag alone is not enough: it stays set after a failure or a finish until
// refreshStatus() clears it, so the local sets overrule it.
bool ZQManualSpeakerUpdate::isUpgrading(const ZQSpeaker &speaker) const
{
    const QString address = speaker.ipAddress();
    return speaker.needsUpgrade() && !m_failed.contains(address) && !m_finished.contains(address);
}

// m_speakerList is filled when the list opens, so this gives 0 during the check.
int ZQManualSpeakerUpdate::numberOfSpeakersUpgarding() const
{
    int upgrading = 0;
    for (const auto &speaker : m_speakerList)
        upgrading += isUpgrading(*speaker) ? 1 : 0;
    return upgrading;
}

// The last answer ends the check early. With A and B awaited, A leaves one waiting, a second
// answer from A is ignored, and B brings the count to 0 and opens the list. A speaker that was not
// listed at the beginning cannot shorten the wait.
void ZQManualSpeakerUpdate::startAnswered(const std::shared_ptr<ZQSpeaker> &speaker, bool failed)
{
    // Only the answers to the start count; each speaker once.
    if (m_phase != Phase::Checking || !speaker)
        return;
    const QString address = speaker->ipAddress();
    if (!m_awaited.contains(address) || m_answered.contains(address))
        return;
    m_answered.insert(address);
    if (failed)
        m_failed.insert(address);
    if (numberOfSpeakers() > 0)
        return;
    // The answers may all be in long before the last tick, so the bar is filled by hand. m_ticks
    // and m_progressValue keep the values they had reached.
    m_progress->setProgress(1);
    m_checkingViewUpdatePercentage->setText(QStringLiteral("100%"));
    loadUpgradeDetailView();
}

void ZQManualSpeakerUpdate::startRefused(const std::shared_ptr<ZQSpeaker> &speaker)
{
    if (m_phase == Phase::Checking) {
        startAnswered(speaker, true);
        return;
    }
    const QString address = speaker->ipAddress();
    // Before the check and after a cancel a refusal is ignored, and it cannot turn a finished
    // speaker into a failed one.
    if ((m_phase != Phase::Upgrading && m_phase != Phase::Done) || m_finished.contains(address))
        return;
    m_failed.insert(address);
    refresh();
}

// Not gated by phase: a speaker that finishes during the check is recorded at once, and its row is
// complete when the list opens.
void ZQManualSpeakerUpdate::progressChanged(const std::shared_ptr<ZQSpeaker> &speaker)
{
    const QString address = speaker->ipAddress();
    if (speaker->needsUpgrade() && speaker->updateProgress() == QLatin1String("100") && !m_failed.contains(address)
        && !m_finished.contains(address)) {
        // Both steps keep the speaker from counting twice: the address is now in m_finished, and
        // the text "101" no longer equals "100".
        m_finished.insert(address);
        speaker->setUpdateProgress(QStringLiteral("101"));
    }
    refresh();
}

void ZQManualSpeakerUpdate::upgradeError(const std::shared_ptr<ZQSpeaker> &speaker)
{
    const QString address = speaker->ipAddress();
    // Recorded before startAnswered() is called, because that returns early for a speaker that has
    // already accepted its start, and the failure would be lost.
    m_failed.insert(address);
    // Read before the pop-up opens, so the branch below follows the phase in which the error
    // arrived.
    const bool checking = m_phase == Phase::Checking;
    drawMiniPopup(qm::localized("COM_UPDATE_FAILED"));
    // During the check the error is that speaker's answer.
    if (checking)
        startAnswered(speaker, true);
    else
        refresh();
}

// ---- checking

void ZQManualSpeakerUpdate::loadProgressView()
{
    // A second call does nothing; otherwise the addresses would be appended again and a second
    // timer would replace the first.
    if (m_phase != Phase::Idle)
        return;
    m_windowTitle->setText(qm::localized("COM_SOFTWARE_UPDATE"));
    m_window->setWindowTitle(m_windowTitle->text());
    m_upgradeDetailView->hide();
    m_progressView->show();
    m_phase = Phase::Checking;
    for (const auto &speaker : upgradeSpeakers())
        m_awaited.append(speaker->ipAddress());
    m_searchTimer = std::make_unique<qm::DispatchTimer>(qm::mainQueue());
    QPointer<ZQManualSpeakerUpdate> self(this);
    m_searchTimer->setHandler([self] {
        if (self)
            self->increaseProgressState();
    });
    // At 900 ms a tick, the hundredth comes after about 90 s, the longest the check waits for
    // answers.
    m_searchTimer->start(kTickInterval);
    // Nobody to wait for.
    if (m_awaited.isEmpty())
        loadUpgradeDetailView();
}

// May be called with no timer running. It can also run inside the timer's own tick, when
// increaseProgressState() ends the check.
void ZQManualSpeakerUpdate::stopTimer()
{
    if (m_searchTimer)
        m_searchTimer->cancel();
    m_searchTimer.reset();
}

void ZQManualSpeakerUpdate::increaseProgressState()
{
    // A tick already queued when the check ended or was cancelled stops here.
    if (m_phase != Phase::Checking)
        return;
    // Counted in ticks: a sum of 0.0101 in floating point may miss its mark by a tick.
    ++m_ticks;
    // At tick 50 the value is 50 × 0.0101 = 0.505, and the label reads 5050 / 100 = 50 in whole
    // percent.
    m_progressValue = m_ticks * kTickStep;
    // Tick 99 gives 0.9999 and tick 100 gives 1.01, so the last one is capped at a full bar.
    m_progress->setProgress(std::min(m_progressValue, 1.0));
    m_progress->update();
    // The whole percent of ticks × 1.01 %, in integers.
    m_checkingViewUpdatePercentage->setText(QString::asprintf("%d%%", m_ticks * 101 / 100));
    showLoader();
    if (m_ticks >= kLastTick)
        loadUpgradeDetailView();
}

void ZQManualSpeakerUpdate::showLoader()
{
    const QSize size = m_loaderView->size();
    // The origin is given from the bottom-left corner.
    const QRect frame(QPoint(kLoaderX, m_mainView->height() - kLoaderYFromBottom - size.height()), size);
    // The loader is put on m_mainView, not on the checking view, so hiding that view does not
    // remove it; loadUpgradeDetailView() must name the same view to take it away.
    ZQLoaderView::showLoaderOnView(m_mainView, frame, size, QPoint(0, 0), [] {});
}

// ---- the list

void ZQManualSpeakerUpdate::loadUpgradeDetailView()
{
    // Reached by the last answer, by the last tick or with nobody to wait for. Whatever could end
    // the check again is shut down first.
    stopTimer();
    ZQLoaderView::removeLoaderFromView(m_mainView);
    m_startTokens.clear();
    m_progressView->hide();
    m_upgradeDetailView->show();
    m_upgradeDetailView->raise();
    // Must precede refresh(), which does nothing while the phase is still Checking.
    m_phase = Phase::Upgrading;
    // Taken anew, so it may differ from the speakers awaited. Row numbers index this list from
    // here on, so it must not be reordered or shortened without rebuilding the table.
    m_speakerList = upgradeSpeakers();
    m_tableView->clear();
    for (int row = 0; row < m_speakerList.size(); ++row) {
        // Giving the list as parent appends the item, so item and speaker share the same index.
        auto *item = new QListWidgetItem(m_tableView);
        item->setFlags(Qt::ItemIsEnabled);
        item->setSizeHint(QSize(0, kRowHeight));
        auto *cell = new ZQSpeakerUpdateListCellView;
        // Inside the list the row would take the list's text role; its labels keep their own colours.
        cell->setBackgroundRole(QPalette::Window);
        // The list takes ownership of the cell and deletes it with the item.
        m_tableView->setItemWidget(item, cell);
    }
    refresh();
    // Nothing to install, nothing failed and nothing installed (every upgrade may have finished
    // during the check): said once the list is up.
    QPointer<ZQManualSpeakerUpdate> self(this);
    qm::mainQueue().async([self] {
        if (!self || self->m_phase != Phase::Done || !self->m_failed.isEmpty() || !self->m_finished.isEmpty())
            return;
        // Reaching Done cleared the flags of the listed speakers. One that is set now was raised
        // since or belongs to a speaker without a row, and the message would be untrue.
        for (const auto &speaker : upgradeSpeakers())
            if (speaker->needsUpgrade())
                return;
        self->noUpdateFound();
    });
}

void ZQManualSpeakerUpdate::refresh()
{
    if (m_phase != Phase::Upgrading && m_phase != Phase::Done)
        return;
    // The status goes first: on reaching Done it clears the upgrade flags, which the rows then
    // read.
    refreshStatus();
    refreshRows();
}

// Leaves Upgrading once and does not return to it, so the final text stays even if a later error
// turns a row to failed.
void ZQManualSpeakerUpdate::refreshStatus()
{
    if (m_phase != Phase::Upgrading)
        return;
    if (numberOfSpeakersUpgarding() > 0) {
        m_updatedOrNotText->setText(qm::localized("COM_SID_UPDATING_MSG"));
        m_updateDetailViewButton->setTitle(qm::localized("COM_SID_CANCEL"));
        return;
    }
    // Nothing upgrades any more: finished, failed or nothing to install.
    m_phase = Phase::Done;
    // One finished speaker is enough for the complete text: one finished and two failed reads
    // complete. The failure text needs a failure and no finish; with neither, it reads complete.
    m_updatedOrNotText->setText(!m_finished.isEmpty() || m_failed.isEmpty() ? qm::localized(kUpdateCompleteKey)
                                                                             : qm::localized("COM_UPDATE_FAILED"));
    m_updateDetailViewButton->setTitle(qm::localized("COM_TV_SID_OK"));
    for (const auto &speaker : m_speakerList)
        speaker->setNeedsUpgrade(false);
    // No row waits for progress any more. The error group stays, so a late failure still reaches
    // its row.
    m_progressTokens.clear();
}

void ZQManualSpeakerUpdate::refreshRows()
{
    for (int row = 0; row < m_speakerList.size(); ++row)
        if (ZQSpeakerUpdateListCellView *view = rowView(row))
            fillRow(view, *m_speakerList.at(row));
}

void ZQManualSpeakerUpdate::fillRow(ZQSpeakerUpdateListCellView *row, const ZQSpeaker &speaker) const
{
    using State = ZQSpeakerUpdateListCellView::State;
    // Failure is tested first, so a speaker in both sets shows as failed, and the upgrade flag
    // last, since it may still be set for a failed or finished one.
    const QString address = speaker.ipAddress();
    State state = State::NoUpdate;
    if (m_failed.contains(address))
        state = State::Failed;
    else if (m_finished.contains(address))
        state = State::Complete;
    else if (speaker.needsUpgrade())
        state = State::Updating;
    // Progress text that is empty or not a number converts to 0; a finished speaker passes 101.
    row->fill(speaker.name(), speaker.softwareVersion(), state, speaker.updateProgress().toInt());
    styleUpgradeBar(row->progressbar());
}

// ---- pop-ups and closing

void ZQManualSpeakerUpdate::noUpdateFound()
{
    drawMiniPopup(qm::localized("COM_THERE_ARE_NO_NEW_UPDATES_FOR_YOU_AT_THE_MOMENT"));
}

void ZQManualSpeakerUpdate::drawMiniPopup(const QString &message)
{
    // The first message stays: a second error, or a cancel while a failure is shown, does not
    // replace it.
    if (m_miniPopup)
        return;
    m_miniUpperViewText->setText(message);
    if (QAbstractButton *ok = updateStopOkButton())
        ok->setText(qm::localized("COM_TV_SID_OK"));
    if (!JQCommon::openMiniPopup(m_miniPopup, m_miniUpperView.get(), m_miniDownView.get(), qm::localized("COM_UPDATE_NOW")))
        return;
    // The filter catches the pop-up's own close button, which does not go through popupOk().
    m_miniPopup->mainWindow()->installEventFilter(this);
    // Nothing waits on it: it runs in a session, and its OK ends the window.
    m_popupSession = qm::ui::ModalRunner::instance().beginModalSession(m_miniPopup->mainWindow());
}

void ZQManualSpeakerUpdate::cancelUpdate()
{
    // After a cancel the phase is Stopped, so a second call sends no further "stop".
    if (m_phase != Phase::Checking && m_phase != Phase::Upgrading)
        return;
    // The check may end any moment: the speakers that said they upgrade are the manager's.
    const QList<std::shared_ptr<ZQSpeaker>> speakers = m_phase == Phase::Checking ? upgradeSpeakers() : m_speakerList;
    // Speakers marked failed are not passed over: if their flag is still set they are told to stop
    // too.
    for (const auto &speaker : speakers)
        if (speaker->needsUpgrade() && !m_finished.contains(speaker->ipAddress()))
            speaker->performActionWithTemplateAndParams(QString(kUICSetManualSpeakerUpgrade), {QStringLiteral("stop")});
    // Timer and observers end before the pop-up opens, so neither a tick nor the speakers' replies
    // to "stop" can change the window behind it.
    stopTimer();
    removeObserver();
    m_phase = Phase::Stopped;
    drawMiniPopup(qm::localized("COM_UPDATE_STOPPED"));
}

// Closing from here does not call the delegate; only the pop-up's path through popupOk() does.
void ZQManualSpeakerUpdate::updateDetailViewButtonAction()
{
    if (m_phase == Phase::Upgrading)
        cancelUpdate();
    else
        closeWindow();
}

void ZQManualSpeakerUpdate::popupOk()
{
    stopTimer();
    JQCommon::dropMiniPopup(m_miniPopup, m_popupSession, {m_miniUpperView.get(), m_miniDownView.get()});
    if (speakerUpgardeDelegate *delegate = m_delegate) {
        // The window is gone by then: only the delegate is called, while it lives.
        QPointer<QObject> guard(dynamic_cast<QObject *>(delegate));
        // Tells two kinds of null apart: a delegate that is no QObject has a null guard from the
        // beginning and is called anyway, so it must outlive the delay, while a guard that became
        // null means the delegate was destroyed.
        const bool guarded = guard;
        // The block captures no member and not this object, so it still works after the window has
        // gone.
        qm::mainQueue().after(kReopenDelay, [delegate, guard, guarded] {
            if (!guarded || guard)
                delegate->softwareUpdate();
        });
    }
    removeObserver();
    closeWindow();
}

void ZQManualSpeakerUpdate::closeWindow()
{
    stopTimer();
    removeObserver();
    // m_window is a weak pointer, so a window already deleted is passed over and a repeated call
    // does no harm.
    if (m_window)
        m_window->close();
}

bool ZQManualSpeakerUpdate::eventFilter(QObject *watched, QEvent *event)
{
    // The pop-up closed by its own close button ends the window as its OK does.
    if (event->type() == QEvent::Close && m_miniPopup && watched == m_miniPopup->mainWindow()) {
        // Put off until the close event has been delivered, since popupOk() drops the very window
        // that is handling it. The pop-up is tested again in the block: if OK has dropped it
        // meanwhile, the delegate is not called twice.
        QPointer<ZQManualSpeakerUpdate> self(this);
        qm::mainQueue().async([self] {
            if (self && self->m_miniPopup)
                self->popupOk();
        });
    }
    // The event is passed on in either case, so the pop-up's close goes ahead.
    return ZQShellComponent::eventFilter(watched, event);
}
