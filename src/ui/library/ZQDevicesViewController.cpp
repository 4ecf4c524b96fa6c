/*
 * Lists the media servers the selected speaker knows and lets the user browse one, as a stack of
 * pages inside a service page. A double click on a server or an item reaches the stack as a sender
 * call, which prepares the next page as a waiting candidate. The answer arrives as a notification,
 * is checked against the selected speaker and the opened server, and is matched by list key before
 * the candidate is pushed. Until then the page on top stays visible under a loader. The rows are
 * read from the server's stored lists, not from the notification.
 */
#include "ui/library/ZQDevicesViewController.h"

#include "model/ZQRequestConstants.h"
#include "model/content/ZQMusicItem.h"
#include "model/content/ZQMusicItemsList.h"
#include "model/registry/ZQSpeakersManager.h"
#include "model/sources/ZQDMSSource.h"
#include "model/sources/ZQLocalSourceLink.h"
#include "model/sources/ZQSourceSet.h"
#include "model/speaker/ZQSpeaker.h"
#include "platform/Dispatch.h"
#include "platform/NotificationCenter.h"
#include "ui/library/ZQQueueLimit.h"
#include "ui/library/ZQUICPlaybackMenuManager.h"
#include "ui/library/ZQUICSubFolderContentViewController.h"
#include "ui/platform/Anchors.h"
#include "ui/platform/Color.h"
#include "ui/platform/Images.h"
#include "ui/services/ZQCPMItemViewController.h"
#include "ui/widgets/ZQCustomColorView.h"
#include "ui/widgets/ZQCustomImageTextCellView.h"
#include "ui/widgets/ZQLoaderView.h"
#include "ui/widgets/ZQScrollingTextView.h"
#include "ui/widgets/ZQToastPopup.h"
#include "ui/widgets/tables/ZQCustomMenuTableView.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int kDevicesRowHeight = 40;
constexpr int kDevicesHeaderHeight = 44;
constexpr qreal kDevicesTextPoints = 13;
constexpr const char *kDevicesItemColumn = "Item";
constexpr const char *kDevicesServerIcon = "icon_source_pc";
constexpr const char *kDevicesFolderIcon = "icon_folder";

// A dynamic_cast to void pointer gives the address of the whole object, whichever base class the
// pointer was typed as. Notifications carry an untyped object pointer, so comparing plain base
// pointers could miss a match where the base does not lie at the object's start.
const void *devicesIdentityOf(const std::shared_ptr<ZQSpeaker> &speaker)
{
    return speaker ? dynamic_cast<const void *>(speaker.get()) : nullptr;
}

bool devicesFromSelectedSpeaker(const qm::Notification &notification)
{
    // Without a selected speaker the answer is false, so a notification posted without an object
    // does not pass as a match of null with null.
    const auto selected = ZQItemViewController::selectedSpeaker();
    return selected && notification.object.get() == devicesIdentityOf(selected);
}

// A one-column list table on the library's dark grey, without header.
ZQCustomMenuTableView *devicesMakeTable(QWidget *host, const QString &name)
{
    auto *table = new ZQCustomMenuTableView(host);
    table->setObjectName(name);
    table->addTableColumn(QString::fromLatin1(kDevicesItemColumn), QString(), 600);
    table->horizontalHeader()->hide();
    table->horizontalHeader()->setStretchLastSection(true);
    table->setRowHeight(kDevicesRowHeight);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    return table;
}

void devicesLookOfTable(ZQCustomMenuTableView *table)
{
    const QImage row = qm::ui::imageNamed(QStringLiteral("listItem_bg"));
    table->setCustomAlternatingBackgroundImages({row, row});
}

// Each table has one such cell, which its controller refills for one row after another. It stays
// hidden as a widget because it serves only as the source for drawing rows.
ZQCustomImageTextCellView *devicesMakeCell(QWidget *owner)
{
    auto *cell = new ZQCustomImageTextCellView(owner);
    cell->setTextAnimation(false);
    if (cell->textView())
        cell->textView()->setTextFont(zqRegularGuiFont(kDevicesTextPoints));
    cell->setHoverTextColor(Qt::white);
    cell->hide();
    return cell;
}

