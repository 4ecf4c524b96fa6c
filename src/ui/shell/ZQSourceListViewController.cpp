/*
 * Lists the music services and nearby sources of the selected speaker, and turns a click on a row
 * into speaker commands and notifications for the rest of the shell. Most notifications queue a
 * refresh, which computes m_sourceArray with rowsFor, draws a cell for each entry and then brings
 * m_viewControllers in line with the source rows. Table rows and m_sourceArray share their
 * indexes, so a change to the array must be followed by reloadTable. Observers tied to one speaker
 * sit in m_speakerTokens and are replaced when another speaker is selected.
 */
#include "ui/shell/ZQSourceListViewController.h"

#include "model/ZQRequestConstants.h"
#include "model/ZQSpeakerLink.h"
#include "model/registry/ZQSpeakersManager.h"
#include "model/sources/ZQCPMSource.h"
#include "model/sources/ZQDMSSource.h"
#include "model/sources/ZQLocalSourceLink.h"
#include "model/sources/ZQOtherSourcesLink.h"
#include "model/sources/ZQServiceCPMSources.h"
#include "model/sources/ZQSourceFactory.h"
#include "model/speaker/ZQSpeaker.h"
#include "model/speaker/ZQSpeakerSource.h"
#include "platform/Dispatch.h"
#include "platform/Log.h"
#include "platform/Reachability.h"
#include "platform/Resources.h"
#include "ui/platform/Fonts.h"
#include "ui/platform/Images.h"
#include "ui/shell/ZQSourceListCells.h"
#include "ui/widgets/ZQLoaderView.h"

#include <QLabel>
#include <QListWidget>
#include <QPixmap>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

const QString kThisMacIcon = QStringLiteral("icon_s_devices_pc");

QString moreText() { return qm::localized("COM_SID_VOICE_MORE"); }
QString closeText() { return qm::localized("COM_SID_CLOSE"); }
QString otherSourcesText() { return qm::localized("HTS_SID_OTHER_MUSIC_SOURCES"); }

// The address under which notifications about one speaker are posted and observed. Without a
// speaker it is null, the same value that observers without a particular object pass.
const void *speakerKey(const std::shared_ptr<ZQSpeaker> &speaker)
{
    return speaker ? speakerObject(speaker).get() : nullptr;
}

// The speaker must not be null. A speaker without a connection source counts as not on Wi-Fi.
bool isOnWifi(const std::shared_ptr<ZQSpeaker> &speaker)
{
    return std::dynamic_pointer_cast<ZQWifiSpeakerSource>(speaker->connectionSource()) != nullptr;
}

// Compares the objects, not their identifiers; without a local source the answer is false.
bool isLocal(const std::shared_ptr<ZQSource> &source)
{
    const auto local = ZQLocalSourceLink::localSource();
    return source && local && source == local;
}

} // namespace

