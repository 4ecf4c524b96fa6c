/*
 * Shows what the selected speaker plays and turns clicks into commands for it, with a local clock
 * that moves the time bar between reports. buildView makes the widgets, loadView fills and wires
 * them, and setCurrentMusicItem then carries each reported item into the bar, the buttons and the
 * queue. The shown position is kept in the time bar itself: timerStep counts it up, updatePlaytime
 * corrects it, and a move of the bar by the user stops the count. Queue and tip contents have no
 * parent until a pop-over takes them, and the group, surround and equaliser dialogs are made on
 * demand through the class registry.
 */
#include "ui/player/ZQDefaultPlayerViewController.h"

#include "model/ZQRequestConstants.h"
#include "model/content/ZQMusicItem.h"
#include "model/registry/ZQGroupsManager.h"
#include "model/registry/ZQMixedSpeakerListItem.h"
#include "model/registry/ZQSpeakersManager.h"
#include "model/sources/ZQCPMSource.h"
#include "model/sources/ZQDMSSource.h"
#include "model/sources/ZQLocalSourceLink.h"
#include "model/speaker/ZQRemoteDeviceInfo.h"
#include "model/speaker/ZQSpeaker.h"
#include "model/speaker/ZQSpeakerGroup.h"
#include "model/util/ZQMusicItemHelper.h"
#include "platform/Archive.h"
#include "platform/Dispatch.h"
#include "platform/Log.h"
#include "platform/Resources.h"
#include "ui/library/ZQUICPlaybackMenuManager.h"
#include "ui/platform/Anchors.h"
#include "ui/platform/ArrowlessPopover.h"
#include "ui/platform/Color.h"
#include "ui/platform/DragTypes.h"
#include "ui/platform/Fonts.h"
#include "ui/platform/Images.h"
#include "ui/platform/ModalRunner.h"
#include "ui/player/ZQPlayersManager.h"
#include "ui/widgets/ViewCategories.h"
#include "ui/widgets/ZQCustomImageTextCellView.h"
#include "ui/widgets/ZQLoaderView.h"
#include "ui/widgets/ZQSongsTableRowView.h"
#include "ui/widgets/tables/ZQCustomMenuTableView.h"
#include "ui/widgets/tables/ZQSectionedTableViewController.h"

#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Looked up at each use and not stored, since the selection can change between two clicks. The
// result can be null, and callers check for that.
std::shared_ptr<ZQSpeaker> defaultPlayerSelectedSpeaker()
{
    return ZQUICPlaybackMenuManager::speakersManager().selectedZQSpeaker();
}

QString defaultPlayerTimeText(double seconds)
{
    return ZQMusicItemHelper::stringFromTimeInterval(seconds);
}

// Keeps the name beside the icon as a property, so the picture shown can be identified later. A
// null button is skipped.
void defaultPlayerSetButtonImage(QAbstractButton *button, const QString &name)
{
    if (!button)
        return;
    button->setIcon(QIcon(QPixmap::fromImage(qm::ui::imageNamed(name))));
    button->setProperty("imageName", name);
}

// The identifier property is what the mouse-entered and mouse-exited handlers compare to find out
// which button is meant, so a button with a new identifier needs a branch in both. The delegate
// passed here is the object that receives those calls.
ZQTrackedButton *defaultPlayerMakeTrackedButton(QWidget *parent, const char *name, const char *identifier,
                                   ZQTrackedButtonDelegate *delegate)
{
    auto *button = new ZQTrackedButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setProperty("identifier", QLatin1String(identifier));
    button->setFlat(true);
    button->setIconSize(QSize(24, 24));
    button->setDelegate(delegate);
    return button;
}

QPushButton *defaultPlayerMakeTextButton(QWidget *parent, const char *name)
{
    auto *button = new QPushButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setFlat(true);
    return button;
}

// Compares pointers with the one local source. A null source is never local, even while
// localSource() itself gives null.
bool defaultPlayerIsLocal(const std::shared_ptr<ZQSource> &source)
{
    return source && source == ZQLocalSourceLink::localSource();
}

} // namespace

// No widget exists after construction; they are made in buildView. Methods that may run earlier
// therefore check for a null widget or isSetUp() first.
ZQDefaultPlayerViewController::ZQDefaultPlayerViewController() = default;

ZQDefaultPlayerViewController::~ZQDefaultPlayerViewController()
{
    // Observers and clock are stopped before anything else, because their handlers use the widgets
    // and members that are taken down below.
    m_tokens.clear();
    stopTimer();
    // Detached before the queue view is deleted further down, so the table cannot call back into a
    // player that is being destroyed.
    if (m_playlistTableView) {
        m_playlistTableView->setDelegate(nullptr);
        m_playlistTableView->setDataSource(nullptr);
    }
    // The window's close can no longer end the session, because the event filter that reports the
    // close is removed just below.
    if (m_modalSession != 0)
        qm::ui::ModalRunner::instance().endModalSession(m_modalSession);
    if (m_settingsWindowDevice && m_settingsWindowDevice->view())
        m_settingsWindowDevice->view()->removeEventFilter(this);
    // A pop-over owns its content; content never shown in one is ours to delete.
    if (m_playlistPopover)
        delete m_playlistPopover.data();
    else
        delete m_playlistView;
    if (m_tipPopover)
        delete m_tipPopover.data();
    else
        delete m_popOverView;
    if (m_moreBtnPopover)
        delete m_moreBtnPopover.data();
    else
        delete m_popOverView1.data();
}

// ---- building

void ZQDefaultPlayerViewController::buildView(QWidget *rootView)
{
    // The base builds first, since the play button it makes is given its identifier further down.
    // That identifier lets the hover handlers here treat it like the buttons made in this class.
    ZQBasePlayerViewController::buildView(rootView);
    m_timeBar = new ZQCustomSlider(rootView);
    m_timeBar->setObjectName(QStringLiteral("timeBar"));
    m_playtime = new QLabel(rootView);
    m_playtime->setObjectName(QStringLiteral("playtime"));
    m_songLength = new QLabel(rootView);
    m_songLength->setObjectName(QStringLiteral("songLength"));
    m_nomusic = new QLabel(rootView);
    m_nomusic->setObjectName(QStringLiteral("nomusic"));
    for (QLabel *label : {m_playtime, m_songLength, m_nomusic}) {
        label->setTextFormat(Qt::PlainText);
        label->setFont(qm::ui::regularGuiFont(11));
        qm::ui::setTextColor(label, Qt::white);
    }
    m_previousSongBtn = defaultPlayerMakeTrackedButton(rootView, "previousSongBtn", "DefaultPreviousSongBtn", this);
    m_nextSongBtn = defaultPlayerMakeTrackedButton(rootView, "nextSongBtn", "DefaultNextSongBtn", this);
    m_repeatBtn = defaultPlayerMakeTrackedButton(rootView, "repeatBtn", "DefaultRepeatBtn", this);
    m_shuffleBtn = defaultPlayerMakeTrackedButton(rootView, "shuffleBtn", "DefaultShuffleBtn", this);
    m_moreBtn = defaultPlayerMakeTrackedButton(rootView, "moreBtn", "DefaultMoreBtn", this);
    m_playPauseBtn->setProperty("identifier", QStringLiteral("DefaultPlayBtn"));
    m_playlistBtn = defaultPlayerMakeTextButton(rootView, "playlistBtn");
    // Being checkable, the button flips its state before clicked is emitted, so playlistBtnAction
    // reads the new state, not the old one.
    m_playlistBtn->setCheckable(true);
    m_playlistBtn->setIconSize(QSize(24, 24));
    m_groupBtn = defaultPlayerMakeTextButton(rootView, "groupBtn");
    m_surroundBtn = defaultPlayerMakeTextButton(rootView, "surroundBtn");
    m_equalizer = defaultPlayerMakeTextButton(rootView, "Equalizer");

    connect(m_previousSongBtn, &QPushButton::clicked, this, [this] { previousSongBtnAction(); });
    connect(m_nextSongBtn, &QPushButton::clicked, this, [this] { nextSongBtnAction(); });
    connect(m_repeatBtn, &QPushButton::clicked, this, [this] { repeatBtnAction(); });
    connect(m_shuffleBtn, &QPushButton::clicked, this, [this] { shuffleBtnAction(); });
    connect(m_moreBtn, &QPushButton::clicked, this, [this] { moreBtnAction(); });
    connect(m_playlistBtn, &QPushButton::clicked, this, [this] { playlistBtnAction(); });
    connect(m_groupBtn, &QPushButton::clicked, this, [this] { groupBtnAction(); });
    connect(m_surroundBtn, &QPushButton::clicked, this, [this] { surroundBtnAction(); });
    connect(m_equalizer, &QPushButton::clicked, this, [this] { Equalizer(); });
    connect(m_timeBar, &ZQCustomSlider::action, this, [this] { changeTimeBarAction(); });

    // The time-bar tip's content.
    m_popOverView = new QWidget;
    m_popOverView->setObjectName(QStringLiteral("popOverView"));
    m_popOverView->resize(140, 24);
    m_popOverTextView = new QLabel(m_popOverView);
    m_popOverTextView->setObjectName(QStringLiteral("popOverTextView"));
    m_popOverTextView->setTextFormat(Qt::PlainText);
    m_popOverTextView->setGeometry(0, 0, 140, 24);
    m_popOverTextView->setAlignment(Qt::AlignCenter);
    qm::ui::setTextColor(m_popOverTextView, Qt::white);
    buildQueue();
}

