/*
 * Handles the answers to searches within a music service. The dispatcher reads the service name
 * and hands the answer to that service's class, which fills a ZQCPMSourceWrite and lands it
 * together with its notification. There are three families: standard services driven by a table
 * entry, Pandora and Rhapsody, which go by the category text, and Amazon and Murfie, which sort
 * results into sub-menus. Within a family the services share their code and differ only in their
 * constants.
 */
#include "model/requests/cpm/ZQCPMQueryList.h"

#include "model/ZQRequestConstants.h"
#include "model/requests/cpm/ZQCPMItemBuilders.h"
#include "model/requests/cpm/ZQCPMRootTabs.h"
#include "platform/Log.h"

// What sets one standard service's search apart from the others.
struct ZQCPMSearchService
{
    QLatin1String key; // in the notification names
    QLatin1String sourceId;
    int32_t pageRootElement; // the service's search tab
    // Used for failures only: it maps the root text of the answer to a tab number, while pages
    // take pageRootElement.
    ZQCPMRootTabs failureRoots;
    ZQCPMItemBuilder builder;
    // Posted as it stands, whereas the name for a page is built from the key and the method.
    QLatin1String failure;
};

namespace {

namespace tabs = ZQCPMRootTabTables;
namespace items = ZQCPMItemBuilders;
using S = ZQCPMSearchService;

// Builders are shared between entries: iHeartRadioSearch also serves Napster, MelOn, Deezer, JUKE
// and WispMusic, and eightTracksSearch also serves 7Digital. A change to one of them alters the
// rows of all its services.
const S kTuneIn{QLatin1String("TuneIn"), ZQSourceIDTuneIn, 2, tabs::kTuneIn, items::tuneInSearch,
                kCPMTuneInQueryListErrorNotification};
const S kIHeartRadio{QLatin1String("iHeartRadio"), ZQSourceIDiHeart, 2, tabs::kIHeartRadio, items::iHeartRadioSearch,
                     kCPMiHeartRadioQueryListErrorNotification};
const S k8tracks{QLatin1String("8Tracks"), ZQSourceID8Tracks, 2, tabs::k8tracks, items::eightTracksSearch,
                 kCPM8TracksQueryListErrorNotification};
const S kNapster{QLatin1String("Napster"), ZQSourceIDNapster, 2, tabs::kNapster, items::iHeartRadioSearch,
                 kCPMNapsterQueryListErrorNotification};
// The search tab is 4 here, as for Qobuz, WispMusic and BugsMusic. JUKE has 1, and the other
// entries have 2.
const S kMelOn{QLatin1String("MelOn"), ZQSourceIDMelon, 4, tabs::kMelOn, items::iHeartRadioSearch,
               kCPMMelOnQueryListErrorNotification};
const S kDeezer{QLatin1String("Deezer"), ZQSourceIDDeezer, 2, tabs::kDeezer, items::iHeartRadioSearch,
                kCPMDeezerQueryListErrorNotification};
const S kRdio{QLatin1String("Rdio"), ZQSourceIDRdio, 2, tabs::kRdio, items::rdioSearch,
              kCPMRdioQueryListErrorNotification};
const S kQobuz{QLatin1String("Qobuz"), ZQSourceIDQobuz, 4, tabs::kQobuzFailure, items::qobuzSearch,
               kCPMQobuzQueryListErrorNotification};
const S k7digital{QLatin1String("7Digital"), ZQSourceID7digital, 2, tabs::k7digital, items::eightTracksSearch,
                  kCPM7DigitalQueryListErrorNotification};
const S kJUKE{QLatin1String("JUKE"), ZQSourceIDJuke, 1, tabs::kJUKE, items::iHeartRadioSearch,
              kCPMJUKEQueryListErrorNotification};
const S kWispMusic{QLatin1String("WispMusic"), ZQSourceIDWispMusic, 4, tabs::kWispMusic, items::iHeartRadioSearch,
                   kCPMWispMusicQueryListErrorNotification};
const S kBugsMusic{QLatin1String("BugsMusic"), ZQSourceIDBugsMusic, 4, tabs::kBugsMusic, items::bugsMusicSearch,
                   kCPMBugsMusicQueryListErrorNotification};

// A failed search ends the current result: no list, at the category root, the query kept.
void endResult(ZQCPMSourceWrite &write, const ZQCPMListReply &reply)
{
    // Used by the standard services and by Pandora and Rhapsody. A failed Amazon or Murfie search
    // leaves the list standing instead.
    write.categoryRoot = true;
    write.searchQueryText = reply.searchQuery();
    write.list = ZQCPMSourceWrite::List::Clear;
}

} // namespace