ZQSourceListViewController::ZQSourceListViewController(const ZQShellClassRegistry *classes, QObject *parent)
    : ZQShellComponent(parent), m_classes(classes ? *classes : sharedShellClassRegistry())
{
    auto *view = new QWidget;
    view->setObjectName(QStringLiteral("ZQSourceListViewController"));
    view->setAutoFillBackground(true);
    QPalette palette = view->palette();
    palette.setColor(QPalette::Window, Qt::black);
    palette.setColor(QPalette::Base, Qt::black);
    view->setPalette(palette);
    auto *layout = new QVBoxLayout(view);
    layout->setContentsMargins(0, 0, 0, 0);
    m_table = new QListWidget;
    m_table->setObjectName(QStringLiteral("sourceTableView"));
    m_table->setFrameShape(QFrame::NoFrame);
    m_table->setPalette(palette);
    // The cells draw the selection.
    m_table->setStyleSheet(QStringLiteral("QListWidget { background: black; } QListWidget::item:selected { background: transparent; }"));
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_table->setMouseTracking(true);
    layout->addWidget(m_table);
    setView(view);
    // Follows clicks rather than selection changes, so a second click on the chosen row acts
    // again.
    connect(m_table, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) { columnChangeSelected(m_table->row(item)); });

    auto &center = qm::NotificationCenter::defaultCenter();
    auto refreshOn = [&](const QString &name, const void *object = nullptr) {
        m_tokens.push_back(center.addObserver(name, object, &qm::mainQueue(), [this](const qm::Notification &) { queueRefresh(); }));
    };
    m_tokens.push_back(center.addObserver(kZQSpeakerListDidUpdate, nullptr, &qm::mainQueue(),
                                          [this](const qm::Notification &) { queueRefresh(); }));
    m_tokens.push_back(center.addObserver(QString::fromLatin1(qm::kNetworkReachabilityChangedNotification), nullptr,
                                          &qm::mainQueue(), [this](const qm::Notification &) {
                                              // The refresh reads reachability again, so rowsFor
                                              // then drops the nearby section.
                                              if (!qm::Reachability::anyNetworkIsReachable())
                                                  queueRefresh();
                                          }));
    m_tokens.push_back(center.addObserver(kZQSelectedSpeakerDidChange, nullptr, &qm::mainQueue(),
                                          [this](const qm::Notification &) { selectedSpeakerDidChange(); }));
    refreshOn(kZQEnableAllCPSourcesChangedNotification);
    // A changed sign-in view concerns the controllers, so the rows are left as they are.
    m_tokens.push_back(center.addObserver(ksignInOutViewControllerStateChangedNotificationForSourceList, nullptr,
                                          &qm::mainQueue(), [this](const qm::Notification &) { rebuildViewControllers(); }));
    refreshOn(kUICAvSourceAllNotification, speakerKey(selectedSpeaker()));
    observeSpeaker(selectedSpeaker());
    // The first fill is queued too, so the list is still empty when the constructor returns.
    queueRefresh();
}

ZQSourceListViewController::~ZQSourceListViewController()
{
    *m_alive = false;
    // The observer callbacks capture this, so they are released before the members they use are
    // destroyed.
    m_tokens.clear();
    m_speakerTokens.clear();
}

ZQSpeakersManager &ZQSourceListViewController::speakers() const
{
    // An installed directory of another type, or none at all, fails the cast and leads to the
    // manager's own shared instance.
    if (auto *installed = dynamic_cast<ZQSpeakersManager *>(ZQSpeakerDirectory::shared()))
        return *installed;
    return ZQSpeakersManager::sharedInstance();
}

std::shared_ptr<ZQSpeaker> ZQSourceListViewController::selectedSpeaker() const
{
    return speakers().selectedZQSpeaker();
}

QWidget *ZQSourceListViewController::responderView() const
{
    return m_table;
}

// ---- rows

bool ZQSourceListViewController::cpListLoaded(const std::shared_ptr<ZQSpeaker> &speaker)
{
    // Fewer than two sources, or a set without TuneIn, counts as not loaded yet. rowsFor then
    // leaves out the whole services section, with its header and the More row.
    const auto set = speaker ? speaker->cpmSources() : nullptr;
    return set && set->count() >= 2 && set->containsSourceWithID(ZQSourceIDTuneIn);
}

// Collects the live state in one place, so that rowsFor can work from plain values. Without a
// speaker just the expanded flag is filled in.
ZQSourceListViewController::RowInputs ZQSourceListViewController::inputsForSpeaker(const std::shared_ptr<ZQSpeaker> &speaker,
                                                                                   bool expanded)
{
    RowInputs inputs;
    inputs.expanded = expanded;
    if (!speaker)
        return inputs;
    inputs.services = ZQSourceFactory::sharedInstance().supportedCPMSourcesForSpeaker(speaker);
    inputs.cpListLoaded = cpListLoaded(speaker);
    inputs.networkReachable = qm::Reachability::anyNetworkIsReachable();
    inputs.localSource = ZQLocalSourceLink::localSource();
    if (const auto servers = speaker->dmsSources())
        inputs.mediaServers = servers->allSources();
    inputs.otherSourcesCount = ZQOtherSourcesLink::speakerOtherSourcesCount();
    return inputs;
}