void ZQDefaultPlayerViewController::buildQueue()
{
    // Made without a parent on purpose: in mode 0 the pop-over takes it over when the queue is
    // first opened, and the destructor deletes it if that never happened.
    m_playlistView = new QWidget;
    m_playlistView->setObjectName(QStringLiteral("playlistView"));
    m_playlistView->setAutoFillBackground(true);
    QPalette palette = m_playlistView->palette();
    palette.setColor(QPalette::Window, qm::ui::darkListColor());
    m_playlistView->setPalette(palette);
    auto *column = new QVBoxLayout(m_playlistView);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_headerLabel = new QLabel(m_playlistView);
    m_headerLabel->setObjectName(QStringLiteral("headerTableViewLabel"));
    m_headerLabel->setTextFormat(Qt::PlainText);
    m_headerLabel->setAlignment(Qt::AlignCenter);
    // These 22 pixels are the gap between the two heights that queueFrameForRows returns, for
    // example 93 and 71. Changing one means changing the other.
    m_headerLabel->setFixedHeight(22);
    QFont underlined = qm::ui::regularGuiFont(12);
    underlined.setUnderline(true);
    m_headerLabel->setFont(underlined);
    qm::ui::setTextColor(m_headerLabel, Qt::white);
    column->addWidget(m_headerLabel);
    m_playlistTableView = new ZQCustomMenuTableView(m_playlistView);
    m_playlistTableView->setObjectName(QStringLiteral("playlistTableView"));
    m_playlistTableView->horizontalHeader()->hide();
    m_playlistTableView->horizontalHeader()->setStretchLastSection(true);
    m_playlistTableView->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_playlistTableView->setSelectionMode(QAbstractItemView::SingleSelection);
    column->addWidget(m_playlistTableView, 1);
    // One cell view from its interface file draws every row.
    m_queueCell.reset(qobject_cast<ZQCustomImageWithDescriptionsTextCellView *>(
        instantiateCellViewNib(QStringLiteral("ZQCustomImageWithDescriptionsTextCellView"))));
    // The cast gives null if the interface file yields another class. The player then goes on
    // without a cell, and tableViewViewForTableColumn returns no view.
    if (m_queueCell)
        m_queueCell->setObjectName(QStringLiteral("kZQPlaylistsTableCellID"));
    // A child of the player's own view, unlike the queue view above. It starts hidden, is toggled
    // by showPlaylistTableView, and can be taken away for good by removeInlineQueue.
    m_playlistScrollView = new QScrollArea(view());
    m_playlistScrollView->setObjectName(QStringLiteral("playlistScrollView"));
    m_playlistScrollView->hide();
}

void ZQDefaultPlayerViewController::loadView()
{
    ZQBasePlayerViewController::loadView();
    using namespace qm::ui;
    // Drops of music items from inside the process.
    QPointer<ZQDefaultPlayerViewController> self(this);
    // The root view keeps this handler, so it holds a guarded pointer and refuses the drop once
    // the player is gone.
    rootView()->setDropHandler([self](const QMimeData *data, QObject *) {
        return self && self->concludeDrop(data->data(generalDragMimeType()));
    });
    m_trackedVolumeView->show();
    m_playlistTableView->setCustomAlternatingBackgroundImages(
        {imageNamed(QStringLiteral("listitem_bg_01")), imageNamed(QStringLiteral("listitem_bg_02"))});
    m_playlistTableView->setRowHeight(kQueueRowHeight);
    m_playlistTableView->setDataSource(this);
    m_playlistTableView->setDelegate(this);
    {
        QPalette header = m_headerLabel->palette();
        header.setBrush(QPalette::Window, QBrush(imageNamed(QStringLiteral("listitem_bg_02"))));
        m_headerLabel->setPalette(header);
        m_headerLabel->setAutoFillBackground(true);
    }
    // Mode 1 starts with its queue closed, and the other modes send their initial requests
    // instead.
    if (playerMode() == 1)
        showPlaylistTableView(false);
    else
        initialRequests();
    m_timeBar->setSliderImageSelected(imageNamed(QStringLiteral("progressbar_sel_01_m")));
    m_timeBar->setSliderImageLeft(imageNamed(QStringLiteral("progressbar_sel_01_m")));
    m_timeBar->setSliderImage(imageNamed(QStringLiteral("progressbar_bg_01_m")));
    m_timeBar->setSliderImageRight(imageNamed(QStringLiteral("progressbar_bg_01_r")));
    m_timeBar->setKnobImage(imageNamed(QStringLiteral("status_progress_wheel")));
    // Disabled and with the range 0 to 0, the bar has no maximum, so timerStep does nothing until
    // an item brings a length.
    m_timeBar->setEnabled(false);
    m_timeBar->setDelegate(this);
    m_timeBar->setRange(0, 0);
    m_playtime->setText(QStringLiteral("00:00:00"));
    m_songLength->setText(QStringLiteral("00:00:00"));
    defaultPlayerSetButtonImage(m_previousSongBtn, QStringLiteral("status_ic_rew"));
    defaultPlayerSetButtonImage(m_nextSongBtn, QStringLiteral("status_ic_ff"));
    defaultPlayerSetButtonImage(m_moreBtn, QStringLiteral("status_ic_more"));
    defaultPlayerSetButtonImage(m_playlistBtn, QStringLiteral("status_ic_list"));
    // Mode 0 is a starting picture only; setCurrentMusicItem replaces it with the item's own modes
    // where these buttons are shown.
    updateRepeatButtonForMode(0);
    updateShuffleButtonForMode(0);
    setButtonTitle(m_equalizer, QStringLiteral("COM_SID_EQUALIZER"));
    updateGroupSurroundButton();
    requestPlaylistStarted();
    m_nomusic->hide();
    auto &center = qm::NotificationCenter::defaultCenter();
    // Both observers run on the main queue, where widgets may be touched. One refreshes the button
    // titles and the other the create-group dialog, and both tokens are kept so the destructor can
    // drop them.
    m_tokens.push_back(center.addObserver(kZQSpeakerListDidUpdate, nullptr, &qm::mainQueue(), [self](const qm::Notification &) {
        if (self)
            self->updateGroupSurroundButton();
    }));
    m_tokens.push_back(center.addObserver(kZQSpeakerListDidUpdate, nullptr, &qm::mainQueue(), [self](const qm::Notification &) {
        if (self)
            self->updategroupopup();
    }));
}

