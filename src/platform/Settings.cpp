/*
 * Gives typed access to stored settings, each with a built-in default that applies when nothing
 * usable is stored. Reads go to the standard Defaults at every call and nothing is cached here, so
 * a changed value is seen by the next read. An empty text or list counts as not set, which means a
 * setting that has a default can't be switched off by storing an empty value. Grouped settings
 * fall back field by field, not as a whole.
 */
#include "platform/Settings.h"

#include "platform/Defaults.h"

#include <QDir>
#include <QNetworkInterface>

namespace qm::settings {

namespace {

// Unset and empty are treated alike, so a caller gets an empty text only if the fallback itself is
// empty.
QString textOr(const char *key, const QString &fallback)
{
    const QString value = Defaults::standard().textValue(QString::fromLatin1(key));
    return value.isEmpty() ? fallback : value;
}

} // namespace

QString hubVersionMarker()
{
    return textOr(kHubVersionMarkerKey, QStringLiteral("FirmwareVersion"));
}

QString hubPageEncoding()
{
    return textOr(kHubPageEncodingKey, QStringLiteral("CP949"));
}

// Storing an empty marker makes hubVersionMarker() answer its default again.
void setHubVersionMarker(const QString &marker)
{
    Defaults::standard().setText(QString::fromLatin1(kHubVersionMarkerKey), marker);
}

QString excludedSurroundModel()
{
    return textOr(kExcludedSurroundModelKey, QStringLiteral("SOUNDBAR-NO-SURROUND"));
}

QString makerWebSite()
{
    return textOr(kMakerWebSiteKey, QStringLiteral("http://www.example.com"));
}

QString pcMediaServerModelName()
{
    return textOr(kPcMediaServerModelNameKey, QStringLiteral("PC Media Server"));
}

QString pcMediaServerCapabilityMarker()
{
    return textOr(kPcMediaServerCapabilityMarkerKey, QStringLiteral("PCDMS"));
}

QString supportFaqAddress()
{
    return textOr(kSupportFaqAddressKey, QStringLiteral("http://www.example.com/support/faq"));
}

QString supportSiteAddress()
{
    // This default has no scheme, unlike the FAQ address above, so a caller must not rely on one
    // being there.
    return textOr(kSupportSiteAddressKey, QStringLiteral("www.example.com/support"));
}

// The page name is appended unchanged both to the settings key and to the default address, so each
// page can be overridden on its own. It must already be fit for use in a URL, as nothing is
// escaped here.
QString servicePageAddress(const QString &pageName)
{
    const QString key = QLatin1String(kServicePageKeyPrefix) + pageName;
    const QString stored = Defaults::standard().textValue(key);
    return stored.isEmpty() ? QStringLiteral("https://www.example.com/services/") + pageName : stored;
}

QString applicationUpdateAddress()
{
    return textOr(kApplicationUpdateAddressKey, QStringLiteral("http://www.example.com/support/update"));
}

QString sevenDigitalStoreAddress()
{
    return textOr(kSevenDigitalStoreAddressKey, QStringLiteral("http://www.example.com/services/7digital/store"));
}

QString spotifyDownloadAddress()
{
    return textOr(kSpotifyDownloadAddressKey, QStringLiteral("http://www.example.com/services/spotify/download"));
}

QString spotifyGuidesAddress()
{
    return textOr(kSpotifyGuidesAddressKey, QStringLiteral("http://www.example.com/services/spotify/guides"));
}

QString amazonHomeAddress()
{
    return textOr(kAmazonHomeAddressKey, QStringLiteral("http://www.example.com/services/amazon/home"));
}

QString amazonCloudPlayerAddress()
{
    return textOr(kAmazonCloudPlayerAddressKey, QStringLiteral("http://www.example.com/services/amazon/cloudplayer"));
}

QStringList threeFrontSoundbarModels()
{
    // A stored single text also converts, to a list of one model. An empty list brings the
    // built-in models back, so "no models" can't be expressed.
    const QStringList models = Defaults::standard().value(QString::fromLatin1(kThreeFrontSoundbarModelsKey)).toStringList();
    if (!models.isEmpty())
        return models;
    return {QStringLiteral("SOUNDBAR-5CH-A"), QStringLiteral("SOUNDBAR-5CH-B"), QStringLiteral("SOUNDBAR-5CH-C")};
}

QString setupNetworkPassphrase()
{
    return textOr(kSetupNetworkPassphraseKey, QStringLiteral("5820164937"));
}

QStringList setupThirdFamilyModels()
{
    // Same rule as for the soundbar models: a stored list replaces the built-in one entirely and
    // is not merged with it.
    const QStringList models = Defaults::standard().value(QString::fromLatin1(kSetupThirdFamilyModelsKey)).toStringList();
    if (!models.isEmpty())
        return models;
    return {QStringLiteral("SPEAKER-WIFI-A"), QStringLiteral("SPEAKER-WIFI-B")};
}

QString iTunesLibraryPath()
{
    Defaults &defaults = Defaults::standard();
    defaults.sync();
    const QVariantList recent = defaults.listValue(QString::fromLatin1(kITunesRecentDatabasePathsKey));
    // Only the first entry counts. An empty list and an empty first entry both lead to the default
    // path below.
    QString path = recent.isEmpty() ? QString() : recent.first().toString();
    if (path.isEmpty())
        path = QStringLiteral("~/Music/iTunes/iTunes Music Library.xml");
    // Only the user's own home is expanded: with home /home/u, "~/Music/a.xml" becomes
    // "/home/u/Music/a.xml", while "~bob/a.xml" stays as it is. Just the tilde is replaced, so the
    // slash after it is kept.
    if (path == QLatin1String("~") || path.startsWith(QLatin1String("~/")))
        path.replace(0, 1, QDir::homePath());
    return QDir::cleanPath(path);
}

// The order matters: iTunesLibraryPath() reads the first path and ignores the rest.
void setITunesRecentDatabasePaths(const QStringList &paths)
{
    QVariantList list;
    for (const QString &p : paths)
        list.append(p);
    Defaults::standard().setList(QString::fromLatin1(kITunesRecentDatabasePathsKey), list);
}

ModelNamePatterns defaultModelNamePatterns()
{
    // The values are positional and must keep the order of the struct's members. Both series
    // prefixes begin with the speaker prefix, so a name such as "QMSPKR_5000X" matches the speaker
    // prefix as well as its series: matching the speaker prefix does not rule out a series.
    return {QStringLiteral("QSB"), QStringLiteral("QMSPKR_"), QStringLiteral("QMHUB0"),
            QStringLiteral("QMSPKR_5000"), QStringLiteral("QMSPKR_7000")};
}

ModelNamePatterns modelNamePatterns()
{
    const ModelNamePatterns fallback = defaultModelNamePatterns();
    // Each field falls back alone: with only the hub code stored, the other four keep their
    // defaults.
    return {textOr(kModelSoundbarPrefixKey, fallback.soundbarPrefix),
            textOr(kModelSpeakerPrefixKey, fallback.speakerPrefix),
            textOr(kModelHubCodeKey, fallback.hubCode),
            textOr(kModelSeriesPrefix1Key, fallback.seriesPrefix1),
            textOr(kModelSeriesPrefix2Key, fallback.seriesPrefix2)};
}

// Writes all five fields, including those left at their defaults, which are then stored values and
// no longer follow a change of the built-in ones. A field stored empty reads back as its default.
void setModelNamePatterns(const ModelNamePatterns &patterns)
{
    Defaults &defaults = Defaults::standard();
    defaults.setText(QString::fromLatin1(kModelSoundbarPrefixKey), patterns.soundbarPrefix);
    defaults.setText(QString::fromLatin1(kModelSpeakerPrefixKey), patterns.speakerPrefix);
    defaults.setText(QString::fromLatin1(kModelHubCodeKey), patterns.hubCode);
    defaults.setText(QString::fromLatin1(kModelSeriesPrefix1Key), patterns.seriesPrefix1);
    defaults.setText(QString::fromLatin1(kModelSeriesPrefix2Key), patterns.seriesPrefix2);
}

// Gives the stored choice alone; empty means that networkInterface() picks one.
QString configuredNetworkInterface()
{
    return Defaults::standard().textValue(QString::fromLatin1(kNetworkInterfaceKey));
}

QString networkInterface()
{
    const QString configured = configuredNetworkInterface();
    // A configured name is returned as it is, without checking that the interface exists or is up.
    if (!configured.isEmpty())
        return configured;
    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &interface : interfaces) {
        const auto flags = interface.flags();
        // Takes the first match in the system's order. Loopback is passed over, and so are
        // interfaces without a hardware address, as tunnels often are. Being up is enough: neither
        // a running link nor an address is asked for.
        if (flags.testFlag(QNetworkInterface::IsUp) && !flags.testFlag(QNetworkInterface::IsLoopBack)
            && !interface.hardwareAddress().isEmpty())
            return interface.name();
    }
    return QString();
}

