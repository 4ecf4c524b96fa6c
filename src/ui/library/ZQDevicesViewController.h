#pragma once
// The browser of the other media servers the selected speaker sees. The computer never talks to
// them: every list is a command to the selected speaker naming the server by its UDN, and the
// speaker's answers arrive through the music-list handlers, which file them in the server's list
// collection. Four classes:
// - ZQDevicesViewController: the root the source menu makes by name; its view is its stack's (no
//   tab bar). It routes the speaker's list answers into the stack.
// - ZQDevicesContentViewController: the page stack. Position 0 is the server list, 1 a server's
//   top folders, 2 and above its sub-folder pages. A page being opened waits as the candidate
//   under the busy overlay until the answer for its own list arrives.
// - ZQDevicesListViewController: the server list, rebuilt when the selected speaker reports its
//   servers or another speaker is selected; the computer's own server is never listed.
// - ZQDeviceMainContentViewController: a server's top folders ("folder0", else "folder1").
// Main thread only.

#include "ui/library/ZQDMSItemViewController.h"
#include "ui/services/ZQServiceViewController.h"
#include "ui/services/ZQStackedViewController.h"
#include "ui/widgets/tables/ZQTableViewDelegate.h"

#include <QPointer>

#include <memory>
#include <optional>

class QLabel;
class ZQCustomColorView;
class ZQCustomImageTextCellView;
class ZQCustomMenuTableView;
class ZQDMSSource;
class ZQDevicesContentViewController;
class ZQMusicItemListCollection;
class ZQMusicItemsList;

namespace ZQDevicesKeys {
// The keys of a server's lists in its collection.
inline constexpr const char *kTopFolder = "folder0";
inline constexpr const char *kTopFolderAlternative = "folder1";
inline constexpr const char *kFolderPrefix = "folder";
} // namespace ZQDevicesKeys

// Whether a row of another server is a folder: the speaker reports folders as "CONTAINER".
bool zqIsServerFolder(const ZQMusicItem &item);
// Where the answers for a server are filed: the selected speaker replaces its server objects each
// time it reports them, so the collection is that of the speaker's current object of the same
// identifier, else the server's own.
std::shared_ptr<ZQMusicItemListCollection> zqServerListCollection(const std::shared_ptr<ZQDMSSource> &server);

// The server list: position 0 of the stack.
class ZQDevicesListViewController : public ZQDMSItemViewController, public ZQTableViewDataSource, public ZQTableViewDelegate
{
    Q_OBJECT
public:
    explicit ZQDevicesListViewController(QObject *parent = nullptr);
    ~ZQDevicesListViewController() override;

    // The selected speaker's servers in the order it reported them, without this computer's own;
    // computed on first read and kept until resetContentItems.
    QList<std::shared_ptr<ZQDMSSource>> servers() const;
    QVariantList contentItems() const override;
    void resetContentItems();

    ZQDevicesContentViewController *delegate() const { return m_delegate; }
    void setDelegate(ZQDevicesContentViewController *stack) { m_delegate = stack; }
    ZQCustomMenuTableView *devicesTableView() const { return m_devicesTableView; }

    // Hands a server to the stack, as a double-click on its row does.
    void autoSelectionofTableViewDeviceItem(const std::shared_ptr<ZQDMSSource> &server);
    // The table's double action and Return: the server of the selected row; none selected, nothing.
    void didSelectTableViewItem();
    void DMSListDidChangeNotification(const qm::Notification &notification);

    void loadViewConnections() override;
    QWidget *responderView() const override;
    bool shouldShowSearchControls() override { return false; }

    int numberOfRowsInTableView(ZQSectionedTableView *table) override;
    QWidget *tableViewViewForTableColumn(ZQSectionedTableView *table, const ZQTableColumn *column, int row) override;
    std::shared_ptr<qm::ui::TableRowView> tableViewRowViewForRow(ZQSectionedTableView *table, int row) override;

protected:
    void loadView() override;
    void viewDidLoad() override;

private:
    void rebuild();

    QPointer<ZQDevicesContentViewController> m_delegate;
    QPointer<ZQCustomMenuTableView> m_devicesTableView;
    QPointer<ZQCustomImageTextCellView> m_cell;
    mutable std::optional<QList<std::shared_ptr<ZQDMSSource>>> m_servers;
    std::vector<qm::ObserverToken> m_observers;
};