void ZQDefaultPlayerViewController::layoutView(const QSize &size)
{
    ZQBasePlayerViewController::layoutView(size);
    // A layout can arrive before buildView has made the widgets; the time bar stands in for all of
    // them in this check.
    if (!m_timeBar)
        return;
    const int w = size.width();
    const int h = size.height();
    // All positions below are counted from these two edges. In a view of 1200 by 96, left is 396
    // and right is 980: the time bar starts at 456 and is 460 wide, ending at 916, and the length
    // label follows at 920. In narrow views the bar stops shrinking at 40.
    const int left = h + 300;
    const int right = w - 220;
    m_playtime->setGeometry(left, 10, 56, 18);
    m_songLength->setGeometry(right - 60, 10, 56, 18);
    m_timeBar->setGeometry(left + 60, 8, qMax(40, right - left - 124), 21);
    m_nomusic->setGeometry(left, 10, 200, 18);
    m_previousSongBtn->setGeometry(left, 48, 36, 28);
    m_nextSongBtn->setGeometry(left + 96, 48, 36, 28);
    m_groupBtn->setGeometry(left + 148, 46, 80, 32);
    // Anchored at the right, so a narrow view brings them over the Group button.
    m_equalizer->setGeometry(right - 90, 46, 86, 32);
    m_moreBtn->setGeometry(right - 126, 48, 32, 28);
    m_playlistBtn->setGeometry(right - 160, 48, 32, 28);
    m_shuffleBtn->setGeometry(right - 194, 48, 32, 28);
    m_repeatBtn->setGeometry(right - 228, 48, 32, 28);
    m_surroundBtn->setGeometry(right - 322, 46, 90, 32);
    // Comes last, because reAdjustButtons compares the button positions that were only just set.
    // It is skipped while the view is not visible.
    if (view() && view()->isVisible())
        frameDidChange();
}

void ZQDefaultPlayerViewController::setMuteConstraint(int value)
{
    m_muteConstraint = value;
}

void ZQDefaultPlayerViewController::setLayoutConstraints(int top, int bottom, int mute)
{
    m_topConstraint = top;
    m_bottomConstraint = bottom;
    m_muteConstraint = mute;
}

void ZQDefaultPlayerViewController::removeInlineQueue()
{
    // Hidden and unparented at once but deleted later from the event loop, so this also works from
    // a handler of the scroll view itself. The pointer is cleared, and showPlaylistTableView then
    // skips it; a second call does nothing.
    if (m_playlistScrollView) {
        m_playlistScrollView->hide();
        m_playlistScrollView->setParent(nullptr);
        m_playlistScrollView->deleteLater();
        m_playlistScrollView = nullptr;
    }
}

// ---- showing an item

void ZQDefaultPlayerViewController::setCurrentMusicItem(const std::shared_ptr<ZQMusicItem> &item)
{
    // A null item is ignored, so the last item stays on screen.
    if (!item || !isSetUp())
        return;
    // Worked out before the base call below takes over the item; afterwards the old item would no
    // longer be there to compare with. Without a former item, the item counts as new.
    const bool newItem = !(m_currentMusicItem && m_currentMusicItem->isEqual(item.get()));
    if (newItem)
        stopTimer();
    ZQBasePlayerViewController::setCurrentMusicItem(item);
    // This settles only whether the bar and its labels are shown; their values are set in the
    // steps that follow.
    showTimeBarFor(*item, newItem);
    // A length of 0 leaves the former range and text in place, and an unchanged length is not set
    // again on each report.
    if (item->length() != 0 && item->length() != m_timeBar->maxValue()) {
        m_timeBar->setRange(0, item->length());
        m_songLength->setText(defaultPlayerTimeText(item->length()));
        m_timeBar->setSingleStep(1);
    }
    // Both sides are brought to float, because the bar gives its value as a float: a time that
    // lost precision on the way in still compares as equal and causes no needless update.
    if (float(item->playtime()) != m_timeBar->floatValue()) {
        m_timeBar->setFloatValue(float(item->playtime()));
        m_playtime->setText(defaultPlayerTimeText(item->playtime()));
    }
    // Statuses 0 and 1 keep the clock running. A running clock is not restarted, because
    // startTimer begins a fresh second, and frequent reports would keep pushing the next tick
    // back.
    const int status = item->playbackStatus();
    if (status == 0 || status == 1) {
        if (!timerRunning())
            startTimer();
    } else {
        stopTimer();
    }
    const QString cpname = item->cpname();
    // The stream type is tested before the provider's name, so type 1 takes the first branch
    // whatever provider it comes from. Repeat and shuffle pictures are updated only in the last
    // branch, as the other branches hide both buttons.
    if (item->streamType() == 1) {
        for (QWidget *b : {static_cast<QWidget *>(m_repeatBtn), static_cast<QWidget *>(m_shuffleBtn),
                           static_cast<QWidget *>(m_previousSongBtn), static_cast<QWidget *>(m_playlistBtn)})
            b->hide();
        setMuteConstraint(13);
    } else if (cpname == QLatin1String("8tracks") || cpname == QLatin1String("Wisp Music")) {
        for (QWidget *b : {static_cast<QWidget *>(m_previousSongBtn), static_cast<QWidget *>(m_shuffleBtn),
                           static_cast<QWidget *>(m_playlistBtn), static_cast<QWidget *>(m_repeatBtn)})
            b->hide();
    } else if (cpname == QLatin1String("Spotify")) {
        for (QWidget *b : {static_cast<QWidget *>(m_shuffleBtn), static_cast<QWidget *>(m_playlistBtn),
                           static_cast<QWidget *>(m_repeatBtn)})
            b->hide();
    } else {
        // An earlier item may have hidden these buttons, so they are shown again here explicitly,
        // and the mute constraint goes back from 13 to 57.
        for (QWidget *b : {static_cast<QWidget *>(m_repeatBtn), static_cast<QWidget *>(m_shuffleBtn),
                           static_cast<QWidget *>(m_previousSongBtn), static_cast<QWidget *>(m_playlistBtn)})
            b->show();
        setMuteConstraint(57);
        updateRepeatButtonForMode(item->repeatMode());
        updateShuffleButtonForMode(item->shuffleMode());
    }
    const auto speaker = defaultPlayerSelectedSpeaker();
    // A media server's source has no more menu.
    const std::shared_ptr<ZQSource> selected = speaker ? speaker->selectedContentSource() : nullptr;
    // With no speaker or no selected source the cast gives null, so the button is shown in that
    // case too.
    m_moreBtn->setVisible(!std::dynamic_pointer_cast<ZQDMSSource>(selected));
    // The playing mark is worked out per row from the current item's media id, so a new item needs
    // the rows drawn again.
    if (m_playlistTableView)
        m_playlistTableView->reloadData();
}

// Hides the bar and both time labels for an item without a length and brings them back with the
// next one that has a length. The flag records that the hiding was done here, so a bar hidden for
// another reason is not brought back by mistake.
void ZQDefaultPlayerViewController::showTimeBarFor(const ZQMusicItem &item, bool newItem)
{
    const bool hasLength = item.length() > 0;
    if (hasLength) {
        if (m_timeBarHiddenWithoutLength) {
            m_timeBarHiddenWithoutLength = false;
            for (QWidget *w : {static_cast<QWidget *>(m_timeBar), static_cast<QWidget *>(m_playtime), static_cast<QWidget *>(m_songLength)})
                w->show();
        }
        return;
    }
    // A report without a length for the item shown keeps the length it had.
    if (!newItem && m_timeBar->maxValue() > 0)
        return;
    if (m_timeBar->isHidden())
        return; // hidden by the player itself (an input, USB)
    // Set only when this method does the hiding. It also makes timerStep stand still, since the
    // bar can still hold the range of the item before.
    m_timeBarHiddenWithoutLength = true;
    for (QWidget *w : {static_cast<QWidget *>(m_timeBar), static_cast<QWidget *>(m_playtime), static_cast<QWidget *>(m_songLength)})
        w->hide();
}

// Takes a reported position as the new truth. The clock is stopped and started again so that the
// next step comes a full second after this report, and it stays stopped unless the status is 0 or
// 1.
void ZQDefaultPlayerViewController::updatePlaytime(double seconds)
{
    m_timeBar->setFloatValue(float(seconds));
    m_playtime->setText(defaultPlayerTimeText(seconds));
    stopTimer();
    if (m_currentMusicItem && (m_currentMusicItem->playbackStatus() == 0 || m_currentMusicItem->playbackStatus() == 1))
        startTimer();
}

// ---- the clock

void ZQDefaultPlayerViewController::startTimer()
{
    // At most one clock may run, or the position would advance by more than one second per second.
    stopTimer();
    m_playPauseTimer = std::make_unique<qm::DispatchTimer>(qm::mainQueue());
    QPointer<ZQDefaultPlayerViewController> self(this);
    m_playPauseTimer->setHandler([self] {
        if (self)
            self->timerStep();
    });
    m_playPauseTimer->start(std::chrono::milliseconds(1000));
}

void ZQDefaultPlayerViewController::stopTimer()
{
    // The timer is cancelled but the object is kept. timerStep calls this from inside the timer's
    // own handler, which would otherwise be destroyed while it runs; timerRunning therefore asks
    // isCancelled() as well.
    if (m_playPauseTimer)
        m_playPauseTimer->cancel();
}