void setNetworkInterface(const QString &name)
{
    Defaults::standard().setText(QString::fromLatin1(kNetworkInterfaceKey), name);
}

namespace {

// Empty entries are dropped before the list is judged: a stored "", "QSB-X" gives just "QSB-X",
// while a list of nothing but empty entries gives the fallback.
QStringList listOr(const char *key, const QStringList &fallback)
{
    const QVariantList stored = Defaults::standard().listValue(QString::fromLatin1(key));
    QStringList names;
    for (const QVariant &v : stored)
        if (!v.toString().isEmpty())
            names.append(v.toString());
    return names.isEmpty() ? fallback : names;
}

// Stores the names unfiltered; listOr() drops the empty ones when reading.
void setListOf(const char *key, const QStringList &names)
{
    QVariantList list;
    for (const QString &n : names)
        list.append(n);
    Defaults::standard().setList(QString::fromLatin1(key), list);
}

} // namespace

InputModelLists defaultInputModelLists()
{
    // Positional, in the order that inputModelLists() fills. The fourth list holds prefixes, not
    // whole model names: "QSB-D" is the start of "QSB-D100".
    return {{QStringLiteral("QMSPKR_3AUX")},
            {QStringLiteral("QSB-D100"), QStringLiteral("QSB-E100")},
            {QStringLiteral("QSB-U100"), QStringLiteral("QSB-U200"), QStringLiteral("QSB-U300"),
             QStringLiteral("QSB-U400"), QStringLiteral("QSB-U500")},
            {QStringLiteral("QSB-D"), QStringLiteral("QSB-E")}};
}