// ---- dispatcher

QString ZQCPMQueryList::serviceClassName(const QString &cpname)
{
    // The result becomes part of a class name: with root "CPM" and method "QueryList", the name
    // "TuneIn" leads to ZQCPMTuneInQueryList. WispMusic needs a fixed spelling, while the other
    // names are used as the answer gives them.
    return cpname == ZQSourceNameWispMusic ? QStringLiteral("WispMusic") : cpname;
}

void ZQCPMQueryList::parse(const qm::XmlDocument &document, const Speaker &speaker)
{
    const qm::XmlElement response = document.root().firstChild(kResponseTagName);
    const QString cpname = response.childText(kCpnameTagName);
    // Without a name there is no class to choose. The answer ends in the log and no notification
    // is posted.
    if (response.isNull() || cpname.isEmpty()) {
        qm::log(QStringLiteral("Service search answer without a service name: dropped"));
        return;
    }
    // The false keeps the speaker's selected service: a search answer does not switch it,
    // whichever service it names.
    dispatchToService(document, speaker, serviceClassName(cpname), false);
}

// ---- standard services

#define QM_STANDARD_QUERY_LIST_IMPL(Class, service)                                                                    \
    Class::Class() : ZQCPMStandardQueryList(service) {}
// Each line ties a class to its table entry, and ZQCPMStandardQueryList does the rest. A further
// standard service needs an entry above, a line here and a class declaration.
QM_STANDARD_QUERY_LIST_IMPL(ZQCPMTuneInQueryList, kTuneIn)
QM_STANDARD_QUERY_LIST_IMPL(ZQCPMiHeartRadioQueryList, kIHeartRadio)
QM_STANDARD_QUERY_LIST_IMPL(ZQCPM8tracksQueryList, k8tracks)
QM_STANDARD_QUERY_LIST_IMPL(ZQCPMNapsterQueryList, kNapster)
QM_STANDARD_QUERY_LIST_IMPL(ZQCPMMelOnQueryList, kMelOn)
QM_STANDARD_QUERY_LIST_IMPL(ZQCPMDeezerQueryList, kDeezer)
QM_STANDARD_QUERY_LIST_IMPL(ZQCPMRdioQueryList, kRdio)
QM_STANDARD_QUERY_LIST_IMPL(ZQCPMQobuzQueryList, kQobuz)
QM_STANDARD_QUERY_LIST_IMPL(ZQCPM7digitalQueryList, k7digital)
QM_STANDARD_QUERY_LIST_IMPL(ZQCPMJUKEQueryList, kJUKE)
QM_STANDARD_QUERY_LIST_IMPL(ZQCPMWispMusicQueryList, kWispMusic)
QM_STANDARD_QUERY_LIST_IMPL(ZQCPMBugsMusicQueryList, kBugsMusic)
#undef QM_STANDARD_QUERY_LIST_IMPL

void ZQCPMStandardQueryList::positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                                            const Speaker &speaker)
{
    const ZQCPMListReply reply(document);
    const auto lookup = ZQCPMSourceLookup::byIdentifier(m_service.sourceId);
    ZQCPMSourceWrite write;
    // The rows are built now with the name of the current source, which is null if the speaker has
    // none. The page itself is stored later, after a fresh lookup.
    write.setPage(reply.items(m_service.builder, lookup.serviceName(speaker)), reply.start(), reply.count(),
                  reply.total());
    // Taken from the table and not from the root text of the answer, so a page always opens the
    // search tab.
    write.rootElement = m_service.pageRootElement;
    write.categoryRoot = reply.isRoot();
    // The search pages keep the category as the speaker sent it.
    write.categoryName = reply.category();
    write.searchQueryText = reply.searchQuery();
    // The key goes in front of the method: for TuneIn and "QueryList" the notification is derived
    // from "TuneInQueryList".
    landListAnswer(*this, speaker, lookup, std::move(write), {{notificationKeyFromMethodName(m_service.key + method), {}}});
}

