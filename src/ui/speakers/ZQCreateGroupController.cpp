/*
 * Lets the user tick the speakers that should play with a main speaker, then turns the ticks into
 * group commands. setSpeakerInfo starts a new group and editWithGroup loads an existing one; both
 * set m_mainInfo, from which mainSpeaker looks the speaker up again on each use.
 * secondarySpeakerList decides who may be ticked, m_candidates mirrors the table, and the ticks
 * live in m_selectedSpeakers, so rebuilding the rows does not lose them. The visible content,
 * m_viewStep1, is lent to a pop-over and taken back when that closes.
 */
#include "ui/speakers/ZQCreateGroupController.h"

#include "ui_ZQCreateGroupController.h"

#include "model/ZQRequestConstants.h"
#include "model/content/ZQMusicItem.h"
#include "model/registry/ZQGroupsManager.h"
#include "model/registry/ZQSpeakersManager.h"
#include "model/speaker/ZQHTSSpeaker.h"
#include "model/speaker/ZQRemoteDeviceInfo.h"
#include "model/speaker/ZQSpeaker.h"
#include "model/speaker/ZQSpeakerGroup.h"
#include "model/speaker/ZQSpeakerSource.h"
#include "platform/Dispatch.h"
#include "platform/Resources.h"
#include "ui/platform/ArrowlessPopover.h"
#include "ui/platform/Color.h"
#include "ui/platform/Fonts.h"
#include "ui/platform/Tag.h"
#include "ui/widgets/ZQCommonButton.h"
#include "ui/widgets/ZQCustomColorView.h"
#include "ui/widgets/ViewCategories.h"
#include "ui/widgets/ZQDimViewController.h"

#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPoint>
#include <QWidget>

#include <algorithm>
#include <optional>

namespace {

// Candidate rows carry tags from 0 upwards, so -1 cannot clash with one of them.
constexpr int kCreateGroupSelectAllTag = -1;

bool createGroupSameAddress(const ZQSpeaker &a, const ZQSpeaker &b)
{
    // Speakers are compared through this helper and not by pointer, since home-theatre units are
    // obtained anew through speakerWithInfo each time a list is built.
    return a.isEqualToSpeaker(b);
}

bool createGroupListHolds(const QList<std::shared_ptr<ZQSpeaker>> &list, const ZQSpeaker &speaker)
{
    return std::any_of(list.begin(), list.end(), [&](const auto &s) { return s && createGroupSameAddress(*s, speaker); });
}

void createGroupSetWhiteText(QLabel *label)
{
    qm::ui::setTextColor(label, Qt::white);
}

// The point `offset` right of and above `anchor` (offsets measured with y upwards, as the button
// origin is given), in `window`'s top-left coordinates; without an anchor, the window's
// bottom-left corner.
QPoint createGroupPointFromBottomLeft(const QWidget *window, const std::optional<QPoint> &anchor, const QPoint &offset)
{
    // Widget coordinates grow downwards, so the upward offset is subtracted. An anchor of (300,
    // 500) with an offset of (10, 200) gives (310, 300); without an anchor, in a window 600 high,
    // the same offset gives (10, 400).
    const QPoint origin = anchor ? *anchor : QPoint(0, window ? window->height() : 0);
    return QPoint(origin.x() + offset.x(), origin.y() - offset.y());
}

} // namespace

// ---- row

ZQCreateGroupSpeakerCellView::ZQCreateGroupSpeakerCellView(QWidget *parent)
    : QWidget(parent)
    , m_textField(new QLabel(this))
    , m_imageView(new QLabel(this))
    , m_musicTitleLabel(new QLabel(this))
    , m_musicArtistLabel(new QLabel(this))
    , m_selectionCheckbox(new QCheckBox(this))
{
    setObjectName(QStringLiteral("ZQCreateGroupSpeakerCellView"));
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedHeight(kHeight);
    m_textField->setObjectName(QStringLiteral("textField"));
    m_imageView->setObjectName(QStringLiteral("imageView"));
    m_musicTitleLabel->setObjectName(QStringLiteral("musicTitleLabel"));
    m_musicArtistLabel->setObjectName(QStringLiteral("musicArtistLabel"));
    m_selectionCheckbox->setObjectName(QStringLiteral("selectionCheckbox"));
    m_selectionCheckbox->setFocusPolicy(Qt::NoFocus);
    for (QLabel *label : {m_textField, m_musicTitleLabel, m_musicArtistLabel}) {
        label->setTextFormat(Qt::PlainText);
        createGroupSetWhiteText(label);
    }
    m_imageView->setScaledContents(true);
    m_selectionCheckbox->setGeometry(16, 11, 18, 18);
    m_textField->setGeometry(44, 8, 260, 24);
    m_imageView->setGeometry(44, 4, 32, 32);
    m_musicTitleLabel->setGeometry(84, 2, 220, 18);
    m_musicArtistLabel->setGeometry(84, 20, 220, 18);
    setType(NameOnly);
}

