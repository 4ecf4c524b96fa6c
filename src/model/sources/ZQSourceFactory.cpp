/*
 * Decides which class represents a music service and which services a speaker offers. Two fixed
 * tables drive it: one pairs service identifiers with constructors, the other pairs a speaker's
 * buyer code with the services for that code. Creation looks up the first table and falls back to
 * the general class. Listing takes the buyer code from the speaker, finds its row in the second
 * table and filters the sources the speaker already holds, so it creates none. The tables are
 * built once and not changed afterwards.
 */
#include "model/sources/ZQSourceFactory.h"

#include "model/ZQRequestConstants.h"
#include "model/ZQSpeakerLink.h"
#include "model/sources/ZQServiceCPMSources.h"
#include "platform/Log.h"

#include <functional>
#include <mutex>

namespace {

using Maker = std::function<std::shared_ptr<ZQCPMSource>(const QString &, const QString &)>;

template <typename T>
Maker maker()
{
    // T must derive from ZQCPMSource and accept name, then identifier. Both are strings, so
    // swapping them would still compile and give a source with its name as identifier.
    return [](const QString &name, const QString &identifier) { return std::make_shared<T>(name, identifier); };
}

struct ClassRow
{
    // A view of the characters, not a copy, so the text it points to must outlive the table.
    QLatin1String identifier;
    Maker make;
};

// In the order identifiers are tested. Rdio ("6") and Stitcher ("15") have no row.
const QList<ClassRow> &classTable()
{
    static const QList<ClassRow> table = {
        {ZQSourceID7digital, maker<ZQ7digitalCPMSource>()},   {ZQSourceID8Tracks, maker<ZQ8tracksCPMSource>()},
        {ZQSourceIDAmazon, maker<ZQAmazonCPMSource>()},       {ZQSourceIDDeezer, maker<ZQDeezerCPMSource>()},
        {ZQSourceIDBugsMusic, maker<ZQBugsMusicCPMSource>()}, {ZQSourceIDiHeart, maker<ZQIHeartCPMSource>()},
        {ZQSourceIDQobuz, maker<ZQQobuzCPMSource>()},         {ZQSourceIDMtv, maker<ZQMtvCPMSource>()},
        {ZQSourceIDMurfie, maker<ZQMurfieCPMSource>()},       {ZQSourceIDBeatsMusic, maker<ZQBeatsMusicCPMSource>()},
        {ZQSourceIDJB_HIFI, maker<ZQJBHiFiCPMSource>()},      {ZQSourceIDJuke, maker<ZQJukeCPMSource>()},
        {ZQSourceIDNapster, maker<ZQNapsterCPMSource>()},     {ZQSourceIDPandora, maker<ZQPandoraCPMSource>()},
        {ZQSourceIDRhapsody, maker<ZQRhapsodyCPMSource>()},   {ZQSourceIDSpotify, maker<ZQSpotifyCPMSource>()},
        {ZQSourceIDTuneIn, maker<ZQTuneInCPMSource>()},       {ZQSourceIDWispMusic, maker<ZQWispMusicCPMSource>()},
        {ZQSourceIDMelon, maker<ZQMelonCPMSource>()},         {ZQSourceIDTidalHiFi, maker<ZQTidalHiFiCPMSource>()},
        {ZQSourceIDSiriusXM, maker<ZQSiriusXMCPMSource>()},
    };
    return table;
}

} // namespace

ZQSourceFactory &ZQSourceFactory::sharedInstance()
{
    static ZQSourceFactory factory;
    return factory;
}

