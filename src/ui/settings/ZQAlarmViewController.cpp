/*
 * Builds the alarm list window and its rows, and passes clicks on to the row store, the feed, the
 * confirmation pop-up and the editor. Data runs one way: the feed changes m_rows and calls
 * rowsChanged, and reloadTable then builds new cells from m_rows, so a cell holds no state that
 * must outlive a rebuild. Clicks travel back as cell signals carrying the row number captured at
 * that rebuild. The pop-up and the editor are each held by one member, and windowWillClose
 * recognises them by window pointer to let them go. Work that would destroy an object still
 * handling its own event is put off to the main queue.
 */
#include "ui/settings/ZQAlarmViewController.h"

#include "model/content/ZQAlarm.h"
#include "model/registry/ZQSpeakersManager.h"
#include "model/speaker/ZQSpeaker.h"
#include "platform/Dispatch.h"
#include "platform/Log.h"
#include "platform/Resources.h"
#include "ui/platform/Anchors.h"
#include "ui/platform/Color.h"
#include "ui/platform/Fonts.h"
#include "ui/platform/Images.h"
#include "ui/platform/WindowNotifications.h"
#include "ui/settings/ZQAlarmFormatting.h"
#include "ui/settings/ZQSettingsWindowLook.h"
#include "ui/speakers/ZQSettingsCellView.h"
#include "ui/speakers/ZQSpeakerListDialogController.h"
#include "ui/widgets/MiniPopup.h"
#include "ui/widgets/ViewCategories.h"
#include "ui/widgets/ZQCustomSlider.h"
#include "ui/widgets/ZQDayAlarmButton.h"
#include "ui/widgets/ZQDimViewController.h"
#include "ui/widgets/ZQToastPopup.h"
#include "ui/widgets/ZQWindow.h"

#include <QFont>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int kAlarmListWidth = 600;
// Height of the content alone; windowDidLoad adds the title bar's height when it sizes the window.
constexpr int kAlarmListHeight = 420;
constexpr int kAlarmDaySize = 26;

// Chain order from Saturday: the days' bits 0x01, 0x02 ... 0x40.
constexpr const char *kAlarmListDays[] = {"sat", "sun", "mon", "tue", "wed", "thu", "fri"};

// Pairs two images so that the button's checked state picks the picture and callers need only
// setChecked. The disabled pixmaps are given as well, because Qt would otherwise derive a greyed
// version from the normal ones.
QIcon alarmListTwoStateIcon(const QString &offImage, const QString &onImage)
{
    const QPixmap off = QPixmap::fromImage(qm::ui::imageNamed(offImage));
    const QPixmap on = QPixmap::fromImage(qm::ui::imageNamed(onImage));
    QIcon icon;
    icon.addPixmap(off, QIcon::Normal, QIcon::Off);
    icon.addPixmap(on, QIcon::Normal, QIcon::On);
    icon.addPixmap(off, QIcon::Disabled, QIcon::Off);
    icon.addPixmap(on, QIcon::Disabled, QIcon::On);
    return icon;
}

// A size of 0 keeps the label's default font. Plain text format matters for speaker names: with
// Qt's automatic detection, a name containing markup would be rendered as rich text.
QLabel *alarmListLabel(QWidget *parent, const char *name, int points = 0)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextFormat(Qt::PlainText);
    if (points > 0)
        label->setFont(qm::ui::regularGuiFont(points));
    return label;
}

} // namespace

// ---- row

