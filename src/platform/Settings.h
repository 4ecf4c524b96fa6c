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

// The one soundbar model whose players never offer the Surround button.
inline constexpr const char *kExcludedSurroundModelKey = "ExcludedSurroundModel";

// The iTunes-format library files the user's music program lists, most recent first (a list of
// paths, "~" for the home folder).
inline constexpr const char *kITunesRecentDatabasePathsKey = "iTunesRecentDatabasePaths";

// The hub's page: the text just before its firmware version, and the page's encoding.
inline constexpr const char *kHubVersionMarkerKey = "HubVersionMarker";
inline constexpr const char *kHubPageEncodingKey = "HubPageEncoding";

QString hubVersionMarker();   // placeholder "FirmwareVersion"
QString hubPageEncoding();    // "CP949"
void setHubVersionMarker(const QString &marker);

QString excludedSurroundModel(); // placeholder "SOUNDBAR-NO-SURROUND"
QString makerWebSite();       // placeholder "http://www.example.com"

// The support FAQ page the Home menu opens (http or https only).
inline constexpr const char *kSupportFaqAddressKey = "SupportFaqAddress";
QString supportFaqAddress();  // placeholder "http://www.example.com/support/faq"
// The support site the contact page names and links to: a host and path without scheme, opened
// as "http://" followed by it.
inline constexpr const char *kSupportSiteAddressKey = "SupportSiteAddress";
QString supportSiteAddress(); // placeholder "www.example.com/support"
// The application-update page the media-server settings offer (http or https only).
inline constexpr const char *kApplicationUpdateAddressKey = "ApplicationUpdateAddress";
QString applicationUpdateAddress(); // placeholder "http://www.example.com/support/update"
// The outside services' web pages that the sign-in screens and windows open (sign-up, home,
// password reset, terms, the maker's account support page), by page name ("TidalSignUp"): the
// stored address under "ServicePage<name>", else a neutral placeholder
// "https://www.example.com/services/<name>". Opened only when http or https.
inline constexpr const char *kServicePageKeyPrefix = "ServicePage";
QString servicePageAddress(const QString &pageName);
// Web pages the service browsers open (http or https only): the 7digital web store, the
// Spotify desktop application's download page and its guides, and Amazon Music's home page and
// its cloud player.
inline constexpr const char *kSevenDigitalStoreAddressKey = "SevenDigitalStoreAddress";
QString sevenDigitalStoreAddress();  // placeholder "http://www.example.com/services/7digital/store"
inline constexpr const char *kSpotifyDownloadAddressKey = "SpotifyDownloadAddress";
QString spotifyDownloadAddress();    // placeholder "http://www.example.com/services/spotify/download"
inline constexpr const char *kSpotifyGuidesAddressKey = "SpotifyGuidesAddress";
QString spotifyGuidesAddress();      // placeholder "http://www.example.com/services/spotify/guides"
inline constexpr const char *kAmazonHomeAddressKey = "AmazonHomeAddress";
QString amazonHomeAddress();         // placeholder "http://www.example.com/services/amazon/home"
inline constexpr const char *kAmazonCloudPlayerAddressKey = "AmazonCloudPlayerAddress";
QString amazonCloudPlayerAddress();  // placeholder "http://www.example.com/services/amazon/cloudplayer"
// The soundbar models with three front channels (their surround groups count main + 3 channels).
inline constexpr const char *kThreeFrontSoundbarModelsKey = "SoundbarThreeFrontChannelModels";
QStringList threeFrontSoundbarModels(); // placeholders "SOUNDBAR-5CH-A", "-B", "-C"
// The first recent library path, else "~/Music/iTunes/iTunes Music Library.xml"; "~" expanded.
QString iTunesLibraryPath();
void setITunesRecentDatabasePaths(const QStringList &paths);

