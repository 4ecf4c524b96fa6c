/*
 * Builds and runs the settings page that shares music with devices: a switch for the server, a
 * table of devices with an allow switch and a delete button in each row, and buttons that act on
 * the whole list. The manager holds the device list and the page changes it through the manager; a
 * list notification resets the model, and the reset rebuilds the row widgets and the count line.
 * Row buttons carry their row number, which holds until the next reset. A deletion first waits for
 * a confirmation pop-up, with its target kept in m_rowToDelete. Stopping the server runs off the
 * main thread, and a restart asked for meanwhile waits for it.
 */
#include "ui/mediaserver/QJDMSMainContentViewController.h"

#include "platform/Dispatch.h"
#include "platform/Log.h"
#include "platform/Resources.h"
#include "ui/mediaserver/QJCustomProgressIndicator.h"
#include "ui/mediaserver/QJDMSModuleViews.h"
#include "ui/widgets/MiniPopup.h"
#include "ui/mediaserver/QJDMSSettingsHooks.h"
#include "ui/platform/WindowNotifications.h"
#include "ui/platform/Fonts.h"
#include "ui/platform/Images.h"
#include "ui/widgets/ViewCategories.h"
#include "ui/widgets/ZQDimViewController.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include <future>

namespace {

// Dynamic property with a button's row, written in rebuildRowWidgets() and read back by rowOf().
constexpr char kRowProperty[] = "qjdmsRow";
// "Block all" and "Delete all": six points cannot be read on a desktop screen; the rows' size can.
constexpr int kAllButtonsPointSize = 10;

// The parent owns what these two helpers make, so deleting the page's view frees the labels and
// buttons in it.
QLabel *makeLabel(QWidget *parent, const QString &name, const QRect &frame)
{
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    label->setGeometry(frame);
    return label;
}

QPushButton *makeButton(QWidget *parent, const QString &name, const QString &text, const QRect &frame)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setGeometry(frame);
    return button;
}

} // namespace

// ---------------------------------------------------------------- the table's model

QJDMSDeviceListModel::QJDMSDeviceListModel(std::shared_ptr<QJDMSManager> manager, QObject *parent)
    : QAbstractTableModel(parent), m_manager(std::move(manager)), m_rows(int(m_manager->deviceList().size()))
{
}

int QJDMSDeviceListModel::rowCount(const QModelIndex &parent) const
{
    // A table's cells have no children, hence 0 for a valid parent. m_rows is the count the view
    // was told at the last reset, not the live size of the list, which may already differ.
    return parent.isValid() ? 0 : m_rows;
}

int QJDMSDeviceListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QString QJDMSDeviceListModel::identifier(int column)
{
    static const char *names[] = {"FirstColumn", "SecondColumn", "ThirdColumn", "FourthColumn"};
    // The bounds check relies on `names` having an entry for each column below ColumnCount; a new
    // column needs a name here.
    return column >= 0 && column < ColumnCount ? QString::fromLatin1(names[column]) : QString();
}

QVariant QJDMSDeviceListModel::data(const QModelIndex &index, int role) const
{
    const QList<QVariantMap> &list = m_manager->deviceList();
    // The list can change before the model is reset, so the row is checked against both counts.
    // With m_rows at 5 and a list cut to 3, row 4 gives an empty value instead of reading past the
    // end.
    if (!index.isValid() || index.row() >= list.size() || index.row() >= m_rows)
        return {};
    const QVariantMap &record = list[index.row()];
    if (role == Qt::DisplayRole) {
        if (index.column() == NameColumn) {
            const QString friendly = record.value(kQJDMSManagerUserFriendlyName).toString();
            // A missing key also converts to an empty string, so the fallback covers records
            // without a friendly name as well as those with an empty one.
            return friendly.isEmpty() ? record.value(kQJDMSManagerNameKey) : friendly;
        }
        if (index.column() == IpColumn)
            return record.value(kQJDMSManagerIPKey);
    }
    // Light text on the table's dark rows ("listitem_bg_01" and "_02").
    if (role == Qt::ForegroundRole)
        return QColor(Qt::white);
    if (role == Qt::FontRole)
        return qm::ui::regularGuiFont(10);
    return {};
}

QVariant QJDMSDeviceListModel::headerData(int, Qt::Orientation, int) const
{
    // buildView() hides both headers, so they have nothing to show.
    return {};
}

