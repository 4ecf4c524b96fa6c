/*
 * Lets the user place speakers in surround slots, test them, and send the arrangement to the
 * speakers as one multichannel group. update() settles the main speaker, has the chooser lay out
 * the slots and queues the pop-over with the placement page; slot changes come back as
 * notifications that refresh Next and the strip. Next copies the placement to the test page. Done
 * takes a snapshot of it and sends the group, after an ungroup if the main speaker already leads a
 * surround group, then waits for the speaker list to show the result. m_step1 tells which page the
 * next pop-over shows.
 */
#include "ui/speakers/ZQSurroundSetup.h"

#include "ui_ZQSurroundSetup.h"

#include "model/ZQRequestConstants.h"
#include "model/registry/ZQMixedSpeakerListItem.h"
#include "model/registry/ZQSpeakersManager.h"
#include "model/speaker/ZQRemoteDeviceInfo.h"
#include "model/speaker/ZQSpeaker.h"
#include "model/speaker/ZQSpeakerGroup.h"
#include "model/speaker/ZQSpeakerSource.h"
#include "model/speaker/ZQSpeakerVolume.h"
#include "model/ZQTemplateManager.h"
#include "platform/Log.h"
#include "platform/Resources.h"
#include "ui/platform/ArrowlessPopover.h"
#include "ui/platform/Color.h"
#include "ui/platform/Fonts.h"
#include "ui/platform/Images.h"
#include "ui/speakers/ZQSurroundSpeakerNest.h"
#include "ui/speakers/ZQSurroundSpeakersController.h"
#include "ui/speakers/ZQTestSurroundSetup.h"
#include "ui/widgets/ViewCategories.h"
#include "ui/widgets/ZQCommonButton.h"
#include "ui/widgets/ZQCustomColorView.h"
#include "ui/widgets/ZQDimViewController.h"
#include "ui/widgets/ZQScrollingTextView.h"
#include "ui/widgets/ZQToastPopup.h"
#include "ui/widgets/ZQTrackedButton.h"

#include <QEvent>
#include <QIcon>
#include <QLabel>
#include <QListWidget>
#include <QPair>
#include <QPixmap>
#include <QPushButton>
#include <QScrollBar>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace {

// What one sub speaker is sent, read on the main thread.
struct SurroundSetupSub
{
    std::shared_ptr<ZQSpeaker> speaker;
    QString position;
    int volume = 0;
};

// A channel volume the group commands take: outside -6..6 it becomes 0, also in the speaker.
int surroundSetupVolume(const std::shared_ptr<ZQSpeaker> &speaker)
{
    // The limits themselves pass: 6 and -6 are sent as they are. A value beyond them is reset, not
    // clamped, so 7 becomes 0 and not 6. The return reads the speaker again, which keeps the
    // number sent and the number stored the same.
    if (std::abs(speaker->channelVolume()) > ZQSurroundSetup::kMaximumChannelVolume)
        speaker->setChannelVolume(0);
    return int(speaker->channelVolume());
}

// Gives -1 for a null speaker, a speaker without device info and one without a type. The callers
// compare with 2, their soundbar value, so an unknown type is handled as an ordinary speaker that
// needs a slot.
int surroundSetupType(const std::shared_ptr<ZQSpeaker> &speaker)
{
    const auto info = speaker ? speaker->remoteDeviceInfo() : nullptr;
    return info ? info->speakerType().value_or(-1) : -1;
}

// A null speaker or one without a source counts as not on Wi-Fi, which leads updateUI() to the
// layout with a choice of channels, unless the speaker is a soundbar.
bool surroundSetupIsWifi(const std::shared_ptr<ZQSpeaker> &speaker)
{
    const auto input = speaker ? speaker->connectionSource() : nullptr;
    return input && input->functionMode() == QLatin1String(kZQWifiFunctionMode);
}

// Two null speakers do not count as the same, so an empty slot does not match a missing main
// speaker.
bool surroundSetupSame(const std::shared_ptr<ZQSpeaker> &a, const std::shared_ptr<ZQSpeaker> &b)
{
    return a && b && a->isEqualToSpeaker(*b);
}

// One slot of a page: the slot's names in the order fl, c, fr, rr, rl; the container's name
// suffix, the position label's name and its text.
struct SurroundSetupSlotName
{
    const char *container;
    const char *label;
    const char *title;
};

// The order is shared by m_nests, m_testNests, both label arrays and the setNests() calls, and the
// chooser's missing positions are used as indexes into m_positionLabels. Index 1 is also taken as
// the centre label in init(). A new order here has to be followed in those places.
constexpr SurroundSetupSlotName kSurroundSetupSlots[] = {
    {"Fl", "speakerLabelFL", "COM_BDP_SID_POPUP_FRONT_LEFT_SPEAKER_SETTING_TEXT"},
    {"Center", "centerNestLabel", "COM_SID_CENTER"},
    {"Fr", "speakerLabelFR", "COM_BDP_SID_POPUP_FRONT_RIGHT_SPEAKER_SETTING_TEXT"},
    {"Rr", "speakerLabelRR", "COM_STR_SPEAKER_SURROUND_R"},
    {"Rl", "speakerLabelRL", "COM_STR_SPEAKER_SURROUND_L"},
};

void surroundSetupWhite(QLabel *label, const QFont &font)
{
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    qm::ui::setTextColor(label, Qt::white);
}

// The picture is scaled to fit the button with its proportions kept: 40 x 20 on a 30 x 30 button
// becomes 30 x 15. An empty picture has no proportions to keep, so the icon size falls back to the
// button's.
void surroundSetupIconButton(QPushButton *button, const char *image)
{
    const QImage picture = qm::ui::imageNamed(QString::fromLatin1(image));
    button->setIcon(QIcon(QPixmap::fromImage(picture)));
    button->setIconSize(picture.size().isEmpty() ? button->size() : picture.size().scaled(button->size(), Qt::KeepAspectRatio));
    button->setFlat(true);
    button->setText(QString());
    button->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; }"));
}

// The point `offset` right of and above `anchor` (y measured upwards, as the anchor is given), in
// `window`'s top-left coordinates; without an anchor, from the window's bottom-left corner.
QPoint surroundSetupPointFromBottomLeft(const QWidget *window, const std::optional<QPoint> &anchor, const QPoint &offset)
{
    // Widget coordinates grow downwards, so the upward offset is subtracted. In a window 700 high
    // without an anchor, the offset (100, 500) gives (100, 200). Without a window as well, the
    // origin is (0, 0).
    const QPoint origin = anchor ? *anchor : QPoint(0, window ? window->height() : 0);
    return QPoint(origin.x() + offset.x(), origin.y() - offset.y());
}

} // namespace

ZQSurroundSetup::ZQSurroundSetup(QObject *parent) : ZQSurroundSetup(speakers(), parent) {}

ZQSurroundSetup::ZQSurroundSetup(ZQSpeakersManager &manager, QObject *parent)
    : ZQSpeakerListDialogController(parent)
    , m_manager(manager)
    , m_ui(std::make_unique<Ui::ZQSurroundSetup>())
    , m_workerQueue(qm::makeSerialQueue(QStringLiteral("surround.setup")))
{
    init();
}

// The ungroup observer captures a bare `this`, unlike the observers that check a QPointer, so its
// token goes before anything else is taken down. The pop-over is disconnected before it is
// deleted, so that its closing cannot call back into a dialog that is being destroyed.
ZQSurroundSetup::~ZQSurroundSetup()
{
    m_tokens.clear();
    m_ungroupToken.reset();
    if (m_surroundBtnPopover) {
        disconnect(m_surroundBtnPopover, nullptr, this, nullptr);
        // The pages belong to the host, not to the pop-over.
        m_viewStep1->setParent(m_viewsContainer);
        m_viewStep2->setParent(m_viewsContainer);
        delete m_surroundBtnPopover.data();
    }
}

