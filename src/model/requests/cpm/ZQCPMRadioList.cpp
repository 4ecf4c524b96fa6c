/*
 * Turns the list pages that outside services send into writes to the matching source, with a
 * notification for each page or failure. The dispatcher picks a handler by the service's name; the
 * handler reads the answer through ZQCPMListReply, collects the changes in a ZQCPMSourceWrite and
 * gives both the write and the notifications to landListAnswer. Most services share one pair of
 * methods, steered by a constant row of names, tab tables and flags. Pandora, Rhapsody, Amazon and
 * Murfie have code of their own and pass search pages on to their query handlers.
 */
#include "model/requests/cpm/ZQCPMRadioList.h"

#include "model/ZQRequestConstants.h"
#include "model/content/ZQMusicItem.h"
#include "model/requests/cpm/ZQCPMItemBuilders.h"
#include "model/requests/cpm/ZQCPMQueryList.h"
#include "model/requests/cpm/ZQCPMRootTabs.h"
#include "platform/Log.h"

// What sets one standard service apart from the others.
struct ZQCPMListService
{
    // One bit each, so a row can combine them: JUKE has 1 + 2 + 8 = 11, 7digital 1 + 2 + 64 = 67.
    // A new flag needs a bit of its own, or has() would answer for two at once.
    enum Quirk : unsigned {
        BrowseModeInfo = 1 << 0,    // the page is posted with its browse mode
        LogsSpeaker = 1 << 1,       // the speaker is logged before the page is posted
        ErrorCode = 1 << 2,         // a failure is posted with its code as well
        PromotedAlbums = 1 << 3,    // "New Releases" is shown as "Promoted Albums"
        ExploreTextRow = 1 << 4,    // the top of "Explore" starts with a text row
        FavoritesFromList = 1 << 5, // the list is also the favourites
        ParentCategory = 1 << 6,    // the category of a few levels is kept as the parent's
    };

    // Joined in front of the method name before the notification key is made, so its spelling
    // counts: "8Tracks" and "7Digital" have capitals that their class names lack. The rows below
    // fill these fields by position, so the order here must match theirs.
    QLatin1String key; // in the notification names
    QLatin1String sourceId;
    // Turns the root text of a page into a tab number. Qobuz is the one service whose failures use
    // a different filled table.
    ZQCPMRootTabs pageRoots;
    ZQCPMRootTabs failureRoots; // empty: a failure does not read its root
    ZQCPMItemBuilder builder;
    QLatin1String failure;
    unsigned quirks;

    bool has(Quirk quirk) const { return (quirks & quirk) != 0; }
};