void QJDMSDeviceListModel::rearrangeObjects()
{
    // The count has to change between the two calls. endResetModel() sends modelReset, on which
    // the view drops its old row widgets and the page builds new ones.
    beginResetModel();
    m_rows = int(m_manager->deviceList().size());
    endResetModel();
}

// ---------------------------------------------------------------- the page

QJDMSMainContentViewController::QJDMSMainContentViewController(std::shared_ptr<QJDMSManager> manager, QObject *parent)
    : QObject(parent), m_manager(std::move(manager))
{
    // Quitting is the last chance to stop the server in an orderly way; without an application
    // object there is no such signal to connect to.
    if (QCoreApplication::instance())
        m_quit = connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this,
                         &QJDMSMainContentViewController::applicationWillTerminate);
    // The order matters: awakeFromNib() fills widgets and uses the model, and buildView() makes
    // them.
    buildView();
    awakeFromNib();
}

QJDMSMainContentViewController::~QJDMSMainContentViewController()
{
    ZQDimViewController::removeLoaderFromView(ZQMiniPopupController::mainContentView());
    // The pop-up uses the two mini views, so it is dropped before they are deleted below.
    dropMiniPopup();
    // The manager's pointer does not keep this page alive, so it has to be taken back here. The
    // comparison leaves a delegate that has been set since in place.
    if (m_manager && m_manager->uiDelegate().get() == this)
        m_manager->setUiDelegate(nullptr);
    delete m_miniUpperView.data();
    delete m_miniDownView.data();
    delete m_view.data();
}

void QJDMSMainContentViewController::buildView()
{
    // Made without a parent; the destructor deletes it.
    m_view = new QWidget;
    m_view->setObjectName(QStringLiteral("QJDMSMainContentViewController"));
    m_view->resize(600, 400);

    m_topBackgroundView = new QJBackgroundView(m_view);
    m_topBackgroundView->setObjectName(QStringLiteral("topBackgroundView"));
    m_topBackgroundView->setGeometry(0, 0, 600, 110);
    m_titleLabel = makeLabel(m_topBackgroundView, QStringLiteral("titleLabel"), QRect(30, 14, 300, 24));
    // What the switch beside it does (the window's heading already names the window).
    m_titleLabel->setText(qm::localized("PC_APP_DMS_SHARE_THIS_COMPUTERS_MUSIC"));
    m_slider = new QJBlockAllowSlider(m_topBackgroundView);
    m_slider->setObjectName(QStringLiteral("slider"));
    m_slider->setGeometry(500, 12, 60, 28);
    // setDoubleValue() does not send this signal, so showServerState() can move the switch without
    // setting off allowAccess() again.
    connect(m_slider, &QJBlockAllowSlider::action, this, &QJDMSMainContentViewController::allowAccess);
    m_connectedLabel = makeLabel(m_topBackgroundView, QStringLiteral("connectedLabel"), QRect(30, 50, 540, 20));
    m_connectionsAllowedTextField =
        makeLabel(m_topBackgroundView, QStringLiteral("connectionsAllowedTextField"), QRect(30, 74, 480, 20));
    m_refreshButton = makeButton(m_topBackgroundView, QStringLiteral("refreshButton"), QString(), QRect(532, 70, 28, 28));
    m_refreshButton->setFlat(true);
    m_refreshButton->setIcon(QPixmap::fromImage(qm::ui::imageNamed(QStringLiteral("setting_ic_refresh"))));
    m_refreshButton->setIconSize(QSize(20, 20));
    connect(m_refreshButton, &QPushButton::clicked, this, &QJDMSMainContentViewController::refresh);
    // Sends the button's enter and leave events through eventFilter(), which swaps the icon.
    m_refreshButton->installEventFilter(this);

    m_deviceNameLabel = makeLabel(m_view, QStringLiteral("deviceNameLabel"), QRect(30, 112, 200, 18));
    m_deviceIpLabel = makeLabel(m_view, QStringLiteral("deviceIpLabel"), QRect(200, 112, 150, 18));
    m_deviceNameLabel->setText(qm::localized("COM_SID_DEVICE_NAME"));
    m_deviceIpLabel->setText(qm::localized("COM_SID_IP_ADDRESS"));

    m_tableView = new QJNoResponderTableView(m_view);
    m_tableView->setObjectName(QStringLiteral("tableView"));
    m_tableView->setGeometry(20, 132, 560, 220);
    m_model = new QJDMSDeviceListModel(m_manager, this);
    m_tableView->setModel(m_model);
    m_tableView->horizontalHeader()->hide();
    m_tableView->verticalHeader()->hide();
    m_tableView->verticalHeader()->setDefaultSectionSize(kRowHeight);
    m_tableView->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_tableView->setSelectionMode(QAbstractItemView::NoSelection);
    m_tableView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tableView->setColumnWidth(QJDMSDeviceListModel::NameColumn, 170);
    m_tableView->setColumnWidth(QJDMSDeviceListModel::IpColumn, 130);
    m_tableView->setColumnWidth(QJDMSDeviceListModel::ThirdColumn, 160);
    // The widths above add up to 460 of the table's 560; the last column takes what is left.
    m_tableView->horizontalHeader()->setStretchLastSection(true);
    // Connected after setModel() on purpose: slots run in the order of their connection, so the
    // view has cleared its old row widgets before the new ones are set.
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        rebuildRowWidgets();
        // The count line follows the arranged objects.
        updateConnectedLabel();
    });

    m_bottomBackgroundView = new QJBackgroundView(m_view);
    m_bottomBackgroundView->setObjectName(QStringLiteral("bottomBackgroundView"));
    m_bottomBackgroundView->setGeometry(0, 356, 600, 44);
    // The texts of these two buttons are set in updateConnectedLabel().
    m_blockAllButton = makeButton(m_bottomBackgroundView, QStringLiteral("blockAllButton"), QString(), QRect(20, 8, 100, 26));
    m_deleteAllButton = makeButton(m_bottomBackgroundView, QStringLiteral("deleteAllButton"), QString(), QRect(130, 8, 100, 26));
    connect(m_blockAllButton, &QPushButton::clicked, this, &QJDMSMainContentViewController::aBlockAll);
    connect(m_deleteAllButton, &QPushButton::clicked, this, &QJDMSMainContentViewController::aDeleteAll);

    // The confirmation's views, shown inside the mini pop-up.
    const JQCommon::MiniPopupViews popup = JQCommon::makeMiniPopupViews(
        QStringLiteral("deleteConfirmationextField"), {QStringLiteral("cancelButton"), QStringLiteral("okButton")});
    m_miniUpperView = popup.upper;
    m_miniDownView = popup.lower;
    m_deleteConfirmationextField = popup.text;
    // The buttons come in the order of the names passed above: cancel first, then OK.
    m_cancelButton = popup.buttons[0];
    m_okButton = popup.buttons[1];
    connect(m_okButton, &QPushButton::clicked, this, &QJDMSMainContentViewController::deleteOk);
    connect(m_cancelButton, &QPushButton::clicked, this, &QJDMSMainContentViewController::deleteCancel);
}

