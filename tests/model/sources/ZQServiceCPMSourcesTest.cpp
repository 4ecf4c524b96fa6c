/*
 * Checks which speaker command each music-service source sends, and to whom. Sources come from the
 * factory by id, are bound to one recording speaker, and run while a different speaker is selected
 * in the directory. A table of calls then compares the two recordings, written out as text, with
 * the expected lines. The sources live through the whole table, whereas the recordings are cleared
 * before each row.
 */
#include "SourceRecordingSpeaker.h"
#include "model/SpeakerFixtures.h"
#include "model/sources/ZQServiceCPMSources.h"
#include "model/sources/ZQSourceFactory.h"

#include <gtest/gtest.h>

namespace {

using qm::test::SourceRecordingSpeaker;
using qm::test::SourceSentCommand;

// Without a media id the content id serves for both. The test is isNull() and not isEmpty(), so an
// explicit empty string would be kept as given.
std::shared_ptr<ZQMusicItem> item(const QString &contentId, const QString &mediaId = {})
{
    auto made = std::make_shared<ZQMusicItem>();
    made->setContentId(contentId);
    made->setMediaId(mediaId.isNull() ? contentId : mediaId);
    return made;
}

// The media id differs from the content id, so a row shows which one was sent: removing preset 7
// alone sends m7, while removing a list sends the content ids 7 and 3. The type takes part in
// swaps: from 0 to 1 sends 1, 1 to 1 sends 2, 1 to 0 sends 3, and both 0 to 0 and 2 to 1 send 0.
std::shared_ptr<ZQTuneInPresetItem> preset(const QString &contentId, int type)
{
    auto made = std::make_shared<ZQTuneInPresetItem>();
    made->setContentId(contentId);
    made->setMediaId("m" + contentId);
    made->setPresetType(type);
    return made;
}

template <typename T>
std::shared_ptr<T> make(const QString &id)
{
    // The id doubles as the other factory argument. The cast gives null if the factory builds
    // another type for that id, and bound() below uses the pointer at once, so id and type must
    // agree.
    return std::dynamic_pointer_cast<T>(ZQSourceFactory::sharedInstance().generateCPMSourceForID(id, id));
}

// One row: what the call sent, as "own:" or "selected:" + name + values, and the play-pause marks
// in their place.
QStringList transcript(const std::shared_ptr<SourceRecordingSpeaker> &own, const std::shared_ptr<SourceRecordingSpeaker> &selected)
{
    // Lines are grouped by speaker, own first, with the sending order kept within each group. A
    // row with both speakers, such as the pandora dislike, therefore says nothing about which of
    // the two was reached first.
    QStringList out;
    auto add = [&](const char *who, const QList<SourceSentCommand> &sent) {
        for (const auto &c : sent)
            out << QString("%1:%2(%3)").arg(who, c.name, c.values.join(','));
    };
    add("own", own->sent());
    add("selected", selected->sent());
    return out;
}

// Rows starting with "own" went to the speaker bound to the source, as browsing, presets and
// station changes do here. Rows starting with "selected" went to the directory's current speaker,
// as likes, the track scan and the Amazon search do. A new method needs a deliberate choice
// between the two.
TEST(ZQServiceCPMSources, OperationTable)
{
    qm::test::TestDirectory directory;
    const auto own = std::make_shared<SourceRecordingSpeaker>("127.0.0.2");
    const auto selected = std::make_shared<SourceRecordingSpeaker>("127.0.0.3");
    directory.setSelected(selected);
    // Matches the media id of one station row: creating a station from the item already playing
    // sends the create command alone, while an item with media id "other" adds a play-pause on the
    // bound speaker.
    own->setNowPlayingMediaId("playing");

    std::vector<std::shared_ptr<ZQCPMSource>> keep;
    // Returns the concrete type, so that rows can call methods of one service, and stores a second
    // owner under the base type.
    auto bound = [&](auto source) {
        source->setSpeaker(own);
        keep.push_back(source);
        return source;
    };
    const auto tunein = bound(make<ZQTuneInCPMSource>("TuneIn"));
    const auto deezer = bound(make<ZQDeezerCPMSource>("2"));
    const auto napster = bound(make<ZQNapsterCPMSource>("3"));
    const auto pandora = bound(make<ZQPandoraCPMSource>("0"));
    // Going up a level in this source reaches both speakers: the list request goes to the bound
    // one, and the selected one has its radio list status set to 0.
    const auto eight = bound(make<ZQ8tracksCPMSource>("4"));
    // A dislike here, as with pandora, also sends a play-pause to the bound speaker; the melon
    // source sends the like status alone.
    const auto wisp = bound(make<ZQWispMusicCPMSource>("17"));
    const auto melon = bound(make<ZQMelonCPMSource>("19"));
    // Shares the JukeAddToPlaylist command with the juke source. The playlist id comes first and
    // is empty when the caller leaves it out, as the juke row shows.
    const auto seven = bound(make<ZQ7digitalCPMSource>("9"));
    const auto juke = bound(make<ZQJukeCPMSource>("8"));
    const auto qobuz = bound(make<ZQQobuzCPMSource>("13"));
    const auto tidal = bound(make<ZQTidalHiFiCPMSource>("21"));
    // Reading this source's icon name has a side effect: each read sends GetCpSubMenu, so two
    // reads give two commands.
    const auto murfie = bound(make<ZQMurfieCPMSource>("10"));
    const auto iheart = bound(make<ZQIHeartCPMSource>("5"));
    const auto amazon = bound(make<ZQAmazonCPMSource>("Amazon"));
    // A call through the base type takes its default arguments from the base declaration, yet must
    // still reach the napster behaviour: GetCurrentRadioList(0,40,0), where pandora sends
    // BrowseMain(0,40).
    ZQCPMSource *asBase = napster.get();

    struct Case
    {
        const char *what;
        std::function<void()> call;
        // Compared as an ordered list, so an extra command fails the row, and an empty list means
        // that nothing may be sent. Booleans appear as 1 or 0.
        QStringList expected;
    };
    // The same call can differ by service or by arguments. Opening a radio list sends four values
    // for deezer, but three for tunein under its own command name. Pandora's main list uses
    // BrowseMainSorted once sort arguments are given, and murfie does so even for 0 and 0.
    // Deleting stations sends nothing for none, SetDeleteStation(a) for one, and a joined item
    // list for two. Free text such as "Mix <1>" or "a&b" is still unescaped at this level.
    const Case cases[] = {
        {"tunein open", [&] { tunein->selectRadioListWithContentId("s123", 0, 40, "1"); },
         {"own:GetSelectRadioListTuneIn(s123,0,40)"}},
        {"deezer open", [&] { deezer->selectRadioListWithContentId("s123", 0, 40, "1"); },
         {"own:GetSelectRadioList(s123,0,40,1)"}},
        {"tunein main", [&] { tunein->browseMainFromIndex(0, 40); }, {"own:BrowseMainTuneIn(0,40,0)"}},
        {"tunein up", [&] { tunein->selectUpperRadioListFromIndex(0, 0); }, {"own:GetUpperRadioListTuneIn(0,0,0)"}},
        {"napster main via base", [&] { asBase->browseMainFromIndex(0, 40); }, {"own:GetCurrentRadioList(0,40,0)"}},
        {"pandora main", [&] { pandora->browseMainFromIndex(0, 40); }, {"own:BrowseMain(0,40)"}},
        {"pandora sorted", [&] { pandora->browseMainFromIndex(0, 40, 1, 1); }, {"own:BrowseMainSorted(0,40,1,1)"}},
        {"murfie sorted", [&] { murfie->browseMainFromIndex(40, 40, 0, 0); }, {"own:BrowseMainSorted(40,40,0,0)"}},
        {"swap fav->speaker", [&] { tunein->swapPreset(preset("a", 0), preset("b", 1)); }, {"own:SetMovePreset(a,b,1)"}},
        {"swap speaker->speaker", [&] { deezer->swapPreset(preset("a", 1), preset("b", 1)); }, {"own:SetMovePreset(a,b,2)"}},
        {"swap speaker->fav", [&] { tunein->swapPreset(preset("a", 1), preset("b", 0)); }, {"own:SetMovePreset(a,b,3)"}},
        {"swap fav->fav", [&] { tunein->swapPreset(preset("a", 0), preset("b", 0)); }, {"own:SetMovePreset(a,b,0)"}},
        {"swap other", [&] { tunein->swapPreset(preset("a", 2), preset("b", 1)); }, {"own:SetMovePreset(a,b,0)"}},
        {"remove preset", [&] { tunein->removePreset(preset("7", 1)); }, {"own:SetRemovePreset(m7)"}},
        {"remove presets", [&] { tunein->removePresetList({preset("7", 1), preset("3", 0)}); },
         {"own:SetRemovePresetList(<item>7</item><item>3</item>)"}},
        {"preset list", [&] { tunein->getPresetListFromIndex(0, 40); }, {"own:GetPresetList(0,40)"}},
        {"save preset", [&] { tunein->savePreset(); }, {"own:SetSavePreset()"}},
        {"play preset", [&] { tunein->playPreset(preset("p", 1)); }, {"own:SetPlayPreset(p,1)", "own:<play-pause>()"}},
        {"play preset elsewhere", [&] { tunein->playPreset(preset("p", 0), selected); },
         {"selected:SetPlayPreset(p,0)", "selected:<play-pause>()"}},
        {"pandora dislike", [&] { pandora->setLikeStatus(false); }, {"own:<play-pause>()", "selected:SetLikeStatus(0)"}},
        {"wisp dislike", [&] { wisp->setLikeStatus(false); }, {"own:<play-pause>()", "selected:SetLikeStatus(0)"}},
        {"melon dislike", [&] { melon->setLikeStatus(false); }, {"selected:SetLikeStatus(0)"}},
        {"8tracks like", [&] { eight->setLikeStatus(true); }, {"selected:SetLikeStatus(1)"}},
        {"8tracks mix like", [&] { eight->setMixLike(true); }, {"selected:SetLikeMix(1)"}},
        {"8tracks up", [&] { eight->selectUpperRadioListFromIndex(0, 0); },
         {"own:GetUpperRadioList(0,0,0)", "selected:<radio-list-status>(0)"}},
        {"melon popup", [&] { melon->melonPopupAction(true); }, {"selected:PopupAction(1)"}},
        {"station of playing item", [&] { pandora->createNewStationFromItem(item("c", "playing")); },
         {"own:SetCreateNewStation(c)"}},
        {"station of other item", [&] { iheart->createNewStationFromItem(item("c", "other")); },
         {"own:SetCreateNewStation(c)", "own:<play-pause>()"}},
        {"delete one station", [&] { pandora->deleteStation({item("a")}); }, {"own:SetDeleteStation(a)"}},
        {"delete stations", [&] { pandora->deleteStation({item("a"), item("b")}); },
         {"own:SetDeleteStations(<item>a</item><item>b</item>)"}},
        {"delete no station", [&] { pandora->deleteStation({}); }, {}},
        {"amazon search", [&] { amazon->searchQuery("a&b", 0, 40, "Songs"); }, {"selected:AmazonSearchQuery(a&b,0,40,Songs)"}},
        {"7digital add to playlist", [&] { seven->addToPlaylistWithMusicItems({item("1"), item("2")}, "pl"); },
         {"own:JukeAddToPlaylist(pl,<item>1</item><item>2</item>)"}},
        {"7digital current to playlist", [&] { seven->AddToPlaylistCurrentPlaying("pl"); },
         {"selected:AddToPlaylistCurrentPlaying(pl)"}},
        {"7digital my playlists", [&] { seven->getMyPlaylist(0, 40); }, {"own:GetMyPlaylists(0,40)"}},
        {"7digital create playlist", [&] { seven->createPlaylist("Mix <1>"); }, {"own:CreatePlaylist(Mix <1>)"}},
        {"juke add to playlist", [&] { juke->addToPlaylistWithMusicItems({item("1")}); },
         {"own:JukeAddToPlaylist(,<item>1</item>)"}},
        {"deezer favourite items", [&] { deezer->favoriteAddedWithMusicItems({item("1")}); },
         {"own:JukeAddToFavorite(<item>1</item>)"}},
        {"tidal favourite removed", [&] { tidal->favoriteRemoved("x"); }, {"own:FavoriteRemoved(x)"}},
        {"tidal radio", [&] { tidal->trackRadio(); }, {"selected:TidalCreateStation()"}},
        {"qobuz favourite", [&] { qobuz->addToFavorite("4"); }, {"selected:AddToFavorite(4)"}},
        {"iheart scan", [&] { iheart->trackScan(); }, {"selected:SetSkipCurrentTrack()"}},
        {"8tracks remove favourites", [&] { eight->removeFromFavoritesFromMusicList({item("9")}); },
         {"own:8TracksRemoveFromFavorite(<item>9</item>)"}},
        {"murfie icon asks for sub-menus", [&] { murfie->iconName(); murfie->iconName(); },
         {"own:GetCpSubMenu()", "own:GetCpSubMenu()"}},
    };
    for (const Case &c : cases) {
        // The first pass also discards anything recorded while the sources were being bound.
        own->clear();
        selected->clear();
        c.call();
        // The row's label is printed on failure, and the remaining rows still run.
        EXPECT_EQ(transcript(own, selected), c.expected) << c.what;
    }
}

} // namespace
