/*
 * Shows a modal window with one row per speaker and its sleep timer state, and lets a click on a
 * row open a pop-over that starts, pauses or turns off that speaker's timer. The window controller
 * builds the list, the list controller takes a snapshot of the speakers and draws the rows, and
 * one content controller is refilled for whichever row was clicked before its pop-over shows.
 * Changes go from the pop-over straight to the speaker; the rows are not edited but redrawn when a
 * notification arrives. The list registers its observers before it asks the speakers for their
 * state, so no answer can slip past.
 */
#include "ui/settings/ZQSpeakerSleepTimerWindowController.h"
#include "ui/settings/ZQSleepTimerControls.h"

#include "model/ZQRequestConstants.h"
#include "model/ZQSpeakerLink.h"
#include "model/registry/ZQSpeakersManager.h"
#include "model/speaker/ZQSpeaker.h"
#include "platform/Dispatch.h"
#include "platform/Resources.h"
#include "ui/platform/ArrowlessPopover.h"
#include "ui/platform/Color.h"
#include "ui/platform/Images.h"
#include "ui/speakers/ZQSettingsCellView.h"
#include "ui/widgets/ViewCategories.h"
#include "ui/widgets/ZQCommonButton.h"
#include "ui/widgets/ZQCustomSlider.h"
#include "ui/widgets/ZQInputLimits.h"
#include "ui/widgets/ZQWindow.h"

#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int kSleepListWidth = 420;
constexpr int kSleepListHeight = 360;
constexpr int kSleepPopoverWidth = 260;
constexpr int kSleepPopoverStepSize = 24;

// The installed speaker directory (the tests' registry), else the process's manager.
ZQSpeakersManager &sleepListSpeakersManager()
{
    // The cast gives null both when nothing is installed and when the directory is of another
    // type; either way the shared manager is used. It is looked up on each call, so a directory
    // installed later is picked up by the next reload.
    if (auto *installed = dynamic_cast<ZQSpeakersManager *>(ZQSpeakerDirectory::shared()))
        return *installed;
    return ZQSpeakersManager::sharedInstance();
}

} // namespace

// ---- row

ZQSpeakerSleepTimerCellView::ZQSpeakerSleepTimerCellView(QWidget *parent)
    : QWidget(parent), m_imageView(new QLabel(this)), m_textField(new QLabel(this)),
      m_speakerSleepTimerStatusLabel(new QLabel(this))
{
    setObjectName(QStringLiteral("ZQSpeakerSleepTimerCellView"));
    // The fixed height matches the layout below: 6 px margin, 32 px icon and 6 px margin make 44.
    // Change one and the others have to follow.
    setFixedHeight(kHeight);
    m_imageView->setObjectName(QStringLiteral("imageView"));
    m_imageView->setFixedSize(32, 32);
    m_imageView->setScaledContents(true);
    m_textField->setObjectName(QStringLiteral("textField"));
    m_speakerSleepTimerStatusLabel->setObjectName(QStringLiteral("speakerSleepTimerStatusLabel"));
    for (QLabel *label : {m_textField, m_speakerSleepTimerStatusLabel}) {
        // Names come from the speakers, so a name such as "<b>Den" has to show as typed and not be
        // read as markup.
        label->setTextFormat(Qt::PlainText);
        qm::ui::setTextColor(label, Qt::white);
    }
    m_speakerSleepTimerStatusLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Clicks go to the list.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 6, 16, 6);
    row->addWidget(m_imageView);
    // The stretch of 1 gives the name all spare width, which pushes the status against the right
    // margin.
    row->addWidget(m_textField, 1);
    row->addWidget(m_speakerSleepTimerStatusLabel);
}

void ZQSpeakerSleepTimerCellView::setBackgroundImage(const QString &name)
{
    m_background = qm::ui::imageNamed(name);
    update();
}

void ZQSpeakerSleepTimerCellView::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event);
    QPainter painter(this);
    // The image is stretched to the row's full size; with a null image nothing is painted and the
    // list's own background shows through.
    if (!m_background.isNull())
        painter.drawImage(rect(), m_background);
}

