#pragma once
// What the service list and search answers share: reading their texts and numbers, the root-tab
// tables, finding the service's source, and the one write of an answer into that source.
//
// The handlers read and build on a background strand; the write runs on the main queue, where the
// views read the sources, inside the answer's one main-queue block (ZQBaseHandler::applyOnMainQueue)
// and before its notifications. A later page is appended there, to the list the source holds at
// that moment, so pages of one speaker land whole and in the order they arrived.

#include "model/requests/ZQCPMBaseHandler.h"
#include "model/sources/ZQCPMSource.h"

#include <QLatin1String>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <cstdint>
#include <optional>
#include <span>

class ZQMusicItem;

namespace ZQCPMText {
// HTML entities and character references decoded, then every newline character removed.
QString clean(QStringView text);
QString withoutNewlines(QStringView text);
// An unsigned counter: the decimal integer at the front of the text, 0 when there is none or it
// is negative (a "-1" total must not read as a huge list).
quint64 counter(QStringView text);
} // namespace ZQCPMText

// One root tab of a service: the answer's root text and the tab's number.
struct ZQCPMRootTab
{
    QLatin1String text;
    int32_t number;
};
using ZQCPMRootTabs = std::span<const ZQCPMRootTab>;
// The number of the first tab whose text equals `root` exactly; nothing when none does.
std::optional<int32_t> rootTabNumber(ZQCPMRootTabs tabs, const QString &root);

// Turns one "menuitem" into one row; `serviceName` is the name of the service's source (null when
// the speaker has none).
using ZQCPMItemBuilder = std::shared_ptr<ZQMusicItem> (*)(const qm::XmlElement &menuItem, const QString &serviceName);

// The texts and numbers of a list or search answer's "response" element.
struct ZQCPMListReply
{
    explicit ZQCPMListReply(const qm::XmlDocument &document);

    QString text(QLatin1String name) const { return response.childText(name); }
    QString root() const;
    // The "category" text as it stands.
    QString category() const;
    // "isroot" of "category" is exactly "1".
    bool isRoot() const;
    QString searchQuery() const; // HTML-unescaped
    QString errorMessage() const; // HTML-unescaped
    QString errorCode() const;    // HTML-unescaped
    quint64 start() const;
    quint64 count() const;
    quint64 total() const;
    // One row per "menuitem" of the first "menulist", in order (none without a list).
    ZQCPMSource::Items items(ZQCPMItemBuilder builder, const QString &serviceName) const;

    qm::XmlElement response;
};

// How a handler finds its service's source: by identifier, or by name when `name` is not null.
struct ZQCPMSourceLookup
{
    static ZQCPMSourceLookup byIdentifier(const QString &identifier) { return {identifier, QString()}; }
    static ZQCPMSourceLookup byName(const QString &name) { return {QString(), name.isNull() ? QString("") : name}; }

    std::shared_ptr<ZQCPMSource> find(const ZQBaseHandler::Speaker &speaker) const;
    // The source's name, for the rows' service name (null without a source).
    QString serviceName(const ZQBaseHandler::Speaker &speaker) const;
    QString description() const;

    QString identifier;
    QString name;
};

// The fields one answer writes; what is left unset keeps its value. Fields that only some source
// classes have are written only to those.
struct ZQCPMSourceWrite
{
    enum class List { Keep, Page, Clear };

    // The page replaces the list when `start` is 0 and is appended otherwise; the counters follow
    // the numbers the speaker sent (current = start + count).
    void setPage(ZQCPMSource::Items items, quint64 start, quint64 count, quint64 total);
    void applyTo(ZQCPMSource &source) const;

    List list = List::Keep;
    ZQCPMSource::Items page;
    quint64 pageStart = 0;
    std::optional<quint64> totalItemsCount, currentItemsCount, startItemsIndex;
    std::optional<QString> categoryName, searchQueryText, parentCategoryName;
    std::optional<bool> categoryRoot;
    std::optional<int32_t> rootElement;      // services with root tabs
    bool favoritesFromList = false;          // the whole list also becomes myFavoritesPresets
    std::optional<int32_t> stationsSortType, stationsSortOrder; // Pandora
    // Selects the source's first sub-menu of this name, else its first sub-menu.
    std::optional<QString> subMenuName;
};

// One notification of an answer.
struct ZQCPMPost
{
    QString name;
    QVariantMap userInfo;
};

// Queues the write for the main queue, then the posts, all in the answer's one block. An answer
// for a source the speaker does not hold is stored nowhere (a log line) and still posted.
void landListAnswer(ZQBaseHandler &handler, const ZQBaseHandler::Speaker &speaker, const ZQCPMSourceLookup &lookup,
                    ZQCPMSourceWrite write, const QList<ZQCPMPost> &posts, bool logSpeaker = false);

// { kZQErrorMessageKey: message }
QVariantMap errorInfo(const QString &message);
// { kZQResponseDataStatusKey: status }
QVariantMap statusInfo(QLatin1String status);
