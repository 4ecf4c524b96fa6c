/*
 * Shows alarms as a table in a modal window, where the user can tick, switch, delete and add them.
 * The window controller owns the rows, the feed that updates them and the table's controller,
 * which reaches the rows through its back pointer. Clicks change the rows first; the cells are
 * then rebuilt or patched from them, and a feed update rebuilds them too. The feed is made before
 * the table, so its callback has to cope with there being no table yet. An editor for a new alarm
 * is held until its window closes and deleted a turn later.
 */
#include "ui/settings/ZQClockWindowController.h"

#include "model/content/ZQAlarm.h"
#include "model/registry/ZQSpeakersManager.h"
#include "model/speaker/ZQSpeaker.h"
#include "platform/Dispatch.h"
#include "platform/Log.h"
#include "platform/Resources.h"
#include "ui/platform/Anchors.h"
#include "ui/platform/Color.h"
#include "ui/platform/Fonts.h"
#include "ui/platform/NavigationStack.h"
#include "ui/platform/WindowNotifications.h"
#include "ui/settings/ZQAlarmFormatting.h"
#include "ui/settings/ZQAlarmWindowRoles.h"
#include "ui/speakers/ZQSpeakerListDialogController.h"
#include "ui/widgets/ViewCategories.h"
#include "ui/widgets/ZQCustomImageTextCellView.h"
#include "ui/widgets/ZQDayAlarmButton.h"
#include "ui/widgets/ZQWindow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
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
    // Made without a parent and watched by a QPointer: a widget that takes it in may destroy it
    // first, and the destructor's delete then acts on null, which does nothing.
    m_view = new QWidget;
    m_view->setObjectName(QStringLiteral("ZQTableViewController"));
    m_view->setAutoFillBackground(true);
    // The dark look of the other alarm windows: white texts on the list's dark grey.
    QPalette palette = m_view->palette();
    for (const QPalette::ColorRole role : {QPalette::Window, QPalette::Base})
        palette.setColor(role, qm::ui::darkListColor());
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text})
        palette.setColor(role, Qt::white);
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
    // As the alarm window, an empty list says that no alarm is set.
    m_noAlarmsText = new QLabel(qm::localized("HTS_SID_NO_ALAMS_SET"), m_tableView->viewport());
    m_noAlarmsText->setObjectName(QStringLiteral("noAlarmsText"));
    m_noAlarmsText->setTextFormat(Qt::PlainText);
    m_noAlarmsText->setFont(qm::ui::regularGuiFont(14));
    m_noAlarmsText->setAlignment(Qt::AlignCenter);
    m_noAlarmsText->setAttribute(Qt::WA_TransparentForMouseEvents);
    qm::ui::fill(m_tableView->viewport(), m_noAlarmsText);
    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(12, 8, 12, 8);
    m_addButton = new QPushButton(qm::localized("HTS_ADD_ALARM"), m_view);
    m_addButton->setObjectName(QStringLiteral("addButton"));
    m_deleteButton = new QPushButton(qm::localized("PC_APP_MENU_SETTINGS_CLOCK_DELETEALARM"), m_view);
    m_deleteButton->setObjectName(QStringLiteral("deleteButton"));
    // The application's own buttons, in the application's palette rather than the table's.
    for (QPushButton *button : {m_addButton, m_deleteButton})
        button->setPalette(QApplication::palette());
    bar->addWidget(m_addButton);
    bar->addStretch(1);
    bar->addWidget(m_deleteButton);
    connect(m_addButton, &QPushButton::clicked, this, [this] {
        if (m_mainWindowController)
            m_mainWindowController->addAlarmWindow();
    });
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
    return set ? qm::ui::accentBlueColor() : qm::ui::rgb255(150, 150, 150);
}

// Null before setMainWindowController has run and after the controller is gone, so each caller
// tests it.
ZQAlarmRows *ZQTableViewController::rows() const
{
    return m_mainWindowController ? &m_mainWindowController->alarms() : nullptr;
}

ZQAlarmCellView *ZQTableViewController::cellView(int row) const
{
    QListWidgetItem *item = m_tableView->item(row);
    return item ? qobject_cast<ZQAlarmCellView *>(m_tableView->itemWidget(item)) : nullptr;
}

// Rebuilds the whole list. clear() destroys the cells with their buttons, so this must not run
// inside a click of one of them, and a pointer from cellView is stale afterwards. Ticks and switch
// states outlive the rebuild because ZQAlarmRows holds them, not the widgets.
void ZQTableViewController::reloadTable()
{
    m_tableView->clear();
    ZQAlarmRows *alarms = rows();
    const int count = alarms ? alarms->count() : 0;
    for (int row = 0; row < count; ++row) {
        const auto alarm = alarms->alarm(row);
        // An item made with the list as its parent appends itself, which keeps list row and rows
        // index equal.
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
        // Follows the cell's label chain from Saturday, one bit a day: days = 5 (binary 101)
        // colours Sat and Mon as set. The limit of 7 keeps the index inside kClockDayNames,
        // however long the chain is.
        for (QObject *link = cell->saturday(); link && bit < 7; ++bit) {
            auto *label = qobject_cast<ZQDayAlarmLabel *>(link);
            if (!label)
                break;
            label->setText(qm::localized(kClockDayNames[bit]));
            qm::ui::setTextColor(label, dayColor((days & (1u << bit)) != 0));
            link = label->nextLabel();
        }
        for (QLabel *label : {cell->speakerName(), cell->alarmTime()})
            qm::ui::setTextColor(label, Qt::white);
        // Light boxes with dark marks, plain to see on the dark rows.
        for (QAbstractButton *box : {cell->selectAlarm(), cell->enableButton()}) {
            QPalette boxPalette = box->palette();
            boxPalette.setColor(QPalette::Base, qm::ui::rgb255(235, 235, 235));
            boxPalette.setColor(QPalette::Text, Qt::black);
            box->setPalette(boxPalette);
        }
        // setChecked does not emit clicked, so filling in the states does not call the handlers
        // below.
        cell->selectAlarm()->setChecked(alarms->isTicked(row));
        cell->enableButton()->setChecked(alarms->shownState(row));
        // The handlers keep the row number they were made with, so a change in the order or number
        // of rows needs a reloadTable before the next click.
        connect(cell->selectAlarm(), &QAbstractButton::clicked, this, [this, row] { selectAlarm(row); });
        connect(cell->enableButton(), &QAbstractButton::clicked, this, [this, row] { alarmOnOff(row); });
        m_tableView->setItemWidget(item, cell);
    }
    m_deleteButton->setEnabled(alarms && alarms->hasTicks());
    m_noAlarmsText->setVisible(count == 0);
}