// ---- pop-over content

ZQSpeakerSleepTimerContentViewController::ZQSpeakerSleepTimerContentViewController(QObject *parent) : QObject(parent)
{
    m_view = new QWidget;
    m_view->setObjectName(QStringLiteral("ZQSpeakerSleepTimerContentViewController"));
    m_view->setFixedWidth(kSleepPopoverWidth);
    m_view->setAutoFillBackground(true);
    QPalette palette = m_view->palette();
    palette.setColor(QPalette::Window, qm::ui::rgb255(235, 235, 235));
    m_view->setPalette(palette);
    auto *column = new QVBoxLayout(m_view);
    column->setContentsMargins(16, 12, 16, 12);

    auto *switchRow = new QHBoxLayout;
    m_offLabel = ZQSleepTimerControls::caption(m_view, "offLabel");
    m_onLabel = ZQSleepTimerControls::caption(m_view, "onLabel");
    m_slider = new ZQCustomSlider(m_view);
    m_slider->setObjectName(QStringLiteral("slider"));
    m_slider->setFixedSize(60, 24);
    ZQSettingsToggle::customize(m_slider);
    switchRow->addStretch(1);
    switchRow->addWidget(m_offLabel);
    switchRow->addWidget(m_slider);
    switchRow->addWidget(m_onLabel);
    switchRow->addStretch(1);
    column->addLayout(switchRow);

    // The minute controls are direct children of this widget, apart from the switch, because
    // setSubViewsEnabled enables and disables exactly the direct children. A control put in a
    // nested container would be reached only through that container.
    m_onOffView = new QWidget(m_view);
    m_onOffView->setObjectName(QStringLiteral("onOffView"));
    auto *minutesRow = new QHBoxLayout(m_onOffView);
    minutesRow->setContentsMargins(0, 0, 0, 0);
    m_downButton = new QPushButton(QStringLiteral("-"), m_onOffView);
    m_downButton->setObjectName(QStringLiteral("downButton"));
    m_upButton = new QPushButton(QStringLiteral("+"), m_onOffView);
    m_upButton->setObjectName(QStringLiteral("upButton"));
    for (QPushButton *button : {m_downButton, m_upButton}) {
        button->setFixedSize(kSleepPopoverStepSize, kSleepPopoverStepSize);
        // Without focus on the step buttons, a click on them leaves the keyboard in the minutes
        // field.
        button->setFocusPolicy(Qt::NoFocus);
    }
    m_speakerSleepTimerLabel = new QLineEdit(m_onOffView);
    m_speakerSleepTimerLabel->setObjectName(QStringLiteral("speakerSleepTimerLabel"));
    m_speakerSleepTimerLabel->setValidator(new OnlyIntegerValueFormatter(m_speakerSleepTimerLabel));
    m_speakerSleepTimerLabel->setAlignment(Qt::AlignCenter);
    m_speakerSleepTimerLabel->setFixedWidth(48);
    m_minLabel = ZQSleepTimerControls::caption(m_onOffView, "minLabel");
    m_buttonStart = new ZQCommonButton(m_onOffView);
    m_buttonStart->setObjectName(QStringLiteral("buttonStart"));
    m_buttonStart->setMinimumWidth(80);
    minutesRow->addWidget(m_downButton);
    minutesRow->addWidget(m_speakerSleepTimerLabel);
    minutesRow->addWidget(m_upButton);
    minutesRow->addWidget(m_minLabel);
    minutesRow->addStretch(1);
    minutesRow->addWidget(m_buttonStart);
    column->addWidget(m_onOffView);

    m_onLabel->setText(qm::localized("OSD_ON"));
    m_offLabel->setText(qm::localized("OSD_HP_MODE_OFF"));
    m_minLabel->setText(qm::localized("COM_TV_SID_MIN"));
    // The step buttons change only the text of the field; the speaker hears of the new minutes
    // when the start button is clicked.
    connect(m_upButton, &QPushButton::clicked, this, [this] { increaseSleepTimer(); });
    connect(m_downButton, &QPushButton::clicked, this, [this] { descreaseSleepTimer(); });
    connect(m_buttonStart, &QPushButton::clicked, this, [this] { changeSleepTimer(); });
    connect(m_slider, &ZQCustomSlider::action, this, [this] { switchClick(); });
    // The pop-over takes the content's own size.
    m_view->resize(m_view->sizeHint());
}