// Collapsed, with a signed-in service A, a signed-out B and TuneIn, the services part is header 0,
// A 1, TuneIn 2 and More 3, and moreRow receives 3. Expanded, B is listed as well and More moves
// to 4.
ZQSourceListViewController::Rows ZQSourceListViewController::rowsFor(const RowInputs &inputs, int *moreRow)
{
    Rows rows;
    int more = -1;
    if (inputs.cpListLoaded) {
        rows.append({Row::Kind::Header, qm::localized("PC_APP_MUSIC_SERVICES"), nullptr});
        for (const auto &service : inputs.services) {
            const QString id = service->identifier();
            // Collapsed, a service needs a sign-in to be listed, except for these two. The entries
            // are used without a null check, unlike the media servers below.
            if (inputs.expanded || service->isSignedIn() || id == ZQSourceIDTuneIn || id == ZQSourceIDAmazon)
                rows.append({Row::Kind::Source, QString(), service});
        }
        // The size before the append is the index that the More row is about to get.
        more = int(rows.size());
        rows.append({Row::Kind::More, inputs.expanded ? closeText() : moreText(), nullptr});
    }
    if (inputs.networkReachable) {
        rows.append({Row::Kind::Header, qm::localized("COM_NEARBY_DEVICES_KR_MULTI"), nullptr});
        const QString localId = inputs.localSource ? inputs.localSource->identifier() : QString();
        if (inputs.localSource)
            rows.append({Row::Kind::Source, QString(), inputs.localSource});
        for (const auto &server : inputs.mediaServers)
            if (server && (localId.isEmpty() || server->identifier() != localId) && server != inputs.localSource)
                rows.append({Row::Kind::Source, QString(), server});
        // This row belongs to the network section, so without a network it is missing even if the
        // count is above zero.
        if (inputs.otherSourcesCount > 0)
            rows.append({Row::Kind::OtherSources, otherSourcesText(), nullptr});
    }
    // Without the services section the caller receives -1.
    if (moreRow)
        *moreRow = more;
    return rows;
}

// Changes the displayed text alone. matchNowPlayingItem compares the source's own name, so code
// that identifies a service must not use this result.
QString ZQSourceListViewController::displayNameForService(const QString &name)
{
    if (name == QLatin1String("Wisp Music"))
        return QStringLiteral("Velmora Wisp Music");
    if (name == QLatin1String("Tidal HiFi"))
        return QStringLiteral("TIDAL");
    if (name == QLatin1String("Amazon"))
        return QStringLiteral("Amazon Music");
    return name;
}

int ZQSourceListViewController::heightForRow(const Row &row)
{
    switch (row.kind) {
    case Row::Kind::Header: return kSectionRowHeight;
    case Row::Kind::More: return kMoreRowHeight;
    case Row::Kind::OtherSources: return kOtherSourcesRowHeight;
    case Row::Kind::Source: break;
    }
    // A kind added without a case above would get this height.
    return kSourceRowHeight;
}

// ---- refresh

void ZQSourceListViewController::queueRefresh()
{
    // Several notifications in a row lead to one refresh: the first queues it and the others
    // return here until it has started.
    if (m_refreshQueued)
        return;
    m_refreshQueued = true;
    // The block may run after the controller is gone. The weak pointer expires together with
    // m_alive and tells it not to touch this.
    std::weak_ptr<bool> alive = m_alive;
    qm::mainQueue().async([this, alive] {
        if (alive.expired())
            return;
        // Cleared before the update, so that a request made while updating queues another round
        // instead of being lost.
        m_refreshQueued = false;
        updateContent();
    });
}

void ZQSourceListViewController::updateContent()
{
    // The list takes the keys of the main window it sits in.
    if (m_table->isVisible())
        m_table->setFocus();
    // Takes away a loader that changeSpeakerOtherSource may have put up.
    removeLoader();
    // The rows come first, because rebuildViewControllers reads the sources from them.
    rebuildRows();
    rebuildViewControllers();
}

void ZQSourceListViewController::removeLoader()
{
    ZQLoaderView::removeLoaderFromView(view());
}

void ZQSourceListViewController::rebuildRows()
{
    const auto speaker = selectedSpeaker();
    // Without a speaker the array stays empty, and so does the table.
    m_sourceArray.clear();
    m_moreRowNum = -1;
    if (speaker)
        m_sourceArray = rowsFor(inputsForSpeaker(speaker, m_loadAllCP), &m_moreRowNum);
    // Kept for switchToWifiAndHideOtherSources, which hands it to the speaker when a source is
    // chosen while it is not on Wi-Fi.
    m_wifiSpeakerSource = ZQSpeakerSourceFactory::sourceFromString(QString::fromLatin1(kZQWifiFunctionMode));
    reloadTable();
}