// Fills the five containers of one page in the order of kSurroundSetupSlots. Container names are
// put together from prefix, suffix and "Container": "nest" and "Fl" look up "nestFlContainer",
// "testNest" looks up "testNestFlContainer". The form must hold all five under these names. With
// `waves`, the position labels get "test" in front, so that the two pages' labels can be told
// apart by name.
void ZQSurroundSetup::buildSlots(QWidget *page, const char *prefix, std::array<ZQSurroundSpeakerNest *, 5> &nests,
                                 std::array<QLabel *, 5> &labels, bool waves)
{
    for (int p = 0; p < 5; ++p) {
        const SurroundSetupSlotName &names = kSurroundSetupSlots[p];
        auto *container = page->findChild<QWidget *>(QString::fromLatin1(prefix) + QString::fromLatin1(names.container)
                                                     + QStringLiteral("Container"));
        Q_ASSERT(container);
        auto *label = new QLabel(container);
        label->setObjectName(waves ? QStringLiteral("test") + QString::fromLatin1(names.label) : QString::fromLatin1(names.label));
        label->setGeometry(0, 0, container->width(), 16);
        label->setAlignment(Qt::AlignCenter);
        surroundSetupWhite(label, qm::ui::regularGuiFont(11));
        labels[p] = label;
        auto *view = new ZQSurroundSpeakerNestView(container);
        view->setObjectName(QStringLiteral("nestView"));
        view->setAlignment(Qt::AlignCenter);
        view->setGeometry((container->width() - kSourceButtonWidth) / 2, 18, kSourceButtonWidth, kSourceButtonHeight);
        auto *name = new ZQScrollingTextView(container);
        name->setObjectName(QStringLiteral("speakerName"));
        name->setGeometry(0, 94, container->width(), 20);
        name->setContentHorizontalAlignment(1); // centred
        // The slot object belongs to the dialog, while its view and name label belong to the
        // container in the page.
        auto *nest = new ZQSurroundSpeakerNest(this);
        nest->setContainer(container);
        nest->setNestView(view);
        nest->setSpeakerName(name);
        if (waves) {
            // The test page's slots only show; nothing is dropped on them.
            view->setAcceptDrops(false);
            view->setLocked(true);
            auto *left = new QLabel(container);
            auto *right = new QLabel(container);
            left->setObjectName(QStringLiteral("waveLeft"));
            right->setObjectName(QStringLiteral("waveRight"));
            left->setPixmap(QPixmap::fromImage(qm::ui::imageNamed(QStringLiteral("surround_wave_left"))));
            right->setPixmap(QPixmap::fromImage(qm::ui::imageNamed(QStringLiteral("surround_wave_right"))));
            left->setGeometry(view->x() - 22, 33, 20, 40);
            right->setGeometry(view->x() + view->width() + 2, 33, 20, 40);
            left->setAlignment(Qt::AlignCenter);
            right->setAlignment(Qt::AlignCenter);
            left->hide();
            right->hide();
            nest->setWaves(left, right);
        }
        nests[p] = nest;
        // Called last, when the views, and on the test page the waves, have been handed over.
        nest->update();
    }
}

// Runs once, from the constructor. The slots are built before the chooser and the tester, which
// are both given pointers to them, and the host is handed to the base class at the end, when its
// contents are complete. Localized button titles and slot names wait for windowDidLoad().
void ZQSurroundSetup::init()
{
    // The host window is never drawn: the pages show in a pop-over.
    auto *host = new QWidget;
    host->setObjectName(QStringLiteral("ZQSurroundSetup"));
    host->setAttribute(Qt::WA_DontShowOnScreen);
    host->setAttribute(Qt::WA_TranslucentBackground);
    host->resize(1, 1);
    // The home of both pages while no pop-over holds them: dropPopover() and the destructor move
    // them back here, so they live as long as the host and can be shown again.
    m_viewsContainer = new QWidget(host);
    m_ui->setupUi(m_viewsContainer);
    m_viewsContainer->hide();
    m_viewStep1 = m_ui->viewStep1;
    m_viewStep2 = m_ui->viewStep2;
    m_viewStep1->hide();
    m_viewStep2->hide();
    m_scrollView = m_ui->scrollView;
    m_rightButton = m_ui->rightButton;
    m_leftButton = m_ui->leftButton;
    m_channelUpButton = m_ui->channelUpButton;
    m_channelDownButton = m_ui->channelDownButton;
    m_nextButton = m_ui->nextButton;
    m_cancelButton = m_ui->cancelButton;
    m_cancel1Button = m_ui->cancel1Button;
    m_doneButton = m_ui->doneButton;
    m_swapSpeakerButton = m_ui->swapSpeakerButton;
    m_resetButton = m_ui->resetButton;
    m_titleLabel1 = m_ui->titleLabel1;
    m_titleLabel2 = m_ui->titleLabel2;
    m_stereoText = m_ui->stereoText;
    m_surroundTextFirstPage = m_ui->surroundTextFirstPage;
    m_chText = m_ui->chText;
    m_chNumberText = m_ui->chNumberText;

    buildSlots(m_viewStep1, "nest", m_nests, m_positionLabels, false);
    buildSlots(m_viewStep2, "testNest", m_testNests, m_testPositionLabels, true);
    m_centerNestLabel = m_positionLabels[1];

    // The strip: a content view the images are laid on, scrolled by the arrow buttons only.
    m_scrollView->setWidgetResizable(false);
    m_scrollView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scrollView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scrollView->setFrameShape(QFrame::NoFrame);
    m_speakerItem = new QWidget;
    m_speakerItem->setObjectName(QStringLiteral("speakerItem"));
    m_scrollView->setWidget(m_speakerItem);
    // The strip's own colour under the images (the scroll area fills the content view).
    QPalette stripPalette = m_speakerItem->palette();
    stripPalette.setColor(QPalette::Window, QColor(33, 34, 35));
    m_speakerItem->setPalette(stripPalette);
    m_speakerItem->setAutoFillBackground(true);
    m_speakerItem->resize(m_scrollView->width(), m_scrollView->height());

    m_surroundSpeakersController = std::make_unique<ZQSurroundSpeakersController>(m_manager);
    m_surroundSpeakersController->setNests(m_nests[0], m_nests[1], m_nests[2], m_nests[3], m_nests[4]);

    m_testSurroundSpeaker = std::make_unique<ZQTestSurroundSetup>();
    m_testSurroundSpeaker->setNests(m_testNests[0], m_testNests[1], m_testNests[2], m_testNests[3], m_testNests[4]);
    m_testSurroundSpeaker->setTableView(m_ui->tableView);
    m_testSurroundSpeaker->setStartTestButton(m_ui->startTestButton);
    m_testSurroundSpeaker->setLabels(m_ui->testTitleLabel, m_ui->speakerLabel,
                                     {m_testPositionLabels[0], m_testPositionLabels[1], m_testPositionLabels[2],
                                      m_testPositionLabels[3], m_testPositionLabels[4]});
    m_ui->tableView->viewport()->setAutoFillBackground(false);
    QPalette palette = m_ui->tableView->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    m_ui->tableView->setPalette(palette);

    m_titleLabel1->setFont(qm::ui::boldGuiFont(16));
    m_titleLabel2->setFont(qm::ui::boldGuiFont(16));
    for (QLabel *label : {m_titleLabel1, m_titleLabel2})
        qm::ui::setTextColor(label, Qt::white);
    for (QLabel *label : {m_stereoText, m_surroundTextFirstPage, m_chText, m_chNumberText, m_ui->testTitleLabel, m_ui->speakerLabel})
        surroundSetupWhite(label, qm::ui::regularGuiFont(12));
    // Has to follow the loop above, which gives this label the regular 12-point font too.
    m_chNumberText->setFont(qm::ui::boldGuiFont(14));
    // Between the strip and Next: why Next is disabled.
    m_nextHint = new QLabel(m_viewStep1);
    m_nextHint->setObjectName(QStringLiteral("nextHint"));
    m_nextHint->setGeometry(10, 478, 540, 20);
    m_nextHint->setAlignment(Qt::AlignCenter);
    surroundSetupWhite(m_nextHint, qm::ui::regularGuiFont(11));
    m_nextHint->hide();
    // Between the level rows and Done: what Done did.
    m_doneStatus = new QLabel(m_viewStep2);
    m_doneStatus->setObjectName(QStringLiteral("doneStatus"));
    m_doneStatus->setGeometry(20, 512, 520, 36);
    m_doneStatus->setAlignment(Qt::AlignCenter);
    m_doneStatus->setWordWrap(true);
    surroundSetupWhite(m_doneStatus, qm::ui::regularGuiFont(11));
    m_doneStatus->hide();
    m_channelUpButton->setTitle(QStringLiteral("+"));
    m_channelDownButton->setTitle(QStringLiteral("\u2212"));
    surroundSetupIconButton(m_swapSpeakerButton, "surround_swap");
    surroundSetupIconButton(m_leftButton, "btn_left_more_01_nor");
    surroundSetupIconButton(m_rightButton, "btn_right_more_01_nor");

    connect(m_channelUpButton, &QPushButton::clicked, this, [this] { channelUp(); });
    connect(m_channelDownButton, &QPushButton::clicked, this, [this] { channelDown(); });
    connect(m_swapSpeakerButton, &QPushButton::clicked, this, [this] { swapSpeakers(); });
    connect(m_rightButton, &QPushButton::clicked, this, [this] { rightScrollButton(); });
    connect(m_leftButton, &QPushButton::clicked, this, [this] { leftScrollButton(); });
    connect(m_nextButton, &QPushButton::clicked, this, [this] { nextButtonPressed(); });
    connect(m_doneButton, &QPushButton::clicked, this, [this] { completePressed(); });
    connect(m_cancelButton, &QPushButton::clicked, this, [this] { backPopUp(); });
    connect(m_cancel1Button, &QPushButton::clicked, this, [this] { closePopup(); });
    // The tester is the context object here and for Reset, so Qt drops these connections when the
    // tester is destroyed.
    connect(m_ui->startTestButton, &QPushButton::clicked, m_testSurroundSpeaker.get(), [this] { m_testSurroundSpeaker->startTest(); });
    connect(m_resetButton, &QPushButton::clicked, m_testSurroundSpeaker.get(), [this] { m_testSurroundSpeaker->resetChannelVolume(); });
    setWindow(host);
}