ZQAlarmTableCellView::ZQAlarmTableCellView(QWidget *parent)
    : QWidget(parent), m_selectButton(new QToolButton(this)), m_timeLabel(alarmListLabel(this, "timeLabel", 20)),
      m_speakerLabel(alarmListLabel(this, "speakerLabel")), m_offLabel(alarmListLabel(this, "offLabel")),
      m_onLabel(alarmListLabel(this, "onLabel")), m_switch(new ZQCustomSlider(this))
{
    setObjectName(QString::fromLatin1(kCellIdentifier));
    // Must equal the height reloadTable gives the list item, or the cell and its slot in the list
    // would not match.
    setFixedHeight(kHeight);
    // In the list's viewport the labels would take its Base role and draw in the Text colour.
    setBackgroundRole(QPalette::Window);
    m_selectButton->setObjectName(QStringLiteral("selectButton"));
    m_selectButton->setCheckable(true);
    m_selectButton->setAutoRaise(true);
    m_selectButton->setIconSize(QSize(20, 20));
    m_selectButton->setIcon(alarmListTwoStateIcon(QStringLiteral("content_check_box_normal"),
                                                  QStringLiteral("content_check_box_selected")));
    m_selectButton->setFocusPolicy(Qt::NoFocus);
    m_switch->setObjectName(QStringLiteral("onOffSwitch"));
    m_switch->setFixedSize(60, 24);
    ZQSettingsToggle::customize(m_switch);
    m_offLabel->setText(qm::localized("OSD_HP_MODE_OFF"));
    m_onLabel->setText(qm::localized("OSD_ON"));

    auto *days = new QHBoxLayout;
    days->setSpacing(4);
    // Keeps the buttons in bit order, Saturday first, while the layout below starts one later.
    // With seven buttons i runs from 1 to 7, and i % 7 gives 1, 2 ... 6, 0: Sunday comes first and
    // Saturday, index 0, ends the row.
    QList<ZQDayAlarmButton *> chain;
    ZQDayAlarmButton *previous = nullptr;
    for (const char *day : kAlarmListDays) {
        auto *button = new ZQDayAlarmButton(this);
        button->setObjectName(QString::fromLatin1(day));
        button->setCheckable(true);
        button->setFlat(true);
        button->setFixedSize(kAlarmDaySize, kAlarmDaySize);
        button->setIconSize(QSize(kAlarmDaySize, kAlarmDaySize));
        button->setFocusPolicy(Qt::NoFocus);
        // The days show the alarm; they are changed in the editor.
        button->setAttribute(Qt::WA_TransparentForMouseEvents);
        button->setStyleSheet(QStringLiteral("border: none; padding: 0px;"));
        // The first button has no predecessor and becomes the head of the chain; each later one is
        // hung on the button before it. dayButtons depends on this order to match buttons with day
        // bits.
        if (previous)
            previous->setNextButton(button);
        else
            m_saturday = button;
        previous = button;
        chain << button;
    }
    // Shown as a week reads, Sunday to Saturday, as the editor lays them out.
    for (int i = 1; i <= chain.size(); ++i)
        days->addWidget(chain.at(i % chain.size()));
    days->addStretch(1);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(m_timeLabel);
    texts->addWidget(m_speakerLabel);
    texts->addLayout(days);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 6, 16, 6);
    row->setSpacing(12);
    row->addWidget(m_selectButton);
    row->addLayout(texts, 1);
    row->addWidget(m_offLabel);
    row->addWidget(m_switch);
    row->addWidget(m_onLabel);

    connect(m_selectButton, &QToolButton::clicked, this, &ZQAlarmTableCellView::tickClicked);
    connect(m_switch, &ZQCustomSlider::action, this, &ZQAlarmTableCellView::switchClicked);
}

QColor ZQAlarmTableCellView::offColor()
{
    return qm::ui::rgb255(196, 196, 196);
}

// The order of the suffixes is part of the image name: "sat", set, in an alarm that is off gives
// "Settings_ic_week_sat_selected_off".
QString ZQAlarmTableCellView::dayImageName(const QString &day, bool daySet, bool alarmOn)
{
    QString name = QStringLiteral("Settings_ic_week_") + day;
    if (daySet)
        name += QStringLiteral("_selected");
    if (!alarmOn)
        name += QStringLiteral("_off");
    return name;
}

// Follows the links from m_saturday and stops at the first missing or differently typed button.
// The limit of seven also ends the walk if the chain were ever closed into a ring, and keeps
// indexes within kAlarmListDays.
QList<ZQDayAlarmButton *> ZQAlarmTableCellView::dayButtons() const
{
    QList<ZQDayAlarmButton *> chain;
    for (auto *button = m_saturday; button && chain.size() < 7; button = qobject_cast<ZQDayAlarmButton *>(button->nextButton()))
        chain << button;
    return chain;
}