// Switches a row between its layouts. Only SelectAll brings its own text and tag; for the other
// types the caller sets them, as makeRow does for candidates.
void ZQCreateGroupSpeakerCellView::setType(unsigned type)
{
    m_type = type;
    const bool full = type == Full;
    if (type == SelectAll) {
        m_textField->setText(qm::localized("COM_SID_SELECT_ALL"));
        m_textField->setFont(qm::ui::boldGuiFont(14));
        qm::ui::setTag(m_selectionCheckbox, kCreateGroupSelectAllTag);
    } else {
        m_textField->setFont(qm::ui::regularGuiFont(14));
    }
    // In the Full layout the name moves from 44 to 84, clear of the 32-pixel image that starts at
    // 44, and is narrowed from 260 to 220 so that its right edge stays at 304.
    m_textField->setGeometry(full ? 84 : 44, full ? 10 : 8, full ? 220 : 260, 24);
    m_imageView->setVisible(full);
    m_musicTitleLabel->setVisible(full);
    m_musicArtistLabel->setVisible(full);
}

// ---- dialog

ZQCreateGroupController::ZQCreateGroupController(QObject *parent)
    : ZQSpeakerListDialogController(parent), m_ui(std::make_unique<Ui::ZQCreateGroupController>())
{
    // The host window is never drawn: the user sees viewStep1 in the pop-over.
    auto *host = new QWidget;
    host->setObjectName(QStringLiteral("ZQCreateGroupController"));
    host->setAttribute(Qt::WA_DontShowOnScreen);
    host->setAttribute(Qt::WA_TranslucentBackground);
    host->resize(1, 1);
    // The content starts as a child of the host, and popoverDidClose returns it there, so the host
    // owns it whenever no pop-over does.
    m_viewStep1 = new ZQCustomColorView(host);
    m_ui->setupUi(m_viewStep1);
    m_viewStep1->hide();
    m_tableView = m_ui->tableView;
    m_titleLabel = m_ui->titleLabel;
    m_mainSpeakerName = m_ui->mainSpeakerName;
    m_albumThumbnail = m_ui->albumThumbnail;
    m_cancelBtn = m_ui->cancelBtn;
    m_groupDone = m_ui->groupDone;
    m_titleLabel->setFont(qm::ui::boldGuiFont(16));
    m_mainSpeakerName->setFont(qm::ui::boldGuiFont(14));
    createGroupSetWhiteText(m_titleLabel);
    createGroupSetWhiteText(m_mainSpeakerName);
    connect(m_groupDone, &QPushButton::clicked, this, [this] { okPressed(); });
    connect(m_cancelBtn, &QPushButton::clicked, this, [this] { cancelPressed(); });
    setWindow(host);
}

ZQCreateGroupController::~ZQCreateGroupController()
{
    m_tokens.clear();
    // A pop-over that closes during teardown must not call popoverDidClose on a controller whose
    // members are already being destroyed. QObject would drop the connection itself, but only
    // after those members are gone.
    if (m_groupBtnPopover)
        disconnect(m_groupBtnPopover, nullptr, this, nullptr);
}

void ZQCreateGroupController::windowDidLoad()
{
    QPalette palette = m_tableView->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    m_tableView->setPalette(palette);
    m_tableView->viewport()->setAutoFillBackground(false);
    m_groupDone->setTitle(qm::localized("COM_TV_SID_DONE"));
    m_cancelBtn->setTitle(qm::localized("COM_SID_CANCEL"));
    m_titleLabel->setText(qm::localized("COM_SID_GROUP"));
    m_viewStep1->setBackgroundColor(qm::ui::colorWithRed(0.2, 0.2, 0.2, 1));
    // The rows are filled before update(), because update() ends by opening the pop-over that
    // shows them.
    reloadSpeakersList();
    update();
}