// Draws the existing m_sourceArray again without computing it anew. That is enough when just the
// selection or the speaker's function changed, since makeCell reads both from the speaker.
void ZQSourceListViewController::reloadTable()
{
    const auto speaker = selectedSpeaker();
    const QSignalBlocker blocker(m_table);
    // The rows are made anew; the list stays where the user scrolled it, by the chosen row.
    const int scrolled = m_table->verticalScrollBar()->value();
    // The cells go with their items, so a cell pointer must not be kept across a reload.
    m_table->clear();
    for (const Row &row : m_sourceArray) {
        auto *item = new QListWidgetItem(m_table);
        item->setSizeHint(QSize(0, heightForRow(row)));
        // Enabled but not selectable: a header can be clicked, which columnChangeSelected ignores,
        // yet does not become the selected row.
        if (row.kind == Row::Kind::Header)
            item->setFlags(Qt::ItemIsEnabled);
        m_table->setItemWidget(item, makeCell(row, speaker));
    }
    // Lays out the new items now. Otherwise the scroll bar could still have the range of the
    // emptied list and cut the restored value down.
    m_table->doItemsLayout();
    m_table->verticalScrollBar()->setValue(scrolled);
}

// Null for a row outside the table, which the thumbnail callback relies on.
QWidget *ZQSourceListViewController::cellForRow(int row) const
{
    QListWidgetItem *item = m_table->item(row);
    return item ? m_table->itemWidget(item) : nullptr;
}

QWidget *ZQSourceListViewController::makeCell(const Row &row, const std::shared_ptr<ZQSpeaker> &speaker)
{
    // While the other-sources screen is open, its row carries the highlight and no source row
    // does.
    const bool otherScreen = speaker && speaker->isOtherSourceScreenDisplayed();
    switch (row.kind) {
    case Row::Kind::Header: {
        auto *cell = new ZQSourceListSectionCell;
        cell->sectionName()->setText(row.text);
        return cell;
    }
    case Row::Kind::More: {
        auto *cell = new ZQSourceListMoreCell;
        cell->moreSectionName()->setText(row.text);
        // The row kind does not tell expanded from collapsed, so the text decides which image is
        // shown.
        cell->moreSectionImageView()->setPixmap(QPixmap::fromImage(
            qm::ui::imageNamed(row.text == moreText() ? QStringLiteral("source_ic_more") : QStringLiteral("source_ic_less"))));
        return cell;
    }
    case Row::Kind::OtherSources: {
        auto *cell = new ZQOtherSourceSectionCell;
        cell->sectionName()->setText(row.text);
        cell->sectionName()->setFont(otherScreen ? qm::ui::boldGuiFont(12) : qm::ui::regularGuiFont(12));
        cell->setIsSelected(otherScreen);
        return cell;
    }
    case Row::Kind::Source: break;
    }
    auto *cell = new ZQSourceListCell;
    const auto &source = row.source;
    QImage icon;
    // Tested first and by identity, so the local source gets its fixed text and icon whatever its
    // class is.
    if (isLocal(source)) {
        cell->sourceName()->setText(qm::localized("PC_APP_PENDING_STRING12"));
        icon = qm::ui::imageNamed(kThisMacIcon);
    } else if (auto server = std::dynamic_pointer_cast<ZQDMSSource>(source)) {
        cell->sourceName()->setText(server->name());
        // A server's own icon is kept on its source and drawn from there: a cell made later for
        // another row never receives it.
        if (server->thumbnailImage().isNull()) {
            // The placeholder is set before the request. A reload while the answer is pending then
            // finds an image and does not ask again.
            server->setThumbnailImage(qm::ui::imageNamed(kThisMacIcon));
            std::weak_ptr<bool> alive = m_alive;
            // The pending request does not keep the server alive; if it is gone by then, the image
            // is dropped.
            std::weak_ptr<ZQDMSSource> weakServer = server;
            ZQDMSSource::requestThumbnailForDMSSource(server, [this, alive, weakServer](const QImage &image) {
                qm::mainQueue().async([this, alive, weakServer, image] {
                    const auto server = weakServer.lock();
                    if (!server)
                        return;
                    // Stored before the check for the controller, because the image belongs to the
                    // server and is useful to a later list too.
                    server->setThumbnailImage(image.isNull() ? qm::ui::imageNamed(kThisMacIcon) : image);
                    if (alive.expired())
                        return;
                    // The rows may have been rebuilt since the request, so the server is looked up
                    // again instead of remembering a row or cell.
                    for (int i = 0; i < m_sourceArray.size(); ++i)
                        if (m_sourceArray[i].source == server)
                            if (auto *cell = dynamic_cast<ZQSourceListCell *>(cellForRow(i)))
                                cell->sourceIcon()->setPixmap(QPixmap::fromImage(server->thumbnailImage()));
                });
            });
        }
        icon = server->thumbnailImage();
    } else if (source) {
        cell->sourceName()->setText(displayNameForService(source->name()));
        icon = qm::ui::imageNamed(source->iconName());
    }
    cell->sourceIcon()->setPixmap(QPixmap::fromImage(icon));
    // The chosen content source is highlighted just while the speaker plays over Wi-Fi. With
    // another input active no source row is marked, although the speaker still remembers its
    // choice.
    const bool selected = speaker && source && speaker->selectedContentSource() == source && isOnWifi(speaker) && !otherScreen;
    cell->sourceName()->setFont(selected ? qm::ui::boldGuiFont(12) : qm::ui::regularGuiFont(12));
    cell->setIsSelected(selected);
    return cell;
}

