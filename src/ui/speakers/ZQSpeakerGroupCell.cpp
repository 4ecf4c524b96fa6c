/*
 * Builds and lays out a list row for a speaker group. Filling runs in a fixed order:
 * configureWithGroup stores the group, reloadMembers reuses or rebuilds the member lines from it,
 * the status picks either the ready controls or the waiting text, and a layout pass places the
 * result. That pass reads heights and hidden flags set during filling, so it has to come last.
 * Button clicks go to the delegate together with the stored group. The multichannel variant
 * follows the same path with its own line kind, line height and titles.
 */
#include "ui/speakers/ZQSpeakerGroupCell.h"

#include "model/speaker/ZQRemoteDeviceInfo.h"
#include "model/speaker/ZQSpeaker.h"
#include "model/speaker/ZQSpeakerGroup.h"
#include "model/speaker/ZQSpeakerSource.h"
#include "model/speaker/ZQSpeakerVolume.h"
#include "platform/Resources.h"
#include "ui/platform/Color.h"
#include "ui/platform/Fonts.h"
#include "ui/widgets/ZQLoaderView.h"
#include "ui/widgets/ZQScrollingTextView.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>

namespace {

class MemberTable : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        // The background behind the member lines: a plate with 4-point corners.
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(qm::ui::rgb255(45, 46, 48));
        painter.drawRoundedRect(QRectF(rect()), 4, 4);
    }
};

} // namespace

ZQSpeakerInGroupCellView::ZQSpeakerInGroupCellView(bool multichannel, QWidget *parent)
    : ZQSpeakerCell(multichannel ? Kind::MultichannelMember : Kind::Member, parent)
{
    setObjectName(QStringLiteral("ZQSpeakerInGroupCellView"));
}

ZQSpeakerGroupCell::ZQSpeakerGroupCell(QWidget *parent) : ZQSpeakerGroupCell(false, parent) {}

// The parents chosen here decide what hides together: Edit and the normal Ungroup button live in
// readyArea(), while the text and the second Ungroup button live in m_groupWaitingControls.
// configureWithGroup then switches between the two containers.
ZQSpeakerGroupCell::ZQSpeakerGroupCell(bool multichannel, QWidget *parent)
    : ZQSpeakerCell(Kind::Group, parent), m_multichannel(multichannel)
{
    setObjectName(multichannel ? QStringLiteral("ZQSpeakerMultichannelCell") : QStringLiteral("ZQSpeakerGroupCell"));
    m_speakersTableView = new MemberTable(middleArea());
    m_speakersTableView->setObjectName(QStringLiteral("speakersTableView"));
    m_groupWaitingControls = new QWidget(this);
    m_groupWaitingControls->setObjectName(QStringLiteral("groupWaitingControls"));
    m_groupingLabel = new QLabel(m_groupWaitingControls);
    m_groupingLabel->setObjectName(QStringLiteral("groupingLabel"));
    // Plain text keeps the line breaks of the waiting messages and never reads a translation as
    // markup.
    m_groupingLabel->setTextFormat(Qt::PlainText);
    m_groupingLabel->setWordWrap(true);
    m_groupingLabel->setAlignment(Qt::AlignCenter);
    m_groupingLabel->setFont(qm::ui::regularGuiFont(12));
    QPalette palette = m_groupingLabel->palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    m_groupingLabel->setPalette(palette);
    m_emergencyUngroupButton = new QPushButton(qm::localized("HTS_SID_UNGROUP"), m_groupWaitingControls);
    m_emergencyUngroupButton->setObjectName(QStringLiteral("emergencyUngroupButton"));
    m_editGroupButton = new QPushButton(qm::localized("HTS_SID_EDIT"), readyArea());
    m_editGroupButton->setObjectName(QStringLiteral("editGroupButton"));
    m_ungroupButton = new QPushButton(qm::localized("HTS_SID_UNGROUP"), readyArea());
    m_ungroupButton->setObjectName(QStringLiteral("ungroupButton"));
    for (QPushButton *button : {m_emergencyUngroupButton, m_editGroupButton, m_ungroupButton}) {
        button->setFont(qm::ui::regularGuiFont(11));
        button->setFocusPolicy(Qt::NoFocus);
    }
    // Both Ungroup buttons do the same thing. The delegate and m_group are read at click time, so
    // a delegate set after construction and a row filled with another group both work.
    for (QPushButton *button : {m_emergencyUngroupButton, m_ungroupButton})
        connect(button, &QPushButton::clicked, this, [this] {
            if (auto *delegate = groupDelegate())
                delegate->ungroupWithGroup(m_group);
        });
    connect(m_editGroupButton, &QPushButton::clicked, this, [this] {
        if (auto *delegate = groupDelegate())
            delegate->editGroup(m_group);
    });
    // A group row has no group or surround button of its own; the input chooser stays.
    groupButton()->hide();
    surroundButton()->hide();
    m_groupWaitingControls->hide();
}

