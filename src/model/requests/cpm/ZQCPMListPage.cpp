/*
 * Reads list and search answers and carries them into the service's source. A handler wraps the
 * document in ZQCPMListReply, collects the changes in a ZQCPMSourceWrite and passes both the
 * lookup and the write to landListAnswer. That queues one block which finds the source and applies
 * the write, and then posts the notifications. Parsing therefore changes no source; applyTo does.
 */
#include "model/requests/cpm/ZQCPMListPage.h"

#include "model/ZQRequestConstants.h"
#include "model/content/ZQMusicItem.h"
#include "model/sources/ZQServiceCPMSources.h"
#include "model/speaker/ZQSpeaker.h"
#include "platform/Log.h"
#include "platform/TextValue.h"

#include <limits>

namespace ZQCPMText {

// Drops line feed, vertical tab, form feed, carriage return, next line, and the line and paragraph
// separators. Nothing takes their place, so "Top", a newline and "Hits" become "TopHits".
QString withoutNewlines(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if ((u >= 0x000A && u <= 0x000D) || u == 0x0085 || u == 0x2028 || u == 0x2029)
            continue;
        out.append(c);
    }
    return out;
}

QString clean(QStringView text)
{
    // Decoding has to come first: a newline written as a character reference such as "&#10;" only
    // becomes removable once decoded.
    return withoutNewlines(qm::htmlUnescape(text));
}

quint64 counter(QStringView text)
{
    // Read as signed and then clamped: "-1" gives 0 and "25" gives 25. The result never exceeds
    // INT64_MAX, which setPage relies on when it adds two counters.
    const qint64 value = qm::longLongValue(text);
    return value < 0 ? 0 : quint64(value);
}

} // namespace ZQCPMText

std::optional<int32_t> rootTabNumber(ZQCPMRootTabs tabs, const QString &root)
{
    for (const ZQCPMRootTab &tab : tabs)
        if (root == tab.text)
            return tab.number;
    return std::nullopt;
}

// ---- ZQCPMListReply

ZQCPMListReply::ZQCPMListReply(const qm::XmlDocument &document)
    : response(document.root().firstChild(kResponseTagName))
{
}

QString ZQCPMListReply::root() const
{
    return text(kCPMRootTagName);
}

QString ZQCPMListReply::category() const
{
    return text(kCPMCategoryTagName);
}

bool ZQCPMListReply::isRoot() const
{
    return response.firstChild(kCPMCategoryTagName).attribute(kCPMIsRootAttributeName) == QLatin1String("1");
}

QString ZQCPMListReply::searchQuery() const
{
    return qm::htmlUnescape(text(kCPMSearchQueryTagName));
}

QString ZQCPMListReply::errorMessage() const
{
    return qm::htmlUnescape(text(kErrorMessageTagName));
}

QString ZQCPMListReply::errorCode() const
{
    return qm::htmlUnescape(text(kCPMErrorCodeTagName));
}

quint64 ZQCPMListReply::start() const
{
    return ZQCPMText::counter(text(kCPMStartIndexTagName));
}

quint64 ZQCPMListReply::count() const
{
    return ZQCPMText::counter(text(kCPMListCountTagName));
}

quint64 ZQCPMListReply::total() const
{
    return ZQCPMText::counter(text(kCPMTotalListCountTagName));
}

ZQCPMSource::Items ZQCPMListReply::items(ZQCPMItemBuilder builder, const QString &serviceName) const
{
    ZQCPMSource::Items items;
    // Room for the entries that are there, whatever "listcount" claims.
    const QList<qm::XmlElement> entries = response.firstChild(kCPMMenuListTagName).children(kCPMMenuItemTagName);
    items.reserve(entries.size());
    for (const qm::XmlElement &entry : entries)
        items.append(builder(entry, serviceName));
    return items;
}

// ---- ZQCPMSourceLookup

std::shared_ptr<ZQCPMSource> ZQCPMSourceLookup::find(const ZQBaseHandler::Speaker &speaker) const
{
    const auto owner = std::dynamic_pointer_cast<ZQSpeaker>(speaker);
    const auto set = owner ? owner->cpmSources() : nullptr;
    // Reached for a null speaker, for one that is not a ZQSpeaker, and for one without sources.
    if (!set)
        return nullptr;
    // Tests for null, not for empty. byName turns a null name into an empty one, so an answer
    // without a service name stays a lookup by name and does not slip into one by identifier.
    const auto source = name.isNull() ? set->sourceWithIdentifier(identifier) : set->sourceWithName(name);
    return std::dynamic_pointer_cast<ZQCPMSource>(source);
}

QString ZQCPMSourceLookup::serviceName(const ZQBaseHandler::Speaker &speaker) const
{
    // Used while the rows are built. The source itself is not kept, because landListAnswer looks
    // it up again when it writes.
    const auto source = find(speaker);
    return source ? source->name() : QString();
}

QString ZQCPMSourceLookup::description() const
{
    return name.isNull() ? QStringLiteral("identifier \"%1\"").arg(identifier) : QStringLiteral("name \"%1\"").arg(name);
}