void ZQSourceListViewController::rebuildViewControllers()
{
    ZQServiceViewControllers controllers;
    for (const Row &row : m_sourceArray) {
        if (row.kind != Row::Kind::Source)
            continue;
        // A controller made earlier for the same source is used again, so its view and state
        // survive a refresh.
        std::shared_ptr<ZQServiceViewController> found;
        for (const auto &existing : m_viewControllers)
            if (existing && existing->source() == row.source) {
                found = existing;
                break;
            }
        if (!found)
            found = makeController(row.source);
        // A source for which no controller could be made is skipped, so positions in this list
        // need not match the source rows.
        if (found)
            controllers.append(found);
    }
    // Compares the pointers and their order. An unchanged list posts nothing, which spares the
    // observers a needless update.
    if (controllers == m_viewControllers)
        return;
    // Stored before posting, so that an observer calling rootForSource already finds the new
    // controllers.
    m_viewControllers = controllers;
    qm::NotificationCenter::defaultCenter().post(kSourceListViewControllerUpdateNotification,
                                                 std::make_shared<ZQServiceViewControllers>(controllers));
}

std::shared_ptr<ZQServiceViewController> ZQSourceListViewController::makeController(const std::shared_ptr<ZQSource> &source)
{
    // A service's root observes its lists and asks for its sub-menus once its view loads: it
    // stays dormant until the browser area shows it, so only the root shown is live.
    if (std::dynamic_pointer_cast<ZQCPMSource>(source))
        return ZQServiceViewController::dormantControllerForSource(m_classes, source);
    return ZQServiceViewController::viewControllerForSource(m_classes, source);
}

std::shared_ptr<ZQServiceViewController> ZQSourceListViewController::rootForSource(const std::shared_ptr<ZQSource> &source)
{
    if (!source)
        return nullptr;
    for (const auto &existing : m_viewControllers)
        if (existing && existing->source() == source)
            return existing;
    // Reached for a source without a kept controller. The result is not added to
    // m_viewControllers, so a later call asks for one again.
    return ZQServiceViewController::viewControllerForSource(m_classes, source);
}

// ---- following the speaker

