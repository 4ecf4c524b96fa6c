#include "ui/settings/ZQClockWindowController.h"

#include "model/content/ZQAlarm.h"
#include "model/registry/ZQSpeakersManager.h"
#include "model/speaker/ZQSpeaker.h"
#include "platform/Dispatch.h"
#include "platform/Resources.h"
#include "ui/platform/Color.h"
#include "ui/platform/NavigationStack.h"
#include "ui/settings/ZQAlarmFormatting.h"
#include "ui/speakers/ZQSpeakerListDialogController.h"
#include "ui/widgets/ViewCategories.h"
#include "ui/widgets/ZQCustomImageTextCellView.h"
#include "ui/widgets/ZQDayAlarmButton.h"
#include "ui/widgets/ZQWindow.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int kClockWindowWidth = 560;
constexpr int kClockWindowHeight = 360;

// The day labels' texts along their chain from Saturday.
constexpr const char *kClockDayNames[] = {QT_TRID_NOOP("Sat"), QT_TRID_NOOP("Sun"), QT_TRID_NOOP("Mon"),
                                          QT_TRID_NOOP("Tue"), QT_TRID_NOOP("Wed"), QT_TRID_NOOP("Thu"),
                                          QT_TRID_NOOP("Fri")};

} // namespace

// ---- table

ZQTableViewController::ZQTableViewController(QObject *parent) : QObject(parent)
{
    m_view = new QWidget;
    m_view->setObjectName(QStringLiteral("ZQTableViewController"));
    m_view->setAutoFillBackground(true);
    // A light table: black texts, and check boxes drawn for a light background.
    QPalette palette = m_view->palette();
    for (const QPalette::ColorRole role : {QPalette::Window, QPalette::Base})
        palette.setColor(role, Qt::white);
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text})
        palette.setColor(role, Qt::black);
    palette.setColor(QPalette::Button, qm::ui::rgb255(236, 236, 236));
    m_view->setPalette(palette);
    auto *column = new QVBoxLayout(m_view);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_tableView = new QListWidget(m_view);
    m_tableView->setObjectName(QStringLiteral("tableView"));
    m_tableView->setFrameShape(QFrame::NoFrame);
    m_tableView->setFocusPolicy(Qt::NoFocus);
    // Selecting a row does nothing.
    m_tableView->setSelectionMode(QAbstractItemView::NoSelection);
    column->addWidget(m_tableView, 1);
    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(12, 8, 12, 8);
    m_deleteButton = new QPushButton(qm::localized("PC_APP_MENU_SETTINGS_CLOCK_DELETEALARM"), m_view);
    m_deleteButton->setObjectName(QStringLiteral("deleteButton"));
    bar->addStretch(1);
    bar->addWidget(m_deleteButton);
    column->addLayout(bar);
    connect(m_deleteButton, &QPushButton::clicked, this, [this] { deleteAlarm(); });
    m_deleteButton->setEnabled(false);
}

ZQTableViewController::~ZQTableViewController()
{
    delete m_view.data();
}

QColor ZQTableViewController::dayColor(bool set)
{
    return set ? qm::ui::accentBlueColor() : QColor(Qt::black);
}

ZQAlarmRows *ZQTableViewController::rows() const
{
    return m_mainWindowController ? &m_mainWindowController->alarms() : nullptr;
}

ZQAlarmCellView *ZQTableViewController::cellView(int row) const
{
    QListWidgetItem *item = m_tableView->item(row);
    return item ? qobject_cast<ZQAlarmCellView *>(m_tableView->itemWidget(item)) : nullptr;
}