// The shared_ptr given to the manager aliases an empty one: it points at this page but has no
// control block, so copying or dropping it never deletes the page. The destructor must therefore
// withdraw it before the page is gone.
void QJDMSMainContentViewController::awakeFromNib()
{
    // The manager holds its delegates strongly; this page lives as long as the settings window.
    m_manager->setUiDelegate(std::shared_ptr<DMSUIUpdateDelegate>(std::shared_ptr<void>(), this));
    // Loaded before rebuildRowWidgets() runs, because each row's switch takes its size and its
    // picture from these images.
    m_onImage = qm::ui::imageNamed(QStringLiteral("toggle_switch_right"));
    m_offImage = qm::ui::imageNamed(QStringLiteral("toggle_switch_left"));
    updateConnectedLabel();
    // Only notices from this manager object count, and they are handled on the main queue, since
    // the reset they cause touches widgets.
    m_listChanged = qm::NotificationCenter::defaultCenter().addObserver(
        kQJDMSDeviceListDidChange, m_manager.get(), &qm::mainQueue(), [this](const qm::Notification &) {
            m_model->rearrangeObjects();
        });
    m_tableView->setShowGrid(false);
    m_tableView->setCustomAlternatingBackgroundImages(
        {qm::ui::imageNamed(QStringLiteral("listitem_bg_01")), qm::ui::imageNamed(QStringLiteral("listitem_bg_02"))});
    // A start that finds no network, fails, or succeeds later moves the switch.
    m_statusChanged = qm::NotificationCenter::defaultCenter().addObserver(
        kQJDMSStatusDidChange, m_manager.get(), &qm::mainQueue(), [this](const qm::Notification &) {
            showServerState();
        });
    // The observers tell of later changes only, so the present state is shown once by hand. The
    // same goes for the rows: the model took its count in its constructor, without a reset that
    // would have built them.
    showServerState();
    rebuildRowWidgets();
    setFont();
}

