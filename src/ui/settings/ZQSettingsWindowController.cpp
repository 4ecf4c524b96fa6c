/*
 * Shows one setting for many speakers by swapping a few stored functions: the type picks how a
 * value is read and how a change is sent, and the row code calls whichever function is set. A
 * switch goes through rowSwitched to m_requestBlock; the answer comes back as a notification, and
 * redrawRows reads the speakers again. A row number indexes both m_tableView and m_speakers, so
 * the two must stay in step. The constructor only builds the window and sends the queries;
 * showSettingsWindowWithType must run before rows appear.
 */
#include "ui/settings/ZQSettingsWindowController.h"

#include "model/ZQRequestConstants.h"
#include "model/registry/ZQSpeakersManager.h"
#include "model/speaker/ZQRemoteDeviceInfo.h"
#include "model/speaker/ZQSpeaker.h"
#include "platform/Dispatch.h"
#include "platform/Resources.h"
#include "ui/platform/Color.h"
#include "ui/speakers/ZQSettingsCellView.h"
#include "ui/speakers/ZQSpeakerListDialogController.h"
#include "ui/widgets/ZQCustomSlider.h"
#include "ui/widgets/ZQWindow.h"

#include <QEvent>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QVBoxLayout>

namespace {

constexpr int kAllSpeakersWindowWidth = 480;
constexpr int kAllSpeakersWindowHeight = 400;

int allSpeakersTypeOf(const ZQSpeaker &speaker)
{
    // A speaker without device info, or with info that has no type, counts as 0. It therefore
    // matches neither 2 nor 3: it gets no type-specific query and is left out of window types 8
    // and 9.
    const auto info = speaker.remoteDeviceInfo();
    return info ? info->speakerType().value_or(0) : 0;
}

// A row's ground, the rows alternating between two light greys: the row views draw their texts
// and captions dark (the house's "listitem_bg" row images are dark, for light text).
class AllSpeakersRowGround : public QWidget
{
public:
    AllSpeakersRowGround(int row, QWidget *view) : m_color(row % 2 == 0 ? qm::ui::rgb255(245, 245, 245) : qm::ui::rgb255(232, 232, 232))
    {
        // Inside the list the row would take the list's text role; its labels keep their own colours.
        setBackgroundRole(QPalette::Window);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        // Adding the view to the layout makes it a child of this ground, which then owns it.
        // rowView relies on it being the only direct child widget.
        layout->addWidget(view);
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        Q_UNUSED(event);
        QPainter painter(this);
        painter.fillRect(rect(), m_color);
    }

private:
    QColor m_color;
};

// The parts every row kind has (its interface file's outlets).
ZQCustomSlider *allSpeakersSliderOf(QWidget *row)
{
    // The parts are found by object name and may be null, so callers test the result.
    return row ? row->findChild<ZQCustomSlider *>(QStringLiteral("slider")) : nullptr;
}

QLabel *allSpeakersLabelOf(QWidget *row, const char *name)
{
    return row ? row->findChild<QLabel *>(QString::fromLatin1(name)) : nullptr;
}

} // namespace

ZQSettingsWindowController::ZQSettingsWindowController(QObject *parent) : ZQShellComponent(parent)
{
    m_window = new ZQWindow;
    m_window->setObjectName(QStringLiteral("ZQSettingsWindowController"));
    setView(m_window);
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("contentView"));
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    m_tableView = new QListWidget(content);
    m_tableView->setObjectName(QStringLiteral("tableView"));
    m_tableView->setSelectionMode(QAbstractItemView::NoSelection);
    m_tableView->setFocusPolicy(Qt::NoFocus);
    m_tableView->setFrameShape(QFrame::NoFrame);
    QPalette palette = m_tableView->palette();
    // The area below the last row takes the same grey as the even rows.
    palette.setColor(QPalette::Base, qm::ui::rgb255(245, 245, 245));
    m_tableView->setPalette(palette);
    layout->addWidget(m_tableView);
    m_window->setContentView(content);
    // Installed once the table exists, because the filter can lead to reloadData, which uses it.
    m_window->installEventFilter(this);
    windowDidLoad();
}

ZQSettingsWindowController::~ZQSettingsWindowController()
{
    m_tokens.clear();
}

