/*
 * Maps the root-tab number of an arriving 7digital list to a tab and hands the selected speaker to
 * the page shown there. The root controller makes both tab stacks on demand and keeps them. Within
 * the music stack, the type of a list's first item decides which page is pushed, and the category
 * name counts only when there is no first item. The store page takes no part in this flow: its
 * button opens an address read from the settings.
 */
#include "ui/services/ZQ7DigitalViewController.h"

#include "model/ZQRequestConstants.h"
#include "model/content/ZQMusicItem.h"
#include "model/sources/ZQCPMSource.h"
#include "model/speaker/ZQSpeaker.h"
#include "platform/Log.h"
#include "platform/Resources.h"
#include "platform/Settings.h"
#include "ui/platform/Anchors.h"
#include "ui/platform/UrlOpener.h"
#include "ui/services/ZQBrowsingConstants.h"
#include "ui/services/ZQServiceAlbumsItemViewController.h"
#include "ui/services/ZQServiceCategoriesItemViewController.h"
#include "ui/widgets/ZQLoaderView.h"

#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {
// The two constants are equal but mean different things: the first counts tabs, so valid numbers
// are 0 and 1, while the second is the root-tab number of search, which has no tab.
constexpr int kSevenDigitalTabs = 2;
constexpr qint64 kSevenDigitalSearchNumber = 2;

std::shared_ptr<ZQCPMItemViewController> sevenDigitalListPage()
{
    return std::make_shared<ZQ7DigitalBaseItemViewController>(QString(kZQSubContentTableView));
}
} // namespace

// ---- Your Music

ZQ7DigitalMusicStackedViewController::ZQ7DigitalMusicStackedViewController(QObject *parent)
    : ZQServiceTabStackedViewController(QStringLiteral("ZQ7DigitalMusicStackedViewController"),
                                        QStringLiteral("Your Music"), parent)
{
}

std::shared_ptr<ZQCPMItemViewController> ZQ7DigitalMusicStackedViewController::makeRootPage()
{
    return std::make_shared<ZQ7DigitalBaseItemViewController>(QString(kZQContentTableView));
}

// The member always holds the page made last, so PlaylistController() follows it; an earlier page
// lives on only while something else still holds it.
std::shared_ptr<ZQCPMItemViewController> ZQ7DigitalMusicStackedViewController::makePlaylistsPage()
{
    m_playlistController = pageNamed(QStringLiteral("ZQ7DigitalPlayListsViewController"),
                                     QStringLiteral("ZQ7DigitalPlayListsViewController"), sevenDigitalListPage);
    return m_playlistController;
}

// For example, an empty list named "Playlists" gives the playlists page, while a list whose first
// item is a container gives the list page whatever its name.
std::shared_ptr<ZQCPMItemViewController> ZQ7DigitalMusicStackedViewController::subControllerForCategoryName(const QString &name)
{
    // The sub-menus are asked for on each call, before the page is chosen; without a source the
    // choice goes on all the same.
    if (auto cpm = cpmSource())
        cpm->cpSubMenu();
    const std::optional<QString> type = firstItemType();
    if (!type) {
        // An empty list still gets a page: where playlists are made, or an empty category page.
        if (name == QLatin1String("Playlists"))
            return makePlaylistsPage();
        return std::make_shared<ZQ7DigitalCategoriesItemViewController>(QString(kZQSubContentTableView));
    }
    if (*type == kContainerMusicItemType)
        return sevenDigitalListPage();
    // These three types share one track table, and the page is kept so that trackItemController()
    // returns the latest one.
    if (*type == kAudioMusicItemType || *type == kCPMMenuItemAlbumTag || *type == kCPMMenuItemPlaylistTag) {
        m_trackItemController = pageNamed(QStringLiteral("ZQ7DigitalTracksItemViewController"),
                                          QStringLiteral("ZQ7DigitalArtTrackArtistItemViewController"),
                                          sevenDigitalListPage);
        return m_trackItemController;
    }
    if (*type == kPlayListMusicItemType)
        return makePlaylistsPage();
    // Stations need no test of their own: any type not matched above ends here.
    return std::make_shared<ZQ7DigitalCategoriesItemViewController>(QString(kZQSubContentTableView));
}