bool ZQDefaultPlayerViewController::timerRunning() const
{
    return m_playPauseTimer && !m_playPauseTimer->isCancelled();
}

void ZQDefaultPlayerViewController::timerStep()
{
    // Adds one second per tick, starting from the value in the bar. With a maximum of 200 and a
    // value of 198, two ticks give 199 and 200; the third finds 200 no longer below the maximum,
    // shows the play picture and stops the clock.
    const double maximum = m_timeBar->maxValue();
    // A stream without a length has no end to count to: the last item's length stays the maximum.
    if (maximum <= 0 || m_timeBarHiddenWithoutLength)
        return;
    const float value = m_timeBar->floatValue();
    if (float(maximum) > value) {
        const float next = value + 1;
        // The position is also written into the speaker's own item, so code that reads the time
        // from that item sees the counted value and not the last reported one. Any missing link in
        // the chain just skips this.
        if (const auto speaker = defaultPlayerSelectedSpeaker())
            if (const auto mixed = speaker->mixedMusicItem())
                if (const auto item = mixed->musicItem())
                    item->setPlaytime(next);
        m_timeBar->setFloatValue(next);
        m_playtime->setText(defaultPlayerTimeText(next));
    } else {
        setPlayPauseBtnImageForState(PlayImage);
        stopTimer();
    }
}

// ---- transport

QString ZQDefaultPlayerViewController::timeBarActionName() const
{
    return kUICSetMusicPlayTime;
}

QString ZQDefaultPlayerViewController::playButtonActionName() const
{
    return kUICSetPlaybackControl;
}

void ZQDefaultPlayerViewController::changeTimeBarAction()
{
    resizeBlockViewAndAddItAsSubview();
    const double value = m_timeBar->doubleValue();
    // Rounds to the nearest whole second, so 12.4 becomes 12 and 12.5 becomes 13. Zero and
    // negative values are caught first, because converting a negative double to an unsigned type
    // is undefined.
    const unsigned long position = value <= 0 ? 0ul : static_cast<unsigned long>(std::floor(value + 0.5));
    m_playtime->setText(defaultPlayerTimeText(double(position)));
    // The clock stays stopped after a move, so it does not count on from a position the speaker
    // has not confirmed. updatePlaytime or the next item with status 0 or 1 starts it again.
    stopTimer();
    if (const auto speaker = defaultPlayerSelectedSpeaker())
        speaker->performActionWithTemplateAndParams(timeBarActionName(), {QString::number(position)});
}

// Sends the opposite of the current status: statuses 0 and 1 send "pause" and the others "play".
// Without an item the status is taken as 3, so the first click asks to play. The clock follows the
// click at once, without waiting for the speaker and even when none is selected.
void ZQDefaultPlayerViewController::playPauseBtnAction()
{
    const auto speaker = defaultPlayerSelectedSpeaker();
    const int status = m_currentMusicItem ? m_currentMusicItem->playbackStatus() : 3;
    QString word;
    if (status == 0 || status == 1) {
        word = QStringLiteral("pause");
        stopTimer();
    } else {
        word = QStringLiteral("play");
        startTimer();
    }
    if (!speaker)
        return;
    speaker->sendPlayPauseAction();
    speaker->performActionWithTemplateAndParams(playButtonActionName(), {word});
}

// A track change takes one of two ways. With no content-provider source, the local source or a
// media server, the speaker itself gets the trick-mode command; any other source is asked to
// change the track.
void ZQDefaultPlayerViewController::previousSongBtnAction()
{
    const auto speaker = defaultPlayerSelectedSpeaker();
    if (!speaker)
        return;
    const auto source = speaker->selectedCPMSource();
    const auto asSource = std::static_pointer_cast<ZQSource>(source);
    if (!source || defaultPlayerIsLocal(asSource) || std::dynamic_pointer_cast<ZQDMSSource>(asSource)) {
        speaker->sendPlayPauseAction();
        speaker->performActionWithTemplateAndParams(kUICSetTrickMode, {QStringLiteral("previous")});
        return;
    }
    source->setPreviousTrack();
}

// Mirrors previousSongBtnAction with the same choice between the speaker's trick mode and the
// source, so a change to that condition belongs in both methods.
void ZQDefaultPlayerViewController::nextSongBtnAction()
{
    const auto speaker = defaultPlayerSelectedSpeaker();
    if (!speaker)
        return;
    const auto source = speaker->selectedCPMSource();
    const auto asSource = std::static_pointer_cast<ZQSource>(source);
    if (!source || defaultPlayerIsLocal(asSource) || std::dynamic_pointer_cast<ZQDMSSource>(asSource)) {
        speaker->sendPlayPauseAction();
        speaker->performActionWithTemplateAndParams(kUICSetTrickMode, {QStringLiteral("next")});
        return;
    }
    source->skipCurrentTrack();
}

void ZQDefaultPlayerViewController::updatePlayButtonForState(int status)
{
    // A stopped speaker is started again by this button: it shows the play picture.
    if (status == 3) {
        setPlayPauseBtnImageForState(PlayImage);
        return;
    }
    ZQBasePlayerViewController::updatePlayButtonForState(status);
}

// An unknown mode leaves the present picture. The names match those that trackedButtonMouseExited
// restores, so the two lists have to change together.
void ZQDefaultPlayerViewController::updateRepeatButtonForMode(int mode)
{
    switch (mode) {
    case 0: defaultPlayerSetButtonImage(m_repeatBtn, QStringLiteral("status_ic_repeat")); break;
    case 1: defaultPlayerSetButtonImage(m_repeatBtn, QStringLiteral("status_ic_auto_on")); break;
    case 2: defaultPlayerSetButtonImage(m_repeatBtn, QStringLiteral("status_ic_once_on")); break;
    default: break;
    }
}

// The alternate is the picture of the opposite state. Modes other than 0 and 1 change nothing.
void ZQDefaultPlayerViewController::updateShuffleButtonForMode(int mode)
{
    if (mode == 0) {
        defaultPlayerSetButtonImage(m_shuffleBtn, QStringLiteral("status_ic_shuffle_1x"));
        m_shuffleBtn->setProperty("alternateImageName", QStringLiteral("status_ic_shuffle_on"));
    } else if (mode == 1) {
        defaultPlayerSetButtonImage(m_shuffleBtn, QStringLiteral("status_ic_shuffle_on"));
        m_shuffleBtn->setProperty("alternateImageName", QStringLiteral("status_ic_shuffle_1x"));
    }
}

void ZQDefaultPlayerViewController::showLoaderOnPlayPauseBtn()
{
    ZQBasePlayerViewController::showLoaderOnPlayPauseBtn();
    // While the loader is shown the clock stands still, so the position does not run ahead of
    // playback.
    stopTimer();
}

void ZQDefaultPlayerViewController::cleanUp()
{
    ZQBasePlayerViewController::cleanUp();
    stopTimer();
    // Closing the pop-over also unchecks the playlist button, through the handler connected in
    // playlistBtnAction.
    if (m_playlistPopover)
        m_playlistPopover->close();
}

// ---- hover images

void ZQDefaultPlayerViewController::trackedButtonMouseEntered(ZQTrackedButton *button)
{
    if (!button)
        return;
    const QString id = button->property("identifier").toString();
    // Without an item the values are -1, which match no branch, so the play and repeat buttons
    // keep their picture. A status of 3 likewise has no hover picture here.
    const int status = m_currentMusicItem ? m_currentMusicItem->playbackStatus() : -1;
    const int repeat = m_currentMusicItem ? m_currentMusicItem->repeatMode() : -1;
    if (id == QLatin1String("DefaultPreviousSongBtn"))
        defaultPlayerSetButtonImage(button, QStringLiteral("status_ic_rew_ov"));
    else if (id == QLatin1String("DefaultNextSongBtn"))
        defaultPlayerSetButtonImage(button, QStringLiteral("status_ic_ff_ov"));
    else if (id == QLatin1String("DefaultMoreBtn"))
        defaultPlayerSetButtonImage(button, QStringLiteral("status_ic_more_ov"));
    else if (id == QLatin1String("DefaultPlayBtn")) {
        if (status == 0 || status == 1)
            defaultPlayerSetButtonImage(button, QStringLiteral("status_ic_pause_ov"));
        else if (status == 2)
            defaultPlayerSetButtonImage(button, QStringLiteral("status_ic_play_ov"));
    } else if (id == QLatin1String("DefaultShuffleBtn"))
        defaultPlayerSetButtonImage(button, QStringLiteral("status_ic_shuffle_ov"));
    else if (id == QLatin1String("DefaultRepeatBtn")) {
        if (repeat == 0)
            defaultPlayerSetButtonImage(button, QStringLiteral("status_ic_repeat_ov"));
        else if (repeat == 1)
            defaultPlayerSetButtonImage(button, QStringLiteral("status_ic_auto_ov"));
        else if (repeat == 2)
            defaultPlayerSetButtonImage(button, QStringLiteral("status_ic_once_ov"));
    }
}