// The click has already flipped the button on screen; the reload then sets it to whatever
// shownState gives after the request.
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

// Patches the one cell instead of rebuilding, so it can run within the click of the box itself.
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
    // Off before the rows change, so a second click cannot ask for the deletion again; the reload
    // a turn later turns it on only if ticks remain.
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

ZQClockWindowController::ZQClockWindowController(const ZQShellClassRegistry *classes, QObject *parent)
    : ZQShellComponent(parent), m_classes(classes ? classes : &sharedShellClassRegistry())
{
    m_window = new ZQWindow;
    m_window->setObjectName(QStringLiteral("ZQClockWindowController"));
    setView(m_window);
    windowDidLoad();
}

// The close observer goes first, so that an editor window closing during teardown does not come
// back into windowWillClose. The editor loses its delegate before it is destroyed, and the feed
// goes before the table because its callback uses the table through a bare this.
ZQClockWindowController::~ZQClockWindowController()
{
    m_windowCloseToken.reset();
    if (auto *editor = dynamic_cast<ZQEditAlarmRole *>(m_editAlarmViewController.get()))
        editor->setDelegate(nullptr);
    m_editAlarmViewController.reset();
    m_feed.reset();
    m_tableViewController.reset();
}

void ZQClockWindowController::windowDidLoad()
{
    m_window->customize();
    // The clock's own title, not the alarm window's.
    m_window->setWindowTitle(qm::localized("COM_TV_SID_CLOCK"));
    qm::ui::WindowNotifications::install();
    QPointer<ZQClockWindowController> self(this);
    m_windowCloseToken = qm::NotificationCenter::defaultCenter().addObserver(
        QString::fromLatin1(qm::ui::kWindowWillCloseNotification), nullptr, nullptr, [self](const qm::Notification &n) {
            if (self)
                self->windowWillClose(static_cast<QWidget *>(n.object.get()));
        });
    m_feed = std::make_unique<ZQAlarmRowsFeed>(
        m_rows, [] { return ZQSpeakerListDialogController::speakers().speakersList(); }, [this] {
            if (m_tableViewController)
                m_tableViewController->reloadTable();
        });
    getAlarmListForSpeakers();
    m_tableViewController = std::make_unique<ZQTableViewController>();
    // Has to come before the first reloadTable: without the controller rows() is null and the list
    // would come out empty.
    m_tableViewController->setMainWindowController(this);
    m_navigationController = new qm::ui::NavigationStack;
    m_navigationController->setObjectName(QStringLiteral("navigationController"));
    m_navigationController->setRootView(m_tableViewController->view());
    m_tableViewController->setNavigationController(m_navigationController);
    m_window->setContentView(m_navigationController);
    m_window->resize(kClockWindowWidth, kClockWindowHeight + m_window->titleBarHeight());
    // Picks up what is in m_rows by now; a feed update that came before the table existed was not
    // shown.
    m_tableViewController->reloadTable();
}

void ZQClockWindowController::getAlarmListForSpeakers()
{
    m_feed->getAlarmListForSpeakers();
}

void ZQClockWindowController::addAlarmWindow()
{
    // One editor at a time.
    if (m_editAlarmViewController)
        return;
    // The local pointer owns the component until it has proved to be an editor with a view, so the
    // early return below destroys an unsuitable one.
    std::unique_ptr<ZQShellComponent> made = createShellComponent(*m_classes, QString::fromLatin1(ZQAlarmClassNames::kEditAlarm));
    auto *editor = dynamic_cast<ZQEditAlarmRole *>(made.get());
    if (!editor || !made->view()) {
        qm::log(QStringLiteral("No alarm editor"));
        return;
    }
    editor->setDelegate(this);
    editor->initWithDefaultValues();
    editor->setWindowTitleText(qm::localized("HTS_ADD_ALARM"));
    // Stored before the window shows: windowWillClose knows the editor by this member, and a
    // second Add Alarm is turned away by it. The editor pointer stays good, as the move passes on
    // ownership only.
    m_editAlarmViewController = std::move(made);
    editor->showWindow();
}

void ZQClockWindowController::windowWillClose(QWidget *window)
{
    if (!window || !m_editAlarmViewController || window != m_editAlarmViewController->view())
        return;
    // Emptying the member first lets a new editor be opened at once and makes a repeated notice of
    // the same close do nothing.
    std::unique_ptr<ZQShellComponent> gone = std::move(m_editAlarmViewController);
    if (auto *editor = dynamic_cast<ZQEditAlarmRole *>(gone.get()))
        editor->setDelegate(nullptr);
    // The editor goes once its window's close (and its own Save or Cancel steps) have run.
    qm::mainQueue().async([editor = gone.release()] { delete editor; });
}

void ZQClockWindowController::showClockWindow()
{
    // Closing the window ends the run; the shell drops this controller afterwards.
    m_window->runModal();
}