void ZQCPMStandardQueryList::negativeResponseWithMethodName(const QString &, const qm::XmlDocument &document,
                                                            const Speaker &speaker)
{
    const ZQCPMListReply reply(document);
    ZQCPMSourceWrite write;
    // A root text that is not in the table yields no number, and the source then keeps its current
    // tab.
    write.rootElement = rootTabNumber(m_service.failureRoots, reply.root());
    endResult(write, reply);
    landListAnswer(*this, speaker, ZQCPMSourceLookup::byIdentifier(m_service.sourceId), std::move(write),
                   {{m_service.failure, errorInfo(reply.errorMessage())}});
}

// ---- Pandora and Rhapsody

namespace {

const QLatin1String kQueryListMethod{"QueryList"};

// For services whose pages tell by their category text whether they belong to the search tab, so
// there is no fixed tab number and no root table.
struct CategoryService
{
    QLatin1String key;
    QLatin1String sourceId;
    ZQCPMItemBuilder builder;
    QLatin1String failure;
    // True for Pandora alone; for Rhapsody the sort fields of the write stay unset.
    bool sortsStations;
};

const CategoryService kPandora{QLatin1String("Pandora"), ZQSourceIDPandora, items::pandoraSearch,
                               kCPMPandoraQueryListErrorNotification, true};
const CategoryService kRhapsody{QLatin1String("Rhapsody"), ZQSourceIDRhapsody, items::rhapsodySearch,
                                kCPMRhapsodyQueryListErrorNotification, false};

void landCategoryPage(ZQCPMBaseHandler &handler, const CategoryService &service, const qm::XmlDocument &document,
                      const ZQBaseHandler::Speaker &speaker)
{
    const ZQCPMListReply reply(document);
    const auto lookup = ZQCPMSourceLookup::byIdentifier(service.sourceId);
    // Cleaned before it is compared and stored, so encoded characters or stray newlines cannot
    // hide the word "Search". The standard services store the raw text.
    const QString category = ZQCPMText::clean(reply.category());
    ZQCPMSourceWrite write;
    write.categoryName = category;
    write.categoryRoot = reply.isRoot();
    // A page of another category leaves the tab unset, and the source stays on the one it has.
    if (category == QLatin1String("Search"))
        write.rootElement = 2;
    write.setPage(reply.items(service.builder, lookup.serviceName(speaker)), reply.start(), reply.count(),
                  reply.total());
    write.searchQueryText = reply.searchQuery();
    if (service.sortsStations) {
        // Sorting by date gives type 0 and ascending gives order 1. Any other text, a missing one
        // included, gives type 1 and order 0.
        write.stationsSortType = reply.text(QLatin1String("sorttype")) == kCPMSortTypeDate ? 0 : 1;
        write.stationsSortOrder = reply.text(QLatin1String("sortorder")) == kCPMSortOrderAscending ? 1 : 0;
    }
    // Named for the search even when the page came as a list answer of the search tab.
    landListAnswer(handler, speaker, lookup, std::move(write),
                   {{handler.notificationKeyFromMethodName(QString(service.key) + kQueryListMethod), {}}});
}

void landCategoryFailure(ZQCPMBaseHandler &handler, const CategoryService &service, const qm::XmlDocument &document,
                         const ZQBaseHandler::Speaker &speaker)
{
    const ZQCPMListReply reply(document);
    ZQCPMSourceWrite write;
    write.categoryName = ZQCPMText::clean(reply.category());
    // A failure selects the search tab whatever its category says, unlike a page, which needs the
    // category "Search".
    write.rootElement = 2;
    endResult(write, reply);
    landListAnswer(handler, speaker, ZQCPMSourceLookup::byIdentifier(service.sourceId), std::move(write),
                   {{service.failure, errorInfo(reply.errorMessage())}});
}

} // namespace

void ZQCPMPandoraQueryList::positiveResponseWithMethodName(const QString &, const qm::XmlDocument &document,
                                                           const Speaker &speaker)
{
    landCategoryPage(*this, kPandora, document, speaker);
}

void ZQCPMPandoraQueryList::negativeResponseWithMethodName(const QString &, const qm::XmlDocument &document,
                                                           const Speaker &speaker)
{
    landCategoryFailure(*this, kPandora, document, speaker);
}

void ZQCPMRhapsodyQueryList::positiveResponseWithMethodName(const QString &, const qm::XmlDocument &document,
                                                            const Speaker &speaker)
{
    landCategoryPage(*this, kRhapsody, document, speaker);
}