void ZQTableViewController::reloadTable()
{
    m_tableView->clear();
    ZQAlarmRows *alarms = rows();
    const int count = alarms ? alarms->count() : 0;
    for (int row = 0; row < count; ++row) {
        const auto alarm = alarms->alarm(row);
        auto *item = new QListWidgetItem(m_tableView);
        item->setSizeHint(QSize(0, kRowHeight));
        auto *cell = new ZQAlarmCellView;
        cell->setObjectName(QString::fromLatin1(kCellIdentifier));
        // Its labels draw in their own (window text) colours, not the list's text colour.
        cell->setBackgroundRole(QPalette::Window);
        const auto speaker = alarm->speaker();
        cell->speakerName()->setText(speaker ? speaker->name() : QString());
        cell->alarmTime()->setText(ZQAlarmFormatting::clockTimeText(alarm->hour(), alarm->minutes()));
        const uint32_t days = alarm->days();
        int bit = 0;
        for (QObject *link = cell->saturday(); link && bit < 7; ++bit) {
            auto *label = qobject_cast<ZQDayAlarmLabel *>(link);
            if (!label)
                break;
            label->setText(qm::localized(kClockDayNames[bit]));
            qm::ui::setTextColor(label, dayColor((days & (1u << bit)) != 0));
            link = label->nextLabel();
        }
        for (QLabel *label : {cell->speakerName(), cell->alarmTime()})
            qm::ui::setTextColor(label, Qt::black);
        cell->selectAlarm()->setChecked(alarms->isTicked(row));
        cell->enableButton()->setChecked(alarms->shownState(row));
        connect(cell->selectAlarm(), &QAbstractButton::clicked, this, [this, row] { selectAlarm(row); });
        connect(cell->enableButton(), &QAbstractButton::clicked, this, [this, row] { alarmOnOff(row); });
        m_tableView->setItemWidget(item, cell);
    }
    m_deleteButton->setEnabled(alarms && alarms->hasTicks());
}

void ZQTableViewController::alarmOnOff(int row)
{
    if (ZQAlarmRows *alarms = rows())
        alarms->requestSwitch(row);
    // On the next turn: the button that asked is still handling its click.
    QPointer<ZQTableViewController> self(this);
    qm::mainQueue().async([self] {
        if (self)
            self->reloadTable();
    });
}

void ZQTableViewController::selectAlarm(int row)
{
    ZQAlarmRows *alarms = rows();
    if (!alarms)
        return;
    alarms->toggleTick(row);
    if (ZQAlarmCellView *cell = cellView(row))
        cell->selectAlarm()->setChecked(alarms->isTicked(row));
    m_deleteButton->setEnabled(alarms->hasTicks());
}

void ZQTableViewController::deleteAlarm()
{
    m_deleteButton->setEnabled(false);
    if (ZQAlarmRows *alarms = rows())
        alarms->deleteTicked();
    QPointer<ZQTableViewController> self(this);
    qm::mainQueue().async([self] {
        if (self)
            self->reloadTable();
    });
}

// ---- window

ZQClockWindowController::ZQClockWindowController(QObject *parent) : ZQShellComponent(parent)
{
    m_window = new ZQWindow;
    m_window->setObjectName(QStringLiteral("ZQClockWindowController"));
    setView(m_window);
    windowDidLoad();
}

ZQClockWindowController::~ZQClockWindowController()
{
    m_feed.reset();
    m_tableViewController.reset();
}

void ZQClockWindowController::windowDidLoad()
{
    m_window->customize();
    m_window->setWindowTitle(QStringLiteral("Alarm"));
    m_feed = std::make_unique<ZQAlarmRowsFeed>(
        m_rows, [] { return ZQSpeakerListDialogController::speakers().speakersList(); }, [this] {
            if (m_tableViewController)
                m_tableViewController->reloadTable();
        });
    getAlarmListForSpeakers();
    m_tableViewController = std::make_unique<ZQTableViewController>();
    m_tableViewController->setMainWindowController(this);
    m_navigationController = new qm::ui::NavigationStack;
    m_navigationController->setObjectName(QStringLiteral("navigationController"));
    m_navigationController->setRootView(m_tableViewController->view());
    m_tableViewController->setNavigationController(m_navigationController);
    m_window->setContentView(m_navigationController);
    m_window->resize(kClockWindowWidth, kClockWindowHeight + m_window->titleBarHeight());
    m_tableViewController->reloadTable();
}

void ZQClockWindowController::getAlarmListForSpeakers()
{
    m_feed->getAlarmListForSpeakers();
}

void ZQClockWindowController::showClockWindow()
{
    // Closing the window ends the run; the shell drops this controller afterwards.
    m_window->runModal();
}