// Fills the whole cell from its arguments. The switch state comes from `on` and not from the
// record, since the two differ while a request is out. An alarm without a speaker gets an empty
// name.
void ZQAlarmTableCellView::showAlarm(const ZQAlarm &alarm, bool on, bool ticked)
{
    const auto speaker = alarm.speaker();
    m_speakerLabel->setText(speaker ? speaker->name() : QString());
    m_timeLabel->setText(ZQAlarmFormatting::listTimeText(alarm.hour(), alarm.minutes()));
    m_selectButton->setChecked(ticked);
    ZQSettingsToggle::setOn(m_switch, nullptr, nullptr, on);
    // Both switch labels follow the alarm's state together, so the "off" label is grey, not
    // highlighted, when the alarm is off.
    for (QLabel *label : {m_timeLabel, m_speakerLabel, m_offLabel, m_onLabel}) {
        label->setEnabled(on);
        qm::ui::setTextColor(label, on ? QColor(Qt::white) : offColor());
    }
    // Bit i belongs to button i of the chain. For example, days = 0x05 has bits 0 and 2 set, which
    // checks Saturday and Monday and leaves the other five unchecked.
    const uint32_t days = alarm.days();
    const QList<ZQDayAlarmButton *> chain = dayButtons();
    for (int i = 0; i < chain.size(); ++i) {
        const QString day = QString::fromLatin1(kAlarmListDays[i]);
        // The icons are set anew because their images depend on `on`; whether the day itself is
        // set is left to the checked state below.
        chain.at(i)->setIcon(alarmListTwoStateIcon(dayImageName(day, false, on), dayImageName(day, true, on)));
        chain.at(i)->setChecked((days & (1u << i)) != 0);
    }
}

void ZQAlarmTableCellView::mousePressEvent(QMouseEvent *event)
{
    // Taken, so that the release comes here too.
    if (event->button() == Qt::LeftButton)
        event->accept();
    else
        QWidget::mousePressEvent(event);
}

// Counts as a click only if the left button is let go inside the row, so dragging out cancels it.
// Presses on the tick box are taken by that button and do not arrive here, while the day buttons
// let the mouse through, so a click on a day opens the editor like the rest of the row.
void ZQAlarmTableCellView::mouseReleaseEvent(QMouseEvent *event)
{
    QWidget::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
}

void ZQAlarmTableCellView::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event);
    QPainter painter(this);
    painter.fillRect(rect(), qm::ui::rgb255(45, 46, 48));
    painter.setPen(qm::ui::rgb255(28, 29, 30));
    // QRect's bottom is the last pixel row inside the cell (79 for a height of 80), so the
    // separator is not clipped.
    painter.drawLine(rect().bottomLeft(), rect().bottomRight());
}

// ---- window

ZQAlarmViewController::ZQAlarmViewController(const ZQShellClassRegistry *classes, QObject *parent)
    : ZQShellComponent(parent), m_classes(classes ? classes : &sharedShellClassRegistry())
{
    // The window has to exist before windowDidLoad, which fills it and also starts the first
    // reading of the speakers.
    m_window = new ZQWindow;
    m_window->setObjectName(QStringLiteral("ZQAlarmViewController"));
    setView(m_window);
    windowDidLoad();
}

ZQAlarmViewController::~ZQAlarmViewController()
{
    // The observer goes first, so that windows closed during the teardown do not call back into
    // windowWillClose. The feed follows, since its callbacks hold a plain `this`.
    m_windowCloseToken.reset();
    m_feed.reset();
    // The editor must not reach this object through its delegate while both are being destroyed.
    if (auto *editor = dynamic_cast<ZQEditAlarmRole *>(m_editAlarmViewController.get()))
        editor->setDelegate(nullptr);
    m_editAlarmViewController.reset();
    // Before the two areas are deleted, because an open pop-up is still showing them. Both are
    // weak pointers, so an area that has already gone reads as null and its delete does nothing.
    dropPopup();
    delete m_messageView.data();
    delete m_buttonView.data();
}