// ---- ZQCPMSourceWrite

void ZQCPMSourceWrite::setPage(ZQCPMSource::Items items, quint64 start, quint64 count, quint64 total)
{
    // A page with start 20, count 10 and total 45 sets the current count to 30, the start index to
    // 20 and the total to 45, even if fewer than 10 rows were parsed.
    list = List::Page;
    page = std::move(items);
    pageStart = start;
    totalItemsCount = total;
    // Both read as at most INT64_MAX, so the sum fits.
    currentItemsCount = start + count;
    startItemsIndex = start;
}

namespace {

// Only these two source classes take a root tab; a source of another class is left unchanged.
bool writeRootElement(ZQCPMSource &source, int32_t number)
{
    if (auto *browsing = dynamic_cast<ZQBrowsingCPMSource *>(&source)) {
        browsing->setRootElement(number);
        return true;
    }
    if (auto *pandora = dynamic_cast<ZQPandoraCPMSource *>(&source)) {
        pandora->setRootElement(number);
        return true;
    }
    return false;
}

void selectSubMenu(ZQCPMSource &source, const QString &name)
{
    const ZQCPMSource::SubMenus menus = source.submenus();
    if (menus.isEmpty()) {
        qm::log(QStringLiteral("%1 has no sub-menus: the selected sub-menu stays").arg(source.name()));
        return;
    }
    // Stays 0 when no name matches, which selects the first sub-menu. The early return above
    // guarantees that this entry exists.
    qsizetype index = 0;
    for (qsizetype i = 0; i < menus.size(); ++i) {
        if (menus[i] && menus[i]->name() == name) {
            index = i;
            break;
        }
    }
    // The index and the sub-menu are set as a pair, so that they keep pointing at the same entry.
    source.setSelectedSubmenuIndex(quint64(index));
    source.setCurrentSubMenu(menus[index]);
}

} // namespace

void ZQCPMSourceWrite::applyTo(ZQCPMSource &source) const
{
    if (parentCategoryName)
        source.setParentCategoryName(*parentCategoryName);
    if (rootElement)
        writeRootElement(source, *rootElement);
    // Start 0 begins a new list. With start 20 the rows go behind those the source holds now,
    // which include pages that landed after this answer was parsed.
    if (list == List::Page)
        source.setCurrentRadioList(pageStart == 0 ? page : source.currentRadioList() + page);
    else if (list == List::Clear)
        source.setCurrentRadioList({});
    // Must follow the list write: it reads the list back from the source, so the favorites cover
    // the earlier pages as well as this one.
    if (favoritesFromList)
        if (auto *browsing = dynamic_cast<ZQBrowsingCPMSource *>(&source))
            browsing->setMyFavoritesPresets(source.currentRadioList());
    if (totalItemsCount)
        source.setTotalItemsCount(*totalItemsCount);
    if (currentItemsCount)
        source.setCurrentItemsCount(*currentItemsCount);
    if (startItemsIndex)
        source.setStartItemsIndex(*startItemsIndex);
    if (categoryName)
        source.setCategoryName(*categoryName);
    // As with the other optional fields, the test asks whether a value was given, so false is
    // written too.
    if (categoryRoot)
        source.setCategoryRoot(*categoryRoot);
    if (searchQueryText)
        source.setSearchQueryText(*searchQueryText);
    // For another source class the sort settings are ignored.
    if (auto *pandora = dynamic_cast<ZQPandoraCPMSource *>(&source)) {
        if (stationsSortType)
            pandora->setStationsSortType(*stationsSortType);
        if (stationsSortOrder)
            pandora->setStationsSortOrder(*stationsSortOrder);
    }
    if (subMenuName)
        selectSubMenu(source, *subMenuName);
}

void landListAnswer(ZQBaseHandler &handler, const ZQBaseHandler::Speaker &speaker, const ZQCPMSourceLookup &lookup,
                    ZQCPMSourceWrite write, const QList<ZQCPMPost> &posts, bool logSpeaker)
{
    // Everything is captured by value, because the caller's objects may be gone when the block
    // runs.
    handler.applyOnMainQueue([speaker, lookup, write = std::move(write), logSpeaker] {
        // Looked up here rather than while parsing: a service list answer may have replaced the
        // speaker's sources in between.
        if (const auto source = lookup.find(speaker))
            write.applyTo(*source);
        else
            qm::log(QStringLiteral("No source with %1 on speaker %2: the answer is stored nowhere")
                        .arg(lookup.description(), speaker ? speaker->name() : QStringLiteral("(null)")));
        if (logSpeaker && speaker)
            qm::log(QStringLiteral("speaker: name=%1 ip=%2").arg(speaker->name(), speaker->ipAddress()));
    });
    for (const ZQCPMPost &post : posts)
        handler.postNotificationName(post.name, speaker, post.userInfo);
}

QVariantMap errorInfo(const QString &message)
{
    return {{kZQErrorMessageKey, message}};
}

QVariantMap statusInfo(QLatin1String status)
{
    return {{kZQResponseDataStatusKey, QString(status)}};
}