ZQSpeakerGroupCell::~ZQSpeakerGroupCell() = default;

// The row holds the delegate under its base type. The cast gives null when there is no delegate or
// when it does not implement the group interface, so callers test the result.
ZQSpeakerGroupCellDelegate *ZQSpeakerGroupCell::groupDelegate() const
{
    return dynamic_cast<ZQSpeakerGroupCellDelegate *>(delegate());
}

QColor ZQSpeakerGroupCell::loaderBackgroundColor()
{
    return qm::ui::colorWithRed(0.9647, 0.9647, 0.9647, 0.2);
}

std::shared_ptr<ZQSpeaker> ZQSpeakerGroupCell::speakerForLine(int index) const
{
    if (!m_group || index < 0)
        return nullptr;
    const auto main = m_group->mainSpeaker();
    const auto subs = m_group->subSpeakers();
    if (main) {
        if (index == 0)
            return main;
        --index;
    }
    return index < subs.size() ? subs.at(index) : nullptr;
}

// Indexes allSpeakers(), whereas speakerForLine counts the main speaker and then the subs. Both
// orders have to agree for a title to sit on its own speaker's line.
QString ZQSpeakerGroupCell::titleForSpeakerCellAtIndex(int index) const
{
    const auto all = m_group ? m_group->allSpeakers() : QList<std::shared_ptr<ZQSpeaker>>();
    if (index < 0 || index >= all.size())
        return QStringLiteral("");
    return all.at(index)->name();
}

void ZQSpeakerGroupCell::configureWithGroup(const std::shared_ptr<ZQSpeakerGroup> &group)
{
    m_group = group;
    const int joined = group ? group->joinedSpeakersCount() : 0;
    // The last line gives up one pixel: three members of 65 make 194, and three multichannel
    // members of 29 make 86. With no members the result would be -1, hence the clamp to 0.
    m_tableViewHeight = qMax(0, memberSpeakerCellHeight() * joined - 1);
    // Needs m_group already replaced, since it reads the members from there and not from an
    // argument.
    reloadMembers();
    const uint32_t status = group ? group->status() : 0;
    if (status != ZQSpeakerGroup::Complete) {
        // A row filled again keeps the indicator it shows.
        if ((status == ZQSpeakerGroup::BeingCreated || status == ZQSpeakerGroup::BeingDissolved) && !m_activityIndicatorView)
            m_activityIndicatorView = ZQLoaderView::showLoaderOnViewColor(
                loaderBackgroundColor(), middleArea(), QSize(kLoaderImageSize, kLoaderImageSize));
        // The keys are just marked for translation here and looked up below. Any status other than
        // the two named ones gets the grouping text.
        const char *key = status == ZQSpeakerGroup::BeingDissolved ? QT_TRID_NOOP("Ungrouping.\nPlease wait...")
                          : status == ZQSpeakerGroup::StillWithoutMain
                              ? QT_TRID_NOOP("We were not able to\ngroup your speakers.\nTap Ungroup and try\nagain.")
                              : QT_TRID_NOOP("Grouping.\nPlease wait...");
        m_groupingLabel->setText(qm::localized(key));
        // Uses the same 16-pixel margin as the label's geometry in resizeEvent, so the text is
        // measured at the width it will wrap to; a row 300 wide measures at 284. The 1000 is
        // merely room for the text to grow, and the height actually needed is kept, plus 4.
        const int labelWidth = qMax(40, width() - 16);
        m_busyLabelHeight = QFontMetrics(m_groupingLabel->font())
                                .boundingRect(QRect(0, 0, labelWidth, 1000), Qt::TextWordWrap, m_groupingLabel->text())
                                .height()
                            + 4;
    } else if (m_activityIndicatorView) {
        ZQLoaderView::removeLoaderFromView(middleArea());
        // Cleared by hand so that the next busy status creates a new loader, whenever the old view
        // is really destroyed.
        m_activityIndicatorView = nullptr;
    }
    const auto main = group ? group->mainSpeaker() : nullptr;
    const auto input = main ? main->connectionSource() : nullptr;
    const auto info = main ? main->remoteDeviceInfo() : nullptr;
    // The input chooser goes away when the main speaker's input is in AV mode or its mxSpeakerType
    // is 1 or 2. Without a main speaker both tests fail and the button stays.
    sourceButton()->setHidden((input && input->functionMode() == QLatin1String(kZQAVFunctionMode))
                              || (info && (info->mxSpeakerType() == 1 || info->mxSpeakerType() == 2)));
    // Only the status-4 text asks for the Ungroup button.
    m_emergencyUngroupButton->setVisible(status == ZQSpeakerGroup::StillWithoutMain);
    readyArea()->setVisible(status == ZQSpeakerGroup::Complete);
    m_groupWaitingControls->setVisible(status != ZQSpeakerGroup::Complete);
    updateButtons();
    // Filling changes heights without changing the row's size, so Qt would send no resize event.
    // The null event asks for this class's layout alone.
    resizeEvent(nullptr);
}