void ZQSourceListViewController::observeSpeaker(const std::shared_ptr<ZQSpeaker> &speaker)
{
    // Dropping the old tokens first ends the observation of the previous speaker; otherwise its
    // changes would go on refreshing this list.
    m_speakerTokens.clear();
    m_observedSpeaker = speaker;
    auto &center = qm::NotificationCenter::defaultCenter();
    // Posted by a click on the More row. It rebuilds the rows but not the controllers, so a
    // service that has just appeared may have none until the next refresh or a call of
    // rootForSource.
    m_speakerTokens.push_back(center.addObserver(kCPUpdateInSourceList, nullptr, &qm::mainQueue(),
                                                 [this](const qm::Notification &) { rebuildRows(); }));
    if (!speaker)
        return;
    // Limits the observers below to notifications posted for this speaker.
    const void *key = speakerKey(speaker);
    for (const QString &name : {QString(kCPMCpListNotification), QString(kZQSpeakerCPMSourcesDidChange),
                                QString(kCPMSignInStatusNotification), QString(kCPMSignOutStatusNotification)})
        m_speakerTokens.push_back(center.addObserver(name, key, &qm::mainQueue(), [this](const qm::Notification &) {
            qm::log("authorizedServicesDidChange notification called");
            queueRefresh();
        }));
    for (const QString &name : {QString(kUICCurrentFuncNotification), QString(kUICAcmModeNotification)})
        m_speakerTokens.push_back(center.addObserver(name, key, &qm::mainQueue(), [this](const qm::Notification &) {
            // A change of function affects which row is marked, not which rows exist. It also
            // answers the request made in changeSpeakerOtherSource, so the loader can go.
            reloadTable();
            removeLoader();
        }));
    m_speakerTokens.push_back(center.addObserver(kCPMCpSelectedNotification, key, &qm::mainQueue(),
                                                 [](const qm::Notification &) {
                                                     qm::log("selectedCPDidChange notification called");
                                                     qm::NotificationCenter::defaultCenter().post(kCPChangeContentUpdateFromSourceList);
                                                 }));
    m_speakerTokens.push_back(center.addObserver(kMusicItemDidChangeNotification, key, &qm::mainQueue(),
                                                 [this](const qm::Notification &) {
                                                     // True means that the content source was set to
                                                     // match the playing item, so the marked row may have
                                                     // changed; otherwise there is nothing to redraw.
                                                     if (matchNowPlayingItem()) {
                                                         rebuildViewControllers();
                                                         reloadTable();
                                                     }
                                                 }));
}

void ZQSourceListViewController::selectedSpeakerDidChange()
{
    observeSpeaker(selectedSpeaker());
    // Runs before the queued refresh, so that its cells already show a source matched here.
    matchNowPlayingItem();
    queueRefresh();
}

bool ZQSourceListViewController::matchNowPlayingItem()
{
    const auto speaker = selectedSpeaker();
    const auto item = speaker ? speaker->musicItem() : nullptr;
    // An item implies a speaker, so the speaker is used below without another check.
    if (!item)
        return false;
    const QString cpname = item->cpname();
    for (const auto &service : ZQSourceFactory::sharedInstance().supportedCPMSourcesForSpeaker(speaker))
        if (service->name() == cpname)
            return false;
    QList<std::shared_ptr<ZQSource>> candidates;
    if (const auto local = ZQLocalSourceLink::localSource())
        candidates.append(local);
    if (qm::Reachability::anyNetworkIsReachable())
        if (const auto servers = speaker->dmsSources())
            candidates.append(servers->allSources());
    // The local library is tried before the servers, and the first equal name wins.
    for (const auto &candidate : candidates)
        if (candidate && candidate->name() == cpname) {
            speaker->setSelectedContentSource(candidate);
            return true;
        }
    return false;
}

// ---- choices

void ZQSourceListViewController::switchToWifiAndHideOtherSources(const std::shared_ptr<ZQSpeaker> &speaker)
{
    // Off Wi-Fi, the screen flag is cleared before the switch is requested. The block below is for
    // a speaker already on Wi-Fi with the other-sources screen open, and tells observers to hide
    // it.
    if (!isOnWifi(speaker)) {
        speaker->setIsOtherSourceScreenDisplayed(false);
        changeSpeakerOtherSource(m_wifiSpeakerSource);
    }
    if (speaker->isOtherSourceScreenDisplayed()) {
        speaker->setIsOtherSourceScreenDisplayed(false);
        qm::NotificationCenter::defaultCenter().post(kHideOtherMusicSources, speakerObject(speaker));
    }
}