QPushButton *ZQSurroundSetup::startTestButton() const
{
    return m_ui->startTestButton;
}

QListWidget *ZQSurroundSetup::testTableView() const
{
    return m_ui->tableView;
}

// The list holds QPointers, which turn null when an image is destroyed; such entries are left out,
// so the result can be shorter than m_sourceButtons.
QList<ZQSpeakerItemView *> ZQSurroundSetup::sourceButtons() const
{
    QList<ZQSpeakerItemView *> items;
    for (const QPointer<ZQSpeakerItemView> &item : m_sourceButtons)
        if (item)
            items.append(item);
    return items;
}

// ---- loading and refreshing

void ZQSurroundSetup::windowDidLoad()
{
    m_scrollView->setDelegate(this);
    const QColor grey = qm::ui::colorWithRed(0.2, 0.2, 0.2, 1);
    m_viewStep1->setBackgroundColor(grey);
    m_viewStep2->setBackgroundColor(grey);
    m_nextButton->setTitle(qm::localized("COM_SID_NEXT"));
    m_cancelButton->setTitle(qm::localized("COM_SID_PREVIOUS"));
    m_doneButton->setTitle(qm::localized("COM_TV_SID_DONE"));
    m_cancel1Button->setTitle(qm::localized("COM_SID_CANCEL"));
    m_resetButton->setTitle(qm::localized("COM_SID_RESET"));
    for (int p = 0; p < 5; ++p) {
        m_positionLabels[p]->setText(qm::localized(kSurroundSetupSlots[p].title));
        m_positionLabels[p]->setMinimumWidth(0);
    }
    m_titleLabel1->setText(qm::localized("HTS_SID_STEREO_SURROUND_SETUP"));
    m_titleLabel2->setText(qm::localized("HTS_SID_STEREO_SURROUND_TEST"));
    m_stereoText->setText(qm::localized("COM_SID_STEREO"));
    m_chText->setText(qm::localized("HTS_SID_CHANNEL"));

    auto &center = qm::NotificationCenter::defaultCenter();
    // The blocks are delivered through the main queue and may run after the dialog has gone, hence
    // the QPointer test in each.
    const QPointer<ZQSurroundSetup> self(this);
    // Used as the sender filter: slot changes made by the chooser of another set-up dialog do not
    // reach this one.
    const void *chooser = m_surroundSpeakersController.get();
    m_tokens.push_back(center.addObserver(kUICSpeakerGroupDidUngroup, nullptr, &qm::mainQueue(), [self](const qm::Notification &) {
        if (self)
            self->speakerListDidUpdate();
    }));
    // Both reactions are needed: the slots decide whether Next is enabled, and a speaker that
    // enters or leaves a slot changes what the strip offers.
    m_tokens.push_back(center.addObserver(kZQSurroundSpeakerNestDidUpdate, chooser, &qm::mainQueue(), [self](const qm::Notification &) {
        if (self) {
            self->speakerNestDidUpdate();
            self->placeSourceButtons();
        }
    }));
    m_tokens.push_back(center.addObserver(kZQChannelNumberNeedUpdate, chooser, &qm::mainQueue(), [self](const qm::Notification &) {
        if (self)
            self->channelNumberNeedUpdate();
    }));
    update();
}

bool ZQSurroundSetup::eventFilter(QObject *watched, QEvent *event)
{
    // The speaker list closes the host when the front-left speaker was lost: the pop-over goes too.
    if (watched == window() && (event->type() == QEvent::Hide || event->type() == QEvent::Close) && m_surroundBtnPopover) {
        // The next opening then starts on the placement page. This does not loop:
        // popoverDidClose() clears m_surroundBtnPopover before it hides the host, so the Hide
        // event it causes fails the test above.
        m_step1 = true;
        closeSurroundPopOver();
    }
    return ZQSpeakerListDialogController::eventFilter(watched, event);
}

// Called at loading and whenever the speakers change under the placement page. It returns early in
// three cases: window not loaded, no speaker found, or the test page still up for the same
// speaker. Otherwise the placement starts over, with the slots emptied and the channel number back
// at its minimum, before an existing surround group is laid out again.
void ZQSurroundSetup::update()
{
    if (!isWindowLoaded())
        return;
    std::shared_ptr<ZQMixedSpeakerListItem> item = openerItem();
    // The list may hold another entry object for the same speaker than the selection does. Then
    // both the manager's selection and this dialog move to the listed entry, so later lookups work
    // on the one in the list. Groups are left as they are.
    if (item && item == m_manager.selectedSpeakerListItem() && !item->group() && item->speaker()) {
        for (const auto &listed : m_manager.speakerItemsList().value_or(ZQSpeakerItemList()))
            if (listed && !listed->group() && surroundSetupSame(listed->speaker(), item->speaker())) {
                if (listed != item)
                    m_manager.setSelectedSpeakerListItem(listed);
                item = listed;
                break;
            }
    }
    m_item = item;
    const auto group = item ? item->group() : nullptr;
    std::shared_ptr<ZQSpeaker> selected = group ? group->mainSpeaker() : (item ? item->speaker() : nullptr);
    if (!selected)
        selected = speaker();
    if (!selected) {
        qm::log(QStringLiteral("Surround set-up: no speaker selected; nothing shown"));
        return;
    }
    // A pop-over closed by a click elsewhere on the test page comes back as the user left it.
    if (!m_step1 && surroundSetupSame(selected, m_selSpeaker)) {
        displaySurroundBtnPopUp();
        return;
    }
    m_step1 = true;
    m_testSurroundSpeaker->stopTest();
    // While a group is awaited the line says so, and a refresh in between must not wipe it.
    if (!m_forming)
        setDoneStatus(QString());
    m_selSpeaker = selected;
    // The dialog is reused: a slot the layout hides (front left for a soundbar) would keep the
    // last opening's speaker, out of the strip and watched as if placed.
    for (ZQSurroundSpeakerNest *nest : m_nests)
        nest->changeSpeaker(nullptr);
    ZQSurroundSpeakersController *chooser = m_surroundSpeakersController.get();
    chooser->setMainSpeaker(m_selSpeaker);
    chooser->resetSpeakerListItems();
    m_scrollViewSpeakerCount = chooser->speakerListItems().size();
    qm::log(QStringLiteral("scrollViewSpeakerCount=%1").arg(m_scrollViewSpeakerCount));
    m_isWifiSource = surroundSetupIsWifi(m_selSpeaker);
    // The minimum counts the main speaker: a soundbar layout starts at 3 channels, any other at 2.
    // updateUI() and addAllreadySurroundSpeakerToNest() both work from this value.
    m_minimumChannelNumber = ZQSurroundSpeakersController::isSoundbar(m_selSpeaker) ? 3 : 2;
    m_channelNumber = m_minimumChannelNumber;
    channelNumberDidChange();
    sendInitialRequests();
    placeSourceButtons();
    const bool scrolls = m_scrollViewSpeakerCount >= 4;
    m_rightButton->setVisible(scrolls);
    m_leftButton->setVisible(scrolls);
    // Only queues the opening. The members of an existing group are placed by the lines below.
    displaySurroundBtnPopUp();
    if (surroundGroupItem())
        addAllreadySurroundSpeakerToNest();
    updateTitle();
}