namespace {

namespace tabs = ZQCPMRootTabTables;
namespace items = ZQCPMItemBuilders;
using S = ZQCPMListService;

// The usual pair of flags. TuneIn and Deezer take just the browse mode, 8tracks neither.
constexpr unsigned kLoggingBrowsing = S::BrowseModeInfo | S::LogsSpeaker;

const S kTuneIn{QLatin1String("TuneIn"), ZQSourceIDTuneIn, tabs::kTuneIn, tabs::kTuneIn, items::tuneInList,
                kCPMTuneInRadioListErrorNotification, S::BrowseModeInfo};
// The one row whose list also serves as the favourites.
const S kIHeartRadio{QLatin1String("iHeartRadio"), ZQSourceIDiHeart, tabs::kIHeartRadio, tabs::kIHeartRadio,
                     items::iHeartRadioList, kCPMiHeartRadioRadioListErrorNotification,
                     kLoggingBrowsing | S::FavoritesFromList};
// The empty failure table means that a failed request leaves the root tab of the write unset. In
// return the failure is posted with its code, which no other row asks for.
const S k8tracks{QLatin1String("8Tracks"), ZQSourceID8Tracks, tabs::k8tracks, {}, items::eightTracksList,
                 kCPM8TracksRadioListErrorNotification, S::ErrorCode | S::ExploreTextRow};
const S kJUKE{QLatin1String("JUKE"), ZQSourceIDJuke, tabs::kJUKE, tabs::kJUKE, items::jukeList,
              kCPMJUKERadioListErrorNotification, kLoggingBrowsing | S::PromotedAlbums};
const S kNapster{QLatin1String("Napster"), ZQSourceIDNapster, tabs::kNapster, tabs::kNapster, items::napsterList,
                 kCPMNapsterRadioListErrorNotification, kLoggingBrowsing};
const S kSiriusXM{QLatin1String("SiriusXM"), ZQSourceIDSiriusXM, tabs::kSiriusXM, tabs::kSiriusXM,
                  items::siriusXMList, kCPMSiriusXMRadioListErrorNotification, kLoggingBrowsing};
const S kDeezer{QLatin1String("Deezer"), ZQSourceIDDeezer, tabs::kDeezer, tabs::kDeezer, items::deezerList,
                kCPMDeezerRadioListErrorNotification, S::BrowseModeInfo};
const S kTidalHiFi{QLatin1String("TidalHiFi"), ZQSourceIDTidalHiFi, tabs::kTidalHiFi, tabs::kTidalHiFi,
                   items::tidalHiFiList, kCPMTidalHiFiRadioListErrorNotification, kLoggingBrowsing};
const S kRdio{QLatin1String("Rdio"), ZQSourceIDRdio, tabs::kRdio, tabs::kRdio, items::rdioList,
              kCPMRdioRadioListErrorNotification, kLoggingBrowsing};
const S kMelOn{QLatin1String("MelOn"), ZQSourceIDMelon, tabs::kMelOn, tabs::kMelOn, items::melOnList,
               kCPMMelOnRadioListErrorNotification, kLoggingBrowsing};
// Pages and failures name their roots through separate tables here, so a change to one tab may
// have to be made in both.
const S kQobuz{QLatin1String("Qobuz"), ZQSourceIDQobuz, tabs::kQobuzPage, tabs::kQobuzFailure, items::qobuzList,
               kCPMQobuzRadioListErrorNotification, kLoggingBrowsing};
const S kWispMusic{QLatin1String("WispMusic"), ZQSourceIDWispMusic, tabs::kWispMusic, tabs::kWispMusic,
                   items::wispMusicList, kCPMWispMusicRadioListErrorNotification, kLoggingBrowsing};
const S k7digital{QLatin1String("7Digital"), ZQSourceID7digital, tabs::k7digital, tabs::k7digital,
                  items::sevenDigitalList, kCPM7DigitalRadioListErrorNotification, kLoggingBrowsing | S::ParentCategory};
const S kBugsMusic{QLatin1String("BugsMusic"), ZQSourceIDBugsMusic, tabs::kBugsMusic, tabs::kBugsMusic,
                   items::bugsMusicList, kCPMBugsMusicRadioListErrorNotification, kLoggingBrowsing};

// An exact, case-sensitive match on the cleaned category: "Albums" counts, "albums" or "Album"
// does not.
bool isParentCategory(const QString &category)
{
    for (const char *name : {"Artists", "Albums", "Tracks", "Playlists"})
        if (category == QLatin1String(name))
            return true;
    return false;
}

// A row with a title and the text type, and no media id or service.
std::shared_ptr<ZQMusicItem> textRow(const QString &title)
{
    auto row = std::make_shared<ZQMusicItem>();
    row->setTitle(title);
    row->setType(kTextMusicItemType);
    return row;
}

// Amazon and Murfie compare the root text with this, at whatever level the page lies.
const QLatin1String kSearchRoot{"Search"};

} // namespace

// ---- dispatcher

QString ZQCPMRadioList::serviceClassName(const QString &cpname)
{
    // The result must match the service part of a handler class name. Names without a case here
    // pass unchanged, so a service that reports a name different from its class part needs one.
    if (cpname == ZQSourceNameWispMusic)
        return QStringLiteral("WispMusic");
    if (cpname == ZQSourceNameTidalHiFi)
        return QStringLiteral("TidalHiFi");
    return cpname;
}

void ZQCPMRadioList::parse(const qm::XmlDocument &document, const Speaker &speaker)
{
    const qm::XmlElement response = document.root().firstChild(kResponseTagName);
    const QString cpname = response.childText(kCpnameTagName);
    // Without a name there is no handler to choose, so the answer ends here with a log line and no
    // notification.
    if (response.isNull() || cpname.isEmpty()) {
        qm::log(QStringLiteral("Service list answer without a service name: dropped"));
        return;
    }
    dispatchToService(document, speaker, serviceClassName(cpname), true);
}

// ---- standard services

#define QM_STANDARD_RADIO_LIST_IMPL(Class, service)                                                                    \
    Class::Class() : ZQCPMStandardRadioList(service) {}
