#pragma once
// Settings of ours that stand in for values the maker keeps to itself and for facts of the host
// that differ from the platform the program came from. All of them live here, in the user-defaults
// store under the keys below, with neutral placeholder defaults that a packager can change.

#include <QString>
#include <QStringList>

namespace qm::settings {

// Model-name patterns of the speaker-type classifier.
inline constexpr const char *kModelSoundbarPrefixKey = "ModelNameSoundbarPrefix";  // 3 characters
inline constexpr const char *kModelSpeakerPrefixKey = "ModelNameSpeakerPrefix";    // 7 characters
inline constexpr const char *kModelHubCodeKey = "ModelNameHubCode";                // 6 characters
inline constexpr const char *kModelSeriesPrefix1Key = "ModelNameSeriesPrefix1";    // 11 characters
inline constexpr const char *kModelSeriesPrefix2Key = "ModelNameSeriesPrefix2";    // 11 characters

// The network interface to use for the speakers (Wi-Fi name, addresses); empty: chosen by the host.
inline constexpr const char *kNetworkInterfaceKey = "NetworkInterface";

// The maker's web site: the default manufacturer and model address of the media server.
inline constexpr const char *kMakerWebSiteKey = "MakerWebSite";

// The iTunes-format library files the user's music program lists, most recent first (a list of
// paths, "~" for the home folder).
inline constexpr const char *kITunesRecentDatabasePathsKey = "iTunesRecentDatabasePaths";

// The hub's page: the text just before its firmware version, and the page's encoding.
inline constexpr const char *kHubVersionMarkerKey = "HubVersionMarker";
inline constexpr const char *kHubPageEncodingKey = "HubPageEncoding";

QString hubVersionMarker();   // placeholder "FirmwareVersion"
QString hubPageEncoding();    // "CP949"
void setHubVersionMarker(const QString &marker);

QString makerWebSite();       // placeholder "http://www.example.com"
// The soundbar models with three front channels (their surround groups count main + 3 channels).
inline constexpr const char *kThreeFrontSoundbarModelsKey = "SoundbarThreeFrontChannelModels";
QStringList threeFrontSoundbarModels(); // placeholders "SOUNDBAR-5CH-A", "-B", "-C"
// The first recent library path, else "~/Music/iTunes/iTunes Music Library.xml"; "~" expanded.
QString iTunesLibraryPath();
void setITunesRecentDatabasePaths(const QStringList &paths);

struct ModelNamePatterns
{
    QString soundbarPrefix;
    QString speakerPrefix;
    QString hubCode;
    QString seriesPrefix1;
    QString seriesPrefix2;
};

// The placeholder patterns used while the store has none.
ModelNamePatterns defaultModelNamePatterns();
// The patterns from the store, each falling back to its placeholder.
ModelNamePatterns modelNamePatterns();
void setModelNamePatterns(const ModelNamePatterns &patterns);

// The interface named in the store; empty when none is.
QString configuredNetworkInterface();
// The configured interface, else the first interface that is up, is not loopback and has a
// hardware address; empty when there is none.
QString networkInterface();
void setNetworkInterface(const QString &name);

} // namespace qm::settings
