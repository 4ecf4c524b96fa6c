#pragma once
// The pages of the per-speaker settings window, one table: the number the main window's page
// dispatch passes, the title key, which speakers the left list offers, and whether the page is
// built. The menus read `isBuilt` so that an item whose page does not exist yet stays disabled.
//
// How a page plugs in:
//   1. Its entry here: set `built` once its show operation works.
//   2. Its show operation in ZQSettingsWindowDevice: call showPage(number, view) with the page's
//      view (it places the view, titles the window and rebuilds the list by the page's rule), then
//      fill the page from selectedSpeaker() and observe what it needs (observations stay for the
//      window's life; handlers check currentPage()).
//   3. Its reaction to a new speaker: a case in ZQSettingsWindowDevice::selectionDidChange(),
//      which runs after a row click and when the list's selected speaker left.
//
// The list rules:
//   All        every speaker of the manager's list with a usable name
//   Equalizer  not speaker type 3, no surround information, a usable name
//   Name       from the manager's items: single speakers and the main speaker of each surround group
//   Soundbar   speaker type 2 with a usable name
//   Tethra     speaker type 3 with a usable name

#include <QtGlobal>

#include <array>

namespace ZQSettingsPages {

enum class Rule { All, Equalizer, Name, Soundbar, Tethra };

struct Page
{
    int number;
    const char *titleKey;
    Rule rule;
    bool built;
};

inline constexpr int kEditName = 0;
inline constexpr int kEqualizer = 1;
inline constexpr int kFrontLED = 2;
inline constexpr int kSoundFeedback = 3;
inline constexpr int kSoftwareUpdate = 4;
inline constexpr int kContinuousPlay = 5;
inline constexpr int kHubWirelessBand = 6;
inline constexpr int kNetworkStatus = 7;
inline constexpr int kTethraOutput = 8;
inline constexpr int kSoundbarStandby = 9;
inline constexpr int kTermsAndConditions = 10;
inline constexpr int kDeviceID = 11;
inline constexpr int kSleepTimer = 12;

inline constexpr std::array<Page, 13> kPages = {{
    {kEditName, "COM_SID_EDIT_NAME_KR_EDIT_NAME", Rule::Name, true},
    {kEqualizer, "COM_SID_EQUALIZER", Rule::Equalizer, true},
    {kFrontLED, "HTS_FRONT_LED", Rule::All, true},
    {kSoundFeedback, "TV_SID_SOUND_FEEDBACK_KR_FEEDBACK", Rule::All, true},
    {kSoftwareUpdate, "COM_SOFTWARE_UPDATE", Rule::All, true},
    {kContinuousPlay, QT_TRID_NOOP("Countinuos Play Status"), Rule::All, true},
    {kHubWirelessBand, "HTS_SID_HUB_WIRELESS_BAND", Rule::All, true},
    {kNetworkStatus, "COM_TV_SID_NETWORK_STATUS", Rule::All, true},
    {kTethraOutput, "HTS_SID_TETHRA_OUTPUT", Rule::Tethra, true},
    {kSoundbarStandby, "HTS_SID_SOUNDBAR_NEWTROK_STANDBY", Rule::Soundbar, true},
    {kTermsAndConditions, "COM_TERMS_N_CONDITIONS", Rule::All, true},
    {kDeviceID, "COM_TABLE_DEVICE_ID_P", Rule::All, true},
    {kSleepTimer, "COM_SID_SLEEP_TIMER", Rule::All, true},
}};

// The entry of page `number`, or null outside 0..12.
inline const Page *page(int number)
{
    return number >= 0 && number < int(kPages.size()) ? &kPages[size_t(number)] : nullptr;
}

inline bool isBuilt(int number)
{
    const Page *entry = page(number);
    return entry && entry->built;
}

// The rule of page `number`; All before any page and outside the table.
inline Rule ruleOf(int number)
{
    const Page *entry = page(number);
    return entry ? entry->rule : Rule::All;
}

} // namespace ZQSettingsPages