void ZQSettingsWindowController::windowDidLoad()
{
    m_window->customize();
    // The title bar's height is added so that the content keeps its 400.
    m_window->resize(kAllSpeakersWindowWidth, kAllSpeakersWindowHeight + m_window->titleBarHeight());
    updateSettings();
}

QString ZQSettingsWindowController::titleForType(int type)
{
    switch (type) {
    case 2: return QStringLiteral("Front LED");
    case 3: return QStringLiteral("Sound Feedback");
    case 4: return QStringLiteral("Software Auto Update");
    case 8: return QStringLiteral("Tethra Output");
    case 9: return QStringLiteral("Soundbar Network Standby");
    default: return QString();
    }
}

void ZQSettingsWindowController::updateSettings()
{
    // These go out at construction, before a type is chosen, so they cover the settings of every
    // type. The rows later read the results from the speaker objects.
    static const QLatin1String kAllSpeakersQueries[] = {kUICGetLed, kUICGetAudioUI, kUICGetAutoUpdate, kUICGetSoftwareVersion};
    for (const auto &speaker : ZQSpeakerListDialogController::speakers().speakersList()) {
        if (!speaker)
            continue;
        for (const QLatin1String query : kAllSpeakersQueries)
            speaker->performActionWithTemplateAndParams(QString(query));
        const int type = allSpeakersTypeOf(*speaker);
        if (type == 3)
            speaker->performActionWithTemplateAndParams(QString(kUICGetTethraOutput));
        if (type == 2)
            speaker->performActionWithTemplateAndParams(QString(kUICGetNetworkStandByMode));
    }
}