// Deletes the view only while it has no parent. If the list's view has already taken it down, the
// QPointer is null and nothing is deleted twice.
ZQSpeakerSleepTimerContentViewController::~ZQSpeakerSleepTimerContentViewController()
{
    // The pop-over owns the view once it shows it.
    if (m_view && !m_view->parentWidget())
        delete m_view.data();
}

int ZQSpeakerSleepTimerContentViewController::minutes() const
{
    // toInt() gives 0 for an empty or unreadable field, which becomes 1; a typed 200 becomes 90.
    return std::clamp(m_speakerSleepTimerLabel->text().toInt(), 1, kMinutesMaximum);
}

void ZQSpeakerSleepTimerContentViewController::increaseSleepTimer()
{
    const int value = m_speakerSleepTimerLabel->text().toInt();
    // Works on the raw field, not on minutes(): an empty field counts as 0 and steps to 1, 89
    // steps to 90, and at 90 the click does nothing.
    if (value + 1 <= kMinutesMaximum)
        commitSleepTime(value + 1);
}

void ZQSpeakerSleepTimerContentViewController::descreaseSleepTimer()
{
    const int value = m_speakerSleepTimerLabel->text().toInt();
    // Stops at 1, so stepping down never reaches 0; ending the timer is the switch's job.
    if (value > 1)
        commitSleepTime(value - 1);
}

void ZQSpeakerSleepTimerContentViewController::commitSleepTime(int minutes)
{
    m_speakerSleepTimerLabel->setText(ZQSleepTimerControls::minutesText(minutes));
}

void ZQSpeakerSleepTimerContentViewController::changeSleepTimer()
{
    // Typed minutes are kept to what the speaker takes, as on the settings page.
    const int value = minutes();
    // Writes the clamped value back, so the field agrees with what is sent.
    commitSleepTime(value);
    // The speaker is held weakly and may have gone while the pop-over was open; then nothing is
    // sent and the pop-over just closes. The speaker takes seconds, so 15 minutes go out as 900.
    // The choice between the two calls uses the speaker's option at the time of the click, which
    // may differ from the one the button's title was made from.
    if (const auto target = speaker()) {
        if (ZQSleepTimerControls::startsOnConfirm(target->sleepOption()))
            target->startSleepTimer(double(value) * 60);
        else
            target->pauseSpeaker(double(value) * 60);
    }
    closePopover();
}

void ZQSpeakerSleepTimerContentViewController::closePopover()
{
    if (m_popoverController)
        m_popoverController->close();
}

// Sets the switch, its captions and the minute controls together from a known state; selectRow
// uses it to fill the pop-over.
void ZQSpeakerSleepTimerContentViewController::setSwitchState(bool on)
{
    ZQSettingsToggle::setOn(m_slider, m_onLabel, m_offLabel, on);
    ZQSleepTimerControls::colorSwitchCaptions(m_offLabel, m_onLabel, on);
    setSubViewsEnabled(on);
}

void ZQSpeakerSleepTimerContentViewController::switchClick()
{
    // The switch itself has already moved here, so only the captions and the minute controls have
    // to follow it.
    const bool on = ZQSettingsToggle::isOn(m_slider);
    ZQSleepTimerControls::colorSwitchCaptions(m_offLabel, m_onLabel, on);
    setSubViewsEnabled(on);
    // Switching on only unlocks the minutes; the timer is started by the button. Switching off
    // acts at once, but only on a speaker whose timer is running, so flipping the switch on and
    // back off on an idle speaker sends nothing.
    if (on)
        return;
    if (const auto target = speaker(); target && ZQSleepTimerControls::isRunning(target->sleepOption()))
        target->turnOffSpeaker(0);
}