const QSet<QString> &ZQSourceFactory::implementedServicesIDs()
{
    // Being in classTable does not put a service here: ZQSourceIDMtv, ZQSourceIDBeatsMusic and
    // ZQSourceIDJB_HIFI have classes but are not listed. The set drops repeats, so the second
    // ZQSourceIDRhapsody adds nothing.
    static const QSet<QString> ids = [] {
        const QLatin1String listed[] = {ZQSourceIDTuneIn,   ZQSourceIDAmazon,  ZQSourceIDPandora,   ZQSourceIDRhapsody,
                                        ZQSourceID8Tracks,  ZQSourceIDSpotify, ZQSourceIDDeezer,    ZQSourceIDNapster,
                                        ZQSourceIDiHeart,   ZQSourceIDBugsMusic, ZQSourceIDJuke,    ZQSourceID7digital,
                                        ZQSourceIDMurfie,   ZQSourceIDQobuz,   ZQSourceIDWispMusic, ZQSourceIDRhapsody,
                                        ZQSourceIDMelon,    ZQSourceIDTidalHiFi, ZQSourceIDSiriusXM};
        QSet<QString> set;
        for (const auto &id : listed)
            set.insert(id);
        return set;
    }();
    return ids;
}

const QList<ZQRegionalServices> &ZQSourceFactory::regionalServiceTable()
{
    const QString tunein = ZQSourceIDTuneIn, amazon = ZQSourceIDAmazon, pandora = ZQSourceIDPandora,
                  rhapsody = ZQSourceIDRhapsody, eight = ZQSourceID8Tracks, spotify = ZQSourceIDSpotify,
                  deezer = ZQSourceIDDeezer, napster = ZQSourceIDNapster, iheart = ZQSourceIDiHeart,
                  bugs = ZQSourceIDBugsMusic, juke = ZQSourceIDJuke, seven = ZQSourceID7digital,
                  murfie = ZQSourceIDMurfie, qobuz = ZQSourceIDQobuz, wisp = ZQSourceIDWispMusic,
                  melon = ZQSourceIDMelon, tidal = ZQSourceIDTidalHiFi;
    // Each buyer code has one row, and no row is empty. The filter relies on that, since it takes
    // an empty result to mean that the code has no row.
    static const QList<ZQRegionalServices> table = {
        {"ZA", {spotify, murfie, wisp, amazon, pandora, rhapsody, iheart, eight, tunein, seven, tidal}},
        {"XN", {eight, deezer, spotify, tunein, napster, murfie, qobuz, juke, seven, tidal}},
        {"ZC", {eight, deezer, tunein, spotify, murfie, seven, tidal}},
        {"XZ", {eight, tunein}},
        {"XE", {eight, deezer, spotify, tunein, murfie, napster, tidal}},
        {"ZF", {eight, deezer, spotify, tunein, murfie, qobuz, juke, napster, seven, tidal}},
        {"EN", {eight, deezer, spotify, murfie, qobuz, juke, napster, tunein, seven, tidal}},
        {"KR", {eight, deezer, tunein, bugs, melon}},
        {"ZX", {eight, deezer, spotify, tunein, murfie}},
        {"XY", {eight, deezer, spotify, tunein, murfie, pandora, seven, wisp, tidal}},
        {"XU", {eight, deezer, spotify, tunein, murfie, napster, qobuz, seven, tidal}},
        {"ZB", {eight, deezer, spotify, tunein, murfie}},
        {"ZD", {eight, deezer, tunein, spotify, murfie}},
        {"ZS", {eight, deezer, spotify, tunein, murfie}},
        {"ZK", {eight, tunein, spotify, murfie, tidal}},
        {"SQ", {eight, tunein, tidal}},
        {"XP", {eight, tunein, deezer}},
        {"RU", {tunein, deezer, eight}},
        {"XT", {tunein, deezer, eight, tidal}},
        {"ZN", {tunein, deezer, eight}},
        {"XV", {tunein, deezer, eight}},
        {"JP", {tunein, amazon}},
        {"XM", {eight, deezer, spotify, tunein}},
        {"PR", {eight, deezer, spotify, tunein, murfie}},
        {"PE", {eight, deezer, spotify, tunein}},
        {"XA", {eight, deezer, tunein, tidal}},
        {"TK", {eight, tunein, spotify, tidal}},
        {"XS", {eight, deezer, spotify, tunein, murfie, seven, tidal}},
        {"ZW", {eight, spotify, tunein}},
        {"SH", {eight, deezer, tunein}},
        {"XD", {eight, deezer, tunein}},
        {"SJ", {eight, deezer, tunein}},
        {"UM", {eight, deezer, tunein}},
    };
    return table;
}