// Puts the normal picture back. It is worked out afresh from the item's modes, because a mode may
// have changed while the pointer was over the button.
void ZQDefaultPlayerViewController::trackedButtonMouseExited(ZQTrackedButton *button)
{
    if (!button)
        return;
    const QString id = button->property("identifier").toString();
    const int status = m_currentMusicItem ? m_currentMusicItem->playbackStatus() : -1;
    const int repeat = m_currentMusicItem ? m_currentMusicItem->repeatMode() : -1;
    const int shuffle = m_currentMusicItem ? m_currentMusicItem->shuffleMode() : -1;
    if (id == QLatin1String("DefaultPreviousSongBtn"))
        defaultPlayerSetButtonImage(button, QStringLiteral("status_ic_rew"));
    else if (id == QLatin1String("DefaultNextSongBtn"))
        defaultPlayerSetButtonImage(button, QStringLiteral("status_ic_ff"));
    else if (id == QLatin1String("DefaultMoreBtn"))
        defaultPlayerSetButtonImage(button, QStringLiteral("status_ic_more"));
    else if (id == QLatin1String("DefaultPlayBtn")) {
        if (status == 0 || status == 1)
            defaultPlayerSetButtonImage(button, QStringLiteral("status_ic_pause"));
        else if (status == 2)
            defaultPlayerSetButtonImage(button, QStringLiteral("status_ic_play"));
    } else if (id == QLatin1String("DefaultShuffleBtn")) {
        // Entering shows one hover picture for both shuffle modes, so the mode decides which of
        // the two normal pictures comes back.
        if (shuffle == 0)
            defaultPlayerSetButtonImage(button, QStringLiteral("status_ic_shuffle_1x"));
        else if (shuffle == 1)
            defaultPlayerSetButtonImage(button, QStringLiteral("status_ic_shuffle_on"));
    } else if (id == QLatin1String("DefaultRepeatBtn")) {
        if (repeat == 0)
            defaultPlayerSetButtonImage(button, QStringLiteral("status_ic_repeat"));
        else if (repeat == 1)
            defaultPlayerSetButtonImage(button, QStringLiteral("status_ic_auto_on"));
        else if (repeat == 2)
            defaultPlayerSetButtonImage(button, QStringLiteral("status_ic_once_on"));
    }
}

// ---- the time-bar tip

QString ZQDefaultPlayerViewController::slider(ZQCustomSlider *, double)
{
    // Both times come from the item, and without one the text shows zero for each.
    const double playtime = m_currentMusicItem ? m_currentMusicItem->playtime() : 0;
    const double length = m_currentMusicItem ? m_currentMusicItem->length() : 0;
    return QStringLiteral("%1 / %2").arg(defaultPlayerTimeText(playtime), defaultPlayerTimeText(length));
}

void ZQDefaultPlayerViewController::displaySliderPopUp()
{
    if (!m_popOverView)
        return;
    // The pop-over is made once and then reused. From then on it owns the content, and the member
    // is pointed at what the pop-over holds, since moveSliderPopUp needs its height.
    if (!m_tipPopover) {
        m_tipPopover = new qm::ui::ArrowlessPopover(m_popOverView, view());
        m_popOverView = m_tipPopover->content();
    }
    m_tipPopover->setPosition(qm::ui::ArrowlessPopover::BelowPoint);
    m_tipPopover->setBorderWidth(0);
    m_tipPopover->setCornerRadius(0);
    m_tipPopover->setViewMargin(0);
    m_tipPopover->setBorderColor(Qt::transparent);
    m_tipPopover->setBackgroundColor(Qt::transparent);
    if (m_popOverTextView)
        m_popOverTextView->setText(slider(m_timeBar, 0));
    // Sets the place and also shows the tip, as showAtPoint is called there.
    moveSliderPopUp();
}

void ZQDefaultPlayerViewController::moveSliderPopUp()
{
    if (!m_tipPopover || !m_timeBar->window())
        return;
    if (m_popOverTextView)
        m_popOverTextView->setText(slider(m_timeBar, 0));
    // Above the knob, clear of the bar (top-left coordinates of the time bar's window).
    const QRectF knob = m_timeBar->knobRect();
    const QPoint knobTop = m_timeBar->mapTo(m_timeBar->window(), knob.topLeft().toPoint());
    // The tip's height and a gap of 20 are taken off the knob's top: with the knob at y 60 and a
    // tip 24 high, the point lies at y 16.
    const QPoint point(knobTop.x() + 15, knobTop.y() - m_popOverView->height() - 20);
    m_tipPopover->showAtPoint(point, m_timeBar->window());
}

void ZQDefaultPlayerViewController::closeSliderPopUp()
{
    if (m_tipPopover)
        m_tipPopover->close();
}

// ---- the queue

void ZQDefaultPlayerViewController::playlistBtnAction()
{
    // The click has already flipped the button, so checked means that the queue should open now.
    const bool on = m_playlistBtn->isChecked();
    if (playerMode() == 0) {
        if (!on) {
            if (m_playlistPopover)
                m_playlistPopover->close();
            return;
        }
        if (!m_playlistPopover) {
            m_playlistPopover = new qm::ui::ArrowlessPopover(m_playlistView, view());
            m_playlistPopover->setPosition(qm::ui::ArrowlessPopover::AbovePoint);
            m_playlistPopover->setClosesWhenResignsKey(true);
            m_playlistPopover->setBackgroundColor(qm::ui::darkListColor());
            // The pop-over can close on its own when it loses the key state. The button is then
            // unchecked here; otherwise it would stay checked, and the next click would count as a
            // request to close.
            QPointer<QPushButton> button(m_playlistBtn);
            connect(m_playlistPopover, &qm::ui::ArrowlessPopover::popoverDidClose, this, [button] {
                if (button)
                    button->setChecked(false);
            });
        }
        // Filled from the speaker's queue each time it opens.
        updateTable();
        popoverWillShow();
        // The point is the middle of the button's upper edge, so the pop-over, placed above its
        // point, stands centred over the button.
        const QPoint top = pointInMainWindow(m_playlistBtn);
        m_playlistPopover->showAtPoint(QPoint(top.x() + m_playlistBtn->width() / 2, top.y()), m_playlistBtn->window());
        scrollPlayingItemToTop();
        return;
    }
    showPlaylistTableView(on);
}

// Switches the queue inside the player on and off, which also sets the header height to 33 or 0.
// The scroll view may already have been removed, hence the null checks; the table is still filled
// when showing.
void ZQDefaultPlayerViewController::showPlaylistTableView(bool show)
{
    if (show) {
        if (m_playlistScrollView)
            m_playlistScrollView->show();
        m_headerHeight = 33;
        updateTable();
    } else {
        m_headerHeight = 0;
        if (m_playlistScrollView)
            m_playlistScrollView->hide();
    }
}

// A row outside the list, such as the -1 of an empty selection, gives null and not an error.
std::shared_ptr<ZQMusicItem> ZQDefaultPlayerViewController::rowItem(int row) const
{
    return row >= 0 && row < m_currentPlaylist.size() ? m_currentPlaylist.at(row) : nullptr;
}

QString ZQDefaultPlayerViewController::queueHeaderText(qsizetype rows)
{
    return qm::localized("Queue") + QStringLiteral(" (%1)").arg(qulonglong(rows));
}