void ZQSurroundSetup::updateTitle()
{
    const QPointer<ZQSurroundSetup> self(this);
    qm::mainQueue().async([self] {
        if (!self || !self->window())
            return;
        const QString name = self->m_selSpeaker ? self->m_selSpeaker->name() : QString();
        // Both values go into one arg() call, which replaces them in a single pass, so a speaker
        // name that contains "%1" or "%2" stays as it is.
        self->window()->setWindowTitle(
            QStringLiteral("%1 (%2)").arg(qm::localized("HTS_SID_STEREO_SURROUND_SETUP"), name));
    });
}

// Looks for the opener's speaker in two passes, first among the entries standing alone, then as
// the main speaker of a group. A speaker that is just a member of someone else's group matches
// neither, and the manager's selected entry is used, as it is when no speaker was handed over.
std::shared_ptr<ZQMixedSpeakerListItem> ZQSurroundSetup::openerItem() const
{
    // A row's Surround button hands over its own speaker, which need not be the selected one.
    if (const auto own = speaker()) {
        const ZQSpeakerItemList items = m_manager.speakerItemsList().value_or(ZQSpeakerItemList());
        for (const auto &listed : items)
            if (listed && !listed->group() && surroundSetupSame(listed->speaker(), own))
                return listed;
        for (const auto &listed : items)
            if (listed && listed->group() && surroundSetupSame(listed->group()->mainSpeaker(), own))
                return listed;
    }
    return m_manager.selectedSpeakerListItem();
}

// m_item is what update() last settled on; until there is one, the selection stands in.
std::shared_ptr<ZQMixedSpeakerListItem> ZQSurroundSetup::workingItem() const
{
    return m_item ? m_item : m_manager.selectedSpeakerListItem();
}

// Returns the entry only when its group's main speaker has surround info. An ordinary group, a
// single speaker and a missing entry give null, so callers can use the result as the test "is
// there a surround group to start from".
std::shared_ptr<ZQMixedSpeakerListItem> ZQSurroundSetup::surroundGroupItem() const
{
    const auto item = workingItem();
    const auto group = item ? item->group() : nullptr;
    const auto main = group ? group->mainSpeaker() : nullptr;
    return main && main->surroundInfo() ? item : nullptr;
}

// Null members are removed because callers compare the size with the channel number less one, and
// count on real speakers.
QList<std::shared_ptr<ZQSpeaker>> ZQSurroundSetup::surroundGroupSubs() const
{
    const auto item = surroundGroupItem();
    QList<std::shared_ptr<ZQSpeaker>> subs = item ? item->group()->subSpeakers() : QList<std::shared_ptr<ZQSpeaker>>();
    subs.removeAll(nullptr);
    return subs;
}

// Each member goes to the slot named by its own channel type, so the order of the list does not
// matter. Members whose slot the present channel number hides are left out, and
// placeSourceButtons() can offer them in the strip.
void ZQSurroundSetup::putBackSurroundSubs(const QList<std::shared_ptr<ZQSpeaker>> &subs)
{
    ZQSurroundSpeakersController *chooser = m_surroundSpeakersController.get();
    for (const auto &sub : subs) {
        const auto surround = sub->surroundInfo();
        ZQSurroundSpeakerNest *nest = surround ? chooser->searchNestAtPositionName(surround->channelType()) : nullptr;
        // A member with no known position, or one that names the main speaker's slot, is skipped.
        if (!nest || nest->isHidden() || surroundSetupSame(nest->speaker(), chooser->mainSpeaker()))
            continue;
        chooser->addSpeaker(sub, nest);
    }
}

void ZQSurroundSetup::addAllreadySurroundSpeakerToNest()
{
    const auto item = surroundGroupItem();
    if (!item)
        return;
    // The group's speaker count is taken as the channel number if the layout allows it: a group of
    // 3 around an ordinary main speaker sets 3, a count of 1 leaves the minimum of 2. For a
    // soundbar no count but 3 is accepted, so a group of 4 is shown with 3 channels.
    const int count = int(item->group()->speakersCount());
    // The minimum stays for a count outside what a layout can show.
    if (count >= m_minimumChannelNumber && count <= ZQSurroundSpeakersController::kMaximumChannels
        && !(m_minimumChannelNumber == 3 && count != 3))
        m_channelNumber = count;
    channelNumberDidChange();
    // If the members fill the layout exactly, updateUI() has placed them already. This call is for
    // the other case, where the number stayed at the minimum and just some of the members have a
    // visible slot.
    putBackSurroundSubs(surroundGroupSubs());
}

// The path by which a new channel number reaches the page: set m_channelNumber first, then call
// this. The chooser lays out the slots, then puts the main speaker in; updateUI() comes last
// because it may place further speakers into the slots laid out.
void ZQSurroundSetup::channelNumberDidChange()
{
    ZQSurroundSpeakersController *chooser = m_surroundSpeakersController.get();
    chooser->setMainSpeaker(m_selSpeaker);
    chooser->updateNestsByChannel(m_channelNumber);
    chooser->updateMainSpeaker(m_selSpeaker);
    m_chNumberText->setText(QString::number(m_channelNumber));
    updateUI();
}

// Checks the layout's upper limit alone. The limit set by how many speakers there are to place is
// kept by updateUI(), which disables the button.
void ZQSurroundSetup::channelUp()
{
    if (m_channelNumber >= ZQSurroundSpeakersController::kMaximumChannels)
        return;
    ++m_channelNumber;
    channelNumberDidChange();
}

// Going below the minimum would leave fewer channels than the main speaker's layout needs, 3 for a
// soundbar and 2 otherwise.
void ZQSurroundSetup::channelDown()
{
    if (m_channelNumber <= m_minimumChannelNumber)
        return;
    --m_channelNumber;
    channelNumberDidChange();
}