void ZQSettingsWindowController::showSettingsWindowWithType(int type)
{
    // All four functions are emptied before the type sets its own. Otherwise a type the switch
    // does not know would go on sending the command of the type shown before.
    m_speakerSWVersion = nullptr;
    m_tethraOutput = nullptr;
    m_requestBlock = nullptr;
    m_speakerValue = nullptr;
    m_windowType = type;
    auto sends = [](QLatin1String command) {
        // The command is captured by copy, since the returned function is called long after this
        // one has ended.
        return [command](const std::shared_ptr<ZQSpeaker> &speaker, const QString &value) {
            if (speaker)
                speaker->performActionWithTemplateAndParams(QString(command), {value});
        };
    };
    switch (type) {
    case 2:
        m_requestBlock = sends(kUICSetLed);
        m_speakerValue = [](const ZQSpeaker &speaker) { return speaker.frontLed(); };
        break;
    case 3:
        m_requestBlock = sends(kUICSetAudioUI);
        m_speakerValue = [](const ZQSpeaker &speaker) { return speaker.soundFeedback(); };
        break;
    case 4:
        // This type sends through the speaker's own autoUpdate(value) instead of a command
        // template.
        m_requestBlock = [](const std::shared_ptr<ZQSpeaker> &speaker, const QString &value) {
            if (speaker)
                speaker->autoUpdate(value);
        };
        m_speakerValue = [](const ZQSpeaker &speaker) { return speaker.autoUpdate(); };
        m_speakerSWVersion = [](const ZQSpeaker &speaker) { return speaker.softwareVersion(); };
        break;
    case 8:
        m_requestBlock = sends(kUICSetTethraOutput);
        // The output is a number; 0 reads as off (fixed) and any other value as on (variable).
        m_tethraOutput = [](const ZQSpeaker &speaker) { return speaker.tethraOutput() != 0; };
        break;
    case 9:
        m_requestBlock = sends(kUICSetNetworkStandByMode);
        m_speakerValue = [](const ZQSpeaker &speaker) { return speaker.networkStandByMode(); };
        break;
    default:
        // An unknown type leaves every function empty: the window still opens, with no title, its
        // switches read off and moving one sends nothing.
        break;
    }
    m_window->setWindowTitle(titleForType(type));
    // The functions and m_windowType must be set by now, since both calls below depend on them.
    // Activating the window afterwards reloads once more through eventFilter.
    observeAnswers();
    reloadData();
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

void ZQSettingsWindowController::observeAnswers()
{
    // Dropping the former observations first keeps a second showing from stacking another set of
    // handlers on the same names.
    m_tokens.clear();
    QList<QLatin1String> answers;
    switch (m_windowType) {
    case 2: answers = {kUICLedStatusNotification}; break;
    case 3: answers = {kUICSoundFeedbackNotification}; break;
    // Two names, because these rows show a switch and a version, and each has its own answer.
    case 4: answers = {kUICSoftwareAutoUpdateNotification, kUICsoftwareVersionNotification}; break;
    case 8: answers = {kUICTethraOutputNotification}; break;
    case 9: answers = {kUICNetworkStandByModeNotification}; break;
    default: break;
    }
    // A handler may still be waiting on the main queue when the window goes; the QPointer is then
    // null and nothing is drawn.
    QPointer<ZQSettingsWindowController> self(this);
    for (const QLatin1String name : answers)
        m_tokens.push_back(qm::NotificationCenter::defaultCenter().addObserver(
            QString(name), nullptr, &qm::mainQueue(), [self](const qm::Notification &) {
                if (self)
                    self->redrawRows();
            }));
}

QList<std::shared_ptr<ZQSpeaker>> ZQSettingsWindowController::speakersOfType() const
{
    QList<std::shared_ptr<ZQSpeaker>> list;
    for (const auto &speaker : ZQSpeakerListDialogController::speakers().speakersList()) {
        if (!speaker)
            continue;
        // Only types 8 and 9 filter; for the others both conditions are false and every non-null
        // speaker is listed.
        if ((m_windowType == 8 && allSpeakersTypeOf(*speaker) != 3) || (m_windowType == 9 && allSpeakersTypeOf(*speaker) != 2))
            continue;
        list.append(speaker);
    }
    return list;
}

void ZQSettingsWindowController::reloadData()
{
    const QList<std::shared_ptr<ZQSpeaker>> speakers = speakersOfType();
    // The row count is compared too, so that the table really holds one row for each speaker. The
    // pairs are compared in order: the same speakers in another order count as a change and
    // rebuild the rows.
    bool same = speakers.size() == m_speakers.size() && m_tableView->count() == m_speakers.size();
    for (int row = 0; same && row < speakers.size(); ++row)
        same = speakers.at(row)->isEqualToSpeaker(*m_speakers.at(row));
    // The snapshot is replaced even when the speakers compare equal, so that the rows read from
    // the objects now in the manager's list.
    m_speakers = speakers;
    // The same speakers keep their rows (a switch may be under the pointer): they only redraw.
    if (same) {
        redrawRows();
        return;
    }
    m_tableView->clear();
    for (int row = 0; row < m_speakers.size(); ++row) {
        // Constructing the item with the list as parent appends it, so its index equals `row`.
        auto *item = new QListWidgetItem(m_tableView);
        item->setFlags(Qt::ItemIsEnabled);
        item->setSizeHint(QSize(0, kRowHeight));
        m_tableView->setItemWidget(item, makeRow(row));
    }
    redrawRows();
}

QWidget *ZQSettingsWindowController::makeRow(int row)
{
    // Picks the row kind by type: 4 needs room for a version and 8 has its own view.
    QWidget *view = nullptr;
    if (m_windowType == 4)
        view = new ZQSettingsSoftwareVersionCellView;
    else if (m_windowType == 8)
        view = new ZQSettingsTethraCellView;
    else
        view = new ZQSettingsCellView;
    if (QLabel *on = allSpeakersLabelOf(view, "onLabel"))
        on->setText(m_windowType == 8 ? qm::localized("COM_BDP_SID_VARIABLE_TEXT") : qm::localized("OSD_ON"));
    if (QLabel *off = allSpeakersLabelOf(view, "offLabel"))
        off->setText(m_windowType == 8 ? qm::localized("COM_BDP_SID_FIXED_TEXT") : qm::localized("OSD_HP_MODE_OFF"));
    if (ZQCustomSlider *slider = allSpeakersSliderOf(view))
        connect(slider, &ZQCustomSlider::action, this, [this, row, slider] { rowSwitched(row, ZQSettingsToggle::isOn(slider)); });
    return new AllSpeakersRowGround(row, view);
}

QWidget *ZQSettingsWindowController::rowView(int row) const
{
    QListWidgetItem *item = m_tableView->item(row);
    QWidget *ground = item ? m_tableView->itemWidget(item) : nullptr;
    if (!ground)
        return nullptr;
    // Only direct children are searched, which gives the row view itself and not the labels inside
    // it.
    const auto children = ground->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
    return children.isEmpty() ? nullptr : children.first();
}

void ZQSettingsWindowController::fillRow(QWidget *view, const ZQSpeaker &speaker)
{
    // A function that is not set reads as off.
    const bool on = m_windowType == 8 ? (m_tethraOutput && m_tethraOutput(speaker)) : (m_speakerValue && m_speakerValue(speaker));
    // The two special kinds are tried before ZQSettingsCellView, so the order holds even if they
    // derive from it.
    if (auto *cell = qobject_cast<ZQSettingsSoftwareVersionCellView *>(view))
        cell->fill(speaker.name(), QString(), m_speakerSWVersion ? m_speakerSWVersion(speaker) : QString(), on);
    else if (auto *cell = qobject_cast<ZQSettingsTethraCellView *>(view))
        cell->fill(speaker.name(), QString(), on);
    else if (auto *cell = qobject_cast<ZQSettingsCellView *>(view))
        cell->fill(speaker.name(), QString(), on);
    if (QLabel *image = allSpeakersLabelOf(view, "speakerImage"))
        image->setPixmap(QPixmap::fromImage(speaker.nameIcon()));
    // Shown again on every fill, because a kept row may have had these parts hidden for a soundbar
    // under type 2. The hiding below has to come after it.
    resetSliderAndLabelsFor(view);
    // A soundbar has no front light: its row shows only icon and name.
    if (m_windowType == 2 && allSpeakersTypeOf(speaker) == 2)
        hideSliderAndLabelsFor(view);
}

void ZQSettingsWindowController::redrawRows()
{
    // Every row is refilled, whichever speaker answered.
    for (int row = 0; row < m_speakers.size(); ++row)
        if (QWidget *view = rowView(row); view && m_speakers.at(row))
            fillRow(view, *m_speakers.at(row));
}

void ZQSettingsWindowController::rowSwitched(int row, bool on)
{
    // The row must still be inside the current snapshot, and an unknown type has no function to
    // call.
    if (row < 0 || row >= m_speakers.size() || !m_requestBlock)
        return;
    // Switching on sends "on" for type 2 but "variable" for type 8. Nothing is stored here: the
    // row takes the speaker's own value at the next redraw.
    QString value = on ? QStringLiteral("on") : QStringLiteral("off");
    if (m_windowType == 8)
        value = on ? QStringLiteral("variable") : QStringLiteral("fixed");
    m_requestBlock(m_speakers.at(row), value);
}

void ZQSettingsWindowController::hideSliderAndLabelsFor(QWidget *row)
{
    // The casts give the braced list one element type, which a slider and two labels would not
    // have by themselves.
    for (QWidget *part : {static_cast<QWidget *>(allSpeakersSliderOf(row)), static_cast<QWidget *>(allSpeakersLabelOf(row, "onLabel")),
                          static_cast<QWidget *>(allSpeakersLabelOf(row, "offLabel"))})
        if (part)
            part->hide();
}

void ZQSettingsWindowController::resetSliderAndLabelsFor(QWidget *row)
{
    for (QWidget *part : {static_cast<QWidget *>(allSpeakersSliderOf(row)), static_cast<QWidget *>(allSpeakersLabelOf(row, "onLabel")),
                          static_cast<QWidget *>(allSpeakersLabelOf(row, "offLabel"))})
        if (part)
            part->show();
}

bool ZQSettingsWindowController::eventFilter(QObject *watched, QEvent *event)
{
    // Becoming the active window reloads the list.
    if (watched == m_window && event->type() == QEvent::WindowActivate && m_windowType != 0)
        reloadData();
    // The event is only watched: it goes on to the base class in every case.
    return ZQShellComponent::eventFilter(watched, event);
}

// ---- the window nothing opens

ZQSoftwareVersion::ZQSoftwareVersion(QObject *parent) : ZQShellComponent(parent)
{
    m_window = new ZQWindow;
    m_window->setObjectName(QStringLiteral("ZQSoftwareVersion"));
    // Only the look is applied; no content view is set.
    m_window->customize();
    setView(m_window);
}