std::shared_ptr<ZQSpeaker> ZQCreateGroupController::mainSpeaker() const
{
    // The result is null when no main speaker is set or the manager no longer finds it, so callers
    // must test it.
    return m_mainInfo ? speakers().speakerWithDeviceInfo(*m_mainInfo) : nullptr;
}

// ---- modes

void ZQCreateGroupController::setSpeakerInfo(const std::shared_ptr<ZQRemoteDeviceInfo> &info)
{
    ZQSpeakerListDialogController::setSpeakerInfo(info);
    // A kept dialog may still hold the group of an earlier edit: creating starts without it.
    m_groupToEdit.reset();
    m_mainInfo = info;
    if (const auto main = mainSpeaker())
        main->performActionWithTemplateAndParams(QString(kUICSpkInGroup), {QStringLiteral("select")});
    m_candidates.clear();
    m_selectedSpeakers.clear();
    m_allSelected = false;
    // Has to come last: the candidates depend on m_mainInfo and m_groupToEdit, and the ticks drawn
    // depend on the selection cleared above.
    reloadSpeakersList();
}

void ZQCreateGroupController::editWithGroup(const std::shared_ptr<ZQSpeakerGroup> &group)
{
    // Set before the candidates are computed; otherwise this group's own members would count as
    // belonging to another group and be left out.
    m_groupToEdit = group;
    const auto main = group ? group->mainSpeaker() : nullptr;
    m_mainInfo = main ? main->remoteDeviceInfo() : nullptr;
    m_selectedSpeakers = group ? group->subSpeakers() : QList<std::shared_ptr<ZQSpeaker>>();
    m_selectedSpeakers.removeAll(nullptr);
    const auto candidates = secondarySpeakerList();
    // Counts are compared: two sub-speakers against three candidates leave "select all" unticked,
    // three against three tick it.
    m_allSelected = m_selectedSpeakers.size() == candidates.size();
    reloadSpeakersList();
}

// ---- candidates

QList<std::shared_ptr<ZQSpeaker>> ZQCreateGroupController::secondarySpeakerList() const
{
    // Collects who may join: listed speakers with a name, other than the main one, that are in no
    // group or in the one being edited, followed by units on the main speaker's AV chain.
    const auto main = mainSpeaker();
    ZQGroupsManager &groups = ZQGroupsManager::current();
    QList<std::shared_ptr<ZQSpeaker>> list;
    for (const auto &speaker : speakers().speakersList()) {
        if (!speaker || (main && createGroupSameAddress(*speaker, *main)) || speaker->name().isEmpty())
            continue;
        const auto group = groups.groupForSpeaker(speaker);
        // When creating, m_groupToEdit is null, so a speaker in any group is skipped. When
        // editing, members of the edited group stay available.
        if (group && group != m_groupToEdit)
            continue;
        list.append(speaker);
    }
    if (main) {
        for (const auto &device : main->AVSources())
            if (device && device->deviceType() == 4 && canAddHTSToGroup(device))
                list.append(ZQSpeaker::speakerWithInfo(device->remoteDeviceInfo()));
    }
    return list;
}

bool ZQCreateGroupController::canAddHTSToGroup(const std::shared_ptr<ZQAVSpeakerSource> &device) const
{
    if (!device)
        return false;
    const QList<std::shared_ptr<ZQSpeaker>> listed = speakers().speakersList();
    for (const auto &speaker : listed) {
        // A listed speaker that already has this unit as its connection source, recognised by the
        // MAC address, rules the unit out. Casting a null or different source gives null, which
        // the next test passes over.
        const auto input = speaker ? std::dynamic_pointer_cast<ZQAVSpeakerSource>(speaker->connectionSource()) : nullptr;
        if (input && input->deviceMACAddr() == device->deviceMACAddr())
            return false;
    }
    ZQGroupsManager &groups = ZQGroupsManager::current();
    const auto unitGroup = groups.groupForSpeaker(ZQSpeaker::speakerWithInfo(device->remoteDeviceInfo()));
    if (!unitGroup)
        return true;
    const auto selected = speakers().selectedZQSpeaker();
    // unitGroup is not null here, so a selected speaker without a group cannot match. A grouped
    // unit is accepted only when it shares the selected speaker's group.
    return selected && unitGroup == groups.groupForSpeaker(selected);
}