// Takes the queue from the selected speaker and rebuilds the table from it. The list is replaced
// only if the source is local or a content-provider source is selected, and the speaker has a
// queue; otherwise the rows already held stay.
void ZQDefaultPlayerViewController::updateTable()
{
    const auto speaker = defaultPlayerSelectedSpeaker();
    if (speaker) {
        const auto source = std::static_pointer_cast<ZQSource>(speaker->selectedCPMSource());
        const bool local = defaultPlayerIsLocal(source) || defaultPlayerIsLocal(currentSource());
        if ((local || speaker->selectedCPMSource()) && speaker->queuelist())
            m_currentPlaylist = speaker->queuelist()->items();
    }
    // A new controller is made on each update, holding the same items in the same order as
    // m_currentPlaylist. Row numbers from the table can therefore be used directly as indexes in
    // rowItem.
    auto controller = std::make_shared<ZQSectionedTableViewController>();
    QVariantList content;
    for (const auto &item : m_currentPlaylist)
        content.append(QVariant::fromValue(item));
    controller->setContentItems(content);
    m_playlistTableView->setSectionedTableViewController(controller);
    m_playlistTableView->setDelegate(this);
    m_playlistTableView->setDataSource(this);
    const QString header = queueHeaderText(m_currentPlaylist.size());
    // Mode 0 refreshes even for an empty queue, so that the header shows (0), and only the loader
    // waits for the first rows. Mode 1 keeps its present rows and header until there is something
    // to show.
    if (playerMode() == 0) {
        m_playlistTableView->reloadData();
        m_headerLabel->setText(header);
        updateFrame();
        scrollPlayingItemToTop();
        if (!m_currentPlaylist.isEmpty() && m_playlistPopover)
            ZQLoaderView::removeLoaderFromView(m_playlistPopover);
    } else if (playerMode() == 1 && !m_currentPlaylist.isEmpty()) {
        m_playlistTableView->reloadData();
        m_headerLabel->setText(header);
        scrollPlayingItemToTop();
        ZQLoaderView::removeLoaderFromView(m_playlistView);
    }
}

// One row without a footer gives a window height of 93, and each further row or a footer adds one
// row height. Three rows with a footer thus give 93 plus three row heights. The result is held
// between 93 and 390, so an empty queue also gets 93, and the content is 22 lower than the window,
// which leaves room for the header.
ZQDefaultPlayerViewController::QueueFrame ZQDefaultPlayerViewController::queueFrameForRows(int rows, bool footer)
{
    const int h = 93 + kQueueRowHeight * (rows - 1 + (footer ? 1 : 0));
    if (h <= 93)
        return {93, 71};
    if (h >= 390)
        return {390, 368};
    return {h, h - 22};
}

// The queue view and table get fixed sizes first, because the pop-over then adjusts its own size
// to that content.
void ZQDefaultPlayerViewController::updateFrame()
{
    const QueueFrame frame = queueFrameForRows(int(m_currentPlaylist.size()), bool(m_playlistTableView->tableViewFooter()));
    m_playlistView->setFixedSize(kQueueWidth, frame.windowHeight);
    m_playlistTableView->setFixedHeight(frame.contentHeight);
    if (m_playlistPopover)
        m_playlistPopover->adjustSize();
}

// Gives the scroll offset that puts a row in the middle of the visible area. A row at 100 with
// height 20 in an area of 200 needs 100 - 90 = 10. A row at 40 would need -50, which is raised to
// 0, so the first rows stay where they are.
double ZQDefaultPlayerViewController::centredOffset(double rowY, double rowHeight, double clipHeight)
{
    return std::max(0.0, rowY - (clipHeight - rowHeight) / 2);
}

// Brings the playing row to the middle of the table, not to its top. The work is queued on the
// main queue, so it runs after the caller has finished filling and resizing the table, and it
// checks again by then that the player, the list and the item still exist.
void ZQDefaultPlayerViewController::scrollPlayingItemToTop()
{
    QPointer<ZQDefaultPlayerViewController> self(this);
    qm::mainQueue().async([self] {
        if (!self || self->m_currentPlaylist.isEmpty() || !self->m_currentMusicItem)
            return;
        const QString playing = self->m_currentMusicItem->mediaId();
        int found = -1;
        // The loop does not stop at the first match, so if the same track is queued twice the
        // later row is the one scrolled to.
        for (int row = 0; row < self->m_currentPlaylist.size(); ++row)
            if (self->m_currentPlaylist.at(row) && self->m_currentPlaylist.at(row)->mediaId() == playing)
                found = row;
        if (found < 0)
            return;
        const double clip = self->m_playlistTableView->viewport()->height();
        self->m_lastCentredOffset = centredOffset(found * double(kQueueRowHeight), kQueueRowHeight, clip);
        self->m_playlistTableView->verticalScrollBar()->setValue(int(std::lround(self->m_lastCentredOffset)));
    });
}

void ZQDefaultPlayerViewController::popoverWillShow()
{
    // The size is set before the scroll is queued, because the scroll offset depends on the height
    // of the visible area.
    updateFrame();
    scrollPlayingItemToTop();
}

// Plays the selected row. A content-provider source that is not local plays it through the players
// manager; a local source gets the item together with its row number. With no valid row or no
// matching source nothing happens.
void ZQDefaultPlayerViewController::doubleClickRow()
{
    const int row = m_playlistTableView->correctedSelectedRow();
    const auto item = rowItem(row);
    if (row < 0 || !item)
        return;
    const auto speaker = defaultPlayerSelectedSpeaker();
    const auto local = ZQLocalSourceLink::localSource();
    const auto source = speaker ? std::static_pointer_cast<ZQSource>(speaker->selectedCPMSource()) : nullptr;
    if (speaker && speaker->selectedCPMSource() && !defaultPlayerIsLocal(source)) {
        if (auto *manager = ZQPlayersManager::sharedInstance())
            manager->playPlaylistItemOnCurrentSource(item);
        return;
    }
    // Either the speaker's source or the player's own current source may be the local one, so this
    // also works with no speaker selected.
    if (local && (defaultPlayerIsLocal(source) || defaultPlayerIsLocal(currentSource())))
        ZQUICPlaybackMenuManager::sharedInstance().playMusicItems({item}, ZQLibraryItemKind::Song, local, unsigned(row));
}

// Counts the player's own list, the same one rowItem reads, so each row the table asks for has an
// entry there.
int ZQDefaultPlayerViewController::numberOfRowsInTableView(ZQSectionedTableView *)
{
    return int(m_currentPlaylist.size());
}

// One cell is filled anew for each row and returned each time, so its contents hold only until the
// next call. It stays owned by the player, and the caller must not delete it.
QWidget *ZQDefaultPlayerViewController::tableViewViewForTableColumn(ZQSectionedTableView *, const ZQTableColumn *, int row)
{
    const auto item = rowItem(row);
    if (!m_queueCell)
        return nullptr;
    const QString playing = m_currentMusicItem ? m_currentMusicItem->mediaId() : QString();
    m_queueCell->textView()->setText(item ? item->title() : QString());
    m_queueCell->rightTextView()->setText(item ? item->artist() : QString());
    // With no current item or an empty media id no row is marked; otherwise queue items that also
    // lack an id would all count as playing.
    m_queueCell->setPlaying(item && !playing.isEmpty() && item->mediaId() == playing);
    // Only the selected row's texts scroll.
    m_queueCell->setTextAnimation(row >= 0 && row == m_playlistTableView->correctedSelectedRow());
    return m_queueCell.get();
}

std::optional<bool> ZQDefaultPlayerViewController::tableViewShouldSelectRow(ZQSectionedTableView *, int)
{
    // At this moment the selection is still the old one, so this stops the text of the row about
    // to be left. tableViewSelectionDidChange starts the newly selected one.
    m_playlistTableView->makeSelectedCellsOfClass<ZQCustomImageTextCellView>(
        [](ZQCustomImageTextCellView *cell) { cell->setTextAnimation(false); });
    return true;
}

void ZQDefaultPlayerViewController::tableViewSelectionDidChange(ZQSectionedTableView *)
{
    m_playlistTableView->makeSelectedCellsOfClass<ZQCustomImageTextCellView>(
        [](ZQCustomImageTextCellView *cell) { cell->setTextAnimation(true); });
}

// ---- drops

