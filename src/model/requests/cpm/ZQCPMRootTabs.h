/*
 * Constant tables that pair a service's root texts with tab numbers. In a row the first value is
 * the text constant and the second the tab number; the position of the row only sets when it is
 * compared, so the two need not agree and the number must not be worked out from the position.
 * Numbers mean something only within one service: 2 is the search tab for TuneIn but the favorites
 * tab for SiriusXM. The tables are inline constexpr, so the sources that include this header share
 * one read-only object per table and depend on no start-up order.
 */
#pragma once
// The services' root tabs in the order the answers' root texts are compared with them; the list
// and search handlers of a service share them.

#include "model/requests/cpm/ZQCPMListPage.h"
#include "model/sources/ZQServiceCPMSources.h"

namespace ZQCPMRootTabTables {

// The preset text is compared last yet stands for tab 0, so a match in the third row gives 0, not
// 2.
inline constexpr ZQCPMRootTab kTuneIn[] = {
    {kCPMTuneInRootBrowse, 1}, {kCPMTuneInRootSearch, 2}, {kCPMTuneInRootPreset, 0}};
inline constexpr ZQCPMRootTab kIHeartRadio[] = {
    {kCPMiHeartRadioRootDiscover, 0}, {kCPMiHeartRadioRootFavorites, 1}, {kCPMiHeartRadioRootSearch, 2}};
// Search is the second row but tab 2, and explore the third row but tab 1.
inline constexpr ZQCPMRootTab k8tracks[] = {
    {kCPM8TracksRootHome, 0}, {kCPM8TracksRootSearch, 2}, {kCPM8TracksRootExplore, 1}};
// Search is compared last although it is tab 1; the two rows before it are tabs 2 and 3.
inline constexpr ZQCPMRootTab kJUKE[] = {
    {kCPMJUKERootHome, 0}, {kCPMJUKERootMyJUKE, 2}, {kCPMJUKERootJUKEWorld, 3}, {kCPMJUKERootSearch, 1}};
// Search is the fifth row but tab 2, which is why playlists and genres above it carry 3 and 4.
inline constexpr ZQCPMRootTab kNapster[] = {{kCPMNapsterRootNew, 0},
                                           {kCPMNapsterRootPopular, 1},
                                           {kCPMNapsterRootPlaylists, 3},
                                           {kCPMNapsterRootGenres, 4},
                                           {kCPMNapsterRootSearch, 2}};
inline constexpr ZQCPMRootTab kSiriusXM[] = {{kCPMSiriusXMRootChannel, 0},
                                            {kCPMSiriusXMRootMyRecent, 1},
                                            {kCPMSiriusXMRootfavorites, 2},
                                            {kCPMSiriusXMRootSearch, 3}};
// Radio is compared before search but lies behind it: tab 3 against tab 2.
inline constexpr ZQCPMRootTab kDeezer[] = {{kCPMDeezerRootWhatsHot, 0},
                                          {kCPMDeezerRootMyLibrary, 1},
                                          {kCPMDeezerRootRadio, 3},
                                          {kCPMDeezerRootSearch, 2}};
// Seven tabs numbered 0 to 6 with the rows in a mixed order: the first row is tab 1, and tab 0
// (new) comes third. When adding a row, check that its number is still free instead of counting
// rows.
inline constexpr ZQCPMRootTab kTidalHiFi[] = {{kCPMTidalHiFiRootTidalRising, 1}, {kCPMTidalHiFiRootPlaylists, 3},
                                             {kCPMTidalHiFiRootNew, 0},          {kCPMTidalHiFiRootMyMusic, 5},
                                             {kCPMTidalHiFiRootGenres, 4},       {kCPMTidalHiFiRootDiscovery, 2},
                                             {kCPMTidalHiFiRootSearch, 6}};
inline constexpr ZQCPMRootTab kRdio[] = {{kCPMRdioRootExplore, 0}, {kCPMRdioRootSearch, 2}, {kCPMRdioRootHome, 1}};
inline constexpr ZQCPMRootTab kMelOn[] = {{kCPMMelOnRootLatestMusic, 0},
                                         {kCPMMelOnRootMelonChart, 1},
                                         {kCPMMelOnRootDJMelons, 2},
                                         {kCPMMelOnRootMyMusic, 3},
                                         {kCPMMelOnRootSearch, 4}};
// Qobuz numbers its tabs one way on a page and another way on a failure; both are kept.
inline constexpr ZQCPMRootTab kQobuzPage[] = {{kCPMQobuzRootRecommendation, 0},
                                             {kCPMQobuzRootPlaylists, 2},
                                             {kCPMQobuzRootFavorites, 3},
                                             {kCPMQobuzRootPurchases, 4},
                                             {kCPMQobuzRootSearch, 4}};
// Here the numbers run from 0 to 4 in row order, so playlists is 1, while the page table above
// gives it 2. A failure looked up in the page table would be reported for another tab.
inline constexpr ZQCPMRootTab kQobuzFailure[] = {{kCPMQobuzRootRecommendation, 0},
                                                {kCPMQobuzRootPlaylists, 1},
                                                {kCPMQobuzRootFavorites, 2},
                                                {kCPMQobuzRootPurchases, 3},
                                                {kCPMQobuzRootSearch, 4}};
// No row stands for a search tab, unlike in the other tables.
inline constexpr ZQCPMRootTab kWispMusic[] = {{kCPMWispMusicRootStations, 0},
                                             {kCPMWispMusicRootCreateStation, 1},
                                             {kCPMWispMusicRootFavoriteDial, 2},
                                             {kCPMWispMusicRootHistory, 3}};
// Numbered like 8tracks: search is compared second but is tab 2, and the store is tab 1.
inline constexpr ZQCPMRootTab k7digital[] = {
    {kCPM7DigitalRootHome, 0}, {kCPM7DigitalRootSearch, 2}, {kCPM7DigitalRootStore, 1}};
inline constexpr ZQCPMRootTab kBugsMusic[] = {{kCPMBugsMusicRootHome, 0},
                                             {kCPMBugsMusicRootRecommended, 1},
                                             {kCPMBugsMusicRootRadio, 2},
                                             {kCPMBugsMusicRootMyMusic, 3},
                                             {kCPMBugsMusicRootSearch, 4}};
// The same tab numbers as Napster's for new, popular, search, playlists and genres; only the order
// of comparison differs, since search stands in the middle here.
inline constexpr ZQCPMRootTab kRhapsody[] = {{kCPMRhapsodyRootNewReleases, 0},
                                            {kCPMRhapsodyRootPopular, 1},
                                            {kCPMRhapsodyRootSearch, 2},
                                            {kCPMRhapsodyRootPlaylists, 3},
                                            {kCPMRhapsodyRootGenres, 4}};
// Murfie's failures only.
inline constexpr ZQCPMRootTab kMurfie[] = {
    {kCPMMurphieSearchResultArtist, 0}, {kCPMMurphieSearchResultAlbum, 1}, {kCPMMurphieSearch, 2}};

} // namespace ZQCPMRootTabTables