void QJDMSMainContentViewController::setFont()
{
    const QFont regular12 = qm::ui::regularGuiFont(12);
    // The pointers have different types, and a braced list in a range-for needs a single one,
    // hence the casts.
    for (QWidget *w : {static_cast<QWidget *>(m_connectedLabel), static_cast<QWidget *>(m_deleteConfirmationextField),
                       static_cast<QWidget *>(m_slider), static_cast<QWidget *>(m_okButton),
                       static_cast<QWidget *>(m_cancelButton)})
        w->setFont(regular12);
    m_connectionsAllowedTextField->setFont(qm::ui::boldGuiFont(12));
    m_deviceNameLabel->setFont(qm::ui::regularGuiFont(10));
    m_deviceIpLabel->setFont(qm::ui::regularGuiFont(10));
    m_deleteAllButton->setFont(qm::ui::regularGuiFont(kAllButtonsPointSize));
    m_blockAllButton->setFont(qm::ui::regularGuiFont(kAllButtonsPointSize));
    m_titleLabel->setFont(qm::ui::boldGuiFont(12));
}

void QJDMSMainContentViewController::updateConnectedLabel()
{
    m_connectionsAllowedTextField->setText(qm::localized("HTS_MY_PC_ALLOWED_SHARE_WITH_UP_TO_10_DEVICES"));
    const QString listed = QString::asprintf("%d", int(m_manager->deviceList().size()));
    const QString allowed = QString::asprintf("%d", m_manager->deviceAllowedCount());
    // One arg() call fills both places, the lower-numbered with the listed count and the next with
    // the allowed count, so a translation may put them in either order.
    m_connectedLabel->setText(qm::localized("HTS_SID_MIX_DEVIES_CONNECTED_SHARED").arg(listed, allowed));
    m_blockAllButton->setText(qm::localized("COM_SID_BLOCK_ALL"));
    m_deleteAllButton->setText(qm::localized("COM_SID_DELETE_ALL"));
}

// ---- rows

void QJDMSMainContentViewController::rebuildRowWidgets()
{
    const QList<QVariantMap> &list = m_manager->deviceList();
    for (int row = 0; row < m_model->rowCount(); ++row) {
        // If the list is shorter than the model's count, the surplus row is shown as blocked until
        // the next reset.
        const bool allowed = row < list.size() && list[row].value(kQJDMSManagerAllowFlagKey).toBool();

        auto *cell = new QWidget;
        cell->setObjectName(QStringLiteral("ThirdColumn"));
        auto *line = new QHBoxLayout(cell);
        line->setContentsMargins(4, 0, 4, 0);
        auto *block = new QLabel(qm::localized("COM_IDWS_MOIP_SKYPE_BLOCK"));
        auto *allow = new QLabel(qm::localized("COM_SID_ALLOW"));
        for (QLabel *label : {block, allow}) {
            label->setFont(qm::ui::regularGuiFont(10));
            label->setTextFormat(Qt::PlainText);
            qm::ui::setTextColor(label, Qt::white);
        }
        auto *toggle = new QPushButton;
        toggle->setObjectName(QStringLiteral("toggle_Row_Block_Allow"));
        toggle->setFlat(true);
        // Fixed when the row is built. It stays right because a reset replaces these widgets with
        // newly numbered ones.
        toggle->setProperty(kRowProperty, row);
        // The fallback size leaves room for the text that setSwitchImage() writes when the image
        // is missing.
        toggle->setFixedSize(m_onImage.isNull() ? QSize(44, 24) : m_onImage.size());
        toggle->setIconSize(toggle->size());
        setSwitchImage(toggle, allowed);
        connect(toggle, &QPushButton::clicked, this, [this, toggle] { toggle_Row_Block_Allow(toggle); });
        line->addWidget(block);
        line->addWidget(toggle);
        line->addWidget(allow);
        line->addStretch();
        // The view takes ownership of the cell and deletes a widget set earlier at the same index.
        m_tableView->setIndexWidget(m_model->index(row, QJDMSDeviceListModel::ThirdColumn), cell);

        auto *deleteCell = new QWidget;
        deleteCell->setObjectName(QStringLiteral("FourthColumn"));
        auto *deleteLine = new QHBoxLayout(deleteCell);
        deleteLine->setContentsMargins(4, 6, 4, 6);
        auto *remove = new QPushButton(qm::localized("COM_SID_DELETE"));
        remove->setObjectName(QStringLiteral("delete"));
        remove->setFont(qm::ui::regularGuiFont(10));
        remove->setProperty(kRowProperty, row);
        connect(remove, &QPushButton::clicked, this, [this, remove] { aRemoveDevice(remove); });
        deleteLine->addWidget(remove);
        m_tableView->setIndexWidget(m_model->index(row, QJDMSDeviceListModel::FourthColumn), deleteCell);
    }
}