// ---- Store

ZQ7DigitalStoreViewController::ZQ7DigitalStoreViewController(QObject *parent) : ZQCPMStackedViewController(parent)
{
    setClassName(QStringLiteral("ZQ7DigitalStoreViewController"));
    setTitle(qm::localized("Store"));
}

void ZQ7DigitalStoreViewController::loadView()
{
    ZQCPMStackedViewController::loadView();
    setTitle(QStringLiteral("Store"));
    QWidget *page = view();
    // A plain child widget does not paint its palette's Window colour unless this is set; without
    // it the dark ground would not show.
    page->setAutoFillBackground(true);
    QPalette palette = page->palette();
    // 0.2 of full scale is 51 of 255, a dark grey. The label inherits this palette, so its text
    // needs the white WindowText to be readable.
    palette.setColor(QPalette::Window, QColor::fromRgbF(0.2f, 0.2f, 0.2f, 1.0f));
    palette.setColor(QPalette::WindowText, Qt::white);
    page->setPalette(palette);

    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("storeContent"));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(40, 40, 40, 40);
    column->setSpacing(20);
    // This stretch and the equal one after the button share the spare height and so keep the text
    // and button centred vertically.
    column->addStretch(1);
    m_storeLabel = new QLabel;
    m_storeLabel->setObjectName(QStringLiteral("storeLabel"));
    // Keeps a translated text that contains markup characters from being shown as rich text.
    m_storeLabel->setTextFormat(Qt::PlainText);
    m_storeLabel->setWordWrap(true);
    m_storeLabel->setAlignment(Qt::AlignCenter);
    m_storeLabel->setText(qm::localized("Visit the 7digital web store to buy music."));
    column->addWidget(m_storeLabel);
    m_storeButton = new QPushButton(qm::localized("Visit Store"));
    m_storeButton->setObjectName(QStringLiteral("storeButton"));
    m_storeButton->setMinimumWidth(160);
    column->addWidget(m_storeButton, 0, Qt::AlignHCenter);
    column->addStretch(1);
    qm::ui::fill(page, content);
    // With this object as context, Qt drops the connection when the controller is destroyed, so
    // the lambda cannot run on a dead one.
    connect(m_storeButton, &QPushButton::clicked, this, [this] { onClickVisitStore(); });
}

// The address is read at each click, so a changed setting applies without rebuilding the page.
void ZQ7DigitalStoreViewController::onClickVisitStore()
{
    qm::ui::openUrl(QUrl(qm::settings::sevenDigitalStoreAddress()));
}

// Root-tab number 1 selects this tab, so reloadContent() can deliver a list here; the empty body
// keeps the landing page as it is.
void ZQ7DigitalStoreViewController::didReceiveMusicList(const std::shared_ptr<ZQSpeaker> &) {}

// ---- root

ZQ7DigitalViewController::ZQ7DigitalViewController(const ZQShellClassRegistry *classes, QObject *parent)
    : ZQCPMServiceViewController(classes, parent)
{
    setClassName(QStringLiteral("ZQ7DigitalViewController"));
}

// Unsubscribing happens here because virtual calls still reach this class's overrides, such as
// serviceNotifications(); in a base destructor they no longer would.
ZQ7DigitalViewController::~ZQ7DigitalViewController()
{
    unSubscribeNotifications();
}

ZQCPMServiceViewController::ServiceNotifications ZQ7DigitalViewController::serviceNotifications() const
{
    ServiceNotifications names;
    names.presetListError = kCPM7DigitalPresetListErrorNotification;
    names.list = kCPM7DigitalRadioListNotification;
    names.listError = kCPM7DigitalRadioListErrorNotification;
    names.searchList = kCPM7DigitalQueryListNotification;
    names.searchListError = kCPM7DigitalQueryListErrorNotification;
    names.savePreset = kCPM7DigitalSavePresetNotification;
    names.savePresetError = kCPM7DigitalSavePresetErrorNotification;
    return names;
}