void ZQSourceListViewController::columnChangeSelected(int index)
{
    const auto speaker = selectedSpeaker();
    if (index < 0 || index >= m_sourceArray.size() || !speaker)
        return;
    // A copy, because handling the click can rebuild m_sourceArray and a reference into it would
    // dangle.
    const Row row = m_sourceArray[index];
    auto &center = qm::NotificationCenter::defaultCenter();
    switch (row.kind) {
    case Row::Kind::Header:
        return;
    case Row::Kind::More:
        // The flag must change before the post: this controller's own observer answers by calling
        // rebuildRows, which reads it.
        m_loadAllCP = !m_loadAllCP;
        center.post(kCPUpdateInSourceList);
        return;
    case Row::Kind::OtherSources:
        // Set before the reload, because makeCell takes the marked row from this flag.
        speaker->setIsOtherSourceScreenDisplayed(true);
        reloadTable();
        center.post(kDisplayOtherMusicSources);
        return;
    case Row::Kind::Source: break;
    }
    // A service must also be selected on the speaker by a command, which connectSpeakerToSource
    // sends once the list shows the choice. Nearby sources, further down, are announced by a
    // notification instead.
    if (std::dynamic_pointer_cast<ZQCPMSource>(row.source)) {
        m_selectedSource = row.source;
        switchToWifiAndHideOtherSources(speaker);
        speaker->setSelectedContentSource(row.source);
        reloadTable();
        connectSpeakerToSource(speaker, row.source);
        return;
    }
    switchToWifiAndHideOtherSources(speaker);
    // The choice is stored before the reload, since makeCell compares the source of each row with
    // it.
    speaker->setSelectedContentSource(row.source);
    reloadTable();
    if (isLocal(row.source))
        center.post(kMyMacSelectedFromSourceList, row.source);
    else
        center.post(kDeviceSelectedFromSourceList, row.source);
}

// Two services have commands of their own that take no parameter; the others share one command and
// are told apart by the identifier. True means that a command was issued, not that the speaker has
// obeyed. A null or non-service source gives false.
bool ZQSourceListViewController::sendSelectCommand(const std::shared_ptr<ZQSpeaker> &speaker,
                                                   const std::shared_ptr<ZQSource> &source)
{
    if (!speaker || !std::dynamic_pointer_cast<ZQCPMSource>(source))
        return false;
    if (std::dynamic_pointer_cast<ZQTuneInCPMSource>(source))
        speaker->performActionWithTemplateAndParams(kCPMSetSelectRadio);
    else if (std::dynamic_pointer_cast<ZQAmazonCPMSource>(source))
        speaker->performActionWithTemplateAndParams(kCPMSetSelectAmazonCP);
    else
        speaker->performActionWithTemplateAndParams(kCPMSetCpService, {source->identifier()});
    return true;
}

void ZQSourceListViewController::connectSpeakerToSource(const std::shared_ptr<ZQSpeaker> &speaker,
                                                        const std::shared_ptr<ZQSource> &source)
{
    // Without a command there is no notification, so observers do not open a source that the
    // speaker was not asked for.
    if (!sendSelectCommand(speaker, source))
        return;
    qm::log(QStringLiteral("request to connect ot source: %1").arg(source->name()));
    qm::NotificationCenter::defaultCenter().post(kCPSelectedFromSourceList, source);
}

void ZQSourceListViewController::changeSpeakerOtherSource(const std::shared_ptr<ZQSpeakerSource> &source)
{
    const auto speaker = selectedSpeaker();
    if (!speaker || !source)
        return;
    // The loader stays until the speaker reports its new function, a refresh runs or the timeout
    // passes.
    ZQLoaderView::showLoaderOnView(view(), ZQLoaderViewController::kDefaultRequestTimeout);
    // AV inputs go through setAVSource with the typed source, while other modes are requested by
    // their mode string.
    if (source->functionMode() == QLatin1String(kZQAVFunctionMode))
        speaker->setAVSource(std::dynamic_pointer_cast<ZQAVSpeakerSource>(source));
    else
        speaker->performActionWithTemplateAndParams(kUICSetFunc, {source->functionMode()});
    // The old item belongs to the input being left. It is emptied before the post, so that
    // observers reading it do not show the previous music.
    if (const auto nowPlaying = speaker->mixedMusicItem())
        nowPlaying->setMusicItem(nullptr);
    qm::NotificationCenter::defaultCenter().post(kMusicItemDidChangeNotification, speakerObject(speaker));
}