QSet<QString> ZQSourceFactory::servicesForBuyerCode(const QString &buyerCode)
{
    // The match is exact and case-sensitive: "JP" gives TuneIn and Amazon, while "jp" gives an
    // empty set. The order within a row is lost in the set.
    for (const auto &row : regionalServiceTable())
        if (row.buyerCode == buyerCode)
            return QSet<QString>(row.serviceIDs.cbegin(), row.serviceIDs.cend());
    return {};
}

QSet<QString> ZQSourceFactory::availableCPMSourcesIDsForSpeaker(const std::shared_ptr<ZQSpeakerLink> &speaker) const
{
    return speaker ? servicesForBuyerCode(speaker->speakerBuyer()) : QSet<QString>();
}

// Shared by the two public lists, which differ only when the buyer code has no row: allWhenNoRow
// then chooses between everything the speaker holds and nothing. Suppose a speaker holds TuneIn
// and Spotify. With code "JP" both lists contain just TuneIn; with a code not in the table, the
// available list is empty and the supported list has both.
QList<std::shared_ptr<ZQCPMSource>> ZQSourceFactory::filtered(const std::shared_ptr<ZQSpeakerLink> &speaker,
                                                              bool allWhenNoRow) const
{
    QList<std::shared_ptr<ZQCPMSource>> out;
    if (!speaker)
        return out;
    const QSet<QString> offered = availableCPMSourcesIDsForSpeaker(speaker);
    if (offered.isEmpty() && !allWhenNoRow)
        return out;
    // An empty set here means no row and allWhenNoRow set, so the identifier test is skipped. Null
    // entries are dropped either way, and the speaker's own order is kept.
    for (const auto &source : speaker->cpmSourceList())
        if (source && (offered.isEmpty() || offered.contains(source->identifier())))
            out.append(source);
    return out;
}

QList<std::shared_ptr<ZQCPMSource>>
ZQSourceFactory::availableCPMSourcesForSpeaker(const std::shared_ptr<ZQSpeakerLink> &speaker) const
{
    return filtered(speaker, false);
}

QList<std::shared_ptr<ZQCPMSource>>
ZQSourceFactory::supportedCPMSourcesForSpeaker(const std::shared_ptr<ZQSpeakerLink> &speaker) const
{
    return filtered(speaker, true);
}

// Returns a new source on each call and never null. An identifier without a row, such as "6",
// gives a plain ZQCPMSource that still carries the name and identifier passed in; logUnknown only
// controls whether that is logged. No speaker is bound here, so a caller that wants a particular
// one must set it before the first speaker() call picks the selected one.
std::shared_ptr<ZQCPMSource> ZQSourceFactory::generateCPMSourceForID(const QString &identifier,
                                                                     const QString &name, bool logUnknown) const
{
    for (const auto &row : classTable())
        if (identifier == row.identifier)
            return row.make(name, identifier);
    if (logUnknown)
        qm::log(QStringLiteral("ERROR: Instance could not be generated - unrecognized CPM service identifier: %1")
                    .arg(identifier));
    return std::make_shared<ZQCPMSource>(name, identifier);
}

std::shared_ptr<ZQDMSSource> ZQSourceFactory::generateDMSSourceForID(const QString &udn, const QString &name) const
{
    // The UDN becomes the source's identifier, so without one there is nothing to tell this server
    // from another, and callers must be ready for null. Note that the constructor takes the name
    // first, the reverse of this method's parameters.
    if (udn.isEmpty())
        return nullptr;
    return std::make_shared<ZQDMSSource>(name, udn);
}

// Always gives a usable class name, by three routes: no source gives the no-music view, a source
// with its own player gives that one, and the rest get the default. ZQAuxSource yields
// "ZQAuxPlayerViewController", while ZQDevicesSource inherits the empty playerClass() and so
// yields "ZQDefaultPlayerViewController".
QString ZQSourceFactory::playerClassNameForSource(const std::shared_ptr<ZQSource> &source)
{
    if (!source)
        return QStringLiteral("ZQNoMusicPlayerViewController");
    const QString player = source->playerClass();
    return player.isEmpty() ? QStringLiteral("ZQDefaultPlayerViewController") : player;
}