// Chooses between three looks: an ordinary speaker on another source than Wi-Fi gets the channel
// number controls, one on Wi-Fi gets the stereo text without them, and a soundbar gets neither but
// its own centre label. It also places speakers where there is nothing to choose, and settles the
// buttons from the channel number and the speakers on offer.
void ZQSurroundSetup::updateUI()
{
    ZQSurroundSpeakersController *chooser = m_surroundSpeakersController.get();
    m_isWifiSource = surroundSetupIsWifi(m_selSpeaker);
    const bool soundbar = ZQSurroundSpeakersController::isSoundbar(m_selSpeaker);
    const auto groupItem = surroundGroupItem();
    if (!m_isWifiSource && !soundbar) {
        m_stereoText->hide();
        m_surroundTextFirstPage->setText(qm::localized("HTS_SID_SELECT_NUMBER_CHANNEL_SETUP")
                                         + qm::localized("HTS_SID_TAP_HOLD_SPEAKERS_BELOW_DRAG_DESIRED"));
        m_surroundTextFirstPage->show();
        m_scrollView->show();
        for (QWidget *w : std::initializer_list<QWidget *>{m_chText, m_chNumberText, m_channelDownButton, m_channelUpButton})
            w->show();
        m_centerNestLabel->setText(qm::localized("COM_SID_CENTER"));
        m_nextButton->setEnabled(false);
    } else {
        m_surroundTextFirstPage->setText(qm::localized("HTS_SID_TAP_HOLD_SPEAKERS_BELOW_DRAG_DESIRED"));
        m_surroundTextFirstPage->show();
        m_scrollView->show();
        for (QWidget *w : std::initializer_list<QWidget *>{m_chText, m_chNumberText, m_channelDownButton, m_channelUpButton})
            w->hide();
        if (soundbar) {
            m_centerNestLabel->setText(qm::localized("HTS_SID_NON_SOUNDBAR"));
            m_stereoText->hide();
            m_nextButton->setEnabled(false);
        } else {
            const auto candidates = chooser->speakerListItems();
            // With one candidate and no group to start from, the pair has a single possible
            // partner, so it goes front right at once and Next is enabled without a drag. With
            // more candidates the user has to choose.
            if (candidates.size() == 1 && !(workingItem() && workingItem()->group())) {
                chooser->addSpeaker(candidates.first(), chooser->nestFr());
                m_nextButton->setEnabled(true);
            }
            m_stereoText->show();
        }
    }
    const QList<std::shared_ptr<ZQSpeaker>> subs = surroundGroupSubs();
    // Counts the speakers that could fill slots besides the main one. With two candidates and no
    // group, offered is 2 and the limit offered + 1 is 3: the number can go from 2 to 3, and the
    // button is then disabled.
    const int offered = int(chooser->speakerListItems().size()) + (groupItem ? int(subs.size()) : 0);
    m_channelUpButton->setEnabled(m_channelNumber < ZQSurroundSpeakersController::kMaximumChannels && m_channelNumber < offered + 1);
    // When the channel number comes back to the group's own size, its members return to the slots
    // they hold in the group. A group with 3 members is put back at 4 channels.
    if (groupItem && subs.size() == m_channelNumber - 1)
        putBackSurroundSubs(subs);
    m_channelDownButton->setEnabled(m_channelNumber > m_minimumChannelNumber);
    // Swapping exchanges front left and front right, so it is offered for the two-channel layout
    // of an ordinary speaker and hidden for the rest.
    m_swapSpeakerButton->setHidden(soundbar || m_channelNumber > 2);
    // Comes last, because the hint depends on whether Next was enabled above.
    updateNextHint();
}

void ZQSurroundSetup::doSounbarSettings(const std::shared_ptr<ZQSpeaker> &speaker)
{
    if (!ZQSurroundSpeakersController::isSoundbar(speaker))
        return;
    for (QWidget *w : std::initializer_list<QWidget *>{m_chText, m_chNumberText, m_channelDownButton, m_channelUpButton})
        w->hide();
    m_centerNestLabel->setText(qm::localized("HTS_SID_NON_SOUNDBAR"));
}

// Both speakers are taken out before either is put in, so neither is added to a slot the other
// still holds. With one slot empty, the single speaker just moves to the other side.
void ZQSurroundSetup::swapSpeakers()
{
    ZQSurroundSpeakersController *chooser = m_surroundSpeakersController.get();
    ZQSurroundSpeakerNest *fl = chooser->nestFl();
    ZQSurroundSpeakerNest *fr = chooser->nestFr();
    if (!fl || !fr)
        return;
    const auto left = fl->speaker();
    const auto right = fr->speaker();
    if (left)
        chooser->removeSpeakerFromNest(fl);
    if (right)
        chooser->removeSpeakerFromNest(fr);
    if (left)
        chooser->addSpeaker(left, fr);
    if (right)
        chooser->addSpeaker(right, fl);
}

void ZQSurroundSetup::speakerListDidUpdate()
{
    // Only while the placement page shows: a closed dialog is rebuilt at its next opening.
    if (m_step1 && m_surroundBtnPopover)
        update();
}

// Next follows the chooser's answer for the present channel number; the hint is refreshed after it
// because it reads the button's state.
void ZQSurroundSetup::speakerNestDidUpdate()
{
    m_nextButton->setEnabled(m_surroundSpeakersController->isReadyForRequestAtChannelNumber(m_channelNumber));
    updateNextHint();
}

// Says why Next is disabled, in one of three wordings: no speaker left to place, one empty
// position by name, or the number of empty positions. The missing positions are slot indexes, so a
// single missing index 2 gives the front right label's text, while three missing ones give "3".
// The hint is hidden when Next is enabled or nothing is missing.
void ZQSurroundSetup::updateNextHint()
{
    if (!m_nextHint)
        return;
    ZQSurroundSpeakersController *chooser = m_surroundSpeakersController.get();
    const auto missing = chooser->missingPositionsAtChannelNumber(m_channelNumber);
    if (m_nextButton->isEnabled() || missing.isEmpty()) {
        m_nextHint->clear();
        m_nextHint->hide();
        return;
    }
    // The strip's speakers: the candidates, and a surround group's members that sit nowhere.
    const auto subs = surroundGroupSubs();
    const bool offered = !chooser->speakerListItems().isEmpty()
                         || std::any_of(subs.begin(), subs.end(), [&](const auto &sub) { return !chooser->searchNestAtSpeaker(sub); });
    QString text;
    if (!offered) {
        text = qm::localized("PC_APP_SURROUND_NO_SPEAKER_TO_PLACE");
    } else if (missing.size() == 1) {
        text = qm::localized("PC_APP_SURROUND_PLACE_ONE").replace(QStringLiteral("%@"), m_positionLabels[missing.first()]->text());
    } else {
        // The empty places show as such; naming them all would not fit the line.
        text = qm::localized("PC_APP_SURROUND_PLACE_SEVERAL").replace(QStringLiteral("%@"), QString::number(missing.size()));
    }
    m_nextHint->setText(text);
    m_nextHint->show();
}

// Starts the placement over when there are fewer candidates than channels: at 3 channels, 2
// candidates lead to update() and 3 do not. Without a pop-over there is nothing to refresh, since
// the next opening runs update() anyway.
void ZQSurroundSetup::channelNumberNeedUpdate()
{
    if (m_surroundBtnPopover && m_surroundSpeakersController->speakerListItems().size() < m_channelNumber)
        update();
}

// ---- the strip

void ZQSurroundSetup::placeSourceButtons()
{
    const QPointer<ZQSurroundSetup> self(this);
    // The rebuild is queued and reads the chooser when it runs, not when it is asked for. Several
    // requests in a row therefore end in the same strip, made from the latest placement.
    qm::mainQueue().async([self] {
        if (!self)
            return;
        ZQSurroundSpeakersController *chooser = self->m_surroundSpeakersController.get();
        // Retired, not deleted: this block may run inside a strip image's drag.
        for (const QPointer<ZQSpeakerItemView> &item : std::as_const(self->m_sourceButtons))
            if (item)
                item->retire();
        self->m_sourceButtons.clear();
        const QList<std::shared_ptr<ZQSpeaker>> candidates = chooser->speakerListItems();
        QList<QPair<std::shared_ptr<ZQSpeaker>, qint64>> entries;
        for (int i = 0; i < candidates.size(); ++i)
            entries.append({candidates.at(i), i});
        // A surround group's members that sit nowhere are offered after the candidates; a
        // member's index is the candidate count + its place among the group's members, which is
        // how a drop reads it back.
        const auto subs = self->surroundGroupSubs();
        // A group that fills the layout exactly has had its members put back by updateUI(), so
        // they are offered just when the sizes differ.
        if (self->surroundGroupItem() && subs.size() != self->m_channelNumber - 1) {
            // The index uses the place in the full member list, not among those shown: with 3
            // candidates and the first member already seated, the second member gets index 4.
            // Counting the shown ones would make a drop pick the wrong member.
            for (int i = 0; i < subs.size(); ++i) {
                const auto &sub = subs.at(i);
                const bool listed = std::any_of(entries.begin(), entries.end(), [&](const auto &e) { return surroundSetupSame(e.first, sub); });
                if (!listed && !chooser->searchNestAtSpeaker(sub))
                    entries.append({sub, qint64(candidates.size() + i)});
            }
        }
        QRect frame(0, 0, kSourceButtonWidth, kSourceButtonHeight);
        for (const auto &entry : entries)
            self->makeSourceButtonForSpeaker(entry.first, entry.second, frame);
        // After the loop frame.x() is the right end of the row, gap included, so the content is
        // wide enough for the images to scroll. It is at least as wide as the viewport, so a short
        // row still fills the strip with its colour.
        const int width = std::max(self->m_scrollView->viewport()->width(), frame.x());
        self->m_speakerItem->resize(width, std::max(kSourceButtonHeight, self->m_scrollView->viewport()->height()));
    });
}

