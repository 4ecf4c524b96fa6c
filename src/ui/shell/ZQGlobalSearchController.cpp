/*
 * Shows what the search store has found as one flat table of header and result rows, and plays or
 * stores the row picked. Notifications drive it: the row builders read the store for the selected
 * tab and pass their rows to showRows, which shows a partial list while sources still owe an
 * answer and the final one afterwards. A run number and m_waiting decide whether a late timer
 * still counts. Opening an artist or album adds a level, saved by number so that back can restore
 * it. The row menu serves this computer's items only, through the table's selection.
 */
#include "ui/shell/ZQGlobalSearchController.h"

#include "model/ZQRequestConstants.h"
#include "model/ZQSpeakerLink.h"
#include "model/content/ZQGlobalSearchManager.h"
#include "model/content/ZQMusicItem.h"
#include "model/content/ZQQueuelist.h"
#include "model/registry/ZQMixedSpeakerListItem.h"
#include "model/registry/ZQSpeakersManager.h"
#include "model/sources/ZQCPMSource.h"
#include "model/sources/ZQDMSSource.h"
#include "model/sources/ZQLocalSource.h"
#include "model/sources/ZQLocalSourceLink.h"
#include "model/sources/ZQSourceFactory.h"
#include "model/speaker/ZQSpeaker.h"
#include "model/util/ZQMusicItemHelper.h"
#include "platform/Dispatch.h"
#include "platform/Log.h"
#include "platform/Resources.h"
#include "ui/library/ZQDMSItemViewController.h"
#include "ui/library/ZQQueueLimit.h"
#include "ui/widgets/tables/ZQCustomMenuTableView.h"
#include "ui/library/ZQUICPlaybackMenuManager.h"
#include "ui/platform/Color.h"
#include "ui/platform/Images.h"
#include "ui/shell/ZQPlaylistsLink.h"
#include "ui/shell/ZQSourceListViewController.h"
#include "ui/widgets/ViewCategories.h"
#include "ui/widgets/ZQCustomColorView.h"
#include "ui/widgets/ZQHoverButtonOpacity.h"
#include "ui/widgets/ZQLoaderView.h"
#include "ui/widgets/ZQSongsTableRowView.h"
#include "ui/widgets/ZQToastPopup.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPixmap>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace {

const QString kGlobalSearchSongCellID = QStringLiteral("ZQSearchSongListCell");
const QString kGlobalSearchSectionCellID = QStringLiteral("ZQSearchSectionListCell");
const QString kGlobalSearchRowViewID = QStringLiteral("ZQRegularTableRowView");
const QString kGlobalSearchComputerIcon = QStringLiteral("icon_s_devices_pc");
// Entries of the row menu that carry a playlist: data() holds its name.
const char *kGlobalSearchPlaylistProperty = "qmPlaylistName";

// A function and not a constant: a constant at namespace scope would be looked up before main()
// has installed the translations. The same text heads the local rows and is compared in
// fillHeaderCell, so both have to come from here.
QString globalSearchLocalHeader() { return qm::localized("PC_APP_PENDING_STRING12"); }