void ZQSpeakerSleepTimerContentViewController::setSubViewsEnabled(bool on)
{
    // The slider lives outside m_onOffView and so stays usable; if it were disabled too, the timer
    // could not be switched on again from here.
    for (QWidget *child : m_onOffView->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        child->setEnabled(on);
    ZQSleepTimerControls::colorMinutes(m_speakerSleepTimerLabel, m_minLabel, on);
}

// ---- list

ZQSpeakerSleepTimerViewController::ZQSpeakerSleepTimerViewController(QObject *parent)
    : QObject(parent), m_contentViewController(std::make_unique<ZQSpeakerSleepTimerContentViewController>())
{
    m_view = new QWidget;
    m_view->setObjectName(QStringLiteral("ZQSpeakerSleepTimerViewController"));
    auto *column = new QVBoxLayout(m_view);
    column->setContentsMargins(0, 0, 0, 0);
    m_tableView = new QListWidget(m_view);
    m_tableView->setObjectName(QStringLiteral("tableView"));
    m_tableView->setFrameShape(QFrame::NoFrame);
    m_tableView->setFocusPolicy(Qt::NoFocus);
    m_tableView->setSelectionMode(QAbstractItemView::SingleSelection);
    QPalette palette = m_tableView->palette();
    palette.setColor(QPalette::Base, qm::ui::darkListColor());
    m_tableView->setPalette(palette);
    column->addWidget(m_tableView);
    // The row number is worked out at click time, and selectRow checks it again before using it.
    connect(m_tableView, &QListWidget::itemClicked, this,
            [this](QListWidgetItem *item) { selectRow(item ? m_tableView->row(item) : -1); });

    // One pop-over and one content view serve all rows. The list's view is passed as the
    // pop-over's owner, which the destructor relies on.
    m_popover = new qm::ui::ArrowlessPopover(m_contentViewController->view(), m_view);
    m_popover->setObjectName(QStringLiteral("popover"));
    m_popover->setPosition(qm::ui::ArrowlessPopover::RightOfPoint);
    // Beside its row, and whole inside the window: the rows span the window's width.
    m_popover->setKeepsInsideWindow(true);
    m_popover->setClosesWhenResignsKey(true);
    m_popover->setBorderWidth(1);
    m_popover->setBorderColor(qm::ui::rgb255(122, 126, 131));
    m_popover->setBackgroundColor(qm::ui::rgb255(235, 235, 235));

    // The callbacks hold a QPointer, not this, because a block may still be waiting on the main
    // queue when the controller is destroyed.
    QPointer<ZQSpeakerSleepTimerViewController> self(this);
    auto &center = qm::NotificationCenter::defaultCenter();
    for (const QString &name :
         {QString(kZQSpeakerListDidUpdate), QString(kUICSleepTimeNotification), QString(kUICSleepTimeEventNotification)}) {
        // The three notifications share one handler, since a changed list and a timer answer both
        // lead to a full redraw. The tokens must be kept for as long as the list wants to hear of
        // them.
        m_tokens.push_back(center.addObserver(name, nullptr, &qm::mainQueue(), [self](const qm::Notification &) {
            if (self)
                self->speakerListDidChange();
        }));
    }
    // Rows are drawn first with what is already known, then the speakers are asked; their answers
    // redraw the rows later.
    reloadData();
    getSleepTimerStatus();
}

ZQSpeakerSleepTimerViewController::~ZQSpeakerSleepTimerViewController()
{
    // Observers go first, so no notification reaches a list that is being taken apart. The content
    // controller is a member and is destroyed after this body, when its view has gone with the
    // list's view.
    m_tokens.clear();
    if (m_popover)
        m_popover->close();
    // The pop-over and the content view it holds go with the list's view.
    delete m_view.data();
}

QString ZQSpeakerSleepTimerViewController::statusText(const QString &option, double seconds)
{
    // Whole minutes, rounded down: 599 seconds show as 9, and anything under a minute as 0.
    if (ZQSleepTimerControls::isRunning(option))
        return QStringLiteral("%1 %2").arg(qint64(seconds) / 60).arg(qm::localized("COM_TV_SID_MIN"));
    if (option == QLatin1String("off"))
        return qm::localized("OSD_HP_MODE_OFF");
    // A null string, unlike an empty one, tells reloadData to keep the row's earlier text.
    return QString();
}

QString ZQSpeakerSleepTimerViewController::popoverMinutesText(const QString &option, double seconds)
{
    // A speaker that has not answered yet shows as off.
    if (!ZQSleepTimerControls::isRunning(option))
        return QStringLiteral("15");
    // Rounded down and never negative: 754 seconds give 12, 59 give 0. A 0 shown here still
    // becomes 1 if the button is clicked, as minutes() clamps it.
    return ZQSleepTimerControls::minutesText(long(std::max<qint64>(0, qint64(seconds) / 60)));
}

void ZQSpeakerSleepTimerViewController::getSleepTimerStatus()
{
    // Only sends the questions; nothing is returned or waited for here.
    for (const auto &speaker : sleepListSpeakersManager().speakersList())
        if (speaker)
            speaker->performActionWithTemplateAndParams(QString(kUICGetSleepTimer));
}

void ZQSpeakerSleepTimerViewController::speakerListDidChange()
{
    // Several speakers may answer in a burst, so the first notification queues one reload and the
    // rest are dropped until it runs. Ten answers before the queue gets its turn cost one redraw.
    if (m_reloadQueued)
        return;
    m_reloadQueued = true;
    QPointer<ZQSpeakerSleepTimerViewController> self(this);
    qm::mainQueue().async([self] {
        if (!self)
            return;
        // Cleared before the reload, so a change reported during it queues another one and isn't
        // lost.
        self->m_reloadQueued = false;
        self->reloadData();
    });
}

void ZQSpeakerSleepTimerViewController::reloadData()
{
    // A row keeps its status text when its speaker has not answered yet.
    QHash<QString, QString> previous;
    // Must run before m_speakers and the table are cleared, as it pairs the old snapshot with the
    // old rows. Texts are keyed by IP address, not row number, because speakers may have moved,
    // joined or left.
    for (int row = 0; row < m_speakers.size(); ++row)
        if (ZQSpeakerSleepTimerCellView *cell = cellView(row))
            previous.insert(m_speakers.at(row)->ipAddress(), cell->speakerSleepTimerStatusLabel()->text());
    m_speakers.clear();
    // Null entries are skipped so that snapshot index and row number stay equal, which cellView
    // and selectRow count on.
    for (const auto &speaker : sleepListSpeakersManager().speakersList())
        if (speaker)
            m_speakers.append(speaker);
    m_tableView->clear();
    for (int row = 0; row < m_speakers.size(); ++row) {
        const auto &speaker = m_speakers.at(row);
        auto *item = new QListWidgetItem(m_tableView);
        item->setSizeHint(QSize(0, ZQSpeakerSleepTimerCellView::kHeight));
        auto *cell = new ZQSpeakerSleepTimerCellView;
        // Backgrounds alternate: rows 0, 2, 4 take the first image, rows 1, 3, 5 the second.
        cell->setBackgroundImage(row % 2 == 0 ? QStringLiteral("listitem_bg_01") : QStringLiteral("listitem_bg_02"));
        cell->setSpeaker(speaker);
        cell->imageView()->setPixmap(QPixmap::fromImage(speaker->nameIcon()));
        cell->textField()->setText(speaker->name());
        const QString status = statusText(speaker->sleepOption(), speaker->sleepTime());
        // A speaker with no known state and no earlier row gets an empty status, as the hash
        // returns a default string for a missing key.
        cell->speakerSleepTimerStatusLabel()->setText(status.isNull() ? previous.value(speaker->ipAddress()) : status);
        // The list takes ownership of the cell, so the next clear() disposes of it.
        m_tableView->setItemWidget(item, cell);
    }
}

ZQSpeakerSleepTimerCellView *ZQSpeakerSleepTimerViewController::cellView(int row) const
{
    // item() returns null for a row out of range, so callers may pass any number and get null
    // back.
    QListWidgetItem *item = m_tableView->item(row);
    return item ? qobject_cast<ZQSpeakerSleepTimerCellView *>(m_tableView->itemWidget(item)) : nullptr;
}

void ZQSpeakerSleepTimerViewController::selectRow(int row)
{
    // Row -1, a row past the snapshot and a cell whose speaker has gone all end in the same way:
    // the selection is cleared and no pop-over opens.
    ZQSpeakerSleepTimerCellView *cell = row >= 0 && row < m_speakers.size() ? cellView(row) : nullptr;
    const auto speaker = cell ? cell->speaker() : nullptr;
    if (!speaker) {
        m_tableView->clearSelection();
        return;
    }
    // The content is shared between rows, so speaker, minutes, switch and button title must all be
    // set before the pop-over shows, or it would still carry the last row's values.
    ZQSpeakerSleepTimerContentViewController *content = m_contentViewController.get();
    content->setSpeaker(speaker);
    content->setPopoverController(m_popover);
    const QString option = speaker->sleepOption();
    content->speakerSleepTimerLabel()->setText(popoverMinutesText(option, speaker->sleepTime()));
    // No answer yet counts as off: the switch off, and a button that starts.
    content->setSwitchState(ZQSleepTimerControls::isRunning(option));
    content->buttonStart()->setTitle(ZQSleepTimerControls::startsOnConfirm(option) ? qm::localized("Started")
                                                                                  : qm::localized("Paused"));
    // Beside the row's right edge, at its middle.
    QWidget *window = m_tableView->window();
    // The item's rectangle is in viewport coordinates, scrolling included; the pop-over wants a
    // point in the window, hence the mapping.
    const QRect rect = m_tableView->visualItemRect(m_tableView->item(row));
    const QPoint point = m_tableView->viewport()->mapTo(window, QPoint(rect.right(), rect.center().y()));
    m_popover->showAtPoint(point, window);
    // Clicking the same row again opens the pop-over again.
    m_tableView->clearSelection();
}

// ---- window

ZQSpeakerSleepTimerWindowController::ZQSpeakerSleepTimerWindowController(QObject *parent) : ZQShellComponent(parent)
{
    m_window = new ZQWindow;
    m_window->setObjectName(QStringLiteral("ZQSpeakerSleepTimerWindowController"));
    setView(m_window);
    windowDidLoad();
}

ZQSpeakerSleepTimerWindowController::~ZQSpeakerSleepTimerWindowController()
{
    // Drops the list and its observers before the base class is torn down.
    m_speakerSleepTimerViewController.reset();
}

void ZQSpeakerSleepTimerWindowController::windowDidLoad()
{
    m_window->setWindowTitle(qm::localized("COM_SID_SLEEP_TIMER"));
    customizedWindow()->customize();
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("contentView"));
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    m_window->setContentView(content);
    // The title bar is added on top, so the list keeps its full 360 px of height.
    m_window->resize(kSleepListWidth, kSleepListHeight + m_window->titleBarHeight());
}

void ZQSpeakerSleepTimerWindowController::loadSleepWindow()
{
    // A second call keeps the list that is already there; without this check another one would be
    // added below it.
    if (m_speakerSleepTimerViewController)
        return;
    m_speakerSleepTimerViewController = std::make_unique<ZQSpeakerSleepTimerViewController>();
    m_window->contentView()->layout()->addWidget(m_speakerSleepTimerViewController->view());
}

void ZQSpeakerSleepTimerWindowController::showSleepWindow()
{
    loadSleepWindow();
    // Closing the window ends the run; the shell drops this controller afterwards.
    m_window->runModal();
}