int QJDMSMainContentViewController::rowOf(QPushButton *sender) const
{
    // -1 stands for no sender. A button without the property would read as row 0, because an empty
    // QVariant converts to 0, so only buttons made in rebuildRowWidgets() may be passed.
    return sender ? sender->property(kRowProperty).toInt() : -1;
}

QPushButton *QJDMSMainContentViewController::rowSwitch(int row) const
{
    // A row outside the model gives an invalid index, for which indexWidget() returns null, so
    // callers have to expect a null button.
    QWidget *cell = m_tableView->indexWidget(m_model->index(row, QJDMSDeviceListModel::ThirdColumn));
    return cell ? cell->findChild<QPushButton *>(QStringLiteral("toggle_Row_Block_Allow")) : nullptr;
}

QPushButton *QJDMSMainContentViewController::rowDeleteButton(int row) const
{
    QWidget *cell = m_tableView->indexWidget(m_model->index(row, QJDMSDeviceListModel::FourthColumn));
    return cell ? cell->findChild<QPushButton *>(QStringLiteral("delete")) : nullptr;
}

bool QJDMSMainContentViewController::rowSwitchShowsOn(int row) const
{
    QPushButton *button = rowSwitch(row);
    // Reads what setSwitchImage() last recorded, not the manager's list; a missing button counts
    // as off.
    return button && button->property("qjdmsOn").toBool();
}

void QJDMSMainContentViewController::setSwitchImage(QPushButton *button, bool on)
{
    const QImage &image = on ? m_onImage : m_offImage;
    button->setIcon(QPixmap::fromImage(image));
    // An icon cannot be asked which image it shows, so the state is stored beside it for
    // rowSwitchShowsOn().
    button->setProperty("qjdmsOn", on);
    if (image.isNull())
        button->setText(on ? QStringLiteral("ON") : QStringLiteral("OFF"));
}

// ---- actions

bool QJDMSMainContentViewController::eventFilter(QObject *watched, QEvent *event)
{
    // The refresh button's hover image.
    if (watched == m_refreshButton && (event->type() == QEvent::Enter || event->type() == QEvent::Leave)) {
        const bool inside = event->type() == QEvent::Enter;
        m_refreshButton->setIcon(QPixmap::fromImage(
            qm::ui::imageNamed(inside ? QStringLiteral("setting_ic_refresh_hover") : QStringLiteral("setting_ic_refresh"))));
    }
    // The base class returns false, so the button still receives the event and keeps its normal
    // behaviour.
    return QObject::eventFilter(watched, event);
}

void QJDMSMainContentViewController::showServerState()
{
    // Takes the position from the manager, whatever the user last set, so the switch moves back
    // when the server turns out not to be allowed.
    m_slider->setDoubleValue(m_manager->isAllowAccess() ? m_slider->maxValue() : m_slider->minValue());
}