// These lines alone tie a handler class to its row. A wrong pairing would store one service's
// pages in another's source and announce them under the other's key.
QM_STANDARD_RADIO_LIST_IMPL(ZQCPMTuneInRadioList, kTuneIn)
QM_STANDARD_RADIO_LIST_IMPL(ZQCPMiHeartRadioRadioList, kIHeartRadio)
QM_STANDARD_RADIO_LIST_IMPL(ZQCPM8tracksRadioList, k8tracks)
QM_STANDARD_RADIO_LIST_IMPL(ZQCPMJUKERadioList, kJUKE)
QM_STANDARD_RADIO_LIST_IMPL(ZQCPMNapsterRadioList, kNapster)
QM_STANDARD_RADIO_LIST_IMPL(ZQCPMSiriusXMRadioList, kSiriusXM)
QM_STANDARD_RADIO_LIST_IMPL(ZQCPMDeezerRadioList, kDeezer)
QM_STANDARD_RADIO_LIST_IMPL(ZQCPMTidalHiFiRadioList, kTidalHiFi)
QM_STANDARD_RADIO_LIST_IMPL(ZQCPMRdioRadioList, kRdio)
QM_STANDARD_RADIO_LIST_IMPL(ZQCPMMelOnRadioList, kMelOn)
QM_STANDARD_RADIO_LIST_IMPL(ZQCPMQobuzRadioList, kQobuz)
QM_STANDARD_RADIO_LIST_IMPL(ZQCPMWispMusicRadioList, kWispMusic)
QM_STANDARD_RADIO_LIST_IMPL(ZQCPM7digitalRadioList, k7digital)
QM_STANDARD_RADIO_LIST_IMPL(ZQCPMBugsMusicRadioList, kBugsMusic)
#undef QM_STANDARD_RADIO_LIST_IMPL

void ZQCPMStandardRadioList::positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                                            const Speaker &speaker)
{
    const ZQCPMListReply reply(document);
    // The source is found by the identifier in the row, not by the name in the answer.
    const auto lookup = ZQCPMSourceLookup::byIdentifier(m_service.sourceId);
    const QString root = reply.root();
    // The category is compared and stored in its cleaned form, while the root stays as reported,
    // since the tab tables are searched with that text.
    const QString category = ZQCPMText::clean(reply.category());
    const bool isRoot = reply.isRoot();

    ZQCPMSource::Items rows;
    if (m_service.has(S::ExploreTextRow) && isRoot && root == kCPM8TracksRootExplore)
        rows.append(textRow(QStringLiteral("Play me some...")));
    // Appended after the text row, which therefore stays on top. The text row is not part of the
    // reply's numbers: 20 built items make 21 rows, while start, count and total are passed on as
    // the service gave them.
    rows += reply.items(m_service.builder, lookup.serviceName(speaker));

    // Starts with nothing set. For a category outside the four names the parent's name is left
    // that way, so opening a single album does not put the album's title there.
    ZQCPMSourceWrite write;
    if (m_service.has(S::ParentCategory) && isParentCategory(category))
        write.parentCategoryName = category;
    // The lookup may find no tab for the root, and the empty result is then passed on as it is.
    write.rootElement = rootTabNumber(m_service.pageRoots, root);
    // The rows are moved out, so they must be complete before this and not be used after it.
    write.setPage(std::move(rows), reply.start(), reply.count(), reply.total());
    write.favoritesFromList = m_service.has(S::FavoritesFromList);
    // The stored name can differ from the reported one: code that compares a JUKE category later
    // sees "Promoted Albums".
    write.categoryName = m_service.has(S::PromotedAlbums) && category == QLatin1String("New Releases")
                             ? QStringLiteral("Promoted Albums")
                             : category;
    write.categoryRoot = isRoot;
    write.searchQueryText = reply.searchQuery();

    // Stays empty for a service without the flag; the notification is sent all the same.
    QVariantMap info;
    if (m_service.has(S::BrowseModeInfo))
        info.insert(kZQCPMTuneInBrowseModeMessageKey, reply.text(kBrowseModeTagName));
    // The key is made from the service's key and the method name together, so the same method
    // gives different notifications for different services.
    landListAnswer(*this, speaker, lookup, std::move(write), {{notificationKeyFromMethodName(m_service.key + method), info}},
                   m_service.has(S::LogsSpeaker));
}

void ZQCPMStandardRadioList::negativeResponseWithMethodName(const QString &, const qm::XmlDocument &document,
                                                            const Speaker &speaker)
{
    const ZQCPMListReply reply(document);
    // Carries at most the root tab. No page, category or search text is set, as a failure brings
    // none to store.
    ZQCPMSourceWrite write;
    if (!m_service.failureRoots.empty())
        write.rootElement = rootTabNumber(m_service.failureRoots, reply.root());
    QVariantMap info = errorInfo(reply.errorMessage());
    // Added to the message, not in its place, so listeners can read the message the same way for
    // all the standard services.
    if (m_service.has(S::ErrorCode))
        info.insert(kZQErrorCodeKey, reply.errorCode());
    landListAnswer(*this, speaker, ZQCPMSourceLookup::byIdentifier(m_service.sourceId), std::move(write),
                   {{m_service.failure, info}});
}