QString ZQ7DigitalViewController::serviceIdentifier() const
{
    return ZQSourceID7digital;
}

QString ZQ7DigitalViewController::registerSpeakerControllerClass() const
{
    return QStringLiteral("ZQ7DigitalRegisterSpeakerController");
}

// The range is checked before narrowing to int, so a huge number cannot wrap into a valid tab: 0
// and 1 map to themselves, while -1 and 2 give -1.
int ZQ7DigitalViewController::tabIndexForListNumber(qint64 number) const
{
    return number >= 0 && number < kSevenDigitalTabs ? int(number) : -1;
}

qint64 ZQ7DigitalViewController::subMenuForTab(int tab) const
{
    return tab >= 0 && tab != kSevenDigitalSearchNumber ? tab : -1;
}

// m_musicVC is tested first so that a stack not yet made does not match a null selection. The tab
// argument plays no part.
bool ZQ7DigitalViewController::refreshesAfterError(qint64 number, int) const
{
    // A failed search re-reads the collection when it is what the user sees.
    return number == kSevenDigitalSearchNumber && m_musicVC && selectedViewController() == m_musicVC.get();
}

// While the store stack is not made the answer is true for any page, a null one included.
bool ZQ7DigitalViewController::showsLoaderOnTabChange(ZQItemViewController *page) const
{
    return !m_storeVC || page != m_storeVC.get();
}

void ZQ7DigitalViewController::subscribeNotifications()
{
    const auto speaker = selectedSpeaker();
    qm::log(speaker ? QStringLiteral("%1 (%2)").arg(speaker->name(), speaker->ipAddress()) : QStringLiteral("(null)"));
    ZQCPMServiceViewController::subscribeNotifications();
}

void ZQ7DigitalViewController::requestFirstList()
{
    if (auto cpm = cpmSource())
        cpm->browseMainFromIndex(0, 30);
}

// The order matters: the browse-mode test comes before any change, and the tab is selected before
// the list is handed over, because the receiver is whichever page is selected then.
void ZQ7DigitalViewController::reloadContent(const qm::Notification &notification)
{
    // A message carrying the clock's browse mode is dropped here, leaving the loader, the retry
    // mark and the tab untouched.
    if (notification.userInfo.value(kZQCPMTuneInBrowseModeMessageKey).toString() == clockBrowseMode())
        return;
    m_errorRetried = false;
    ZQLoaderView::removeLoaderFromView(view());
    const qint64 number = rootTabNumber();
    selectTab(tabIndexForListNumber(number));
    // Number 0 goes to tab 0; 2 yields tab -1 yet passes this test, so the selected page receives
    // it; 3 stops here with the loader already removed.
    if (number > kSevenDigitalSearchNumber)
        return;
    // The cast gives null both for no selection and for a page that does not take lists; either
    // way nothing is delivered.
    if (auto *receiving = dynamic_cast<ZQPageListReceiving *>(selectedViewController()))
        receiving->didReceiveMusicList(selectedSpeaker());
}

// Unlike musicVC(), which may return null, this makes the stack when it is needed.
std::shared_ptr<ZQ7DigitalMusicStackedViewController> ZQ7DigitalViewController::browserVC()
{
    return tabStackMadeOnce(m_musicVC);
}

std::shared_ptr<ZQ7DigitalStoreViewController> ZQ7DigitalViewController::favoritesVC()
{
    return tabStackMadeOnce(m_storeVC);
}

// The order fixes the tab indices, music 0 and store 1, on which tabIndexForListNumber() and
// subMenuForTab() depend.
QList<ZQCPMServiceViewController::Page> ZQ7DigitalViewController::makeTabStacks()
{
    return {browserVC(), favoritesVC()};
}