// The maker's PC media server as the control point recognises it (its actions get a shorter
// time-out): its model name and a marker in its product-capability text. The discovery engine hands
// both to the control point (cpSetPcMediaServerIdentity) before it starts it.
inline constexpr const char *kPcMediaServerModelNameKey = "PcMediaServerModelName";
inline constexpr const char *kPcMediaServerCapabilityMarkerKey = "PcMediaServerCapabilityMarker";

QString pcMediaServerModelName();        // placeholder "PC Media Server"
QString pcMediaServerCapabilityMarker(); // placeholder "PCDMS"

// The pass phrase every speaker's set-up network shares (ten digits), and the models of the
// third speaker family that the set-up wizard lists after "[Velmora] ".
inline constexpr const char *kSetupNetworkPassphraseKey = "SetupNetworkPassphrase";
QString setupNetworkPassphrase(); // the speakers' value
inline constexpr const char *kSetupThirdFamilyModelsKey = "SetupThirdFamilyModels";
QStringList setupThirdFamilyModels(); // placeholders "SPEAKER-WIFI-A", "SPEAKER-WIFI-B"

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

// The maker's values of speaker discovery: the domain of the searched device type
// ("urn:<domain>:device:RemoteControlReceiver"), the six-character model code whose devices are
// probed on port 60000, and the classifier's product-line prefixes (two letters) and display model
// names (eight characters).
inline constexpr const char *kDiscoveryUrnDomainKey = "DiscoveryUrnDomain";
inline constexpr const char *kDiscoveryPort60000ModelCodeKey = "DiscoveryPort60000ModelCode";
inline constexpr const char *kClassifierDisplayPrefix1Key = "ClassifierDisplayPrefix1";
inline constexpr const char *kClassifierDisplayPrefix2Key = "ClassifierDisplayPrefix2";
inline constexpr const char *kClassifierDiscPlayerPrefixKey = "ClassifierDiscPlayerPrefix";
inline constexpr const char *kClassifierHomeTheatrePrefixKey = "ClassifierHomeTheatrePrefix";
inline constexpr const char *kClassifierSoundbarPrefixKey = "ClassifierSoundbarPrefix";
inline constexpr const char *kClassifierDisplayModel1Key = "ClassifierDisplayModel1";
inline constexpr const char *kClassifierDisplayModel2Key = "ClassifierDisplayModel2";

struct DiscoveryValues
{
    QString urnDomain;
    QString port60000ModelCode;
    QString displayPrefix1;
    QString displayPrefix2;
    QString discPlayerPrefix;
    QString homeTheatrePrefix;
    QString soundbarPrefix;
    QString displayModel1;
    QString displayModel2;
};

DiscoveryValues defaultDiscoveryValues();
// The values from the store, each falling back to its placeholder.
DiscoveryValues discoveryValues();
void setDiscoveryValues(const DiscoveryValues &values);

// Model lists of the speakers' physical inputs: exact model names (or, for the dual-HDMI
// soundbars, model-name prefixes) of the maker's products.
inline constexpr const char *kInputAuxSpeakerModelsKey = "InputAuxSpeakerModels";              // 1 name
inline constexpr const char *kInputNoSoundShareSoundbarModelsKey = "InputNoSoundShareSoundbarModels"; // 2 names
inline constexpr const char *kInputUsbSoundbarModelsKey = "InputUsbSoundbarModels";            // 5 names
inline constexpr const char *kInputDualHdmiSoundbarPrefixesKey = "InputDualHdmiSoundbarPrefixes"; // 2 prefixes

struct InputModelLists
{
    QStringList auxSpeakerModels;
    QStringList noSoundShareSoundbarModels; // each begins with one of dualHdmiSoundbarPrefixes
    QStringList usbSoundbarModels;
    QStringList dualHdmiSoundbarPrefixes;
};

InputModelLists defaultInputModelLists();
// The lists from the store, each falling back to its placeholder.
InputModelLists inputModelLists();
void setInputModelLists(const InputModelLists &lists);

} // namespace qm::settings