void QJDMSMainContentViewController::allowAccess()
{
    // The queued jobs hold this copy, which keeps the manager alive even if the page is destroyed
    // before they run.
    const std::shared_ptr<QJDMSManager> manager = m_manager;
    // The page leaves the switch at its default range of 0 to 1. Scrolling can stop between the
    // ends, so anything above the middle counts as on, just as the bar paints it.
    if (m_slider->doubleValue() > 0.5) {
        if (!manager->isAllowAccess())
            manager->setAllowAccess(true);
        // The start decides its mode and queues its job itself; it builds the folder watch, which
        // belongs to the main thread.
        manager->setUserStoppedDMS(false);
        // Switched on again before the stop went through: the start follows the stop, which
        // would otherwise find the server still running and leave it off.
        if (m_stopsUnderWay == 0)
            manager->startDMS();
    } else {
        if (manager->isAllowAccess())
            manager->setAllowAccess(false);
        // Set before the stop is queued. Switching on again clears it, and that is how the job's
        // last step learns that a restart is wanted.
        manager->setUserStoppedDMS(true);
        // Counts stops that are queued or running. It is changed on the main thread only, here and
        // in the job's last step, so it needs no lock.
        ++m_stopsUnderWay;
        QPointer<QJDMSMainContentViewController> self(this);
        // The stop runs on a global queue so that it does not hold up the window; its follow-up
        // returns to the main queue because it touches the page.
        qm::globalQueue().async([manager, self] {
            manager->stopEngineScheduleTimer(true, kStopIndicatorSeconds);
            qm::mainQueue().async([manager, self] {
                // Null when the page is gone. Otherwise only the last stop goes on: off, on, off,
                // on in quick succession leaves two stops, the first brings the count to 1 and
                // returns, the second brings it to 0 and may restart.
                if (!self || --self->m_stopsUnderWay > 0)
                    return;
                // The user switched on during the stop, and allowAccess() held the start back
                // because a stop was under way. It is made now, and the switch then shows what the
                // manager reports.
                if (!manager->userStoppedDMS()) {
                    manager->setAllowAccess(true);
                    manager->startDMS();
                    self->showServerState();
                }
            });
        });
    }
}

void QJDMSMainContentViewController::toggle_Row_Block_Allow(QPushButton *sender)
{
    const int row = rowOf(sender);
    const QList<QVariantMap> &list = m_manager->deviceList();
    // Covers a missing sender as well as a list that has become shorter since the row was built.
    if (row < 0 || row >= list.size())
        return;
    // A copy, since setDevice() changes the list this record is read from.
    const QVariantMap record = list[row];
    const bool allowed = record.value(kQJDMSManagerAllowFlagKey).toBool();
    const QString ip = record.value(kQJDMSManagerIPKey).toString();
    const QString name = record.value(kQJDMSManagerNameKey).toString();
    if (allowed) {
        // The picture follows only a change the manager accepted; after a refusal the switch stays
        // as it was.
        if (m_manager->setDevice(ip, name, false)) {
            setSwitchImage(sender, false);
            m_manager->convertIp2MacSendAlive(ip);
        }
        return;
    }
    // The count goes to the log only; canAllowDeviceWithIP() makes the decision.
    const int count = m_manager->deviceAllowedCount();
    qm::log(QStringLiteral("Log:deviceAllowedCount %1").arg(QString::asprintf("%ld", long(count))));
    // A device is an address: another agent of an address already allowed needs no new place.
    if (m_manager->canAllowDeviceWithIP(ip)) {
        if (m_manager->setDevice(ip, name, true)) {
            setSwitchImage(sender, true);
            m_manager->sheduleSendAlive();
        }
    } else if (m_manager->setDevice(ip, name, false)) {
        // No place was left: the device is recorded as blocked, and the user is told why the
        // switch did not go on.
        setSwitchImage(sender, false);
        showAllert();
    }
}

void QJDMSMainContentViewController::showAllert()
{
    qm::ui::ModalRunner::instance().stopModal();
    QMessageBox alert(QMessageBox::Information, qm::localized("COM_DID_MAIN_NOTICE"),
                      qm::localized("COM_DID_MAIN_NOTICE"), QMessageBox::Ok, m_view ? m_view->window() : nullptr);
    alert.setTextFormat(Qt::PlainText);
    alert.setInformativeText(qm::localized("HTS_SID_MAX_NUM_ALLOWED_CONNECTIONS_EXCCEDED_BLOCK"));
    // The alert lives on the stack, so runAlert() must be finished with it when it returns.
    QJDMSSettingsHooks::current().runAlert(alert);
}

void QJDMSMainContentViewController::aBlockAll()
{
    // A copy: each change replaces the record in the list.
    const QList<QVariantMap> list = m_manager->deviceList();
    // Devices that are blocked already are passed too. The results are not looked at, so a refused
    // change does not keep the rest from being blocked.
    for (const QVariantMap &record : list)
        m_manager->setDevice(record.value(kQJDMSManagerIPKey).toString(), record.value(kQJDMSManagerNameKey).toString(),
                             false);
}