// ---- Pandora

void ZQCPMPandoraRadioList::positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                                           const Speaker &speaker)
{
    const ZQCPMListReply reply(document);
    const QString category = ZQCPMText::clean(reply.category());
    const bool isRoot = reply.isRoot();
    // Pandora tells its tabs apart by category, not by root, and both conditions must hold. The
    // return matters: the query handler stores and announces the page, and going on would write it
    // a second time as a station list.
    if (isRoot && category == kCPMPandoraSearch) {
        // A page of the search tab.
        handOverTo(std::make_unique<ZQCPMPandoraQueryList>(), document, speaker);
        return;
    }
    const auto lookup = ZQCPMSourceLookup::byIdentifier(ZQSourceIDPandora);
    ZQCPMSourceWrite write;
    write.categoryName = category;
    write.categoryRoot = isRoot;
    // Tab 0 is the stations list at the top level alone. Everything else gets 1, so a page with
    // the stations category below the top gives 1 as well.
    write.rootElement = isRoot && category == kCPMPandoraStations ? 0 : 1;
    write.setPage(reply.items(ZQCPMItemBuilders::pandoraList, lookup.serviceName(speaker)), reply.start(),
                  reply.count(), reply.total());
    // Anything but the date value, a missing tag included, gives 1. The order below works the
    // other way round: ascending gives 1, anything else 0, so an answer without both tags yields 1
    // and 0.
    write.stationsSortType = reply.text(QLatin1String("sorttype")) == kCPMSortTypeDate ? 0 : 1;
    write.stationsSortOrder = reply.text(QLatin1String("sortorder")) == kCPMSortOrderAscending ? 1 : 0;
    landListAnswer(*this, speaker, lookup, std::move(write),
                   {{notificationKeyFromMethodName(QLatin1String("Pandora") + method), {}}});
}

void ZQCPMPandoraRadioList::negativeResponseWithMethodName(const QString &, const qm::XmlDocument &document,
                                                           const Speaker &speaker)
{
    const ZQCPMListReply reply(document);
    const QString category = ZQCPMText::clean(reply.category());
    const bool isRoot = reply.isRoot();
    // Unlike the standard failures, this one also writes the category and its level. A failed
    // search is dealt with here as well, as tab 2, and is not handed over.
    ZQCPMSourceWrite write;
    write.categoryName = category;
    write.categoryRoot = isRoot;
    // The browse category counts at any level, the other two at the top alone. If none fits, the
    // tab stays unset, whereas a good page falls back to 1.
    if (category == kCPMPandoraBrowse)
        write.rootElement = 1;
    else if (isRoot && category == kCPMPandoraStations)
        write.rootElement = 0;
    else if (isRoot && category == kCPMPandoraSearch)
        write.rootElement = 2;
    landListAnswer(*this, speaker, ZQCPMSourceLookup::byIdentifier(ZQSourceIDPandora), std::move(write),
                   {{kCPMPandoraRadioListErrorNotification, errorInfo(reply.errorMessage())}});
}

// ---- Rhapsody

void ZQCPMRhapsodyRadioList::positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                                            const Speaker &speaker)
{
    const ZQCPMListReply reply(document);
    const QString root = reply.root();
    const bool isRoot = reply.isRoot();
    // The same hand-over as Pandora's, but decided by the root text. It comes before the lookup
    // and the write, so a search page leaves no trace of this handler.
    if (isRoot && root == kCPMRhapsodyRootSearch) {
        handOverTo(std::make_unique<ZQCPMRhapsodyQueryList>(), document, speaker);
        return;
    }
    const auto lookup = ZQCPMSourceLookup::byIdentifier(ZQSourceIDRhapsody);
    ZQCPMSourceWrite write;
    write.categoryName = ZQCPMText::clean(reply.category());
    write.categoryRoot = isRoot;
    // A root missing from the table counts as tab 0 here. The failure below has no such fallback
    // and passes on the empty result.
    write.rootElement = rootTabNumber(ZQCPMRootTabTables::kRhapsody, root).value_or(0);
    write.setPage(reply.items(ZQCPMItemBuilders::rhapsodyList, lookup.serviceName(speaker)), reply.start(),
                  reply.count(), reply.total());
    landListAnswer(*this, speaker, lookup, std::move(write),
                   {{notificationKeyFromMethodName(QLatin1String("Rhapsody") + method), {}}});
}