// Keeps all lines or replaces all of them: one differing member, a changed order or a changed
// count rebuilds the whole set. Kept lines are still refilled, so volume, mute and titles are
// brought up to date either way.
void ZQSpeakerGroupCell::reloadMembers()
{
    const int joined = m_group ? m_group->joinedSpeakersCount() : 0;
    // The same members keep their lines (a member's slider may be being dragged).
    bool same = m_memberLines.size() == joined;
    for (int i = 0; same && i < joined; ++i) {
        const auto speaker = speakerForLine(i);
        const auto shown = m_memberLines.at(i) ? m_memberLines.at(i)->speaker() : nullptr;
        same = speaker && shown && shown->isEqualToSpeaker(*speaker);
    }
    if (!same) {
        // The widgets are destroyed at once, so pointers obtained earlier from memberLines() are
        // dangling from here on and the list has to be emptied with them.
        qDeleteAll(m_memberLines);
        m_memberLines.clear();
    }
    const auto main = m_group ? m_group->mainSpeaker() : nullptr;
    for (int i = 0; i < joined; ++i) {
        auto *line = same ? m_memberLines.at(i) : new ZQSpeakerInGroupCellView(m_multichannel, m_speakersTableView);
        const auto speaker = speakerForLine(i);
        line->setSpeaker(speaker);
        // Passed on at each fill, so the lines follow a change of the row's own delegate.
        line->setDelegate(delegate());
        // Member lines take no selection; the main speaker's line shows the selected look.
        line->setIsSelected(speaker && speaker == main);
        if (speaker) {
            // A virtual call: the multichannel row puts the channel's name here instead of the
            // speaker's.
            line->setNameText(titleForSpeakerCellAtIndex(i));
            const auto volume = speaker->volume();
            line->setVolume(volume ? volume->currentLevel() : 0, volume ? volume->maxLevel() : 0);
            line->setMute(speaker->isMute());
            const auto info = speaker->remoteDeviceInfo();
            // An unset type counts as 0 and leaves the equalizer button available; types 3 and 5
            // hide it.
            const int type = info ? info->speakerType().value_or(0) : 0;
            line->eqButton()->setHidden(type == 5 || type == 3);
        }
        line->setGeometry(0, i * memberSpeakerCellHeight(), m_speakersTableView->width(), memberSpeakerCellHeight());
        // A child created after its parent is already on screen stays hidden until it is shown
        // explicitly.
        line->show();
        if (!same)
            m_memberLines.append(line);
    }
}