// A server's top folder level: position 1.
class ZQDeviceMainContentViewController : public ZQDMSItemViewController,
                                          public ZQPageSelecting,
                                          public ZQPageListReceiving,
                                          public ZQPageSpeakerUpdating,
                                          public ZQTableViewDataSource,
                                          public ZQTableViewDelegate
{
    Q_OBJECT
public:
    explicit ZQDeviceMainContentViewController(QObject *parent = nullptr);
    ~ZQDeviceMainContentViewController() override;

    ZQDevicesContentViewController *delegate() const { return m_delegate; }
    void setDelegate(ZQDevicesContentViewController *stack) { m_delegate = stack; }
    std::shared_ptr<ZQDMSSource> dmsSource();

    ZQCustomMenuTableView *itemsTable() const { return m_itemsTable; }
    QLabel *backButtonTitle() const { return m_backButtonTitle; }
    QLabel *DMSSourceImage() const { return m_DMSSourceImage; }
    ZQCustomColorView *topView() const { return m_topView; }

    // The top level's list: "folder0", else "folder1"; none when neither is stored.
    std::shared_ptr<ZQMusicItemsList> topList();

    void didSelectItemViewController() override;
    void updateContentFromSpeaker(const std::shared_ptr<ZQSpeaker> &speaker) override;
    void didReceiveMusicList(const std::shared_ptr<ZQSpeaker> &speaker) override;
    // The double action and Return: the selected row's item opens; none selected, nothing.
    void didSelectTableViewItem();
    void didPressBackButton();

    void loadViewConnections() override;
    QWidget *responderView() const override;
    bool shouldShowSearchControls() override { return false; }

    int numberOfRowsInTableView(ZQSectionedTableView *table) override;
    QWidget *tableViewViewForTableColumn(ZQSectionedTableView *table, const ZQTableColumn *column, int row) override;
    std::shared_ptr<qm::ui::TableRowView> tableViewRowViewForRow(ZQSectionedTableView *table, int row) override;

protected:
    void loadView() override;
    void viewDidLoad() override;

private:
    QPointer<ZQDevicesContentViewController> m_delegate;
    QPointer<ZQCustomMenuTableView> m_itemsTable;
    QPointer<QLabel> m_backButtonTitle;
    QPointer<QLabel> m_DMSSourceImage;
    QPointer<ZQCustomColorView> m_topView;
    QPointer<ZQCustomImageTextCellView> m_cell;
};

class ZQDevicesContentViewController : public ZQStackedViewController
{
    Q_OBJECT
public:
    explicit ZQDevicesContentViewController(QObject *parent = nullptr);
    ~ZQDevicesContentViewController() override;

    std::shared_ptr<ZQDMSSource> dmsSourceForSelectedDevice() const { return m_dmsSourceForSelectedDevice; }
    void setDmsSourceForSelectedDevice(const std::shared_ptr<ZQDMSSource> &server) { m_dmsSourceForSelectedDevice = server; }
    std::shared_ptr<ZQDevicesListViewController> devicesListViewController() const { return m_devicesListViewController; }

    // The list page opens dmsSourceForSelectedDevice (none: nothing).
    void showDeviceFolderStructure();
    // Opening a server: its top level becomes the candidate.
    void sender(ZQItemViewController *page, const std::shared_ptr<ZQDMSSource> &server);
    // Opening a folder: its page becomes the candidate.
    void sender(ZQItemViewController *page, const std::shared_ptr<ZQMusicItem> &item);
    void showSubControllerWithItem(ZQItemViewController *sender, const std::shared_ptr<ZQMusicItem> &item) override;

    // The list key the page waiting to be shown waits for; empty without one.
    QString candidateListKey();
    // An Ok music list of the open server, filed under `listKey`: the waiting page is shown when
    // the list is its own; otherwise only a shown page listing it refreshes.
    void didReceiveMusicListWithKey(const std::shared_ptr<ZQSpeaker> &speaker, const QString &listKey);
    // A failed answer: the wait ends (both overlays go).
    void endWait();

    // The position of the top page: 0 the server list, 1 a server's top level, 2+ folders.
    int topPosition() const { return int(viewControllers().size()) - 1; }
    bool shouldShowSearchControls() override { return topPosition() > 1; }
    unsigned playControlButtonsState() override;
    // Plays the selection as a playlist named after the server, within the queue limit.
    void didClickPlay() override;

protected:
    void loadView() override;
    ZQControlPanelViewController::Buttons controlPanelButtons() const override;

private:
    void openCandidate(const Page &page);

    std::shared_ptr<ZQDMSSource> m_dmsSourceForSelectedDevice;
    std::shared_ptr<ZQDevicesListViewController> m_devicesListViewController;
};

class ZQDevicesViewController : public ZQServiceViewController
{
    Q_OBJECT
public:
    explicit ZQDevicesViewController(const ZQShellClassRegistry *classes = nullptr, QObject *parent = nullptr);
    ~ZQDevicesViewController() override;

    QString defaultNibName() const override { return QStringLiteral("ZQDevicesViewController"); }
    std::shared_ptr<ZQDevicesContentViewController> deviceContentViewController() const { return m_deviceContentViewController; }

    void jumpFromDeviceListTofolderStructure(const std::shared_ptr<ZQSource> &source) override;
    void serviceWillLoad() override {}
    void serviceDidLoad() override {}
    void subscribeNotifications() override;
    void unSubscribeNotifications() override;

    void didReceiveMusicListNotification(const qm::Notification &notification);
    void didReceiveSearchMusicListNotification(const qm::Notification &notification);
    // Calls `completion` with the notification's speaker only when it is the selected one.
    void handleMusicListNotification(const qm::Notification &notification,
                                     const std::function<void(const std::shared_ptr<ZQSpeaker> &)> &completion);

protected:
    void loadView() override;
    void viewDidLoad() override;

private:
    std::shared_ptr<ZQDevicesContentViewController> m_deviceContentViewController;
    std::vector<qm::ObserverToken> m_listObservers;
};