void ZQAlarmViewController::windowDidLoad()
{
    m_window->setWindowTitle(qm::localized("COM_TV_SID_ALARM"));
    m_window->customize();
    const ZQSettingsWindowLook::ColumnContent made = ZQSettingsWindowLook::makeColumnContent();
    QWidget *content = made.content;
    QVBoxLayout *column = made.column;

    auto *tableArea = new QWidget(content);
    // Rows draw no selection of their own.
    m_tableView = ZQSettingsWindowLook::makeRowList(tableArea, QStringLiteral("tableView"));
    m_noAlarmsText = alarmListLabel(tableArea, "noAlarmsText", 14);
    m_noAlarmsText->setAlignment(Qt::AlignCenter);
    qm::ui::setTextColor(m_noAlarmsText, ZQAlarmTableCellView::offColor());
    // The text covers the whole table area and lies on top of it; without this it would swallow
    // the clicks meant for the rows.
    m_noAlarmsText->setAttribute(Qt::WA_TransparentForMouseEvents);
    qm::ui::fill(tableArea, m_tableView);
    qm::ui::fill(tableArea, m_noAlarmsText);
    m_noAlarmsText->raise();
    column->addWidget(tableArea, 1);

    auto *bar = new QWidget(content);
    bar->setObjectName(QStringLiteral("buttonBar"));
    auto *buttons = new QHBoxLayout(bar);
    buttons->setContentsMargins(12, 10, 12, 10);
    m_addButton = new QPushButton(bar);
    m_addButton->setObjectName(QStringLiteral("addButton"));
    m_deleteButton = new QPushButton(bar);
    m_deleteButton->setObjectName(QStringLiteral("deleteButton"));
    buttons->addWidget(m_addButton);
    buttons->addStretch(1);
    buttons->addWidget(m_deleteButton);
    column->addWidget(bar);
    m_window->setContentView(content);
    m_window->resize(kAlarmListWidth, kAlarmListHeight + m_window->titleBarHeight());

    // Made once and used again for each confirmation. The order of the button names decides the
    // indexes below: 0 is Cancel, 1 is OK.
    JQCommon::MiniPopupViews views = JQCommon::makeMiniPopupViews(
        QStringLiteral("deleteMessage"), {QStringLiteral("popupCancelButton"), QStringLiteral("popupOkButton")});
    m_messageView = views.upper;
    m_buttonView = views.lower;
    m_messageText = views.text;
    m_messageText->setTextFormat(Qt::PlainText);
    qm::ui::setTextColor(m_messageText, Qt::black);
    m_cancelButton = views.buttons.value(0);
    m_okButton = views.buttons.value(1);

    connect(m_addButton, &QPushButton::clicked, this, [this] { addAlarmWindow(); });
    connect(m_deleteButton, &QPushButton::clicked, this, [this] { deleteAlarm(); });
    connect(m_okButton, &QPushButton::clicked, this, [this] { popupOk(); });
    connect(m_cancelButton, &QPushButton::clicked, this, [this] { popupCancel(); });

    // The speakers are passed as a function, so the feed gets the list as it is when it asks, not
    // as it was when the window was built.
    m_feed = std::make_unique<ZQAlarmRowsFeed>(
        m_rows, [] { return ZQSpeakerListDialogController::speakers().speakersList(); }, [this] { rowsChanged(); },
        [this](const QString &message) {
            // A message may come after the window has gone; m_window is then null and the toast is
            // skipped.
            if (!message.isEmpty() && m_window)
                ZQToastPopup::showToastPopupWithMessage(message, m_window->contentView());
        });
    qm::ui::WindowNotifications::install();
    // The weak pointer keeps a late notification from reaching a deleted controller. Closes of
    // unrelated windows can arrive here too; windowWillClose sorts them out.
    QPointer<ZQAlarmViewController> self(this);
    m_windowCloseToken = qm::NotificationCenter::defaultCenter().addObserver(
        QString::fromLatin1(qm::ui::kWindowWillCloseNotification), nullptr, nullptr, [self](const qm::Notification &n) {
            if (self)
                self->windowWillClose(static_cast<QWidget *>(n.object.get()));
        });
    getAlarmListForSpeakers();

    m_addButton->setText(qm::localized("HTS_ADD_ALARM"));
    m_deleteButton->setText(qm::localized("PC_APP_MENU_SETTINGS_CLOCK_DELETEALARM"));
    m_noAlarmsText->setText(qm::localized("HTS_SID_NO_ALAMS_SET"));
    m_okButton->setText(qm::localized("COM_TV_SID_OK"));
    m_cancelButton->setText(qm::localized("COM_SID_CANCEL"));
    m_deleteButton->setEnabled(false);
    // An empty table does not yet mean that there are no alarms, so the text stays hidden here and
    // rowsChanged decides when to show it.
    m_noAlarmsText->hide();
    reloadTable();
}