// `frame` is both input and output: the image takes it as its place, then it moves on by one image
// and one gap for the next call. `index` is what a drop hands back to find the speaker. show() is
// needed because Qt does not show a child added to a parent that is already visible.
void ZQSurroundSetup::makeSourceButtonForSpeaker(const std::shared_ptr<ZQSpeaker> &speaker, qint64 index, QRect &frame)
{
    auto *item = new ZQSpeakerItemView(QRect(0, 0, ZQSpeakerItemView::kWidth, ZQSpeakerItemView::kHeight), m_speakerItem);
    item->setSpeakerName(speaker ? speaker->name() : QString());
    item->setSpeakerIndex(index);
    item->setGeometry(frame);
    item->show();
    m_sourceButtons.append(item);
    frame.translate(kSourceButtonWidth + kSourceButtonGap, 0);
}

// The scroll bar holds whole points, while the steps may be fractional, so the exact offset is
// kept beside it. With 37.5 stored and the bar at 38, the rounded values agree and 37.5 is
// returned. If they differ, the bar was moved by something else, such as a narrower content, and
// its value counts.
double ZQSurroundSetup::stripOffset() const
{
    const int shown = m_scrollView->horizontalScrollBar()->value();
    return std::lround(m_stripOffset) == shown ? m_stripOffset : double(shown);
}

// The bar limits the value to its range. Asked for 120.5 with a maximum of 100, it stands at 100,
// which differs from the rounded 121, so 100 is stored and the next step starts from what is
// shown.
void ZQSurroundSetup::scrollStripTo(double x)
{
    QScrollBar *bar = m_scrollView->horizontalScrollBar();
    bar->setValue(int(std::lround(x)));
    m_stripOffset = bar->value() == std::lround(x) ? x : double(bar->value());
}

// The limit is half the candidates' total width less one image: 4 candidates allow a step while
// the offset is below one image width, 6 while it is below two. The last step may pass the limit;
// the scroll bar then stops it at its own end.
void ZQSurroundSetup::rightScrollButton()
{
    const double x = stripOffset();
    const double limit = double(m_surroundSpeakersController->speakerListItems().size()) * ZQSpeakerItemView::kWidth * 0.5
                         - ZQSpeakerItemView::kWidth;
    if (x < limit)
        scrollStripTo(x + kScrollStep);
}

// The last step is cut to 0 rather than going negative.
void ZQSurroundSetup::leftScrollButton()
{
    const double x = stripOffset();
    if (x > 0)
        scrollStripTo(std::max(0.0, x - kScrollStep));
}

// ---- the pop-over and the pages

QPoint ZQSurroundSetup::popoverPoint() const
{
    // The point lies the placement page's height plus a margin above the anchor, so that the page
    // hangs down to just above it. The first page's height is used for both pages, which makes
    // them open at the same point.
    const QWidget *mainWindow = ZQMiniPopupController::applicationMainWindow();
    return surroundSetupPointFromBottomLeft(mainWindow, m_btnPoint, QPoint(kPopoverXOffset, m_viewStep1->height() + kPopoverYMargin));
}

// Takes the pop-over down without telling popoverDidClose(). The member is cleared and the signal
// cut before close(), so the closing does not come back here. The pages must move to
// m_viewsContainer before the pop-over goes, as it would delete them with its other children.
// deleteLater() is used because this can run inside the pop-over's own signal.
void ZQSurroundSetup::dropPopover()
{
    qm::ui::ArrowlessPopover *popover = m_surroundBtnPopover;
    m_surroundBtnPopover = nullptr;
    if (!popover)
        return;
    disconnect(popover, nullptr, this, nullptr);
    popover->close();
    // The pages outlive the pop-over.
    for (QWidget *page : {static_cast<QWidget *>(m_viewStep1), static_cast<QWidget *>(m_viewStep2)}) {
        page->hide();
        page->setParent(m_viewsContainer);
    }
    popover->deleteLater();
}

void ZQSurroundSetup::displaySurroundBtnPopUp()
{
    const QPointer<ZQSurroundSetup> self(this);
    qm::mainQueue().async([self] {
        if (!self || !self->isWindowLoaded() || !self->m_viewStep1)
            return;
        self->dropPopover();
        // The host goes first: showing it after its pop-over would take the pop-over down again.
        if (QWidget *host = self->window(); host && !host->isVisible())
            host->show();
        // m_step1 is read when the queued block runs, so a caller may still change it after asking
        // for the pop-over.
        QWidget *page = self->m_step1 ? static_cast<QWidget *>(self->m_viewStep1) : static_cast<QWidget *>(self->m_viewStep2);
        auto *popover = new qm::ui::ArrowlessPopover(page, self->window());
        popover->setObjectName(QStringLiteral("surroundBtnPopover"));
        // Near its button, but whole: a row's button sits at the window's right edge.
        popover->setKeepsInsideWindow(true);
        popover->setPosition(qm::ui::ArrowlessPopover::BelowPoint);
        popover->setBorderWidth(0);
        popover->setCornerRadius(0);
        popover->setViewMargin(0);
        popover->setBorderColor(Qt::transparent);
        popover->setBackgroundColor(Qt::transparent);
        popover->setClosesWhenResignsKey(true);
        popover->setClosesWhenApplicationBecomesInactive(true);
        ZQSurroundSetup *dialog = self;
        // Compares with the current pop-over, so that a close reported by one already replaced
        // does not end the dialog.
        connect(popover, &qm::ui::ArrowlessPopover::popoverDidClose, dialog, [dialog, popover] {
            if (popover == dialog->m_surroundBtnPopover)
                dialog->popoverDidClose();
        });
        self->m_surroundBtnPopover = popover;
        // Held above the main window: its host is never on screen, and a click on the main
        // window (blocked while the host runs) would otherwise raise that window over the set-up.
        if (QWidget *main = ZQMiniPopupController::applicationMainWindow()) {
            // winId() makes Qt create the native window now; before that, windowHandle() is null
            // and no transient parent could be set.
            popover->winId();
            if (popover->windowHandle() && main->window()->windowHandle())
                popover->windowHandle()->setTransientParent(main->window()->windowHandle());
        }
        popover->showAtPoint(self->popoverPoint(), ZQMiniPopupController::applicationMainWindow());
    });
}

// Just starts the closing: the pop-over's signal leads to popoverDidClose(), which stops the test
// and ends the modal run.
void ZQSurroundSetup::closeSurroundPopOver()
{
    if (m_surroundBtnPopover)
        m_surroundBtnPopover->close();
}

void ZQSurroundSetup::popoverDidClose()
{
    // Has to come before the host is hidden. The Hide event reaches eventFilter(), which would
    // otherwise still find a pop-over and set m_step1, and the test page would not come back after
    // a click elsewhere.
    dropPopover();
    m_testSurroundSpeaker->stopTest();
    if (isRunningModal()) {
        window()->hide();
        closeListDialog();
    }
}