bool ZQCreateGroupController::isTicked(const ZQSpeaker &speaker) const
{
    return createGroupListHolds(m_selectedSpeakers, speaker);
}

void ZQCreateGroupController::untick(const ZQSpeaker &speaker)
{
    // Null entries are dropped along the way, so the predicate never dereferences one.
    m_selectedSpeakers.removeIf([&](const auto &s) { return !s || createGroupSameAddress(*s, speaker); });
}

// ---- table

ZQCreateGroupSpeakerCellView *ZQCreateGroupController::rowView(int row) const
{
    QListWidgetItem *item = m_tableView->item(row);
    return item ? qobject_cast<ZQCreateGroupSpeakerCellView *>(m_tableView->itemWidget(item)) : nullptr;
}

ZQCreateGroupSpeakerCellView *ZQCreateGroupController::makeRow(int row)
{
    auto *cell = new ZQCreateGroupSpeakerCellView;
    QCheckBox *box = cell->selectionCheckbox();
    // clicked comes only from the user, while toggled would also fire for each setChecked in this
    // file. Drawing the rows would then call speakerSelected and send commands to the speakers.
    connect(box, &QCheckBox::clicked, this, [this, box] { speakerSelected(box); });
    if (row == 0) {
        cell->setType(ZQCreateGroupSpeakerCellView::SelectAll);
        box->setChecked(m_allSelected);
        return cell;
    }
    // Row 0 is "select all", so row n shows candidate n - 1: row 3 reads index 2. m_candidates
    // must match the table being built, which is why reloadSpeakersList fills it first.
    const auto &candidate = m_candidates.at(row - 1);
    cell->setType(ZQCreateGroupSpeakerCellView::NameOnly);
    cell->textField()->setText(candidate->name());
    qm::ui::setTag(box, row - 1);
    // speakerSelected finds the speaker by this address and not by row, because the candidates may
    // have changed since the row was drawn.
    box->setProperty(kCandidateAddressProperty, candidate->ipAddress());
    box->setChecked(isTicked(*candidate));
    return cell;
}

void ZQCreateGroupController::reloadSpeakersList()
{
    m_candidates = secondarySpeakerList();
    // Row views go later (a click's own box may be among them).
    m_tableView->clear();
    // The bound is inclusive because of the extra first row: three candidates give rows 0 to 3,
    // and no candidates still give the "select all" row.
    for (int row = 0; row <= m_candidates.size(); ++row) {
        auto *item = new QListWidgetItem(m_tableView);
        item->setFlags(Qt::ItemIsEnabled);
        item->setSizeHint(QSize(0, ZQCreateGroupSpeakerCellView::kHeight));
        // The list takes ownership of the row widget here, so the cell made by makeRow needs no
        // other owner.
        m_tableView->setItemWidget(item, makeRow(row));
    }
}

void ZQCreateGroupController::reloadRow(int row)
{
    // Only the "select all" row can be refreshed in place. A candidate's box already shows the
    // click that changed it, so it needs no redraw.
    if (row != 0)
        return;
    if (ZQCreateGroupSpeakerCellView *cell = rowView(0))
        cell->selectionCheckbox()->setChecked(m_allSelected);
}

void ZQCreateGroupController::speakerSelected(QCheckBox *checkbox)
{
    if (!checkbox)
        return;
    const bool on = checkbox->isChecked();
    if (qm::ui::tag(checkbox) == kCreateGroupSelectAllTag) {
        // No command for this row, neither to the candidates nor to the main speaker.
        m_allSelected = on;
        m_selectedSpeakers.clear();
        // Takes a fresh list rather than m_candidates, so speakers that came or went since the
        // table was drawn are counted correctly. The reload below then draws every tick from it.
        if (on)
            m_selectedSpeakers = secondarySpeakerList();
        reloadSpeakersList();
        updateDoneButton();
        return;
    }
    const QString address = checkbox->property(kCandidateAddressProperty).toString();
    // Evaluated once and used for both the lookup and the "all ticked" test, so the two agree.
    const auto current = secondarySpeakerList();
    std::shared_ptr<ZQSpeaker> candidate;
    for (const auto &speaker : current)
        if (speaker->ipAddress() == address)
            candidate = speaker;
    if (!candidate) {
        // It left, or joined another group, since the table was drawn.
        reloadSpeakersList();
        return;
    }
    if (on) {
        // A candidate that already counts as ticked is not added twice and gets no second "select"
        // command.
        if (!isTicked(*candidate)) {
            m_selectedSpeakers.append(candidate);
            // With three candidates, ticking the third makes this true and row 0 gets its tick
            // too. Unticking any one of them below clears it again.
            const bool all = std::all_of(current.begin(), current.end(), [this](const auto &s) { return isTicked(*s); });
            if (all) {
                m_allSelected = true;
                reloadRow(0);
            }
            candidate->performActionWithTemplateAndParams(QString(kUICSpkInGroup), {QStringLiteral("select")});
        }
    } else {
        untick(*candidate);
        m_allSelected = false;
        reloadRow(0);
        candidate->performActionWithTemplateAndParams(QString(kUICSpkInGroup), {QStringLiteral("unselect")});
    }
    updateDoneButton();
}