void ZQAlarmViewController::getAlarmListForSpeakers()
{
    m_feed->getAlarmListForSpeakers();
}

// The feed's callback after it has changed m_rows. Clearing the focus last keeps the rebuilt table
// from leaving a control of this window focused.
void ZQAlarmViewController::rowsChanged()
{
    reloadTable();
    m_noAlarmsText->setVisible(m_rows.isEmpty());
    if (QWidget *focus = m_window->focusWidget())
        focus->clearFocus();
}

// Throws all cells away and builds new ones. Do not call it directly from a cell's signal: the
// cell that sent the signal would be discarded while still in its handler.
void ZQAlarmViewController::reloadTable()
{
    m_tableView->clear();
    for (int row = 0; row < m_rows.count(); ++row) {
        const auto alarm = m_rows.alarm(row);
        auto *item = new QListWidgetItem(m_tableView);
        item->setSizeHint(QSize(0, ZQAlarmTableCellView::kHeight));
        auto *cell = new ZQAlarmTableCellView;
        // shownState gives the requested position while a switch request is out, so a rebuild in
        // between does not flip the switch back.
        cell->showAlarm(*alarm, m_rows.shownState(row), m_rows.isTicked(row));
        // The row number is captured by value and is right only until the rows change, which is
        // why a change of rows has to be followed by a rebuild.
        connect(cell, &ZQAlarmTableCellView::tickClicked, this, [this, row] { selectAlarm(row); });
        connect(cell, &ZQAlarmTableCellView::switchClicked, this, [this, row] { alarmOnOff(row); });
        connect(cell, &ZQAlarmTableCellView::clicked, this, [this, row] { editSelectedAlarm(row); });
        // The list takes ownership of the cell, which was created without a parent.
        m_tableView->setItemWidget(item, cell);
    }
    // Ticks of rows that went are gone with them.
    m_deleteButton->setEnabled(m_rows.hasTicks());
}

// Null for a row outside the list, because QListWidget returns no item there.
ZQAlarmTableCellView *ZQAlarmViewController::cellView(int row) const
{
    QListWidgetItem *item = m_tableView->item(row);
    return item ? qobject_cast<ZQAlarmTableCellView *>(m_tableView->itemWidget(item)) : nullptr;
}

void ZQAlarmViewController::alarmOnOff(int row)
{
    m_rows.requestSwitch(row);
    // On the next turn: the switch that asked is still handling its click.
    QPointer<ZQAlarmViewController> self(this);
    qm::mainQueue().async([self] {
        if (self)
            self->reloadTable();
    });
}

// Updates the one cell in place, which is allowed inside its click and keeps the scroll position.
// The button has already toggled itself; setting it from m_rows makes the store's answer the one
// that shows. setChecked does not emit clicked, so this does not loop.
void ZQAlarmViewController::selectAlarm(int row)
{
    m_rows.toggleTick(row);
    if (ZQAlarmTableCellView *cell = cellView(row))
        cell->selectButton()->setChecked(m_rows.isTicked(row));
    m_deleteButton->setEnabled(m_rows.hasTicks());
}

void ZQAlarmViewController::deleteAlarm()
{
    // The ticks are tested first, so no pop-up is opened with nothing to delete. If the pop-up
    // cannot be opened, nothing has been changed yet.
    if (!m_rows.hasTicks() || !JQCommon::openMiniPopup(m_miniPopup, m_messageView, m_buttonView, qm::localized("COM_TV_SID_ALARM")))
        return;
    m_messageText->setText(qm::localized("HTS_SID_DELETE_SELECTED_ALARM"));
    m_buttonStyler.setButtonProperty(m_cancelButton, qm::localized("COM_SID_CANCEL"));
    m_buttonStyler.setButtonProperty(m_okButton, qm::localized("COM_TV_SID_OK"));
    if (QWidget *popup = m_miniPopup->mainWindow())
        popup->show();
    // The session number kept here tells openEditor that a confirmation is running and lets
    // dropPopup end it.
    JQCommon::runMiniPopupLater(this, m_miniPopup, m_popupSession);
}