// Slots are paired by index, since both pages share one order. A hidden slot may still hold a
// speaker, so its test slot is emptied instead of copying it.
void ZQSurroundSetup::updateSpeakersForTest()
{
    for (int p = 0; p < 5; ++p)
        m_testNests[p]->changeSpeaker(m_nests[p]->isHidden() ? nullptr : m_nests[p]->speaker());
}

// The test slots are filled before the tester refreshes, and m_step1 is changed before the
// pop-over is queued, so the second page opens with the placement just made.
void ZQSurroundSetup::nextButtonPressed()
{
    // A new arrangement: what the last Done said is past, unless its wait still runs.
    if (!m_forming)
        setDoneStatus(QString());
    updateSpeakersForTest();
    m_surroundSpeakersController->removeObserver();
    m_testSurroundSpeaker->update();
    m_step1 = false;
    displaySurroundBtnPopUp();
    sendEQRequests();
}

void ZQSurroundSetup::backPopUp()
{
    m_testSurroundSpeaker->stopTest();
    m_step1 = true;
    // The main speaker lost its slot: the placement page starts again from it.
    if (m_selSpeaker && !m_surroundSpeakersController->searchNestAtSpeaker(m_selSpeaker)) {
        m_selSpeaker.reset();
        // update() queues the pop-over itself, hence the return without another call.
        update();
        return;
    }
    displaySurroundBtnPopUp();
}

// What follows depends on the result. Sent keeps the page open until the group shows in the list
// or the wait runs out. MainInNoSlot keeps it open with the reason, so the user can go back.
// Unchanged and NoMainSpeaker have nothing to wait for, and the dialog closes.
void ZQSurroundSetup::completePressed()
{
    m_testSurroundSpeaker->stopTest();
    switch (startSurroundAction()) {
    case DoneResult::Sent:
        awaitGroup();
        return;
    case DoneResult::MainInNoSlot:
        setDoneStatus(qm::localized("PC_APP_SURROUND_MAIN_IN_NO_SLOT").replace(QStringLiteral("%@"), m_mainSpeaker->name()));
        return;
    case DoneResult::Unchanged:
    case DoneResult::NoMainSpeaker:
        break;
    }
    m_step1 = true;
    closeSurroundPopOver();
}

// The wait for the ungroup announcement is dropped first, so that an answer after Cancel does not
// send the group any more.
void ZQSurroundSetup::closePopup()
{
    dropUngroupWait();
    m_step1 = true;
    closeSurroundPopOver();
}

void ZQSurroundSetup::setDoneStatus(const QString &text)
{
    m_doneStatus->setText(text);
    m_doneStatus->setVisible(!text.isEmpty());
}

// Called after Sent, so m_mainSpeaker is set. The wait ends in one of two ways: a list update that
// shows the group, or the timer. Each wait has its own generation, and endForming() raises it
// again: a first wait with 1 ends at 2, a second starts with 3, and the first timer, still holding
// 1, then does nothing.
void ZQSurroundSetup::awaitGroup()
{
    const int generation = ++m_formingGeneration;
    m_forming = true;
    m_doneButton->setEnabled(false);
    setDoneStatus(qm::localized("PC_APP_SURROUND_FORMING").replace(QStringLiteral("%@"), m_mainSpeaker->name()));
    const QPointer<ZQSurroundSetup> self(this);
    m_formingToken = qm::NotificationCenter::defaultCenter().addObserver(
        kZQSpeakerListDidUpdate, nullptr, &qm::mainQueue(), [self](const qm::Notification &) {
            if (self)
                self->checkFormedGroup();
        });
    qm::mainQueue().after(std::chrono::duration_cast<std::chrono::milliseconds>(kGroupAnswerWait), [self, generation] {
        if (self && self->m_forming && self->m_formingGeneration == generation)
            self->groupAnswerMissed();
    });
    // The group may be in the list already, in which case no further update need come to end the
    // wait.
    checkFormedGroup();
}

// Ends the wait for success and for a missed answer alike. Raising the generation makes the timer
// still pending out of date, as it cannot be cancelled here.
void ZQSurroundSetup::endForming()
{
    m_forming = false;
    ++m_formingGeneration;
    m_formingToken.reset();
    m_doneButton->setEnabled(true);
}

// True once the list shows the group that Done asked for: led by the main speaker, not the group
// object it led before, and holding all the speakers placed. The former group is ruled out because
// it may stay listed until the ungroup is through and could hold the same speakers. With 3
// speakers placed and 2 of them in the group so far, the answer is false and the next list update
// asks again.
bool ZQSurroundSetup::formedGroupShown() const
{
    if (!m_groupSent || !m_mainSpeaker || !m_mainSpeaker->surroundInfo())
        return false;
    for (const auto &item : m_manager.speakerItemsList().value_or(ZQSpeakerItemList())) {
        const auto group = item ? item->group() : nullptr;
        if (!group || group == m_formerGroup || !surroundSetupSame(group->mainSpeaker(), m_mainSpeaker))
            continue;
        return std::all_of(m_subSpeakersNests.begin(), m_subSpeakersNests.end(),
                           [&](const SubSpeakerPlacement &placed) { return !placed.speaker || group->containsSpeaker(placed.speaker); });
    }
    return false;
}

// Reached from list updates, from awaitGroup() and from sendMultichGroupAction(). The wait is
// ended before the pop-over closes, so that Done is enabled again and a repeated call returns at
// the first test.
void ZQSurroundSetup::checkFormedGroup()
{
    if (!m_forming || !formedGroupShown())
        return;
    endForming();
    setDoneStatus(QString());
    m_step1 = true;
    closeSurroundPopOver();
}

void ZQSurroundSetup::groupAnswerMissed()
{
    endForming();
    // Told that nothing was formed, the user is not surprised by a late forming.
    dropUngroupWait();
    const QString words = qm::localized("PC_APP_SURROUND_NO_ANSWER").replace(QStringLiteral("%@"), m_mainSpeaker->name());
    // The message goes to the status line if the user still has the test page open. Otherwise that
    // line is out of sight, and a toast over the main window tells the result instead.
    if (m_surroundBtnPopover && m_surroundBtnPopover->isVisible() && !m_step1) {
        setDoneStatus(words);
        return;
    }
    setDoneStatus(QString());
    if (QWidget *main = ZQMiniPopupController::applicationMainWindow())
        ZQToastPopup::showToastPopupWithMessage(words, main);
}

// Empties the slot whose speaker was dragged back to the strip. The main speaker is kept in its
// slot, since an ordinary one without a position cannot lead a group.
void ZQSurroundSetup::addedToScrollViewPanel(const QString &positionName)
{
    ZQSurroundSpeakersController *chooser = m_surroundSpeakersController.get();
    ZQSurroundSpeakerNest *nest = chooser->searchNestAtPositionName(positionName);
    const auto main = chooser->mainSpeaker();
    if (nest && nest->speaker() && !(main && nest->speaker()->isEqualToSpeaker(*main)))
        chooser->removeSpeakerFromNest(nest);
}

void ZQSurroundSetup::sendInitialRequests()
{
    if (const auto main = m_surroundSpeakersController->mainSpeaker())
        main->performActionWithTemplateAndParams(QString(kUICGetChVolMultich));
}

// The main speaker gets the command first, then the speakers in the slots used at this channel
// number. Those slots must hold speakers, which is why this runs on Next and not while the user is
// still placing.
void ZQSurroundSetup::sendEQRequests()
{
    const auto main = m_surroundSpeakersController->mainSpeaker();
    if (!main)
        return;
    main->performActionWithTemplateAndParams(QString(kUICSetEqualizeVolMultich));
    for (ZQSurroundSpeakerNest *nest : m_surroundSpeakersController->speakersNestsAtChannelNumber(m_channelNumber))
        nest->speaker()->performActionWithTemplateAndParams(QString(kUICSetEqualizeVolMultich));
}