void ZQCreateGroupController::updateDoneButton()
{
    // An empty selection is a valid result while editing, since okPressed then dissolves the
    // group. When creating there would be nothing to group, so Done stays disabled.
    m_groupDone->setEnabled(!m_selectedSpeakers.isEmpty() || m_groupToEdit);
}

// ---- Done and Cancel

void ZQCreateGroupController::okPressed()
{
    // Applies the ticks. Without a main speaker no command is sent and the dialog only closes.
    if (const auto main = mainSpeaker()) {
        // Ticked speakers that have gone since are left out: listed ones by address, home-theatre
        // units while they hang on the main speaker's AV chain.
        const QList<std::shared_ptr<ZQSpeaker>> listed = speakers().speakersList();
        QList<std::shared_ptr<ZQSpeaker>> units;
        for (const auto &device : main->AVSources())
            if (device)
                units.append(ZQSpeaker::speakerWithInfo(device->remoteDeviceInfo()));
        QList<std::shared_ptr<ZQSpeaker>> ticked;
        for (const auto &speaker : m_selectedSpeakers)
            if (speaker && (createGroupListHolds(listed, *speaker) || createGroupListHolds(units, *speaker)))
                ticked.append(speaker);

        // Members no longer ticked leave before the group is formed again. If the group held A and
        // B and the ticks are B and C, A is ungrouped first and the main speaker is then grouped
        // with B and C.
        if (m_groupToEdit) {
            for (const auto &sub : m_groupToEdit->subSpeakers())
                if (sub && !createGroupListHolds(ticked, *sub))
                    sub->ungroup();
        }
        if (!ticked.isEmpty()) {
            QList<std::shared_ptr<ZQSpeaker>> subs = ticked;
            std::shared_ptr<ZQHTSSpeaker> hts;
            for (int i = 0; i < subs.size(); ++i) {
                const auto info = subs.at(i)->remoteDeviceInfo();
                // The first AV device is taken out of the list because groupWithSpeakers receives
                // it as a separate argument. The loop stops there, so removing the entry cannot
                // upset the index; with no such device, hts stays null.
                if (info && info->speakerType().value_or(0) == kZQSpeakerTypeAVDevice) {
                    hts = std::dynamic_pointer_cast<ZQHTSSpeaker>(subs.at(i));
                    subs.removeAt(i);
                    break;
                }
            }
            main->groupWithSpeakers(subs, hts);
        } else {
            // Nothing is left to play along, so the main speaker leaves its group as well.
            main->ungroup();
        }
    }
    // displayGroupBtnPopUp works as a switch: with a pop-over open it closes it, without one it
    // would open a new one. The test makes sure that only the closing happens here.
    if (m_groupBtnPopover)
        displayGroupBtnPopUp();
    closeModalWindow();
}

void ZQCreateGroupController::cancelPressed()
{
    if (m_groupBtnPopover)
        displayGroupBtnPopUp();
    closeModalWindow();
}

void ZQCreateGroupController::closeModalWindow()
{
    // Emptying the list also lets the next opening register its observers again, since
    // displayGroupBtnPopUp does so only when it finds none.
    m_tokens.clear();
    if (QWidget *host = window())
        host->hide();
    closeListDialog();
}

// ---- the pop-over