void ZQAlarmViewController::popupOk()
{
    deleteTickedAlarms();
    dropPopup();
}

void ZQAlarmViewController::popupCancel()
{
    dropPopup();
}

void ZQAlarmViewController::deleteTickedAlarms()
{
    // Disabled before the deletion starts; reloadTable then sets it again from the ticks that
    // remain.
    m_deleteButton->setEnabled(false);
    m_rows.deleteTicked();
    reloadTable();
}

// The single way out for OK, Cancel, a closed pop-up window, an opening editor and the destructor.
// The destructor comes here even when no pop-up is open.
void ZQAlarmViewController::dropPopup()
{
    JQCommon::dropMiniPopup(m_miniPopup, m_popupSession, {m_messageView.data(), m_buttonView.data()});
}

void ZQAlarmViewController::closeWindow()
{
    if (m_window)
        m_window->close();
}

void ZQAlarmViewController::addAlarmWindow()
{
    // Asks the speakers again before a new alarm is made; the null alarm below selects the
    // editor's default values.
    getAlarmListForSpeakers();
    openEditor("HTS_ADD_ALARM", nullptr);
}

void ZQAlarmViewController::editSelectedAlarm(int row)
{
    // A row that no longer exists yields no alarm, and the click is dropped.
    if (const auto alarm = m_rows.alarm(row))
        openEditor("HTS_EDIT_ALRAM", alarm);
}

void ZQAlarmViewController::openEditor(const char *titleKey, const std::shared_ptr<ZQAlarm> &alarm)
{
    if (QWidget *focus = m_window->focusWidget())
        focus->clearFocus();
    // One editor at a time.
    if (m_editAlarmViewController)
        return;
    std::unique_ptr<ZQShellComponent> made =
        createShellComponent(*m_classes, QString::fromLatin1(ZQAlarmClassNames::kEditAlarm));
    auto *editor = dynamic_cast<ZQEditAlarmRole *>(made.get());
    // The created object must play the editor's role and also have a view, since windowWillClose
    // recognises the editor by that view. On failure `made` destroys it on return, and the member
    // stays empty for another try.
    if (!editor || !made->view()) {
        qm::log(QStringLiteral("No alarm editor"));
        return;
    }
    editor->setDelegate(this);
    if (alarm)
        editor->initWithAlarmToEdit(alarm);
    else
        editor->initWithDefaultValues();
    editor->setWindowTitleText(qm::localized(titleKey));
    // Stored before the window is shown, so that a close arriving from then on finds it. Moving
    // the owner does not move the object, so `editor` stays valid.
    m_editAlarmViewController = std::move(made);
    // A confirmation still running is ended before the editor's window appears, so the two are not
    // open together.
    if (m_popupSession)
        dropPopup();
    editor->showWindow();
}

void ZQAlarmViewController::updateAlarm(const std::shared_ptr<ZQAlarm> &alarm)
{
    if (alarm)
        alarm->remove();
}

void ZQAlarmViewController::windowWillClose(QWidget *window)
{
    if (!window)
        return;
    // What the editor's pop-ups dimmed goes with any window.
    ZQDimViewController::removeLoaderFromView(ZQMiniPopupController::mainContentView());
    // The pop-up's window closing by itself lands in dropPopup as Cancel does, so no alarm is
    // deleted.
    if (m_editAlarmViewController && window == m_editAlarmViewController->view())
        dropEditor();
    else if (m_miniPopup && window == m_miniPopup->mainWindow())
        dropPopup();
    if (m_window)
        if (QWidget *focus = m_window->focusWidget())
            focus->clearFocus();
}

void ZQAlarmViewController::dropEditor()
{
    // Emptying the member at once lets a new editor open before the old one has been deleted.
    std::unique_ptr<ZQShellComponent> gone = std::move(m_editAlarmViewController);
    if (auto *editor = dynamic_cast<ZQEditAlarmRole *>(gone.get()))
        editor->setDelegate(nullptr);
    // The editor goes once its window's close (and its own Save or Cancel steps) have run.
    qm::mainQueue().async([editor = gone.release()] { delete editor; });
}