// Records what is to be sent, then decides how. A main speaker outside a surround group is sent
// the group at once. One that has an unchanged group needs nothing. One whose group was edited is
// ungrouped first, and speakerUnGroupEvent() sends the recorded arrangement when that is
// announced.
ZQSurroundSetup::DoneResult ZQSurroundSetup::startSurroundAction()
{
    m_mainSpeaker = m_surroundSpeakersController->mainSpeaker();
    // The arrangement as placed now: the slots may change (a reopened placement page) before an
    // ungroup announcement lets it be sent.
    const ZQSurroundSpeakerNest *mainNest = m_surroundSpeakersController->searchNestAtSpeaker(m_mainSpeaker);
    m_mainPositionName = mainNest ? mainNest->positionName() : QString();
    m_subSpeakersNests.clear();
    for (const ZQSurroundSpeakerNest *nest : m_surroundSpeakersController->speakersNestsAtChannelNumber(m_channelNumber))
        m_subSpeakersNests.append({nest->speaker(), nest->positionName()});
    // A wait left by an earlier Done is replaced, so one announcement forms one group.
    m_ungroupToken.reset();
    // formedGroupShown() answers false until the commands are queued, so a list update during the
    // ungroup does not end the wait too early.
    m_groupSent = false;
    if (!m_mainSpeaker)
        return DoneResult::NoMainSpeaker;
    // The group it leads now, which an ungroup first takes down: not the one Done waits for.
    m_formerGroup.reset();
    for (const auto &item : m_manager.speakerItemsList().value_or(ZQSpeakerItemList()))
        if (const auto group = item ? item->group() : nullptr; group && surroundSetupSame(group->mainSpeaker(), m_mainSpeaker))
            m_formerGroup = group;
    // Checked before anything is sent: an ungroup first would leave the speakers ungrouped.
    if (m_mainPositionName.isEmpty() && surroundSetupType(m_mainSpeaker) != 2) {
        qm::log(QStringLiteral("Surround set-up: the main speaker sits in no slot; nothing sent"));
        return DoneResult::MainInNoSlot;
    }
    if (!m_mainSpeaker->surroundInfo())
        return sendMultichGroupAction() ? DoneResult::Sent : DoneResult::MainInNoSlot;
    if (checkIfNotEdited())
        return DoneResult::Unchanged;
    // Observed before ungroup() is called, so the announcement cannot be missed, and for this main
    // speaker alone, so that another group's ungroup does not set off the sending.
    m_ungroupToken = qm::NotificationCenter::defaultCenter().addObserver(
        kUICSpeakerGroupDidUngroup, m_mainSpeaker, &qm::mainQueue(), [this](const qm::Notification &) { speakerUnGroupEvent(); });
    m_mainSpeaker->ungroup();
    return DoneResult::Sent;
}

// The token is reset before the sending, so a second announcement finds it inactive and does not
// send the group twice. The same test stops a block that was queued before the wait was dropped.
void ZQSurroundSetup::speakerUnGroupEvent()
{
    if (!m_ungroupToken.isActive())
        return;
    m_ungroupToken.reset();
    sendMultichGroupAction();
}

// True when the placement equals the group that stands: as many speakers, and each member in the
// slot it has now. Moving one member from rear left to rear right is enough for false. Without a
// group, or with one that has no members, the answer is false, so the arrangement is sent.
bool ZQSurroundSetup::checkIfNotEdited() const
{
    const auto item = workingItem();
    const auto group = item ? item->group() : nullptr;
    if (!group)
        return false;
    const auto subs = group->subSpeakers();
    if (subs.isEmpty() || subs.size() != m_subSpeakersNests.size())
        return false;
    // Each member must sit at the position it holds in the group, compared by address.
    for (const auto &sub : subs) {
        if (!sub)
            return false;
        const auto surround = sub->surroundInfo();
        const QString position = surround ? surround->channelType() : QString();
        const bool placed = std::any_of(m_subSpeakersNests.begin(), m_subSpeakersNests.end(), [&](const SubSpeakerPlacement &placed) {
            return surroundSetupSame(placed.speaker, sub) && placed.positionName == position;
        });
        if (!placed)
            return false;
    }
    return true;
}

// Turns the recorded arrangement into commands: one for the main speaker that describes all the
// others, one for each of the others that names the main speaker, and a final select command.
// Speakers and sources are read here, before the job is queued. False means that nothing was sent.
bool ZQSurroundSetup::sendMultichGroupAction()
{
    const auto main = m_mainSpeaker;
    if (!main)
        return false;
    const bool soundbar = surroundSetupType(main) == 2;
    if (m_mainPositionName.isEmpty() && !soundbar) {
        qm::log(QStringLiteral("Surround set-up: the main speaker sits in no slot; nothing sent"));
        return false;
    }
    QList<SurroundSetupSub> subs;
    QString fragments;
    for (const SubSpeakerPlacement &placed : std::as_const(m_subSpeakersNests)) {
        const auto &speaker = placed.speaker;
        // Empty entries are skipped for the list, the markup and the count alike, so the three
        // stay in step.
        if (!speaker)
            continue;
        subs.append({speaker, placed.positionName, surroundSetupVolume(speaker)});
        // These values become part of a piece of XML that is passed on as markup, so they are
        // escaped here. The single arg() call with three values keeps a "%1" inside a value from
        // being replaced.
        fragments += QStringLiteral("<p type=\"str\" name=\"subspkip\" val=\"%1\"/><p type=\"str\" name=\"subspkmacaddr\" val=\"%2\"/>"
                                    "<p type=\"str\" name=\"subchanneltype\" val=\"%3\"/>")
                         .arg(speaker->ipAddress().toHtmlEscaped(), speaker->realMacAddress().toHtmlEscaped(),
                              placed.positionName.toHtmlEscaped());
    }
    // The source defaults to the main speaker itself, with the type "speaker". If it plays from an
    // AV device, that device's address, name and type replace these. The subs still get the main
    // speaker's own address below, but the same type.
    QString mac = main->realMacAddress();
    QString name = main->name();
    QString type = QStringLiteral("speaker");
    const auto input = main->connectionSource();
    if (input && input->functionMode() == QLatin1String(kZQAVFunctionMode)) {
        if (const auto av = std::dynamic_pointer_cast<ZQAVSpeakerSource>(input)) {
            mac = av->deviceMACAddr();
            name = av->deviceName();
            type = av->deviceTypeString();
        }
    }
    const QString groupName = main->name();
    // The main speaker counts too: with two subs the count is 3.
    const QString count = QString::number(qulonglong(subs.size() + 1));
    // A soundbar is sent "front" and needs no slot, which is why it passes the test for an empty
    // position above.
    const QString position = soundbar ? QStringLiteral("front") : m_mainPositionName;
    const int volume = surroundSetupVolume(main);
    const QString mainIp = main->ipAddress();
    const QString mainMac = main->realMacAddress();
    // The job works on copies and shared pointers and does not touch the dialog, whose slots may
    // change before it runs. The order inside is kept by the queue: main speaker, subs, then
    // select, so a group of three takes four commands.
    dispatchSerial([=] {
        main->performActionWithTemplateAndParams(
            QString(kUICSetMultichGroupMain),
            {groupName, QStringLiteral("1"), count, mac, name, type, position, volume, TemplateValue::markup(fragments)});
        for (const SurroundSetupSub &sub : subs)
            sub.speaker->performActionWithTemplateAndParams(
                QString(kUICSetMultichGroupSub),
                {groupName, QStringLiteral("1"), count, mainIp, mainMac, sub.position, sub.volume, type});
        main->performActionWithTemplateAndParams(QString(kUICSelectSpk));
    });
    // Set when the commands are queued, not when they are answered; from here on
    // formedGroupShown() may accept a group in the list.
    m_groupSent = true;
    // The group may already show (the speakers answered an earlier Done).
    if (m_forming)
        checkFormedGroup();
    return true;
}

// All group commands go through one serial queue, so those of a second Done start after those of
// the first.
void ZQSurroundSetup::dispatchSerial(std::function<void()> job)
{
    m_workerQueue->async(std::move(job));
}