void ZQCPMRhapsodyQueryList::negativeResponseWithMethodName(const QString &, const qm::XmlDocument &document,
                                                            const Speaker &speaker)
{
    landCategoryFailure(*this, kRhapsody, document, speaker);
}

// ---- Amazon and Murfie

namespace {

// These services show results under sub-menus, so an entry has neither a root tab nor a builder of
// its own.
struct SubMenuService
{
    QLatin1String sourceId; // failures find the source by identifier, pages by the answer's name
    QLatin1String page;
    // Posted in addition to the general failure, and only when the answer carries kNoResultsCode.
    QLatin1String noResults;
    QLatin1String failure;
};

const SubMenuService kAmazon{ZQSourceIDAmazon, kCPMAmazonQueryListNotification,
                             kCPMAmazonNoSearchResultsErrorNotification, kCPMAmazonQueryListErrorNotification};
const SubMenuService kMurfie{ZQSourceIDMurfie, kCPMMurphieQueryListNotification,
                             kCPMMurfieNoSearchResultsErrorNotification, kCPMMurphieQueryListErrorNotification};

// The code of a search that found nothing.
const QLatin1String kNoResultsCode{"63"};

void landSubMenuSearch(ZQCPMBaseHandler &handler, const SubMenuService &service, const qm::XmlDocument &document,
                       const ZQBaseHandler::Speaker &speaker)
{
    const ZQCPMListReply reply(document);
    // The name comes from the answer and not from the service entry. If the speaker has no source
    // of that name, the page is not stored, but its notification is still posted.
    const auto lookup = ZQCPMSourceLookup::byName(reply.text(kCpnameTagName));
    ZQCPMSourceWrite write;
    write.searchQueryText = reply.searchQuery();
    // Both services build their rows with the Amazon builder, so a change there also affects
    // Murfie.
    write.setPage(reply.items(items::amazonSearch, lookup.serviceName(speaker)), reply.start(), reply.count(),
                  reply.total());
    write.categoryRoot = reply.isRoot();
    // The category picks a sub-menu here and is not stored as the category name. applyTo falls
    // back to the first sub-menu when none bears this name.
    write.subMenuName = reply.category();
    landListAnswer(handler, speaker, lookup, std::move(write), {{service.page, statusInfo(kZQResponseDataStatusOk)}});
}

void landSubMenuSearchFailure(ZQCPMBaseHandler &handler, const SubMenuService &service,
                              const qm::XmlDocument &document, const ZQBaseHandler::Speaker &speaker)
{
    const ZQCPMListReply reply(document);
    ZQCPMSourceWrite write;
    // The query is the only field written: the list, the counters and the selected sub-menu remain
    // those of the previous result.
    write.searchQueryText = reply.searchQuery();
    const QVariantMap info = statusInfo(kZQResponseDataStatusFail);
    QList<ZQCPMPost> posts;
    // Code "63" yields two notifications, first the one for no results and then the general
    // failure. Any other code yields just the failure, so an observer of both hears twice about an
    // empty search.
    if (reply.errorCode() == kNoResultsCode)
        posts.append({service.noResults, info});
    posts.append({service.failure, info});
    landListAnswer(handler, speaker, ZQCPMSourceLookup::byIdentifier(service.sourceId), std::move(write), posts);
}

} // namespace

void ZQCPMAmazonQueryList::positiveResponseWithMethodName(const QString &, const qm::XmlDocument &document,
                                                          const Speaker &speaker)
{
    landSubMenuSearch(*this, kAmazon, document, speaker);
}

void ZQCPMAmazonQueryList::negativeResponseWithMethodName(const QString &, const qm::XmlDocument &document,
                                                          const Speaker &speaker)
{
    landSubMenuSearchFailure(*this, kAmazon, document, speaker);
}

void ZQCPMMurfieQueryList::positiveResponseWithMethodName(const QString &, const qm::XmlDocument &document,
                                                          const Speaker &speaker)
{
    // Takes the same path as Amazon. Anything that should differ for Murfie belongs in its entry,
    // since the shared function does not ask which service it serves.
    landSubMenuSearch(*this, kMurfie, document, speaker);
}

void ZQCPMMurfieQueryList::negativeResponseWithMethodName(const QString &, const qm::XmlDocument &document,
                                                          const Speaker &speaker)
{
    landSubMenuSearchFailure(*this, kMurfie, document, speaker);
}