// Stacks the parts from top to bottom, with y carrying the next free position. Below the header a
// complete group uses 76 pixels and a waiting one the text height plus 30 if its Ungroup button is
// present; 4 more pixels then separate the member lines.
void ZQSpeakerGroupCell::resizeEvent(QResizeEvent *event)
{
    if (event)
        ZQSpeakerCell::resizeEvent(event);
    const int w = width();
    const bool complete = !m_group || m_group->status() == ZQSpeakerGroup::Complete;
    int y = kHeaderHeight;
    if (complete) {
        // The now-playing and volume part, with Edit and Ungroup beside the title.
        readyArea()->setGeometry(0, y, w, 76);
        // Set after the base class's layout so these narrower sizes win. In a row 320 wide the
        // title runs from 50 to 188, Edit from 192 to 250 and Ungroup from 254 to 312.
        titleLabel()->setGeometry(50, 4, qMax(20, w - 58 - 124), 20);
        artistLabel()->setGeometry(50, 24, qMax(20, w - 58 - 124), 18);
        m_editGroupButton->setGeometry(w - 128, 6, 58, 24);
        m_ungroupButton->setGeometry(w - 66, 6, 58, 24);
        y += 76;
    } else {
        // isHidden() reports the button's own flag, unlike isVisible(), which would also be false
        // while the row itself is not on screen.
        const int buttonHeight = m_emergencyUngroupButton->isHidden() ? 0 : 30;
        // At least as tall as the ready part, so a short text leaves the member lines where they
        // are when the status changes.
        const int waiting = qMax(m_busyLabelHeight, 76);
        m_groupWaitingControls->setGeometry(0, y, w, waiting + buttonHeight);
        m_groupingLabel->setGeometry(8, 0, w - 16, waiting);
        m_emergencyUngroupButton->setGeometry(kButtonsMargin, waiting, w - 2 * kButtonsMargin, 26);
        y += waiting + buttonHeight;
    }
    y += 4;
    // The member lines, then the input button at the row's foot.
    middleArea()->setGeometry(8, y, w - 16, m_tableViewHeight);
    m_speakersTableView->setGeometry(0, 0, w - 16, m_tableViewHeight);
    // Only the width follows the row; each line keeps the vertical position reloadMembers gave it.
    for (ZQSpeakerInGroupCellView *line : m_memberLines)
        line->setGeometry(0, line->y(), w - 16, memberSpeakerCellHeight());
}

ZQSpeakerMultichannelCell::ZQSpeakerMultichannelCell(QWidget *parent) : ZQSpeakerGroupCell(true, parent) {}

// Ignores case and matches whole names, so "FR" gives the text for Front Right. The text is
// translated on each call because the table holds just the keys.
QString ZQSpeakerMultichannelCell::channelTitle(const QString &channelType)
{
    static const struct
    {
        const char *channel;
        const char *key;
    } kChannels[] = {{"fr", QT_TRID_NOOP("Front Right")},   {"fl", QT_TRID_NOOP("Front Left")},
                     {"c", QT_TRID_NOOP("Center")},          {"rl", QT_TRID_NOOP("Surround Left")},
                     {"rr", QT_TRID_NOOP("Surround Right")}, {"front", QT_TRID_NOOP("Front")}};
    const QString lower = channelType.toLower();
    for (const auto &channel : kChannels)
        if (lower == QLatin1String(channel.channel))
            return qm::localized(channel.key);
    return QStringLiteral("");
}

QString ZQSpeakerMultichannelCell::titleForSpeakerCellAtIndex(int index) const
{
    const auto all = group() ? group()->allSpeakers() : QList<std::shared_ptr<ZQSpeaker>>();
    if (index < 0 || index >= all.size())
        return QStringLiteral("");
    // A speaker without surround information is looked up with an empty channel, which matches no
    // entry and leaves the line untitled.
    const auto surround = all.at(index)->surroundInfo();
    return channelTitle(surround ? surround->channelType() : QString());
}