QPixmap devicesIconPixmap(const QImage &image)
{
    // The aspect ratio is kept, so 24 by 24 is the limit and not always the size: a 600 by 300
    // picture becomes 24 by 12. A null image gives an empty pixmap, which clears the icon of the
    // row drawn before.
    return image.isNull() ? QPixmap() : QPixmap::fromImage(image.scaled(24, 24, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

} // namespace

bool zqIsServerFolder(const ZQMusicItem &item)
{
    return item.isContainerType() || item.type().compare(kContainerMusicItemType, Qt::CaseInsensitive) == 0;
}

std::shared_ptr<ZQMusicItemListCollection> zqServerListCollection(const std::shared_ptr<ZQDMSSource> &server)
{
    if (!server)
        return nullptr;
    // The same server can be held as more than one object. The one in the selected speaker's set
    // is preferred, found by identifier; the object passed in serves only when the speaker or its
    // set is missing or does not list that server.
    const auto speaker = ZQItemViewController::selectedSpeaker();
    const auto set = speaker ? speaker->dmsSources() : nullptr;
    if (const auto current = set ? std::dynamic_pointer_cast<ZQDMSSource>(set->sourceWithIdentifier(server->identifier())) : nullptr)
        return current->musicItemListCollection();
    return server->musicItemListCollection();
}

// ---- ZQDevicesListViewController

ZQDevicesListViewController::ZQDevicesListViewController(QObject *parent) : ZQDMSItemViewController(parent)
{
    setClassName(QStringLiteral("ZQDevicesListViewController"));
    registerBrowsingCells();
}

ZQDevicesListViewController::~ZQDevicesListViewController()
{
    m_observers.clear();
    // The table belongs to the view and may outlive this controller, so its plain pointers back to
    // it are cleared here.
    if (m_devicesTableView) {
        m_devicesTableView->setDelegate(nullptr);
        m_devicesTableView->setDataSource(nullptr);
    }
}

void ZQDevicesListViewController::loadView()
{
    auto *view = new ZQCustomColorView;
    view->setObjectName(QStringLiteral("ZQDevicesListViewController"));
    view->setBackgroundColor(qm::ui::colorWithRed(33 / 255.0, 34 / 255.0, 35 / 255.0, 1));
    m_devicesTableView = devicesMakeTable(view, QStringLiteral("devicesTableView"));
    qm::ui::fill(view, m_devicesTableView);
    setView(view);
    m_cell = devicesMakeCell(view);
    m_devicesTableView->setDataSource(this);
    m_devicesTableView->setDelegate(this);
    loadViewConnections();
}

void ZQDevicesListViewController::viewDidLoad()
{
    QPointer<ZQDevicesListViewController> self(this);
    auto &center = qm::NotificationCenter::defaultCenter();
    // The null object subscribes to every sender; DMSListDidChangeNotification then sorts out the
    // selected speaker's. Delivery is on the main queue, and the QPointer covers a handler that
    // runs after the controller is gone.
    m_observers.push_back(center.addObserver(QString(kUICDmsListNotification), nullptr, &qm::mainQueue(),
                                             [self](const qm::Notification &notification) {
                                                 if (self)
                                                     self->DMSListDidChangeNotification(notification);
                                             }));
    // Another speaker sees other servers: the list follows the selection.
    m_observers.push_back(center.addObserver(QString(kZQSelectedSpeakerDidChange), nullptr, &qm::mainQueue(),
                                             [self](const qm::Notification &) {
                                                 if (self)
                                                     self->rebuild();
                                             }));
    m_devicesTableView->reloadData();
}

void ZQDevicesListViewController::loadViewConnections()
{
    if (!m_devicesTableView)
        return;
    QPointer<ZQDevicesListViewController> self(this);
    m_devicesTableView->setDoubleAction([self](ZQSectionedTableView *) {
        if (self)
            self->didSelectTableViewItem();
    });
    devicesLookOfTable(m_devicesTableView);
}

QWidget *ZQDevicesListViewController::responderView() const
{
    return m_devicesTableView;
}

QList<std::shared_ptr<ZQDMSSource>> ZQDevicesListViewController::servers() const
{
    // The optional tells "not built yet" from "built and empty", so an empty list is cached too.
    // It stays until resetContentItems drops it, which is why a change of speaker or of its
    // servers has to go through rebuild.
    if (m_servers)
        return *m_servers;
    QList<std::shared_ptr<ZQDMSSource>> found;
    const auto speaker = selectedSpeaker();
    const auto set = speaker ? speaker->dmsSources() : nullptr;
    const auto local = ZQLocalSourceLink::localSource();
    const QString localId = local ? local->identifier() : QString();
    if (set) {
        // The set keeps the order the speaker listed its servers in.
        for (const auto &source : set->allSources()) {
            auto server = std::dynamic_pointer_cast<ZQDMSSource>(source);
            // Sources of another kind are skipped, and so is this computer's own server,
            // recognised by its identifier. If the local identifier is unknown nothing is filtered
            // by it, so a server that has no identifier either is not dropped by mistake.
            if (!server || (!localId.isEmpty() && server->identifier() == localId))
                continue;
            found.append(server);
        }
    }
    m_servers = found;
    return found;
}

QVariantList ZQDevicesListViewController::contentItems() const
{
    QVariantList values;
    // The pointer is stored as its base type, because a QVariant is normally read back by the
    // exact type it was given and a list of mixed pages expects ZQSource.
    for (const auto &server : servers())
        values.append(QVariant::fromValue(std::static_pointer_cast<ZQSource>(server)));
    return values;
}

void ZQDevicesListViewController::resetContentItems()
{
    m_servers.reset();
}

void ZQDevicesListViewController::rebuild()
{
    resetContentItems();
    if (m_devicesTableView)
        m_devicesTableView->reloadData();
}

void ZQDevicesListViewController::autoSelectionofTableViewDeviceItem(const std::shared_ptr<ZQDMSSource> &server)
{
    // Opening a server goes through here for a double click as well as for a server chosen from
    // outside. Without a delegate the call has no effect, so the delegate must be set first.
    if (server && m_delegate)
        m_delegate->sender(this, server);
}

void ZQDevicesListViewController::didSelectTableViewItem()
{
    if (!m_devicesTableView)
        return;
    const int row = m_devicesTableView->selectedRow();
    // The row is checked against the current list, which may have become shorter since the row was
    // selected. A row of -1, meaning no selection, is caught by the same test.
    const auto list = servers();
    if (row < 0 || row >= list.size())
        return;
    autoSelectionofTableViewDeviceItem(list.at(row));
}

void ZQDevicesListViewController::DMSListDidChangeNotification(const qm::Notification &notification)
{
    ZQLoaderView::removeLoaderFromView(view());
    // The loader is taken away whichever speaker reported, but the rows are rebuilt only for the
    // selected one, since servers() reads that speaker's set.
    if (devicesFromSelectedSpeaker(notification))
        rebuild();
}

int ZQDevicesListViewController::numberOfRowsInTableView(ZQSectionedTableView *)
{
    return int(servers().size());
}

QWidget *ZQDevicesListViewController::tableViewViewForTableColumn(ZQSectionedTableView *, const ZQTableColumn *, int row)
{
    const auto list = servers();
    if (!m_cell || row < 0 || row >= list.size())
        return nullptr;
    const auto server = list.at(row);
    // The cell still holds the previous row's values, so the text and the icon have to be set
    // again on every call.
    if (m_cell->textView())
        m_cell->textView()->setText(server->name());
    if (server->thumbnailImage().isNull()) {
        // Drawn as our own picture until the server's icon arrives; then stored on the server.
        server->setThumbnailImage(qm::ui::imageNamed(QString::fromLatin1(kDevicesServerIcon)));
        QPointer<ZQCustomMenuTableView> table(m_devicesTableView);
        // The answer can come after the server has left the list or the page has closed. The weak
        // pointer keeps the request from holding the server alive, and the table is tested
        // separately, so the icon is still stored when only the page is gone.
        std::weak_ptr<ZQDMSSource> weakServer = server;
        ZQDMSSource::requestThumbnailForDMSSource(server, [table, weakServer](const QImage &image) {
            // The image may arrive on another thread, so both storing it and repainting the table
            // are moved to the main queue.
            qm::mainQueue().async([table, weakServer, image] {
                const auto server = weakServer.lock();
                if (!server || image.isNull())
                    return;
                server->setThumbnailImage(image);
                if (table)
                    table->viewport()->update();
            });
        });
    }
    if (QLabel *icon = m_cell->imageView())
        icon->setPixmap(devicesIconPixmap(server->thumbnailImage()));
    return m_cell;
}

std::shared_ptr<qm::ui::TableRowView> ZQDevicesListViewController::tableViewRowViewForRow(ZQSectionedTableView *, int)
{
    auto row = std::make_shared<qm::ui::TableRowView>();
    row->setBackgroundColor(Qt::transparent);
    return row;
}

// ---- ZQDeviceMainContentViewController

ZQDeviceMainContentViewController::ZQDeviceMainContentViewController(QObject *parent) : ZQDMSItemViewController(parent)
{
    setClassName(QStringLiteral("ZQDeviceMainContentViewController"));
}

ZQDeviceMainContentViewController::~ZQDeviceMainContentViewController()
{
    if (m_itemsTable) {
        m_itemsTable->setDelegate(nullptr);
        m_itemsTable->setDataSource(nullptr);
    }
}

std::shared_ptr<ZQDMSSource> ZQDeviceMainContentViewController::dmsSource()
{
    return std::dynamic_pointer_cast<ZQDMSSource>(source());
}

void ZQDeviceMainContentViewController::loadView()
{
    auto *view = new ZQCustomColorView;
    view->setObjectName(QStringLiteral("ZQDeviceMainContentViewController"));
    view->setBackgroundColor(qm::ui::colorWithRed(33 / 255.0, 34 / 255.0, 35 / 255.0, 1));
    auto *column = new QVBoxLayout(view);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_topView = new ZQCustomColorView;
    m_topView->setObjectName(QStringLiteral("topView"));
    m_topView->setFixedHeight(kDevicesHeaderHeight);
    auto *header = new QHBoxLayout(m_topView);
    header->setContentsMargins(8, 0, 8, 0);
    header->setSpacing(8);
    auto *back = new QPushButton(QStringLiteral("<"), m_topView);
    back->setObjectName(QStringLiteral("backButton"));
    back->setFlat(true);
    back->setFixedSize(24, 24);
    back->setStyleSheet(QStringLiteral("color: white; border: none;"));
    m_DMSSourceImage = new QLabel(m_topView);
    m_DMSSourceImage->setObjectName(QStringLiteral("DMSSourceImage"));
    m_DMSSourceImage->setFixedSize(24, 24);
    m_backButtonTitle = new QLabel(m_topView);
    m_backButtonTitle->setObjectName(QStringLiteral("backButtonTitle"));
    // A name from another server is shown as it is, never as markup.
    m_backButtonTitle->setTextFormat(Qt::PlainText);
    m_backButtonTitle->setFont(zqRegularGuiFont(kDevicesTextPoints));
    QPalette palette = m_backButtonTitle->palette();
    palette.setColor(QPalette::WindowText, ZQColorStateCellView::defaultNormalTextColor());
    m_backButtonTitle->setPalette(palette);
    header->addWidget(back);
    header->addWidget(m_DMSSourceImage);
    header->addWidget(m_backButtonTitle, 1);
    column->addWidget(m_topView);

    auto *content = new QWidget;
    m_itemsTable = devicesMakeTable(content, QStringLiteral("itemsTable"));
    qm::ui::fill(content, m_itemsTable);
    column->addWidget(content, 1);
    setView(view);
    m_cell = devicesMakeCell(view);
    m_itemsTable->setDataSource(this);
    m_itemsTable->setDelegate(this);

    QPointer<ZQDeviceMainContentViewController> self(this);
    QObject::connect(back, &QPushButton::clicked, this, [self] {
        if (self)
            self->didPressBackButton();
    });
    loadViewConnections();
}

void ZQDeviceMainContentViewController::viewDidLoad()
{
    const auto server = dmsSource();
    m_backButtonTitle->setText(server ? server->name() : QString());
    if (server) {
        const QImage icon = server->thumbnailImage().isNull() ? qm::ui::imageNamed(QString::fromLatin1(kDevicesServerIcon))
                                                              : server->thumbnailImage();
        m_DMSSourceImage->setPixmap(devicesIconPixmap(icon));
    }
}

void ZQDeviceMainContentViewController::loadViewConnections()
{
    if (!m_itemsTable)
        return;
    m_topView->setBackgroundImage(qm::ui::imageNamed(QStringLiteral("tab_06")));
    QPointer<ZQDeviceMainContentViewController> self(this);
    m_itemsTable->setDoubleAction([self](ZQSectionedTableView *) {
        if (self)
            self->didSelectTableViewItem();
    });
    devicesLookOfTable(m_itemsTable);
}

QWidget *ZQDeviceMainContentViewController::responderView() const
{
    return m_itemsTable;
}

std::shared_ptr<ZQMusicItemsList> ZQDeviceMainContentViewController::topList()
{
    const auto collection = zqServerListCollection(dmsSource());
    if (!collection)
        return nullptr;
    // The root list may be filed under either of two keys. The first one found wins, even if it is
    // empty, and the second is tried only when the first has no list at all.
    if (auto list = collection->musicItemListForKey(QString::fromLatin1(ZQDevicesKeys::kTopFolder)))
        return list;
    return collection->musicItemListForKey(QString::fromLatin1(ZQDevicesKeys::kTopFolderAlternative));
}

void ZQDeviceMainContentViewController::didSelectItemViewController()
{
    // The request goes out first, then the page shows what is already stored, or no rows if there
    // is nothing. The fresh list comes later through didReceiveMusicList, which reloads the same
    // way.
    if (const auto server = dmsSource())
        server->getMusicListFolders();
    updateContentFromSpeaker(selectedSpeaker());
}

void ZQDeviceMainContentViewController::updateContentFromSpeaker(const std::shared_ptr<ZQSpeaker> &)
{
    // The speaker argument is not used: topList asks for the selected speaker itself and finds the
    // server's lists through it.
    const auto list = topList();
    reloadContent(list ? zqValuesFromMusicItems(list->items()) : QVariantList());
}

void ZQDeviceMainContentViewController::didReceiveMusicList(const std::shared_ptr<ZQSpeaker> &speaker)
{
    updateContentFromSpeaker(speaker);
}

void ZQDeviceMainContentViewController::didSelectTableViewItem()
{
    if (!m_itemsTable || !m_delegate)
        return;
    const auto item = zqMusicItemAt(contentItems(), m_itemsTable->selectedRow());
    if (item)
        m_delegate->sender(this, item);
}

void ZQDeviceMainContentViewController::didPressBackButton()
{
    if (m_delegate)
        m_delegate->backToUpperList();
}

int ZQDeviceMainContentViewController::numberOfRowsInTableView(ZQSectionedTableView *)
{
    return int(contentItems().size());
}

QWidget *ZQDeviceMainContentViewController::tableViewViewForTableColumn(ZQSectionedTableView *, const ZQTableColumn *,
                                                                        int row)
{
    const auto item = zqMusicItemAt(contentItems(), row);
    if (!m_cell || !item)
        return nullptr;
    if (m_cell->textView())
        m_cell->textView()->setText(item->title());
    if (QLabel *icon = m_cell->imageView())
        icon->setPixmap(devicesIconPixmap(zqIsServerFolder(*item) ? qm::ui::imageNamed(QString::fromLatin1(kDevicesFolderIcon))
                                                                  : item->albumThumbnail()));
    const auto speaker = selectedSpeaker();
    const auto current = speaker ? speaker->musicItem() : nullptr;
    // The flag is set for every row, true or false, because the shared cell would otherwise carry
    // the mark on to the rows below. An empty media id never matches, so two items without an id
    // are not taken for the same song.
    m_cell->setPlaying(current && !current->mediaId().isEmpty() && current->mediaId() == item->mediaId());
    return m_cell;
}

std::shared_ptr<qm::ui::TableRowView> ZQDeviceMainContentViewController::tableViewRowViewForRow(ZQSectionedTableView *,
                                                                                                int)
{
    auto row = std::make_shared<qm::ui::TableRowView>();
    row->setBackgroundColor(Qt::transparent);
    return row;
}

// ---- ZQDevicesContentViewController

ZQDevicesContentViewController::ZQDevicesContentViewController(QObject *parent) : ZQStackedViewController(parent)
{
    setClassName(QStringLiteral("ZQDevicesContentViewController"));
}

ZQDevicesContentViewController::~ZQDevicesContentViewController() = default;

ZQControlPanelViewController::Buttons ZQDevicesContentViewController::controlPanelButtons() const
{
    ZQControlPanelViewController::Buttons buttons(ZQControlPanelViewController::AllButtons);
    buttons.setFlag(ZQControlPanelViewController::Delete, false);
    buttons.setFlag(ZQControlPanelViewController::Remove, false);
    // The queue and the playlists hold this computer's songs only: another server's songs put
    // there could never play. Play sends them through the server's own playlist command.
    buttons.setFlag(ZQControlPanelViewController::AddToQueue, false);
    buttons.setFlag(ZQControlPanelViewController::AddToPlaylist, false);
    buttons.setFlag(ZQControlPanelViewController::CreatePlaylist, false);
    return buttons;
}

void ZQDevicesContentViewController::loadView()
{
    ZQStackedViewController::loadView();
    // The server list lies at the bottom of the stack; going back from a server's top relies on it.
    m_devicesListViewController = std::make_shared<ZQDevicesListViewController>();
    // The delegate has to be in place before showDeviceFolderStructure runs below, because the
    // list passes a chosen server on only through it.
    m_devicesListViewController->setDelegate(this);
    m_devicesListViewController->setParentViewController(this);
    m_devicesListViewController->loadViewIfNeeded();
    pushItemViewController(m_devicesListViewController);
    // Opens a server that was chosen before this view existed. With none chosen the server list
    // simply stays on top.
    showDeviceFolderStructure();
}

void ZQDevicesContentViewController::showDeviceFolderStructure()
{
    // The preset server takes the same way as a double click on its row, so it also ends in the
    // sender method that sets the source and prepares the page.
    if (m_devicesListViewController && m_dmsSourceForSelectedDevice)
        m_devicesListViewController->autoSelectionofTableViewDeviceItem(m_dmsSourceForSelectedDevice);
}

// The page is not shown yet. It waits as the candidate until didReceiveMusicListWithKey gets an
// answer filed under its key. It is made the candidate before it is told of its selection, since
// that is where it may send its request, and an answer must find it waiting. The loader covers the
// page still on top, because the new one is not visible.
void ZQDevicesContentViewController::openCandidate(const Page &page)
{
    setCandidateItemViewController(page);
    if (auto *selecting = dynamic_cast<ZQPageSelecting *>(page.get()))
        selecting->didSelectItemViewController();
    if (Page top = topViewController())
        ZQLoaderView::showLoaderOnView(top->view());
}

void ZQDevicesContentViewController::sender(ZQItemViewController *, const std::shared_ptr<ZQDMSSource> &server)
{
    if (!server)
        return;
    // The stack's own source is set as well as the page's: incoming answers are compared with it,
    // and folder pages opened further down take it over.
    setSource(server);
    auto page = std::make_shared<ZQDeviceMainContentViewController>();
    page->setSource(server);
    page->setDelegate(this);
    page->setParentViewController(this);
    page->loadViewIfNeeded();
    openCandidate(page);
}

void ZQDevicesContentViewController::sender(ZQItemViewController *, const std::shared_ptr<ZQMusicItem> &item)
{
    if (!item)
        return;
    auto page = std::make_shared<ZQDevicesUICSubFolderContentViewController>();
    // The content key is what answers are matched against, the prefix followed by the media id;
    // the fetching key below is the bare id. For an item with id 64, the page waits for the list
    // filed under the prefix plus 64.
    page->setContentKey(QString::fromLatin1(ZQDevicesKeys::kFolderPrefix) + item->mediaId());
    page->setSource(source());
    page->setDelegate(this);
    page->setBackButtonTitle(item->title());
    page->setFetchingKey(item->mediaId());
    page->setParentViewController(this);
    page->loadViewIfNeeded();
    openCandidate(page);
}

void ZQDevicesContentViewController::showSubControllerWithItem(ZQItemViewController *page,
                                                               const std::shared_ptr<ZQMusicItem> &item)
{
    sender(page, item);
}

namespace {
// Whether `page` shows (or, waiting, will show) the list filed under `key`.
bool devicesPageListsKey(ZQItemViewController *page, const QString &key)
{
    // An answer without a key matches no page, so it cannot be taken for the list of a folder page
    // whose own key is still empty.
    if (!page || key.isEmpty())
        return false;
    // A server's first page accepts both root keys, as topList reads from either of them.
    if (dynamic_cast<ZQDeviceMainContentViewController *>(page))
        return key == QLatin1String(ZQDevicesKeys::kTopFolder) || key == QLatin1String(ZQDevicesKeys::kTopFolderAlternative);
    if (auto *folder = dynamic_cast<ZQUICSubFolderContentViewController *>(page))
        return key == folder->contentKey();
    return false;
}
} // namespace

// Gives the key of the list the waiting page needs, or an empty string when none waits. For a
// server's first page it is the main root key, although an answer under the alternative one is
// accepted too.
QString ZQDevicesContentViewController::candidateListKey()
{
    Page candidate = candidateItemViewController();
    if (!candidate)
        return {};
    if (dynamic_cast<ZQDeviceMainContentViewController *>(candidate.get()))
        return QString::fromLatin1(ZQDevicesKeys::kTopFolder);
    if (auto *folder = dynamic_cast<ZQUICSubFolderContentViewController *>(candidate.get()))
        return folder->contentKey();
    return {};
}

// Sorts an answer by its key. If it belongs to the waiting page, that page is pushed. If it
// belongs to the page on top, that page is refreshed in place. An answer for any other list is
// dropped, so a late reply for a folder already left does not disturb what is shown. When both
// pages list the same key, the waiting one gets the answer.
void ZQDevicesContentViewController::didReceiveMusicListWithKey(const std::shared_ptr<ZQSpeaker> &speaker,
                                                                const QString &listKey)
{
    Page candidate = candidateItemViewController();
    if (candidate && devicesPageListsKey(candidate.get(), listKey)) {
        // The loader comes off before the base call, because after the push topViewController
        // would be the new page and the old one would keep its loader.
        if (Page top = topViewController())
            ZQLoaderView::removeLoaderFromView(top->view());
        // The base pushes the waiting page and hands it the answer.
        ZQStackedViewController::didReceiveMusicList(speaker);
        return;
    }
    Page top = topViewController();
    // This also covers an empty stack: a null page lists no key, so top is known to be set from
    // here on.
    if (!devicesPageListsKey(top.get(), listKey))
        return;
    // While another page is waiting, the loader belongs to its request and must stay, even though
    // the page beneath has just received its own list.
    if (!candidate) {
        ZQLoaderView::removeLoaderFromView(top->view());
        ZQLoaderView::removeLoaderFromView(view());
    }
    if (auto *receiving = dynamic_cast<ZQPageListReceiving *>(top.get()))
        receiving->didReceiveMusicList(speaker);
}

// Ends the wait after a failed request. Two loaders are possible: openCandidate puts one over the
// top page, and jumpFromDeviceListTofolderStructure puts one over the stack's own view.
void ZQDevicesContentViewController::endWait()
{
    if (Page top = topViewController())
        ZQLoaderView::removeLoaderFromView(top->view());
    ZQLoaderView::removeLoaderFromView(view());
}

unsigned ZQDevicesContentViewController::playControlButtonsState()
{
    // Up to here the answer is fixed whatever is selected; from position 2 on the base class
    // decides.
    if (topPosition() < 2)
        return 2;
    return ZQStackedViewController::playControlButtonsState();
}

void ZQDevicesContentViewController::didClickPlay()
{
    ZQMusicItemList items;
    // Folders in the selection are left out, not expanded: 2 folders and 3 songs play 3 songs, and
    // folders alone play nothing.
    for (const auto &item : selectedItems())
        if (item && !zqIsServerFolder(*item))
            items.append(item);
    // The empty test comes first, so the queue limit is asked only about songs that would really
    // be sent.
    if (items.isEmpty() || !ZQQueueLimit::admits(items, view()))
        return;
    ZQUICPlaybackMenuManager::sharedInstance().playMusicItems(items, source());
}

// ---- ZQDevicesViewController

ZQDevicesViewController::ZQDevicesViewController(const ZQShellClassRegistry *classes, QObject *parent)
    : ZQServiceViewController(classes, parent)
{
    setClassName(QStringLiteral("ZQDevicesViewController"));
}

ZQDevicesViewController::~ZQDevicesViewController()
{
    ZQDevicesViewController::unSubscribeNotifications();
    // Qt deletes child widgets along with their parent. Taking the stack's view out of the root
    // keeps the root's end from deleting a view that the content controller still refers to.
    if (m_deviceContentViewController && m_deviceContentViewController->view())
        m_deviceContentViewController->view()->setParent(nullptr);
}

void ZQDevicesViewController::loadView()
{
    auto *root = new QWidget;
    root->setObjectName(defaultNibName());
    m_deviceContentViewController = std::make_shared<ZQDevicesContentViewController>();
    m_deviceContentViewController->setParentViewController(this);
    m_deviceContentViewController->loadViewIfNeeded();
    qm::ui::fill(root, m_deviceContentViewController->view());
    setView(root);
    setSelectedViewController(m_deviceContentViewController.get());
}

void ZQDevicesViewController::viewDidLoad()
{
    if (QWidget *responder = m_deviceContentViewController->responderView())
        responder->setFocus(Qt::OtherFocusReason);
}

void ZQDevicesViewController::jumpFromDeviceListTofolderStructure(const std::shared_ptr<ZQSource> &source)
{
    const auto server = std::dynamic_pointer_cast<ZQDMSSource>(source);
    if (!server || !m_deviceContentViewController)
        return;
    // The loader goes up before the server is opened, so the stack is covered from the start. The
    // server must be stored before the last call, which reads it from there.
    ZQLoaderView::showLoaderOnView(m_deviceContentViewController->view());
    m_deviceContentViewController->setDmsSourceForSelectedDevice(server);
    m_deviceContentViewController->showDeviceFolderStructure();
}

void ZQDevicesViewController::subscribeNotifications()
{
    ZQServiceViewController::subscribeNotifications();
    QPointer<ZQDevicesViewController> self(this);
    auto &center = qm::NotificationCenter::defaultCenter();
    // Answers from all speakers arrive here and are filtered in handleMusicListNotification. Each
    // call adds new observers without looking for old ones, so it needs an
    // unSubscribeNotifications before it is repeated, or every answer would be handled twice.
    m_listObservers.push_back(center.addObserver(QString(kUICMusicListNotification), nullptr, &qm::mainQueue(),
                                                 [self](const qm::Notification &notification) {
                                                     if (self)
                                                         self->didReceiveMusicListNotification(notification);
                                                 }));
    m_listObservers.push_back(center.addObserver(QString(kUICSearchMusicListNotification), nullptr, &qm::mainQueue(),
                                                 [self](const qm::Notification &notification) {
                                                     if (self)
                                                         self->didReceiveSearchMusicListNotification(notification);
                                                 }));
}

void ZQDevicesViewController::unSubscribeNotifications()
{
    ZQServiceViewController::unSubscribeNotifications();
    m_listObservers.clear();
}

// Runs the completion only for the selected speaker, and runs it at once, before returning. The
// callers depend on that, since their lambdas capture the notification and the stack by reference.
void ZQDevicesViewController::handleMusicListNotification(
    const qm::Notification &notification, const std::function<void(const std::shared_ptr<ZQSpeaker> &)> &completion)
{
    if (devicesFromSelectedSpeaker(notification) && completion)
        completion(selectedSpeaker());
}

void ZQDevicesViewController::didReceiveMusicListNotification(const qm::Notification &notification)
{
    // The local shared pointer keeps the stack alive until the answer is handled, even if a call
    // made on the way releases the member.
    const auto stack = m_deviceContentViewController;
    if (!stack)
        return;
    handleMusicListNotification(notification, [&](const std::shared_ptr<ZQSpeaker> &speaker) {
        const QVariantMap &info = notification.userInfo;
        // A failure is handled before the server is compared, so it ends the wait whichever server
        // the request went to.
        if (info.value(kZQResponseDataStatusKey).toString() != QLatin1String(kZQResponseDataStatusOk)) {
            // The speaker's code, shown as text; without one the wait just ends.
            const QString code = info.value(kZQResponseErrorCodeKey).toString();
            if (!code.trimmed().isEmpty() && stack->view())
                ZQToastPopup::showToastPopupWithMessage(code, stack->view()->window());
            stack->endWait();
            return;
        }
        const auto server = stack->source();
        const QString udn = info.value(kZQResponseDeviceUdnKey).toString();
        // Servers can use the same list keys, so the key alone is not enough. If the user opens
        // server A and then server B, a late root list from A has A's identifier and is dropped
        // here instead of opening B's page.
        if (!server || udn.isEmpty() || udn != server->identifier())
            return;
        stack->didReceiveMusicListWithKey(speaker, info.value(kZQResponseMusicListIDKey).toString());
    });
}

void ZQDevicesViewController::didReceiveSearchMusicListNotification(const qm::Notification &notification)
{
    const auto stack = m_deviceContentViewController;
    if (!stack)
        return;
    handleMusicListNotification(notification, [&](const std::shared_ptr<ZQSpeaker> &speaker) {
        // The cast only asks whether the page on top takes search results; the call itself goes to
        // the stack. Results that arrive after the user has moved to another kind of page are
        // ignored.
        if (dynamic_cast<ZQPageSearchListReceiving *>(stack->topViewController().get()))
            stack->didReceiveSearchMusicList(speaker);
    });
}