InputModelLists inputModelLists()
{
    const InputModelLists fallback = defaultInputModelLists();
    // Each list falls back separately, so storing one leaves the other three at their defaults.
    return {listOr(kInputAuxSpeakerModelsKey, fallback.auxSpeakerModels),
            listOr(kInputNoSoundShareSoundbarModelsKey, fallback.noSoundShareSoundbarModels),
            listOr(kInputUsbSoundbarModelsKey, fallback.usbSoundbarModels),
            listOr(kInputDualHdmiSoundbarPrefixesKey, fallback.dualHdmiSoundbarPrefixes)};
}

void setInputModelLists(const InputModelLists &lists)
{
    setListOf(kInputAuxSpeakerModelsKey, lists.auxSpeakerModels);
    setListOf(kInputNoSoundShareSoundbarModelsKey, lists.noSoundShareSoundbarModels);
    setListOf(kInputUsbSoundbarModelsKey, lists.usbSoundbarModels);
    setListOf(kInputDualHdmiSoundbarPrefixesKey, lists.dualHdmiSoundbarPrefixes);
}

namespace {

// Ties a settings key to the member it fills, so that reading and writing walk the same table and
// can't pair a key with different members.
struct DiscoveryField
{
    const char *key;
    QString DiscoveryValues::*field;
};

// A new member of DiscoveryValues needs a row here as well as a default: without the row it is
// neither read nor stored, and discoveryValues() leaves it as constructed.
constexpr DiscoveryField kDiscoveryFields[] = {
    {kDiscoveryUrnDomainKey, &DiscoveryValues::urnDomain},
    {kDiscoveryPort60000ModelCodeKey, &DiscoveryValues::port60000ModelCode},
    {kClassifierDisplayPrefix1Key, &DiscoveryValues::displayPrefix1},
    {kClassifierDisplayPrefix2Key, &DiscoveryValues::displayPrefix2},
    {kClassifierDiscPlayerPrefixKey, &DiscoveryValues::discPlayerPrefix},
    {kClassifierHomeTheatrePrefixKey, &DiscoveryValues::homeTheatrePrefix},
    {kClassifierSoundbarPrefixKey, &DiscoveryValues::soundbarPrefix},
    {kClassifierDisplayModel1Key, &DiscoveryValues::displayModel1},
    {kClassifierDisplayModel2Key, &DiscoveryValues::displayModel2},
};

} // namespace

DiscoveryValues defaultDiscoveryValues()
{
    // Positional like the lists above, so reordering the struct's members means reordering these
    // values. The two display models begin with the first display prefix: "QDTV0001" starts with
    // "QD".
    return {QStringLiteral("schemas-example-com"), QStringLiteral("QMHUB0"), QStringLiteral("QD"), QStringLiteral("QE"),
            QStringLiteral("QP"), QStringLiteral("QH"), QStringLiteral("QS"), QStringLiteral("QDTV0001"),
            QStringLiteral("QDTV0002")};
}

DiscoveryValues discoveryValues()
{
    const DiscoveryValues fallback = defaultDiscoveryValues();
    DiscoveryValues values;
    // The first row, for instance, reads the URN domain key into values.urnDomain, and takes
    // "schemas-example-com" when nothing is stored.
    for (const DiscoveryField &f : kDiscoveryFields)
        values.*f.field = textOr(f.key, fallback.*f.field);
    return values;
}

void setDiscoveryValues(const DiscoveryValues &values)
{
    Defaults &defaults = Defaults::standard();
    // Every row is written, so a caller changing one value should start from discoveryValues(): a
    // member left empty is stored empty and goes back to its default.
    for (const DiscoveryField &f : kDiscoveryFields)
        defaults.setText(QString::fromLatin1(f.key), values.*f.field);
}

} // namespace qm::settings