QPixmap globalSearchScaled(const QImage &image, int side)
{
    if (image.isNull()) {
        qm::log("Invalid Image");
        return {};
    }
    // Scales to a square of `side` pixels without keeping the proportions, so an image that is not
    // square is stretched. A null image has already left as a null pixmap, which clears the label
    // it is set on.
    return QPixmap::fromImage(image.scaled(side, side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}

QString globalSearchAttr(const QString &text) { return ZQUICPlaybackMenuManager::attributeSafe(text); }

bool globalSearchIsLocalItem(const std::shared_ptr<ZQMusicItem> &item)
{
    // False for a null item, so header rows, which carry none, never count as local.
    return item && item->cpname() == ZQSourceIDMyMac;
}

} // namespace

ZQGlobalSearchController::ZQGlobalSearchController(QObject *parent) : ZQShellComponent(parent)
{
    auto *view = new ZQCustomColorView;
    view->setObjectName(QStringLiteral("ZQGlobalSearchController"));
    view->setBackgroundColor(qm::ui::rgb255(32, 33, 34));
    auto *column = new QVBoxLayout(view);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *title = new ZQCustomColorView;
    title->setObjectName(QStringLiteral("searchTitleView"));
    title->setBackgroundColor(qm::ui::rgb255(63, 63, 63));
    title->setFixedHeight(30);
    auto *titleRow = new QHBoxLayout(title);
    titleRow->setContentsMargins(10, 0, 6, 0);
    auto *close = new QPushButton(QStringLiteral("×"));
    close->setObjectName(QStringLiteral("closeSearchButton"));
    close->setFlat(true);
    qm::ui::setTextColor(close, Qt::white);
    titleRow->addStretch(1);
    titleRow->addWidget(close);
    connect(close, &QPushButton::clicked, this, [this] { closeSearchButton(); });
    m_searchTitleView = title;

    auto *tabs = new ZQCustomColorView;
    tabs->setObjectName(QStringLiteral("searchTabView"));
    tabs->setBackgroundColor(qm::ui::rgb255(63, 63, 63));
    tabs->setFixedHeight(34);
    auto *tabRow = new QHBoxLayout(tabs);
    tabRow->setContentsMargins(0, 0, 0, 0);
    tabRow->setSpacing(0);
    const char *titles[] = {"COM_TV_SID_SONGS", "COM_SID_ARTIST", "COM_SID_ALBUM", "HTS_SID_STATION"};
    for (int i = 0; i < 4; ++i) {
        auto *tab = new ZQGlobalSearchTabButton;
        tab->setObjectName(QStringList{QStringLiteral("songTab"), QStringLiteral("artistTab"), QStringLiteral("albumTab"),
                                       QStringLiteral("stationTab")}[i]);
        tab->setText(qm::localized(titles[i]));
        // The handler gets a tag from 1 to 4, while m_tabs and m_selectedTab count from 0.
        // "albumTab" has i = 2 and sends 3, which selectedTabChange turns back into 2.
        const int tag = i + 1;
        connect(tab, &QAbstractButton::clicked, this, [this, tag] { selectedTabChange(tag); });
        tabRow->addWidget(tab, 1);
        m_tabs.append(tab);
    }
    m_searchTabView = tabs;

    auto *body = new QWidget;
    auto *stack = new QStackedLayout(body);
    // StackAll lets both widgets be visible in the same place. With the default mode only the
    // current one would show, and the label could not lie over the table.
    stack->setStackingMode(QStackedLayout::StackAll);
    m_table = new ZQGlobalSearchTableView;
    m_table->setObjectName(QStringLiteral("searchListTableView"));
    m_table->setBackgroundColor(qm::ui::rgb255(32, 33, 34));
    m_table->setDataSource(this);
    m_table->setDelegate(this);
    m_table->registerRowViewForIdentifier(kGlobalSearchRowViewID, [] { return std::make_shared<ZQRegularTableRowView>(); });
    m_table->setDoubleAction([this](ZQSectionedTableView *) { doubleClickRow(); });
    m_searchingLabel = new QLabel;
    m_searchingLabel->setObjectName(QStringLiteral("searchingLabel"));
    m_searchingLabel->setAlignment(Qt::AlignCenter);
    qm::ui::setTextColor(m_searchingLabel, Qt::white);
    m_searchingLabel->setWordWrap(true);
    m_searchingLabel->hide();
    stack->addWidget(m_table);
    stack->addWidget(m_searchingLabel);

    // While the answers of some sources are still awaited over the results already listed.
    m_searchStatusLabel = new QLabel;
    m_searchStatusLabel->setObjectName(QStringLiteral("searchStatusLabel"));
    m_searchStatusLabel->setAlignment(Qt::AlignCenter);
    m_searchStatusLabel->setFixedHeight(24);
    qm::ui::setTextColor(m_searchStatusLabel, QColor::fromRgbF(1, 1, 1, 0.7));
    m_searchStatusLabel->hide();

    column->addWidget(title);
    column->addWidget(tabs);
    column->addWidget(m_searchStatusLabel);
    column->addWidget(body, 1);
    setView(view);

    // One result cell and one header cell serve the whole table: cellForRow refills and returns
    // the same widget. A caller has to be done with it before asking for the next row. Both are
    // hidden children of the view, which deletes them.
    m_resultCell = new ZQUniversalSearchCellView(view);
    m_resultCell->hide();
    m_headerCell = new ZQUniversalSearchCellView(view);
    m_headerCell->setSectionHeaderCell(true);
    m_headerCell->setDelegate(this);
    m_headerCell->hide();
    m_contextMenu = new QMenu(view);

    for (auto *tab : m_tabs)
        tab->setNormal();
    m_tabs.front()->setSelectedButton();
    m_tabs.front()->setIsSelected(true);

    auto &center = qm::NotificationCenter::defaultCenter();
    std::weak_ptr<bool> alive = m_alive;
    // The handlers run on the main queue and hold a bare `this`, so the tokens kept here must not
    // outlive the controller.
    auto observe = [&](const QString &name, std::function<void(const qm::Notification &)> handler) {
        m_tokens.push_back(center.addObserver(name, nullptr, &qm::mainQueue(), std::move(handler)));
    };
    observe(kGlobalSearchResultDidChangeNotification, [this](const qm::Notification &) {
        addCPItemsToContentData();
        m_cpList = CPSourcesList(selectedSpeaker());
    });
    observe(QStringLiteral("GlobalSearchMyMacResultDidChange"), [this](const qm::Notification &) { addMyMacItemsToContentData(); });
    observe(kGlobalSearchResultDidFailedNotification, [this](const qm::Notification &) { removeLoaderWhenFailed(); });
    observe(kGlobalSearchnthLevelResultDidChangeNotification,
            [this](const qm::Notification &n) { updatenthLevelDataToTableArray(n.objectAs<Items>()); });
    // The close button posts this same name, so closing the search comes back here and ends the
    // wait.
    observe(QStringLiteral("RemoveGlobalSearch"), [this](const qm::Notification &) { endWaiting(); });
}

ZQGlobalSearchController::~ZQGlobalSearchController()
{
    *m_alive = false;
    // Let go while the object is still whole, because the observers' handlers reach into it. The
    // queued blocks are guarded differently: they test whether m_alive has expired, which happens
    // when the member itself is destroyed.
    m_tokens.clear();
}

std::shared_ptr<ZQSpeaker> ZQGlobalSearchController::selectedSpeaker() const
{
    // Asked anew on each call and not kept, so an action goes to the speaker selected at that
    // moment.
    return ZQUICPlaybackMenuManager::speakersManager().selectedZQSpeaker();
}

// ---- names

QString ZQGlobalSearchController::keyStringFromSelectedTab(int tab)
{
    // The results have the tab's key in the store's dictionaries, so these words must match the
    // ones they are stored under. Tab 0 and any number outside 1 to 3 give "song".
    switch (tab) {
    case 1: return QStringLiteral("artist");
    case 2: return QStringLiteral("album");
    case 3: return QStringLiteral("station");
    default: return QStringLiteral("song");
    }
}

QString ZQGlobalSearchController::iconNameFromCP(const QString &name)
{
    static const QMap<QString, QString> icons{
        {QStringLiteral("TuneIn"), QStringLiteral("icon_s_service_tunein")},
        {QStringLiteral("Amazon"), QStringLiteral("icon_s_service_amazon")},
        {QStringLiteral("Pandora"), QStringLiteral("icon_s_service_pandora")},
        {QStringLiteral("Spotify"), QStringLiteral("icon_s_service_spotify")},
        {QStringLiteral("Deezer"), QStringLiteral("icon_s_service_deezer")},
        {QStringLiteral("Napster"), QStringLiteral("icon_s_service_napster")},
        {QStringLiteral("8tracks"), QStringLiteral("icon_s_service_8tracks")},
        {QStringLiteral("iHeartRadio"), QStringLiteral("icon_s_service_iheartradio")},
        {QStringLiteral("Rdio"), QStringLiteral("icon_s_service_rdio")},
        {QStringLiteral("BugsMusic"), QStringLiteral("icon_s_service_bugs")},
        {QStringLiteral("JUKE"), QStringLiteral("icon_s_service_juke")},
        {QStringLiteral("7digital"), QStringLiteral("icon_s_service_7digital")},
        {QStringLiteral("Murfie"), QStringLiteral("icon_s_service_murfie")},
        {QStringLiteral("JB HI-FI Now"), QStringLiteral("icon_s_service_jb")},
        {QStringLiteral("Rhapsody"), QStringLiteral("icon_s_service_rhapsody")},
        {QStringLiteral("Qobuz"), QStringLiteral("icon_s_service_qobuz")},
        {QStringLiteral("BeatsMusic"), QStringLiteral("BeatsMusic_logo")},
        {QStringLiteral("Stitcher"), QStringLiteral("icon_s_service_stitcher")},
        {QStringLiteral("MTV Music"), QStringLiteral("icon_s_service_mtv")},
        {QStringLiteral("Wisp Music"), QStringLiteral("icon_s_service_wisp music")},
        {QStringLiteral("MelOn"), QStringLiteral("icon_s_service_melon")},
        {QStringLiteral("Tidal HiFi"), QStringLiteral("icon_s_service_tidal")},
        {QStringLiteral("SiriusXM"), QStringLiteral("icon_s_service_sirius")},
        {QStringLiteral("Wisp Music Radio"), QStringLiteral("icon_s_service_wisp music")},
    };
    // The name has to match exactly, case included. An unknown one gives an empty string, which
    // fillHeaderCell takes as "no icon".
    return icons.value(name);
}

QList<std::shared_ptr<ZQSource>> ZQGlobalSearchController::CPSourcesList(const std::shared_ptr<ZQSpeaker> &speaker)
{
    QList<std::shared_ptr<ZQSource>> list;
    // Until the speaker's service list is loaded the answer is empty as a whole: the local source
    // and the media servers are left out too.
    if (!ZQSourceListViewController::cpListLoaded(speaker))
        return list;
    // A service has to be signed in to be listed; TuneIn is taken without that.
    for (const auto &service : ZQSourceFactory::sharedInstance().supportedCPMSourcesForSpeaker(speaker))
        if (service->isSignedIn() || service->identifier() == ZQSourceIDTuneIn)
            list.append(service);
    const auto local = ZQLocalSourceLink::localSource();
    if (local)
        list.append(local);
    // The speaker may list this computer's own media server among the others. Its identifier is
    // skipped below, so it does not appear a second time after the local source.
    const QString localId = local ? local->identifier() : QString();
    if (const auto servers = speaker->dmsSources())
        for (const auto &server : servers->allSources())
            if (server && server->identifier() != localId)
                list.append(server);
    return list;
}

// ---- the list

void ZQGlobalSearchController::showLoader()
{
    // Each search gets its own number, and the delayed blocks below keep a copy. When the timer of
    // search 3 fires during search 4, 3 != 4 and it does nothing.
    const quint64 run = ++m_searchRun;
    m_waiting = true;
    m_searchStatusLabel->hide();
    m_searchingLabel->setText(qm::localized("COM_SID_SEARCHING"));
    showSearchingLabel();
    m_table->hide();
    // A search that never gets an answer ends at the watchdog, not in "Searching" for good; the
    // overlay goes as soon as there are results to show, so the wait keeps a watchdog of its own.
    std::weak_ptr<bool> alive = m_alive;
    // Given to both the loader and the queue. The first to fire clears m_waiting in
    // searchTimedOut, so the second one returns there without effect.
    auto timedOut = [this, alive, run] {
        if (!alive.expired() && run == m_searchRun)
            searchTimedOut();
    };
    if (ZQLoaderView *loader = ZQLoaderView::showLoaderOnView(view()))
        loader->setFailBlock(timedOut);
    // The timeout is in seconds and the queue wants milliseconds: 1.5 would become 1500.
    qm::mainQueue().after(std::chrono::milliseconds(qint64(ZQLoaderViewController::kDefaultRequestTimeout * 1000)),
                          timedOut);
    // This computer's songs are found at once, while the speaker's answers take their time: they
    // show as soon as the bar has stored them, with the other sources still awaited.
    qm::mainQueue().async([this, alive, run] {
        // By the time this runs the search may have been replaced, closed or answered in full; in
        // each case its rows are no longer wanted from here.
        if (alive.expired() || run != m_searchRun || !m_waiting)
            return;
        bool local = false;
        // Results under any tab count, not just the selected one. If only albums were found while
        // the song tab is open, the rows can still come out empty, and showPartialRows then keeps
        // the searching text.
        for (const auto &found : ZQGlobalSearchManager::sharedInstance().globalSearchMyMacResultDict())
            local = local || !found.isEmpty();
        if (local) {
            addCPItemsToContentData();
            m_cpList = CPSourcesList(selectedSpeaker());
        }
    });
}

void ZQGlobalSearchController::endWaiting()
{
    // A new number outdates the timers and the queued block of the search that ends here.
    ++m_searchRun;
    m_waiting = false;
    m_searchStatusLabel->hide();
}

bool ZQGlobalSearchController::showPartialRows(const Rows &rows)
{
    // The result tells showRows whether the display is already done. Outside a search it is false
    // at once, and the rows are shown as final.
    if (!m_waiting)
        return false;
    const QStringList silent = ZQGlobalSearchManager::sharedInstance().sourcesWithoutAnswer();
    // The last awaited source has answered: the wait ends here, and false lets showRows put up the
    // final list, with "no match" if it is empty.
    if (silent.isEmpty()) {
        m_waiting = false;
        m_searchStatusLabel->hide();
        return false;
    }
    // The rows of the sources are level 0. Deeper levels were opened from the rows now replaced,
    // so they are dropped with them.
    m_nthLevel = 0;
    m_allDataDictionary.clear();
    m_listArray = rows;
    m_allDataDictionary.insert(QStringLiteral("0"), rows);
    reload();
    if (rows.isEmpty()) {
        // Nothing yet: "no match" would be said too early.
        m_searchingLabel->setText(qm::localized("COM_SID_SEARCHING"));
        showSearchingLabel();
        m_table->hide();
        return true;
    }
    ZQLoaderView::removeLoaderFromView(view());
    m_searchingLabel->hide();
    m_table->show();
    m_searchStatusLabel->setText(qm::localized("COM_SID_SEARCHING"));
    m_searchStatusLabel->show();
    return true;
}

void ZQGlobalSearchController::searchTimedOut()
{
    if (!m_waiting)
        return;
    // Cleared before the rows are built again: otherwise showPartialRows would find the silent
    // sources and go on showing the search as running.
    m_waiting = false;
    m_searchStatusLabel->hide();
    // What there is shows now.
    addCPItemsToContentData();
    QStringList silent;
    for (const QString &name : ZQGlobalSearchManager::sharedInstance().sourcesWithoutAnswer())
        silent << ZQSourceListViewController::displayNameForService(name);
    // Everyone has answered after all, and the list put up just above is complete.
    if (silent.isEmpty())
        return;
    // The services by the names the source list gives them.
    const QString text = QStringLiteral("No answer from %1").arg(silent.join(QStringLiteral(", ")));
    qm::log(QStringLiteral("Global search timed out: %1").arg(text));
    // With no rows, the text takes the place of the "no match" that showEmptyView has just set,
    // since an unanswered search does not prove that. With rows, a passing message leaves them in
    // view.
    if (m_listArray.isEmpty()) {
        m_searchingLabel->setText(text);
        showSearchingLabel();
    } else {
        ZQToastPopup::showToastPopupWithMessage(text, toastHost());
    }
}

void ZQGlobalSearchController::showSearchingLabel()
{
    // The label and the table share one place: shown, the label lies over the (opaque) table.
    m_searchingLabel->show();
    m_searchingLabel->raise();
}

void ZQGlobalSearchController::reload()
{
    m_table->reloadData();
}

void ZQGlobalSearchController::finishLoading()
{
    ZQLoaderView::removeLoaderFromView(view());
    m_searchingLabel->hide();
    m_table->show();
    // Comes last, because for an empty list it brings back the label hidden above.
    showEmptyView();
}

void ZQGlobalSearchController::showEmptyView()
{
    if (!m_listArray.isEmpty())
        return;
    m_searchingLabel->setText(qm::localized("HTS_SID_NO_MATCHE_FOUND"));
    showSearchingLabel();
}

void ZQGlobalSearchController::showRows(const Rows &rows)
{
    // A true result means that the partial display has already set the rows, the level and the
    // labels itself.
    if (showPartialRows(rows))
        return;
    m_nthLevel = 0;
    m_allDataDictionary.clear();
    m_listArray = rows;
    // Saved under "0", the key that backToUpperList reads when it returns from level 1.
    m_allDataDictionary.insert(QStringLiteral("0"), rows);
    reload();
    finishLoading();
}

void ZQGlobalSearchController::addCPItemsToContentData()
{
    const QString key = keyStringFromSelectedTab(m_selectedTab);
    auto &store = ZQGlobalSearchManager::sharedInstance();
    // Built in a fixed order: services, this computer, media servers. A header row has a text and
    // no item, a result row an item and no text. One service with two hits and one local song make
    // five rows: header, item, item, header, item.
    Rows rows;
    const auto services = store.globalSearchCPResultDict().value(key);
    for (auto it = services.cbegin(); it != services.cend(); ++it) {
        rows.append({it.key(), nullptr});
        for (const auto &item : it.value())
            rows.append({QString(), item});
    }
    const auto local = store.globalSearchMyMacResultDict().value(key);
    // This computer gets its header only when it has results under this tab.
    if (!local.isEmpty()) {
        rows.append({globalSearchLocalHeader(), nullptr});
        for (const auto &item : local)
            rows.append({QString(), item});
    }
    const auto servers = store.globalSearchDMSResultDict().value(key);
    for (auto it = servers.cbegin(); it != servers.cend(); ++it) {
        rows.append({it.key(), nullptr});
        for (const auto &item : it.value())
            rows.append({QString(), item});
    }
    showRows(rows);
}

void ZQGlobalSearchController::addMyMacItemsToContentData()
{
    // Builds a list of this computer's rows alone, which replaces whatever the other sources had
    // put there. showRows still treats it as partial while a search is waiting.
    const QString key = keyStringFromSelectedTab(m_selectedTab);
    const auto &local = ZQGlobalSearchManager::sharedInstance().globalSearchMyMacResultDict();
    Rows rows;
    if (local.contains(key)) {
        rows.append({globalSearchLocalHeader(), nullptr});
        for (const auto &item : local.value(key))
            rows.append({QString(), item});
    }
    showRows(rows);
}

void ZQGlobalSearchController::removeLoaderWhenFailed()
{
    // The run number stays as it is; the watchdogs of this search are stopped by m_waiting being
    // false. finishLoading then shows the rows there are, or "no match".
    m_waiting = false;
    m_searchStatusLabel->hide();
    finishLoading();
}

void ZQGlobalSearchController::selectedTabChange(int tag)
{
    // Turns the button's tag into an index: 2 gives 1, 3 gives 2, 4 gives 3. Tag 1 and anything
    // unknown give 0, the song tab, so the index is valid for m_tabs.
    m_selectedTab = tag == 2 ? 1 : tag == 3 ? 2 : tag == 4 ? 3 : 0;
    showSearchingLabel();
    m_table->hide();
    ZQLoaderView::showLoaderOnView(view());
    // All tabs are reset first and one is marked afterwards, so exactly one is selected whatever
    // was selected before.
    for (auto *tab : m_tabs) {
        tab->setNormal();
        tab->setIsSelected(false);
    }
    m_tabs[m_selectedTab]->setSelectedButton();
    m_tabs[m_selectedTab]->setIsSelected(true);
    // Needs no new request: the store holds the results under all four keys. The loader shown
    // above goes when the rows are final, or when a partial list has rows.
    addCPItemsToContentData();
}

void ZQGlobalSearchController::updatenthLevelDataToTableArray(const std::shared_ptr<Items> &items)
{
    // Without a list the rows and the level stay as they were, and only the loader and the label
    // are cleared.
    if (items) {
        ++m_nthLevel;
        // The header is the title of the item that was opened. doubleClickRow stores it before it
        // sends a request, because the answer comes later as a notification without that title.
        Rows rows{{m_selectedTitle, nullptr}};
        for (const auto &item : *items)
            rows.append({QString(), item});
        m_listArray = rows;
        // Opening an artist from level 0 saves "1", opening an album there saves "2". Going back
        // and opening another artist overwrites "1".
        m_allDataDictionary.insert(QString::number(m_nthLevel), rows);
        reload();
    }
    m_searchingLabel->hide();
    m_table->show();
    ZQLoaderView::removeLoaderFromView(view());
    showEmptyView();
}

void ZQGlobalSearchController::backToUpperList()
{
    // Level 0 is the top, and there is nothing above it to restore.
    if (m_nthLevel <= 0)
        return;
    --m_nthLevel;
    // From level 2 this reads the rows saved under "1". Nothing is asked of the speaker or the
    // store.
    m_listArray = m_allDataDictionary.value(QString::number(m_nthLevel));
    reload();
}

void ZQGlobalSearchController::closeSearchButton()
{
    // Only announces the close. This controller's part, ending the wait, is done by its own
    // observer of that name.
    qm::NotificationCenter::defaultCenter().post(QStringLiteral("RemoveGlobalSearch"));
}

// ---- rows

int ZQGlobalSearchController::numberOfRowsInTableView(ZQSectionedTableView *)
{
    return int(m_listArray.size());
}

std::optional<double> ZQGlobalSearchController::tableViewHeightOfRow(ZQSectionedTableView *, int row)
{
    if (row < 0 || row >= m_listArray.size())
        return std::nullopt;
    return m_listArray[row].isHeader() ? kHeaderRowHeight : kResultRowHeight;
}

std::optional<bool> ZQGlobalSearchController::tableViewShouldSelectRow(ZQSectionedTableView *, int row)
{
    // Headers cannot be selected, so a selection in this table stands on a result row.
    return row >= 0 && row < m_listArray.size() && !m_listArray[row].isHeader();
}

std::shared_ptr<qm::ui::TableRowView> ZQGlobalSearchController::tableViewRowViewForRow(ZQSectionedTableView *table, int)
{
    auto rowView = table->makeRowViewWithIdentifier(kGlobalSearchRowViewID);
    if (rowView)
        rowView->setBackgroundColor(Qt::transparent);
    return rowView;
}

QWidget *ZQGlobalSearchController::tableViewViewForTableColumn(ZQSectionedTableView *, const ZQTableColumn *, int row)
{
    return cellForRow(row);
}

ZQUniversalSearchCellView *ZQGlobalSearchController::cellForRow(int row)
{
    if (row < 0 || row >= m_listArray.size())
        return nullptr;
    const ListRow &entry = m_listArray[row];
    if (entry.isHeader()) {
        fillHeaderCell(m_headerCell, entry.header);
        return m_headerCell;
    }
    m_resultCell->songTitle()->setText(entry.item->title());
    m_resultCell->songArtist()->setText(entry.item->artist());
    return m_resultCell;
}

void ZQGlobalSearchController::fillHeaderCell(ZQUniversalSearchCellView *cell, const QString &text)
{
    cell->songTitle()->setText(text);
    cell->songArtist()->clear();
    QLabel *icon = cell->sourceImageView();
    // Below the top level the header is the opened item's title, and the back button belongs to
    // it. An icon shows only if that title happens to be a service's name.
    if (m_nthLevel > 0) {
        cell->backButton()->show();
        const QString name = iconNameFromCP(text);
        // The pixmap is cleared on purpose when there is no icon: the shared cell may still hold
        // the one of the header drawn before.
        icon->setPixmap(name.isEmpty() ? QPixmap() : QPixmap::fromImage(qm::ui::imageNamed(name)));
        return;
    }
    cell->backButton()->hide();
    std::shared_ptr<ZQSource> found;
    for (const auto &source : m_cpList) {
        // The local rows are headed by a translated text and not by their source's name, so that
        // source is recognised by its kind. The first match wins.
        if (source->name() == text || (text == globalSearchLocalHeader() && ZQLocalSource::isLocalLibrarySource(source))) {
            found = source;
            break;
        }
    }
    if (!found && text != globalSearchLocalHeader()) {
        // A service or server the scope list does not hold (yet): its own name, and its icon
        // where it is a service; not this computer's label over another source's results.
        const QString name = iconNameFromCP(text);
        icon->setPixmap(name.isEmpty() ? QPixmap() : QPixmap::fromImage(qm::ui::imageNamed(name)));
        return;
    }
    // `found` can be null here only under the local header, as other texts have returned above.
    // This computer's rows thus get their icon even when the scope list does not hold the local
    // source.
    const bool local = !found || found == ZQLocalSourceLink::localSource() || ZQLocalSource::isLocalLibrarySource(found);
    if (local) {
        cell->songTitle()->setText(globalSearchLocalHeader());
        icon->setPixmap(globalSearchScaled(qm::ui::imageNamed(kGlobalSearchComputerIcon), 24));
    } else if (auto server = std::dynamic_pointer_cast<ZQDMSSource>(found)) {
        if (server->thumbnailImage().isNull()) {
            icon->setPixmap(QPixmap());
            // The icon is kept on its server and drawn from there at the next redraw of any row it heads.
            std::weak_ptr<bool> alive = m_alive;
            std::weak_ptr<ZQDMSSource> weak = server;
            // The block holds the server and the controller weakly, so a pending request keeps
            // neither alive. The image is stored from the main queue, whatever thread the answer
            // comes on.
            ZQDMSSource::requestThumbnailForDMSSource(server, [this, alive, weak](const QImage &image) {
                qm::mainQueue().async([this, alive, weak, image] {
                    auto server = weak.lock();
                    if (!server)
                        return;
                    // A null answer stores the computer icon in its place, so the next draw finds
                    // a thumbnail and asks no more. This is done even when the controller is gone,
                    // as the image belongs to the server; only the repaint needs the table.
                    server->setThumbnailImage(image.isNull() ? qm::ui::imageNamed(kGlobalSearchComputerIcon) : image);
                    if (!alive.expired())
                        m_table->viewport()->update();
                });
            });
        } else {
            icon->setPixmap(globalSearchScaled(server->thumbnailImage(), 24));
        }
    } else {
        icon->setPixmap(QPixmap::fromImage(qm::ui::imageNamed(found->iconName())));
    }
}

// ---- actions

std::shared_ptr<ZQMusicItem> ZQGlobalSearchController::selectedItem() const
{
    const int row = m_table->selectedRow();
    if (row < 0 || row >= m_listArray.size())
        return nullptr;
    // Null for a header row as well as for no selection, so callers have one case to test.
    return m_listArray[row].item;
}

std::shared_ptr<ZQMusicItem> ZQGlobalSearchController::selectedLocalItem() const
{
    // The gate of the menu actions: a row from a service or a media server gives null, and the
    // action then does nothing.
    const auto item = selectedItem();
    return globalSearchIsLocalItem(item) ? item : nullptr;
}

QString ZQGlobalSearchController::encodeString(const QString &text)
{
    return ZQUICPlaybackMenuManager::encodeString(text);
}

QString ZQGlobalSearchController::requestPlayBackSongXMLStringWithIndex(const ZQMusicItem &item)
{
    // Both values are escaped, because they stand inside XML attributes. They go into one arg()
    // call, which fills the places in a single pass: a "%2" within the first value stays text and
    // is not replaced by the second.
    const QString text = QStringLiteral("CPM?cmd=<name>PlayById</name>")
                         + QStringLiteral("<p type=\"str\" name=\"cpname\" val=\"%1\"/><p type=\"str\" name=\"mediaid\" val=\"%2\"/>")
                               .arg(globalSearchAttr(item.cpname()), globalSearchAttr(item.mediaId()));
    qm::log(QStringLiteral("xmlString song string:%1").arg(text));
    return text;
}

QString ZQGlobalSearchController::requestAlbumDetailsXMLStringWithIndex(const ZQMusicItem &item, const QString &type)
{
    // Asks for one stretch of the album or artist: from index 0, at most 200 entries. The answer
    // does not come back here but through the nth-level notification.
    return QStringLiteral("CPM?cmd=<name>Browse</name>")
           + QStringLiteral("<p type=\"str\" name=\"cpname\" val=\"%1\"/><p type=\"str\" name=\"contentid\" val=\"%2\"/>"
                            "<p type=\"dec\" name=\"startindex\" val=\"0\"/><p type=\"dec\" name=\"listcount\" val=\"200\"/>"
                            "<p type=\"str\" name=\"type\" val=\"%3\"/><p type=\"str\" name=\"timestamp\" val=\"%4\"/>")
                 .arg(globalSearchAttr(item.cpname()), globalSearchAttr(item.mediaId()), globalSearchAttr(type), ZQMusicItemHelper::getCurrentTimeStamp());
}

void ZQGlobalSearchController::setPlayListControlForMyMacSongPlay(const std::shared_ptr<ZQMusicItem> &item)
{
    const auto speaker = selectedSpeaker();
    const auto local = ZQLocalSourceLink::localSource();
    if (!speaker || !item)
        return;
    // The identifier and name of the local source go into the command; without a local source they
    // are empty and the command is still sent.
    const QString udn = local ? local->identifier() : QString();
    const QString fragment = ZQUICPlaybackMenuManager::songFragment(udn, *item);
    speaker->performActionWithTemplateAndParams(
        kUICSetPlaylistPlaybackControl,
        {encodeString(local ? local->name() : QString()), QStringLiteral("0"), QStringLiteral("0"), 1,
         TemplateValue::markup(fragment)});
    // The playlist is handed over first: sent before it, the play action would apply to what the
    // speaker held until then.
    speaker->sendPlayPauseAction();
}

void ZQGlobalSearchController::setPlayListControlForDMSSongPlay(const std::shared_ptr<ZQMusicItem> &item)
{
    const auto speaker = selectedSpeaker();
    if (!speaker || !item)
        return;
    // The values are escaped one by one here, since the finished fragment goes in as markup with
    // its tags intact. The object id is put together from the item's: "42" becomes "songs:42".
    const QString fragment = QStringLiteral("<p type=\"str\" name=\"device_udn\" val=\"%1\"/><p type=\"str\" name=\"objectid\" val=\"%2\"/>")
                                 .arg(globalSearchAttr(item->deviceUdn()), globalSearchAttr(QStringLiteral("songs:%1").arg(item->itemId())));
    speaker->performActionWithTemplateAndParams(
        kUICSetPlaylistPlaybackControl,
        {item->contentId(), QStringLiteral("0"), QStringLiteral("0"), 1, TemplateValue::markup(fragment)});
    speaker->sendPlayPauseAction();
}

bool ZQGlobalSearchController::isDMSItem(int row) const
{
    // A header has no item to tell its source by, so the row below it is looked at: the header in
    // row 4 is judged by the item in row 5. The last row has none below it and gives false.
    const int next = row + 1;
    return next >= 0 && next < m_listArray.size() && m_listArray[next].item
           && m_listArray[next].item->cpname() == ZQSourceIDDevices;
}

void ZQGlobalSearchController::doubleClickRow()
{
    const auto item = selectedItem();
    if (!item)
        return;
    // Kept before any branch runs, as it becomes the header of the next level, at once for local
    // and server items and after the answer for a service.
    m_selectedTitle = item->title();
    const QString type = item->type();
    const QString cpname = item->cpname();
    const bool song = type == QLatin1String("song") || type == QLatin1String("station");
    const bool artist = type == QLatin1String("artist");
    const bool album = type == QLatin1String("album");
    auto &store = ZQGlobalSearchManager::sharedInstance();
    if (cpname == ZQSourceIDMyMac) {
        // This computer's library answers directly, so the next level opens without a loader. A
        // search without a result counts as an empty list, and the level then has just its header.
        // Any other type of local item is played.
        if (artist || album) {
            const auto local = ZQLocalSource::sharedLocalSource();
            const auto found = artist ? local->songsSearchedFromArtist(item->title()) : local->songsSearchedFromAlbum(item->title());
            updatenthLevelDataToTableArray(std::make_shared<Items>(found.value_or(Items())));
        } else {
            setPlayListControlForMyMacSongPlay(item);
        }
        return;
    }
    if (cpname == ZQSourceIDDevices) {
        if (song) {
            setPlayListControlForDMSSongPlay(item);
        } else if (artist) {
            // The tracks of a server's artists and albums are already in the store, filed by
            // title, so nothing is requested. A title it does not know gives an empty list.
            updatenthLevelDataToTableArray(std::make_shared<Items>(
                store.globalSearchDMSInnerArtistResultDict().value(kZQGlobalSearchInnerArtistKey).value(item->title())));
        } else if (album) {
            updatenthLevelDataToTableArray(std::make_shared<Items>(
                store.globalSearchDMSInnerAlbumsResultDict().value(kZQGlobalSearchInnerAlbumsKey).value(item->title())));
        }
        return;
    }
    const auto speaker = selectedSpeaker();
    // For a service, a station is played by its media id just like a song.
    if (song) {
        if (speaker) {
            speaker->performActionWithData(requestPlayBackSongXMLStringWithIndex(*item));
            // Starting a service's track also empties the speaker's queue list, if it has one.
            if (const auto queue = speaker->queuelist())
                queue->removeAllItems();
        }
    } else if (artist || album) {
        // Stays up until the nth-level notification brings the list and
        // updatenthLevelDataToTableArray takes it away.
        ZQLoaderView::showLoaderOnView(view());
        if (speaker)
            speaker->performActionWithData(requestAlbumDetailsXMLStringWithIndex(*item, type));
    }
}

// ---- the row menu

QMenu *ZQGlobalSearchController::menuForRow(int row)
{
    // The same menu is emptied and filled again on each call, so a menu returned earlier changes
    // with it.
    m_contextMenu->clear();
    // `row` only decides what the menu offers. The entries read the table's selection when they
    // are triggered, so that row has to be the selected one as well.
    if (row < 0 || row >= m_listArray.size() || !globalSearchIsLocalItem(m_listArray[row].item))
        return nullptr;
    const auto item = m_listArray[row].item;
    if (item->type() == QLatin1String("album")) {
        m_contextMenu->addAction(qm::localized("Play Album"), this, [this] { menuPlayAlbum(); });
        return m_contextMenu;
    }
    m_contextMenu->addAction(qm::localized("Play Song"), this, [this] { menuPlay(); });

    auto *speakersMenu = m_contextMenu->addMenu(qm::localized("HTS_SID_PLAYON_DIFFERENT_SPEAKER"));
    ZQUICPlaybackMenuManager::sharedInstance().reloadMenuSpeakersForMenuItem(speakersMenu, speakersMenu,
                                                                             [this](QAction *entry) { menuSelectSpeaker(entry); });
    const auto list = ZQUICPlaybackMenuManager::speakersManager().speakerItemsList();
    // With a single speaker there is no different one to play on, so the submenu needs at least
    // two; a missing list disables it too.
    speakersMenu->menuAction()->setEnabled(list && list->size() >= 2);

    auto *playlists = m_contextMenu->addMenu(qm::localized("COM_SID_ADD_TO_PLAYLIST"));
    playlists->addAction(qm::localized("COM_TEXT_PLAYLIST_ADD_P_KR_LIST"), this, [this] { menuCreatePlaylist(); });
    playlists->addSeparator();
    if (ZQPlaylistsLink *link = ZQPlaylistsLink::shared()) {
        for (const auto &playlist : link->playlists()) {
            // Plain text: a "&" in a playlist's name is no mnemonic.
            QAction *entry = playlists->addAction(QString(playlist.name).replace(QLatin1Char('&'), QLatin1String("&&")));
            // The property keeps the name as stored, while the text has its "&" doubled: "Rock &
            // Roll" is shown from "Rock && Roll". Looking a playlist up by the text would miss it.
            entry->setProperty(kGlobalSearchPlaylistProperty, playlist.name);
            connect(entry, &QAction::triggered, this, [this, entry] { menuSelectPlaylist(entry); });
            entry->setEnabled(validateMenuItem(entry));
        }
    }
    m_contextMenu->addAction(qm::localized("HTS_SID_ADD_TO_QUEUE"), this, [this] { addToQueue(); });
    m_contextMenu->addAction(qm::localized("PC_APP_PENDING_STRING7"), this, [this] { menuaddToFavorites(); });
    return m_contextMenu;
}

namespace {

// The index of the stored playlist of that name, -1 for none.
int globalSearchPlaylistIndex(ZQPlaylistsLink *link, const QString &name)
{
    if (!link)
        return -1;
    const auto all = link->playlists();
    // The names are compared exactly, and of two playlists with the same name the first is taken.
    for (int i = 0; i < all.size(); ++i)
        if (all[i].name == name)
            return i;
    return -1;
}

} // namespace

bool ZQGlobalSearchController::validateMenuItem(QAction *entry) const
{
    // Entries without a playlist name are not judged here and stay enabled.
    if (!entry || !entry->property(kGlobalSearchPlaylistProperty).isValid())
        return true;
    const auto item = selectedLocalItem();
    ZQPlaylistsLink *link = ZQPlaylistsLink::shared();
    const int index = globalSearchPlaylistIndex(link, entry->property(kGlobalSearchPlaylistProperty).toString());
    // An index of 0 or more also proves that there is a link, since the lookup gives -1 without
    // one. The order of the tests therefore guards the call through `link`.
    return item && index >= 0 && link->canAddSong(index, item);
}

ZQGlobalSearchController::Items ZQGlobalSearchController::tracksOf(const std::shared_ptr<ZQMusicItem> &item) const
{
    // The link turns an item into its tracks. Without a link the item stands for itself, as a list
    // of one.
    if (ZQPlaylistsLink *link = ZQPlaylistsLink::shared())
        return link->contentFromSource(item);
    return {item};
}

QWidget *ZQGlobalSearchController::toastHost() const
{
    return view() ? view()->window() : nullptr;
}

void ZQGlobalSearchController::menuPlay()
{
    const auto item = selectedLocalItem();
    const auto speaker = selectedSpeaker();
    if (!item || !speaker || !speaker->queuelist())
        return;
    speaker->queuelist()->addItems({item});
    // Posted after the song is in the queue, so observers find it there.
    qm::NotificationCenter::defaultCenter().post(kZQThisMacQueuelistSongsAddedForPlayNotification, qm::unowned(this));
}

void ZQGlobalSearchController::menuPlayAlbum()
{
    const auto item = selectedLocalItem();
    const auto speaker = selectedSpeaker();
    if (!item || item->type() != QLatin1String("album") || !speaker || !speaker->queuelist())
        return;
    const Items songs = ZQLocalSource::sharedLocalSource()->contentFromAlbum(item->contentId()).value_or(Items());
    // The whole album is judged before the queue is touched: its songs are added together or not
    // at all. An album the library does not know comes as an empty list.
    if (!ZQQueueLimit::admits(songs, toastHost()))
        return;
    speaker->queuelist()->addItems(songs);
    qm::NotificationCenter::defaultCenter().post(kZQThisMacQueuelistSongsAddedForPlayNotification, qm::unowned(this));
}

void ZQGlobalSearchController::addToQueue()
{
    const auto item = selectedLocalItem();
    const auto speaker = selectedSpeaker();
    if (!item || !speaker || !speaker->queuelist())
        return;
    // What is judged is the queue as it would stand with this song, not the song alone, because
    // the songs already queued count towards the limit.
    if (!ZQQueueLimit::admits(ZQQueueLimit::grown(speaker->queuelist()->items(), {item}), toastHost()))
        return;
    speaker->queuelist()->addItemsFromArray({item});
    qm::NotificationCenter::defaultCenter().post(kZQThisMacQueuelistSongsAddedToQueueNotification, qm::unowned(this));
    ZQToastPopup::showToastPopupWithMessage(qm::localized("HTS_SID_ADDED_TO_YOUR_QUEUE"), toastHost());
}

void ZQGlobalSearchController::menuaddToFavorites()
{
    const auto item = selectedLocalItem();
    if (!item)
        return;
    // The item goes through tracksOf first, so what is stored is what the playlists link makes of
    // it and not necessarily the row itself.
    ZQLocalSource::sharedLocalSource()->addSongsToFavorites(tracksOf(item));
    ZQToastPopup::showToastPopupWithMessage(qm::localized("HTS_SID_ADDED_YOUR_FAVORITES"), toastHost());
}

void ZQGlobalSearchController::menuSelectSpeaker(QAction *entry)
{
    const auto item = selectedLocalItem();
    // The menu entry carries its speaker in data(). An entry with other data gives a null target,
    // just like no entry, and nothing is played.
    const auto target = entry ? entry->data().value<std::shared_ptr<ZQMixedSpeakerListItem>>() : nullptr;
    if (!item || !target)
        return;
    ZQUICPlaybackMenuManager::sharedInstance().playMusicItems({item}, ZQLibraryItemKind::Song, target->speaker(),
                                                              ZQLocalSourceLink::localSource(), 0);
}

void ZQGlobalSearchController::menuSelectPlaylist(QAction *entry)
{
    const auto item = selectedLocalItem();
    ZQPlaylistsLink *link = ZQPlaylistsLink::shared();
    if (!item || !link || !entry)
        return;
    // The entry's own playlist, found again by name: the list may have changed since the menu was made.
    const int index = globalSearchPlaylistIndex(link, entry->property(kGlobalSearchPlaylistProperty).toString());
    // The playlist has been removed or renamed meanwhile: nothing is added, and no message claims
    // that it was.
    if (index < 0)
        return;
    link->addUniqueMusicItems(index, tracksOf(item));
    ZQToastPopup::showToastPopupWithMessage(qm::localized("HTS_SID_ADDED_TO_YOUR_PLAYLIST"), toastHost());
}

void ZQGlobalSearchController::menuCreatePlaylist()
{
    // Taken before the dialog runs, so the item stays the chosen one even if the selection changes
    // while the dialog is open.
    const auto item = selectedLocalItem();
    if (!item)
        return;
    std::unique_ptr<ZQShellComponent> dialog =
        createShellComponent(sharedShellClassRegistry(), QString::fromLatin1(ZQLibraryClassNames::kCreatePlaylistDialog));
    // A second view of the object that `dialog` owns, so `dialog` has to live until the modal run
    // is over. It is null both when no such class is registered and when the class lacks this
    // role.
    auto *creating = dynamic_cast<ZQCreatePlaylistRole *>(dialog.get());
    if (!creating) {
        qm::log(QStringLiteral("Global search: no create-playlist dialog is available"));
        return;
    }
    const std::optional<int> created = creating->runModalForNewPlaylist();
    ZQPlaylistsLink *link = ZQPlaylistsLink::shared();
    // No index means that no playlist was made, and the item is then added nowhere. Otherwise the
    // index is used right away, before the list can change again.
    if (!created || !link)
        return;
    link->addUniqueMusicItems(*created, tracksOf(item));
    ZQToastPopup::showToastPopupWithMessage(qm::localized("HTS_SID_PLAYIST_CREATED"), toastHost());
}