bool ZQDefaultPlayerViewController::concludeDrop(const QByteArray &archive)
{
    // Registration precedes the unarchiving, which has to turn the archived data back into music
    // items.
    ZQMusicItem::registerArchiveClasses();
    std::optional<QString> error;
    const qm::ArchiveValue root = qm::Archive::unarchive(archive, error);
    if (error)
        return false;
    QList<std::shared_ptr<ZQMusicItem>> items;
    // The archive may hold a list of items or a single one. Entries that are not music items are
    // left out, and if none remain the drop is refused.
    if (root.type() == qm::ArchiveValue::Type::Array) {
        for (const auto &value : root.toArray())
            if (const auto item = value.toObject<ZQMusicItem>())
                items.append(item);
    } else if (const auto item = root.toObject<ZQMusicItem>()) {
        items.append(item);
    }
    if (items.isEmpty())
        return false;
    // Only the first item of a drop is played, and its provider name decides which source is
    // looked up.
    const auto item = items.first();
    const auto speaker = defaultPlayerSelectedSpeaker();
    std::shared_ptr<ZQSource> source;
    // The source is searched in a fixed order: the speaker's content-provider sources, then the
    // local source, then its media servers. Each later step runs only if nothing was found before.
    // The source can still be null when the item is handed to the manager.
    if (speaker && speaker->cpmSources())
        for (const auto &candidate : speaker->cpmSources()->allSources())
            if (candidate && candidate->name() == item->cpname()) {
                source = candidate;
                break;
            }
    if (!source && item->cpname() == ZQSourceIDMyMac)
        source = ZQLocalSourceLink::localSource();
    if (!source && speaker && speaker->dmsSources())
        source = speaker->dmsSources()->sourceWithName(item->cpname());
    if (auto *manager = ZQPlayersManager::sharedInstance())
        manager->playMusicItem(item, source);
    return true;
}

// ---- group, surround, equaliser

std::shared_ptr<ZQSpeakerGroup> ZQDefaultPlayerViewController::selectedGroup() const
{
    return ZQGroupsManager::current().groupForSpeaker(defaultPlayerSelectedSpeaker());
}

// The untranslated key is stored beside the localised text, because the button actions decide by
// this key what a click means. Titles have to be set through here; setting only the text would
// leave the action tied to the old key.
void ZQDefaultPlayerViewController::setButtonTitle(QAbstractButton *button, const QString &key)
{
    if (!button)
        return;
    button->setText(qm::localized(key));
    button->setProperty("titleKey", key);
    button->setFont(qm::ui::regularGuiFont(12));
    // White on the dark bar, unless the player gave the button its own title colour.
    const QVariant own = button->property(kTitleColorProperty);
    qm::ui::setTextColor(button, own.isValid() ? own.value<QColor>() : QColor(Qt::white));
}

QAbstractButton *ZQDefaultPlayerViewController::groupBtn()
{
    return m_groupBtn;
}

QAbstractButton *ZQDefaultPlayerViewController::surroundBtn()
{
    return m_surroundBtn;
}

void ZQDefaultPlayerViewController::updateGroupSurroundButton()
{
    if (!m_groupBtn)
        return;
    // The rule is given the present state along with the facts. isHidden() is used because
    // isVisible() would also be false while the whole player is not on screen.
    ZQGroupSurroundButtons current;
    current.groupShown = !m_groupBtn->isHidden();
    current.surroundShown = !m_surroundBtn->isHidden();
    const ZQGroupSurroundButtons b = ZQGroupSurroundRule::buttons(ZQGroupSurroundRule::facts(), current);
    // Empty keys mean that the rule has no new titles, so the old ones and the actions tied to
    // them stay.
    if (!b.groupTitleKey.isEmpty()) {
        setButtonTitle(m_groupBtn, b.groupTitleKey);
        setButtonTitle(m_surroundBtn, b.surroundTitleKey);
    }
    m_groupBtn->setVisible(b.groupShown);
    m_surroundBtn->setVisible(b.surroundShown);
    // Remembered for reAdjustButtons, which may hide the button for lack of room and must bring it
    // back only if the rule allows it.
    m_isSurroundButtonSupported = b.surroundShown;
}

QPoint ZQDefaultPlayerViewController::pointInMainWindow(const QWidget *widget) const
{
    if (!widget)
        return {};
    return widget->mapTo(widget->window(), QPoint(0, 0));
}

// Picks the member that holds the named dialog, makes the dialog if it is missing and keeps it for
// the next click. The speaker's information and the origin are set before update() and
// showWindow(), so the dialog has both when it appears. The point is in the coordinates of the
// button's window.
void ZQDefaultPlayerViewController::showWindowController(const char *className, const QPoint &point)
{
    std::unique_ptr<ZQShellComponent> *slot = nullptr;
    if (qstrcmp(className, ZQShellClassNames::kCreateGroupController) == 0)
        slot = &m_createGroupController;
    else if (qstrcmp(className, ZQShellClassNames::kSurroundSetup) == 0)
        slot = &m_surroundSetupController;
    else
        slot = &m_settingsWindowDevice;
    if (!*slot)
        *slot = createShellComponent(classRegistry(), QString::fromLatin1(className));
    // Gives null both when the registry made nothing and when the component lacks the dialog role;
    // either case is logged and nothing opens.
    auto *dialog = dynamic_cast<ZQSpeakerDialogRole *>(slot->get());
    if (!dialog) {
        qm::log(QStringLiteral("%1 is not available: nothing opened").arg(QLatin1String(className)));
        return;
    }
    const auto speaker = defaultPlayerSelectedSpeaker();
    dialog->setSpeakerInfo(speaker ? speaker->remoteDeviceInfo() : nullptr);
    dialog->setButtonOrigin(point);
    dialog->update();
    // Both pop-over dialogs load (and first show their pop-over) when their host is shown.
    if (slot == &m_createGroupController || slot == &m_surroundSetupController)
        dialog->showWindow();
}

void ZQDefaultPlayerViewController::groupBtnAction()
{
    // The two dialogs should not be open together, so each button first closes the other's. The
    // cast of a dialog not yet made is null and is skipped.
    if (auto *surround = dynamic_cast<ZQSpeakerDialogRole *>(m_surroundSetupController.get()))
        surround->closePopOver();
    const QPoint point = pointInMainWindow(m_groupBtn);
    // The title key decides the action: group opens the create-group dialog, edit opens the same
    // dialog on the selected group, and setup opens the surround dialog. Before a title has been
    // set the key is empty and the click does nothing.
    const QString key = m_groupBtn->property("titleKey").toString();
    if (key == QLatin1String("COM_SID_GROUP")) {
        showWindowController(ZQShellClassNames::kCreateGroupController, point);
    } else if (key == QLatin1String("COM_SID_EDIT")) {
        if (!m_createGroupController)
            m_createGroupController =
                createShellComponent(classRegistry(), QString::fromLatin1(ZQShellClassNames::kCreateGroupController));
        auto *dialog = dynamic_cast<ZQSpeakerDialogRole *>(m_createGroupController.get());
        if (!dialog) {
            qm::log(QStringLiteral("ZQCreateGroupController is not available: nothing opened"));
            return;
        }
        dialog->editWithGroup(selectedGroup());
        dialog->update();
        dialog->showWindow();
    } else if (key == QLatin1String("COM_STR_SETUP")) {
        showWindowController(ZQShellClassNames::kSurroundSetup, point);
    }
}

void ZQDefaultPlayerViewController::ungroup(const std::shared_ptr<ZQSpeakerGroup> &group)
{
    if (group)
        group->ungroup();
}

void ZQDefaultPlayerViewController::surroundBtnAction()
{
    if (auto *create = dynamic_cast<ZQSpeakerDialogRole *>(m_createGroupController.get()))
        create->closePopOver();
    const QString key = m_surroundBtn->property("titleKey").toString();
    if (key == QLatin1String("HTS_OSD_SURROUND")) {
        showWindowController(ZQShellClassNames::kSurroundSetup, pointInMainWindow(m_surroundBtn));
        return;
    }
    // Anything but the surround or ungroup title ends here, so what follows runs for ungrouping
    // alone.
    if (key != QLatin1String("COM_POPUP_UNGROUP_KR_BALNK"))
        return;
    const auto entry = ZQUICPlaybackMenuManager::speakersManager().currentSelectedSpeaker();
    const auto entrySpeaker = entry ? entry->speaker() : nullptr;
    const auto entryGroup = entry ? entry->group() : nullptr;
    const auto entryMain = entryGroup ? entryGroup->mainSpeaker() : nullptr;
    // With the main speaker in group mode 2 the group is not dissolved here: a notification is
    // posted and the method returns before a speaker or a title has been changed.
    if (entryMain && entryMain->groupMode() == 2) {
        qm::NotificationCenter::defaultCenter().post(QStringLiteral("Surroundexitwarning"));
        return;
    }
    const auto group = ZQGroupsManager::current().groupForSpeaker(entrySpeaker);
    // The volume links are cut before ungrouping, while the group still lists its sub speakers.
    if (group)
        for (const auto &sub : group->subSpeakers())
            if (sub)
                sub->setIsSpeakerVolumeLinkedToGroupVolume(false);
    ungroup(group);
    // The titles change at once and with them the meaning of the next click, without waiting for
    // the speaker list's update to call updateGroupSurroundButton.
    setButtonTitle(m_groupBtn, QStringLiteral("COM_SID_GROUP"));
    setButtonTitle(m_surroundBtn, QStringLiteral("HTS_OSD_SURROUND"));
    const auto speaker = defaultPlayerSelectedSpeaker();
    const auto info = speaker ? speaker->remoteDeviceInfo() : nullptr;
    // One model has no surround button when it stands alone, so the button is hidden again after
    // the ungrouping.
    if (info && info->modelName() == ZQGroupSurroundRule::excludedSoundbarModel())
        m_surroundBtn->hide();
}

