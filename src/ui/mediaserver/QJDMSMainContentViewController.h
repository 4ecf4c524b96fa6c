#pragma once
// The first page of the media-server settings window: the server switch, the count line of
// connected and allowed devices, and the table of the devices that reached the server with a
// block/allow switch and a delete button on each row, plus block-all and delete-all. Rows are
// the manager's deviceList, by index and in its order. The page stops the server when the
// application quits. Main thread only; start and stop run on the global queue.

#include "mediahost/QJDMSManager.h"
#include "mediahost/QJDMSManagerDelegate.h"
#include "platform/NotificationCenter.h"
#include "ui/platform/ModalRunner.h"

#include <QAbstractTableModel>
#include <QImage>
#include <QObject>
#include <QPointer>

#include <chrono>
#include <memory>

class QLabel;
class QPushButton;
class QJBackgroundView;
class QJBlockAllowSlider;
class QJNoResponderTableView;
class ZQMiniPopupController;

// The manager's device list as the table shows it.
class QJDMSDeviceListModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { NameColumn, IpColumn, ThirdColumn, FourthColumn, ColumnCount };
    explicit QJDMSDeviceListModel(std::shared_ptr<QJDMSManager> manager, QObject *parent = nullptr);
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    // Shows the manager's list as it is now.
    void rearrangeObjects();
    static QString identifier(int column);

private:
    std::shared_ptr<QJDMSManager> m_manager;
    int m_rows = 0;
};

class QJDMSMainContentViewController : public QObject, public DMSUIUpdateDelegate
{
    Q_OBJECT
public:
    static constexpr int kRowHeight = 40;
    static constexpr int kMaxAllowedDevices = 10;
    static constexpr float kStopIndicatorSeconds = 5.0f;
    static constexpr float kRefreshIndicatorSeconds = 1.0f;
    // How long the quit waits for the server to stop (and say bye-bye).
    static constexpr std::chrono::milliseconds kQuitStopWait{5000};

    QJDMSMainContentViewController(std::shared_ptr<QJDMSManager> manager, QObject *parent = nullptr);
    ~QJDMSMainContentViewController() override;

    QWidget *view() const { return m_view; }
    void awakeFromNib();
    void setFont();

    // ---- actions
    void allowAccess();
    void toggle_Row_Block_Allow(QPushButton *sender);
    void aRemoveDevice(QPushButton *sender);
    void aDeleteAll();
    void aBlockAll();
    void refresh();
    void deleteOk();
    void deleteCancel();
    void miniPopup(QWidget *upper, QWidget *lower);
    void showAllert();
    void updateConnectedLabel();
    void applicationWillTerminate();
    void mediaLibraryStarted() {}
    // The server switch shows whether the server runs or is starting (the manager's allowAccess).
    void showServerState();

    // ---- outlets and state
    QJBlockAllowSlider *slider() const { return m_slider; }
    QLabel *connectedLabel() const { return m_connectedLabel; }
    QLabel *titleLabel() const { return m_titleLabel; }
    QLabel *connectionsAllowedTextField() const { return m_connectionsAllowedTextField; }
    QLabel *deleteConfirmationextField() const { return m_deleteConfirmationextField; }
    QJNoResponderTableView *tableView() const { return m_tableView; }
    QJDMSDeviceListModel *blockAllowDeviceListController() const { return m_model; }
    QPushButton *deleteAllButton() const { return m_deleteAllButton; }
    QPushButton *blockAllButton() const { return m_blockAllButton; }
    QPushButton *okButton() const { return m_okButton; }
    QPushButton *cancelButton() const { return m_cancelButton; }
    QPushButton *refreshButton() const { return m_refreshButton; }
    ZQMiniPopupController *miniPopupController() const { return m_miniPopup.get(); }
    QImage onImage() const { return m_onImage; }
    QImage offImage() const { return m_offImage; }
    qsizetype rowToDelete() const { return m_rowToDelete; }
    std::shared_ptr<QJDMSManager> dmsManager() const { return m_manager; }
    // The switch and delete button of a row (null when the row has none).
    QPushButton *rowSwitch(int row) const;
    QPushButton *rowDeleteButton(int row) const;
    // Which image a row's switch shows: true for onImage.
    bool rowSwitchShowsOn(int row) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildView();
    void rebuildRowWidgets();
    int rowOf(QPushButton *sender) const;
    void setSwitchImage(QPushButton *button, bool on);
    void dropMiniPopup();

    std::shared_ptr<QJDMSManager> m_manager;
    QPointer<QWidget> m_view;
    QJBackgroundView *m_topBackgroundView = nullptr;
    QJBackgroundView *m_bottomBackgroundView = nullptr;
    QJBlockAllowSlider *m_slider = nullptr;
    QLabel *m_titleLabel = nullptr;
    QLabel *m_connectedLabel = nullptr;
    QLabel *m_connectionsAllowedTextField = nullptr;
    QLabel *m_deviceNameLabel = nullptr;
    QLabel *m_deviceIpLabel = nullptr;
    QJNoResponderTableView *m_tableView = nullptr;
    QJDMSDeviceListModel *m_model = nullptr;
    QPushButton *m_deleteAllButton = nullptr;
    QPushButton *m_blockAllButton = nullptr;
    QPushButton *m_refreshButton = nullptr;
    // The confirmation's views, moved into the pop-up while it is shown.
    QPointer<QWidget> m_miniUpperView;
    QPointer<QWidget> m_miniDownView;
    QLabel *m_deleteConfirmationextField = nullptr;
    QPushButton *m_okButton = nullptr;
    QPushButton *m_cancelButton = nullptr;
    std::unique_ptr<ZQMiniPopupController> m_miniPopup;
    qm::ui::ModalRunner::Session m_popupSession = 0;
    QImage m_onImage;
    QImage m_offImage;
    qsizetype m_rowToDelete = -1;
    // Stops of the switch queued and not yet done.
    int m_stopsUnderWay = 0;
    qm::ObserverToken m_listChanged;
    qm::ObserverToken m_statusChanged;
    qm::ObserverToken m_popupWillClose;
    QMetaObject::Connection m_quit;
};