void ZQCPMRhapsodyRadioList::negativeResponseWithMethodName(const QString &, const qm::XmlDocument &document,
                                                            const Speaker &speaker)
{
    const ZQCPMListReply reply(document);
    ZQCPMSourceWrite write;
    write.rootElement = rootTabNumber(ZQCPMRootTabTables::kRhapsody, reply.root());
    landListAnswer(*this, speaker, ZQCPMSourceLookup::byIdentifier(ZQSourceIDRhapsody), std::move(write),
                   {{kCPMRhapsodyRadioListErrorNotification, errorInfo(reply.errorMessage())}});
}

// ---- Amazon and Murfie

namespace {

// A page of a service that matches its lists to its sub-menus by the root text.
void landSubMenuPage(ZQBaseHandler &handler, const qm::XmlDocument &document, const ZQBaseHandler::Speaker &speaker,
                     ZQCPMItemBuilder builder, QLatin1String notification)
{
    const ZQCPMListReply reply(document);
    const QString root = reply.root();
    // The source is found by the name in the answer, since this function serves two services and
    // is told neither's identifier.
    const auto lookup = ZQCPMSourceLookup::byName(reply.text(kCpnameTagName));
    ZQCPMSourceWrite write;
    // Without a "menulist" the page is empty.
    write.setPage(reply.items(builder, lookup.serviceName(speaker)), reply.start(), reply.count(), reply.total());
    write.categoryRoot = reply.isRoot();
    write.categoryName = ZQCPMText::clean(reply.category());
    // Written as an empty text on purpose of the page's kind: search pages have been handed over
    // before this function is called.
    write.searchQueryText = QString();
    // The root text itself is the key to the sub-menu, so no tab number is looked up for these
    // pages.
    write.subMenuName = root;
    // The caller gives the finished notification name; the method name plays no part. The status
    // tells listeners that the page arrived.
    landListAnswer(handler, speaker, lookup, std::move(write), {{notification, statusInfo(kZQResponseDataStatusOk)}});
}

} // namespace

void ZQCPMAmazonRadioList::positiveResponseWithMethodName(const QString &, const qm::XmlDocument &document,
                                                          const Speaker &speaker)
{
    // The level is not checked, so a deeper page under the search root goes to the query handler
    // too. The reply made here serves this one test; the page function reads the document again.
    if (ZQCPMListReply(document).root() == kSearchRoot)
        handOverTo(std::make_unique<ZQCPMAmazonQueryList>(), document, speaker);
    else
        landSubMenuPage(*this, document, speaker, ZQCPMItemBuilders::amazonList, kCPMAmazonRadioListNotification);
}

void ZQCPMAmazonRadioList::negativeResponseWithMethodName(const QString &, const qm::XmlDocument &document,
                                                          const Speaker &speaker)
{
    const ZQCPMListReply reply(document);
    ZQCPMSourceWrite write;
    // Names the sub-menu whose request failed and sets no page. The fail status and the message
    // travel in the notification.
    write.subMenuName = reply.root();
    QVariantMap info = statusInfo(kZQResponseDataStatusFail);
    info.insert(kZQErrorMessageKey, reply.errorMessage());
    landListAnswer(*this, speaker, ZQCPMSourceLookup::byName(reply.text(kCpnameTagName)), std::move(write),
                   {{kCPMAmazonRadioListErrorNotification, info}});
}

void ZQCPMMurfieRadioList::positiveResponseWithMethodName(const QString &, const qm::XmlDocument &document,
                                                          const Speaker &speaker)
{
    // Decided as for Amazon, but with Murfie's own query handler, item builder and notification.
    if (ZQCPMListReply(document).root() == kSearchRoot)
        handOverTo(std::make_unique<ZQCPMMurfieQueryList>(), document, speaker);
    else
        landSubMenuPage(*this, document, speaker, ZQCPMItemBuilders::murfieList, kCPMMurphieRadioListNotification);
}

void ZQCPMMurfieRadioList::negativeResponseWithMethodName(const QString &, const qm::XmlDocument &document,
                                                          const Speaker &speaker)
{
    const ZQCPMListReply reply(document);
    ZQCPMSourceWrite write;
    // A Murfie failure is placed by tab number and by the fixed identifier, while its pages go by
    // sub-menu name and reported service name. Both ways must be kept in mind when its roots
    // change.
    write.rootElement = rootTabNumber(ZQCPMRootTabTables::kMurfie, reply.root());
    landListAnswer(*this, speaker, ZQCPMSourceLookup::byIdentifier(ZQSourceIDMurfie), std::move(write),
                   {{kCPMMurphieRadioListErrorNotification, errorInfo(reply.errorMessage())}});
}