void ZQDefaultPlayerViewController::Equalizer()
{
    if (!m_settingsWindowDevice) {
        m_settingsWindowDevice =
            createShellComponent(classRegistry(), QString::fromLatin1(ZQShellClassNames::kSettingsWindowDevice));
        if (!m_settingsWindowDevice || !m_settingsWindowDevice->view()) {
            qm::log(QStringLiteral("ZQSettingsWindowDevice is not available: nothing opened"));
            // The component is dropped when it has no view, so the next click tries again and does
            // not reuse something that cannot be shown.
            m_settingsWindowDevice.reset();
            return;
        }
        // The player hears the window close (as its delegate would).
        m_settingsWindowDevice->view()->installEventFilter(this);
    }
    setButtonTitle(m_equalizer, QStringLiteral("COM_SID_EQUALIZER"));
    // The component may offer the equaliser page through either of two roles; the settings role is
    // tried first.
    if (auto *settings = dynamic_cast<ZQSettingsWindowDeviceRole *>(m_settingsWindowDevice.get()))
        settings->showEqualizerDeviceSettings();
    else if (auto *dialog = dynamic_cast<ZQSpeakerDialogRole *>(m_settingsWindowDevice.get()))
        dialog->showEqualizerDeviceSettings();
    // A session number of 0 means that none is open. A further click with the window open only
    // shows the equaliser page again, without a second session.
    if (m_modalSession == 0)
        m_modalSession = qm::ui::ModalRunner::instance().beginModalSession(m_settingsWindowDevice->view());
    closePopOver();
}

bool ZQDefaultPlayerViewController::eventFilter(QObject *watched, QEvent *event)
{
    // Only a close of the settings window is of interest. The event is still passed on to the
    // base, so the window closes as usual.
    if (event->type() == QEvent::Close && m_settingsWindowDevice && watched == m_settingsWindowDevice->view())
        windowWillClose(m_settingsWindowDevice->view());
    return ZQBasePlayerViewController::eventFilter(watched, event);
}

void ZQDefaultPlayerViewController::windowWillClose(QWidget *window)
{
    // The window must be the one held now; a null window or any other is ignored, as is a call
    // after the component has been given up.
    if (!m_settingsWindowDevice || !window || window != m_settingsWindowDevice->view())
        return;
    auto &runner = qm::ui::ModalRunner::instance();
    // The session number is reset with the end of the session; otherwise neither Equalizer nor the
    // destructor could tell that none is open.
    if (m_modalSession != 0) {
        runner.endModalSession(m_modalSession);
        m_modalSession = 0;
    }
    runner.stopModalFor(window);
    window->removeEventFilter(this);
    // Dropped once its close has been handled; a fresh one is made next time.
    std::shared_ptr<ZQShellComponent> closing(m_settingsWindowDevice.release());
    // This runs inside the window's own close event, so deleting the window here would destroy it
    // in the middle of its handling. The queued empty function holds the last reference and
    // releases the component once it has run.
    qm::mainQueue().async([closing] {});
}

// Makes the create-group dialog if it is missing, so the first speaker-list update creates it even
// before the Group button has been clicked.
void ZQDefaultPlayerViewController::updategroupopup()
{
    if (!m_createGroupController)
        m_createGroupController =
            createShellComponent(classRegistry(), QString::fromLatin1(ZQShellClassNames::kCreateGroupController));
    if (auto *dialog = dynamic_cast<ZQSpeakerDialogRole *>(m_createGroupController.get()))
        dialog->updategrouppopup();
}

// ---- the more pop-over and narrow views

void ZQDefaultPlayerViewController::setMorePopoverContent(QWidget *content)
{
    // Deleting the pop-over also deletes the content it owns, so the new content must be another
    // widget once a pop-over exists. Without a pop-over the old content is deleted directly,
    // unless the same widget is passed again.
    if (m_moreBtnPopover)
        delete m_moreBtnPopover.data();
    else if (m_popOverView1 != content)
        delete m_popOverView1.data();
    m_popOverView1 = content;
}

void ZQDefaultPlayerViewController::displayMoreBtnPopUp()
{
    // A player that has set no menu content gets no pop-over.
    if (!m_popOverView1)
        return;
    if (!m_moreBtnPopover)
        m_moreBtnPopover = new qm::ui::ArrowlessPopover(m_popOverView1, view());
    m_moreBtnPopover->setPosition(qm::ui::ArrowlessPopover::BelowPoint);
    m_moreBtnPopover->setBorderWidth(0);
    m_moreBtnPopover->setCornerRadius(0);
    m_moreBtnPopover->setViewMargin(0);
    m_moreBtnPopover->setBorderColor(Qt::transparent);
    m_moreBtnPopover->setBackgroundColor(qm::ui::colorWithRed(93 / 255.0, 93 / 255.0, 93 / 255.0, 0.7));
    m_moreBtnPopover->setClosesWhenResignsKey(true);
    m_moreBtnPopover->setClosesWhenApplicationBecomesInactive(true);
    const int h = m_popOverView1->height();
    // Hanging from 300 right of the button's origin and 198 - (6 - h / 28) x 28 over its lower
    // edge plus its height (30 + h above its upper edge for whole-point heights), in the window's
    // bottom-left coordinates.
    QWidget *window = m_moreBtn->window();
    const qm::ui::BottomLeft space(window);
    const QRectF button = space.frameOf(m_moreBtn);
    // For content 56 high the bracket gives (6 - 2) x 28 = 112, so 198 - 112 = 86 is added, which
    // is 30 plus the height. The sum is made in coordinates that grow upwards, and toQt() then
    // converts the point.
    const QPointF point(button.x() + 300, button.y() + button.height() + 198 - int((6 - h / 28.0) * 28));
    m_moreBtnPopover->showAtPoint(space.toQt(point), window);
}

void ZQDefaultPlayerViewController::closePopOver()
{
    if (m_moreBtnPopover)
        m_moreBtnPopover->close();
}

// The open dialogs were placed by a button's old position, so they are closed when the frame
// changes. The flag lets a player keep its buttons out of the adjustment.
void ZQDefaultPlayerViewController::frameDidChange()
{
    if (auto *create = dynamic_cast<ZQSpeakerDialogRole *>(m_createGroupController.get()))
        create->closePopOver();
    if (auto *surround = dynamic_cast<ZQSpeakerDialogRole *>(m_surroundSetupController.get()))
        surround->closePopOver();
    if (!m_disableAdjustFrameMethod)
        reAdjustButtons();
}

void ZQDefaultPlayerViewController::reAdjustButtons()
{
    // Nothing may start closer than 10 pixels to the right edge of the Group button. In a view 96
    // high that button covers 544 to 624, so the limit is 634. At a width of 1200 the surround
    // button starts at 658 and has room; at 1000 it would start at 458 and is hidden, as are
    // repeat at 552 and shuffle at 586.
    const float limit = float(m_groupBtn->geometry().right() + 1 + 10);
    if (float(m_surroundBtn->x()) <= limit)
        m_surroundBtn->hide();
    else if (m_isSurroundButtonSupported)
        m_surroundBtn->show();
    m_repeatBtn->setVisible(float(m_repeatBtn->x()) > limit);
    m_shuffleBtn->setVisible(float(m_shuffleBtn->x()) > limit);
}