void QJDMSMainContentViewController::refresh()
{
    // The settings window is the manager's settings delegate.
    if (const auto window = m_manager->delegate())
        window->showLoadingIndicatorScheduleTimer(true, kRefreshIndicatorSeconds);
    // Sent whether or not there is a window to show the indicator.
    m_manager->sendAlive();
}

void QJDMSMainContentViewController::aRemoveDevice(QPushButton *sender)
{
    // Remembered because the answer comes later, through deleteOk().
    m_rowToDelete = rowOf(sender);
    miniPopup(m_miniUpperView, m_miniDownView);
    JQCommon::runMiniPopupLater(this, m_miniPopup, m_popupSession);
}

void QJDMSMainContentViewController::aDeleteAll()
{
    // Tells deleteOk() to remove the whole list; the row buttons store 0 or more.
    m_rowToDelete = -1;
    miniPopup(m_miniUpperView, m_miniDownView);
    JQCommon::runMiniPopupLater(this, m_miniPopup, m_popupSession);
}

void QJDMSMainContentViewController::miniPopup(QWidget *upper, QWidget *lower)
{
    // The steps below use m_miniPopup, so they run only when openMiniPopup() reports success.
    if (!JQCommon::openMiniPopup(m_miniPopup, upper, lower, qm::localized("COM_SID_DELETE")))
        return;
    // A pop-up closed by its own close button is forgotten too, so the next delete asks again.
    m_popupWillClose = qm::NotificationCenter::defaultCenter().addObserver(
        QString::fromLatin1(qm::ui::kWindowWillCloseNotification),
        static_cast<const void *>(static_cast<QWidget *>(m_miniPopup->mainWindow())), &qm::mainQueue(),
        [this](const qm::Notification &) { dropMiniPopup(); });
    qm::ui::setTextColor(m_deleteConfirmationextField, Qt::black);
    m_deleteConfirmationextField->setText(qm::localized("HTS_SID_DELETE_DEVICE"));
    m_okButton->setText(qm::localized("COM_TV_SID_OK"));
    m_cancelButton->setText(qm::localized("COM_SID_CANCEL"));
}

void QJDMSMainContentViewController::dropMiniPopup()
{
    // Released first, because a close notice sent while the pop-up is taken down would otherwise
    // lead back into this method.
    m_popupWillClose.reset();
    JQCommon::dropMiniPopup(m_miniPopup, m_popupSession, {m_miniUpperView.data(), m_miniDownView.data()});
}

void QJDMSMainContentViewController::deleteCancel()
{
    // Ends the modal run before the pop-up it belongs to is taken away.
    qm::ui::ModalRunner::instance().stopModal();
    dropMiniPopup();
}

void QJDMSMainContentViewController::deleteOk()
{
    qm::ui::ModalRunner::instance().stopModal();
    dropMiniPopup();
    if (m_rowToDelete < 0) {
        m_manager->removeAllDevices();
    } else if (m_rowToDelete < m_manager->deviceList().size()) {
        // The row was stored when the pop-up opened; if the list has become too short for it
        // since, nothing is removed. The record is copied because the removal changes the list.
        const QVariantMap record = m_manager->deviceList()[m_rowToDelete];
        m_manager->removeDeviceWithIP(record.value(kQJDMSManagerIPKey).toString(),
                                      record.value(kQJDMSManagerNameKey).toString());
    }
    // Resets the model at once, which rebuilds the rows and the count line without waiting for a
    // notification from the queue.
    m_model->rearrangeObjects();
}

void QJDMSMainContentViewController::applicationWillTerminate()
{
    // The stop waits, within bounds, so that the bye-bye leaves before the process ends.
    const std::shared_ptr<QJDMSManager> manager = m_manager;
    // Shared with the job, which may outlive this method when the wait runs out; its set_value()
    // still needs a living promise then.
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> stopped = done->get_future();
    // Queued rather than called, since a direct call could not be given a time limit.
    qm::globalQueue().async([manager, done] {
        manager->stopEngineScheduleTimer(true, 0.0f);
        done->set_value();
    });
    // Returns as soon as the promise is set, or after kQuitStopWait at the latest. The main thread
    // is blocked meanwhile, so the stop must not depend on work queued to it. A future taken from
    // a promise does not wait in its destructor, so the quit goes on after the limit.
    if (stopped.wait_for(kQuitStopWait) != std::future_status::ready)
        qm::log("Error:the media server did not stop in time");
}