void ZQCreateGroupController::update()
{
    const auto main = mainSpeaker();
    const QString name = main ? main->name() : QString();
    const int width = m_mainSpeakerName->width();
    // A name too long for the label is cut with an ellipsis at the right; the tooltip keeps it
    // whole.
    m_mainSpeakerName->setText(m_mainSpeakerName->fontMetrics().elidedText(name, Qt::ElideRight, width));
    m_mainSpeakerName->setToolTip(name);
    const auto item = main ? main->musicItem() : nullptr;
    // Without an item an empty pixmap is set, which clears the cover left from an earlier main
    // speaker.
    m_albumThumbnail->setPixmap(item ? QPixmap::fromImage(item->albumThumbnail()) : QPixmap());
    m_tableView->viewport()->setAutoFillBackground(false);
    // This is the switch again, so an update() made while the pop-over is open closes it.
    displayGroupBtnPopUp();
}

QPoint ZQCreateGroupController::popoverPoint() const
{
    const QWidget *mainWindow = ZQMiniPopupController::applicationMainWindow();
    // The point lies the content's height plus a margin above the button, and the content hangs
    // down from it. With a button at y 700 and content 400 high, the point is at 300 less the
    // margin, so the content ends just above the button.
    return createGroupPointFromBottomLeft(mainWindow, m_btnPoint,
                                          QPoint(kPopoverXOffset, m_viewStep1->height() + kPopoverYMargin));
}

void ZQCreateGroupController::displayGroupBtnPopUp()
{
    if (!isWindowLoaded() || !m_viewStep1)
        return;
    if (m_groupBtnPopover) {
        m_groupBtnPopover->close();
        return;
    }
    // The host goes first: showing it after its pop-over (an opening after Cancel hid it) would
    // take the pop-over down again.
    if (QWidget *host = window(); host && !host->isVisible())
        host->show();
    auto *popover = new qm::ui::ArrowlessPopover(m_viewStep1, window());
    // It holds the pointer while shown: a press outside closes it and goes no further, also over
    // a window that a modal run of the host blocks.
    popover->setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
    popover->setObjectName(QStringLiteral("groupBtnPopover"));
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
    connect(popover, &qm::ui::ArrowlessPopover::popoverDidClose, this, [this, popover] {
        // A late signal from an earlier pop-over must not reset the state of the one now shown.
        if (popover == m_groupBtnPopover)
            popoverDidClose();
    });
    // Stored before showAtPoint, so that a close during showing is recognised as belonging to the
    // current pop-over.
    m_groupBtnPopover = popover;
    // Closing the pop-over alone keeps the observers. Without this test each reopening would add
    // another set, and one notification would rebuild the table several times.
    if (m_tokens.empty()) {
        auto &center = qm::NotificationCenter::defaultCenter();
        // The callbacks go through the main queue and may run after the controller is gone; the
        // QPointer then reads null.
        QPointer<ZQCreateGroupController> self(this);
        for (const QString &name :
             {QString(kZQSpeakerDidDisconnect), QString(kZQSpeakerDidConnect), QString(kZQSpeakerListDidUpdate),
              QString(kUICSpkNameNotification), QString(kZQSelectedSpeakerDidChange), QString(kZQSpeakerGroupCreationDidEnd),
              QString(kSpeakerbarSizeChanged)})
            m_tokens.push_back(center.addObserver(name, nullptr, &qm::mainQueue(), [self](const qm::Notification &) {
                if (self)
                    self->reloadSpeakersList();
            }));
    }
    popover->showAtPoint(popoverPoint(), ZQMiniPopupController::applicationMainWindow());
}

void ZQCreateGroupController::closePopOver()
{
    // Unlike displayGroupBtnPopUp, this never opens a pop-over when none is shown.
    if (m_groupBtnPopover)
        m_groupBtnPopover->close();
}

void ZQCreateGroupController::popoverDidClose()
{
    qm::ui::ArrowlessPopover *popover = m_groupBtnPopover;
    // Cleared first, with the pointer kept in a local variable, so that from here on the
    // controller counts as having no pop-over.
    m_groupBtnPopover = nullptr;
    m_allSelected = false;
    m_groupDone->setEnabled(false);
    // The content outlives the pop-over.
    m_viewStep1->hide();
    m_viewStep1->setParent(window());
    if (popover)
        popover->deleteLater();
    // A press outside closes only the pop-over. In a modal run the invisible host would keep
    // blocking the application, so the dialog is ended here too.
    if (isRunningModal()) {
        window()->hide();
        closeListDialog();
    }
}
