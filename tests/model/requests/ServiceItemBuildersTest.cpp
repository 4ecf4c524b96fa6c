// The rows the services' list and search pages are made of, one case per rule that matters.

#include "model/content/ZQMusicItem.h"
#include "model/requests/cpm/ZQCPMItemBuilders.h"
#include "platform/AnswerReader.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <map>

namespace {

namespace b = ZQCPMItemBuilders;

// The dates of the rows are local dates: the cases are written for UTC.
class ServiceItemBuilders : public ::testing::Test
{
protected:
    // Forces UTC for the test, so a release date of 0 reads 1970/01/01; in a zone west of UTC it
    // would read 1969/12/31.
    void SetUp() override
    {
        // The pointer refers into the environment, which setenv() below may change, so the text is
        // copied before that call.
        const char *zone = std::getenv("TZ");
        // Remembered apart from the text, because an unset TZ and an empty one are different
        // states and must be restored differently.
        m_hadZone = zone != nullptr;
        if (zone)
            m_zone = zone;
        setenv("TZ", "UTC", 1);
        // Makes the C library read the changed TZ; without it, localtime_r() may go on using the
        // old zone.
        tzset();
    }
    // Other tests in the same process share the environment, so the zone is put back as it was,
    // including not being set.
    void TearDown() override
    {
        if (m_hadZone)
            setenv("TZ", m_zone.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    bool m_hadZone = false;
    std::string m_zone;
};

// Reads one field of a row by the name used in the table. Numbers and flags are turned into text
// so that a case can hold its expectations in one map: a length of 61.5 reads "61.5" and an adult
// flag "1".
QString field(const ZQMusicItem &item, const std::string &name)
{
    const std::map<std::string, QString> fields{
        {"type", item.type()},
        {"title", item.title()},
        {"artist", item.artist()},
        {"album", item.album()},
        {"contentId", item.contentId()},
        {"mediaId", item.mediaId()},
        {"cover", item.albumThumbnailResource()},
        {"cpname", item.cpname()},
        {"trackNumber", item.trackNumber()},
        {"listCount", item.listCount()},
        {"category", item.category()},
        {"searchCategory", QString::number(item.searchCategory())},
        {"length", QString::number(item.length())},
        {"adult", QString::number(item.adultItem())},
        {"shared", QString::number(item.sharedItem())},
        {"isincollection", QString::number(item.isincollection())},
    };
    const auto it = fields.find(name);
    // A misspelt field name would otherwise yield an empty string and satisfy the cases that
    // expect "". The check is not fatal, so the return below still has to handle the missing
    // entry.
    EXPECT_NE(it, fields.end()) << name;
    return it == fields.end() ? QString() : it->second;
}

} // namespace

// The kind number in the type attribute means different things from service to service. Kind 2
// becomes "audio" for TuneIn but "radio" for JUKE; kind 11 stays "11" for Qobuz and becomes "10"
// for Wisp Music, whose kind 12 is "audio". A case for one service therefore says nothing about
// another. The kind also decides which fields are filled: a TuneIn row of kind 6 drops the
// description and thumbnail it was sent.
TEST_F(ServiceItemBuilders, CaseTable)
{
    // Category names become numbers by rules that differ too. Rhapsody ignores case, so "MAIN
    // RELEASES" gives 4 in a list and "ALBUMS" gives 3 in a search; Pandora's search compares
    // exactly, so "Genre" gives 0. Rdio gives 12 to a name of its own and 13 to a row without one.
    struct Case
    {
        const char *name;
        // The list and search builders of one service can differ: for a row without an album,
        // Amazon's list leaves the album empty while its search fills in the count, 9.
        ZQCPMItemBuilder builder;
        // Raw XML, so entities and newlines reach the builder as a speaker would send them.
        // TuneIn's artist is unescaped and loses its newline, while the address of the cover keeps
        // its escaped ampersand.
        QString item; // the menuitem element
        // Only the fields named here are compared; one left out may have any value. An empty
        // expected value matches a null string too, since QString compares the two as equal.
        std::map<std::string, QString> expected;
    };
    // SiriusXM, Deezer, Tidal and MelOn add one to the content id, so 7 gives track 8, while Qobuz
    // keeps 7 and JUKE reads 0042 as 42. A content id of 99999999999 is held at 2147483647 before
    // the one is added, and the sum 2147483648 needs more than 32 signed bits. Lengths are in
    // seconds: 3725 is one hour, two minutes and five seconds, and a missing length gives
    // 00:00:00. Playlist counts of 0 and 1 take the singular, "0 Track" and "1 Track".
    const Case cases[] = {
        {"TuneIn text row: title and content id only", b::tuneInList,
         R"(<menuitem type="6"><title>Hi</title><contentid>c1</contentid><description>d</description>
            <thumbnail>t</thumbnail></menuitem>)",
         {{"title", "Hi"}, {"contentId", "c1"}, {"type", ""}, {"artist", ""}, {"cover", ""}, {"cpname", ""}}},
        {"TuneIn station: unescaped one-line artist, cover as sent", b::tuneInList,
         "<menuitem type=\"2\"><title>S</title><description>Rock &amp; Roll\n</description>"
         "<thumbnail>http://x/a?b=1&amp;c=2</thumbnail><mediaid>m</mediaid><album>Al</album></menuitem>",
         {{"artist", "Rock & Roll"}, {"cover", "http://x/a?b=1&amp;c=2"}, {"mediaId", "m"}, {"type", "audio"},
          {"cpname", "Svc"}, {"album", "Al"}}},
        {"TuneIn container", b::tuneInList, R"(<menuitem type="0"><title>Dir</title></menuitem>)",
         {{"type", "container"}, {"cpname", ""}}},
        {"JUKE track number of 0042", b::jukeList, R"(<menuitem type="1"><contentid>0042</contentid></menuitem>)",
         {{"trackNumber", "42"}, {"type", "audio"}}},
        {"JUKE station is a radio", b::jukeList, R"(<menuitem type="2"><contentid>1</contentid></menuitem>)",
         {{"type", "radio"}, {"trackNumber", ""}}},
        {"SiriusXM track 7", b::siriusXMList, R"(<menuitem type="1"><contentid>7</contentid></menuitem>)",
         {{"trackNumber", "8"}}},
        {"Deezer track 7", b::deezerList, R"(<menuitem type="1"><contentid>7</contentid></menuitem>)",
         {{"trackNumber", "8"}}},
        {"Tidal track 7", b::tidalHiFiList, R"(<menuitem type="1"><contentid>7</contentid></menuitem>)",
         {{"trackNumber", "8"}}},
        {"MelOn track 7", b::melOnList, R"(<menuitem type="1"><contentid>7</contentid></menuitem>)",
         {{"trackNumber", "8"}}},
        {"Qobuz track 7", b::qobuzList,
         R"(<menuitem type="1"><contentid>7</contentid><artist>Ar</artist><album>Al</album></menuitem>)",
         {{"trackNumber", "7"}, {"artist", "Al - Ar"}, {"type", "1"}}},
        {"the largest track number does not overflow", b::siriusXMList,
         R"(<menuitem type="1"><contentid>99999999999</contentid></menuitem>)", {{"trackNumber", "2147483648"}}},
        {"SiriusXM playlist of one track", b::siriusXMList,
         R"(<menuitem type="7"><totallistcount>1</totallistcount><tracklength>3725</tracklength>
            <creator>DJ</creator></menuitem>)",
         {{"artist", "1 Track - 01:02:05 - DJ"}, {"type", "7"}}},
        {"SiriusXM playlist of twelve", b::siriusXMList,
         R"(<menuitem type="7"><totallistcount>12</totallistcount><creator>Ann</creator></menuitem>)",
         {{"artist", "12 Tracks - 00:00:00 - Ann"}}},
        {"SiriusXM playlist without creator", b::siriusXMList,
         R"(<menuitem type="7"><artist>Art</artist></menuitem>)", {{"artist", "Art"}}},
        {"Tidal playlist count", b::tidalHiFiList, R"(<menuitem type="7"><totallistcount>5</totallistcount></menuitem>)",
         {{"listCount", "#5"}}},
        {"MelOn playlist has no count", b::melOnList,
         R"(<menuitem type="7"><totallistcount>5</totallistcount></menuitem>)", {{"listCount", ""}}},
        {"Qobuz album tag", b::qobuzList,
         R"(<menuitem type="11"><media_count>2</media_count><totallistcount>24</totallistcount><reldate>0</reldate>
            <artist>X</artist><genre>Jazz</genre></menuitem>)",
         {{"artist", "2 Disc 24 Tracks"}, {"trackNumber", "1970/01/01 - X - Jazz"}, {"type", "11"}}},
        {"Qobuz album with artist", b::qobuzList, R"(<menuitem type="4"><artist>X</artist><reldate>0</reldate></menuitem>)",
         {{"artist", "X - 1970/01/01"}}},
        {"Qobuz album without artist", b::qobuzList, R"(<menuitem type="4"><reldate>0</reldate></menuitem>)",
         {{"artist", ""}}},
        {"Wisp Music 11 is a playlist tag", b::wispMusicList, R"(<menuitem type="11"><mediaid>m</mediaid></menuitem>)",
         {{"type", "10"}, {"mediaId", "m"}, {"cpname", "Svc"}}},
        {"Wisp Music 12 is playable", b::wispMusicList,
         R"(<menuitem type="12" cat="c"><isincollection>3</isincollection><tracknumber>t</tracknumber></menuitem>)",
         {{"type", "audio"}, {"isincollection", "3"}, {"trackNumber", "t"}, {"listCount", "c"}}},
        {"Rhapsody singles", b::rhapsodyList, R"(<menuitem type="4" cat="Singles &amp; EPs"></menuitem>)",
         {{"searchCategory", "5"}, {"type", "4"}, {"cpname", "Svc"}}},
        {"Rhapsody main releases in capitals", b::rhapsodyList, R"(<menuitem type="4" cat="MAIN RELEASES"/>)",
         {{"searchCategory", "4"}}},
        {"Rhapsody artist falls back to the description", b::rhapsodyList,
         R"(<menuitem type="1"><description>D</description></menuitem>)", {{"artist", "D"}}},
        {"8tracks track with a buy link", b::eightTracksList,
         R"(<menuitem type="1"><contentid>3</contentid><buylink>http://b</buylink><artist>A</artist></menuitem>)",
         {{"listCount", "http://b"}, {"trackNumber", "3"}, {"artist", "A"}}},
        {"8tracks track without a buy link", b::eightTracksList, R"(<menuitem type="1"><buylink/></menuitem>)",
         {{"listCount", ""}}},
        {"Bugs adult in lower case is not adult", b::bugsMusicList, R"(<menuitem type="1"><adult_yn>y</adult_yn></menuitem>)",
         {{"adult", "0"}}},
        {"Bugs adult", b::bugsMusicList, R"(<menuitem type="2"><adult_yn>Y</adult_yn></menuitem>)", {{"adult", "1"}}},
        {"iHeartRadio category with its entity", b::iHeartRadioList,
         R"(<menuitem type="6" cat="Music &amp; Entertaiment"/>)", {{"searchCategory", "8"}, {"type", "text"}}},
        {"Rdio category of its own", b::rdioList, R"(<menuitem type="3" cat="Mine"><totallistcount>4</totallistcount></menuitem>)",
         {{"searchCategory", "12"}, {"category", "Mine"}, {"artist", "4"}, {"type", "3"}}},
        {"Rdio without category", b::rdioList, R"(<menuitem type="0"/>)", {{"searchCategory", "13"}}},
        {"Pandora shared station", b::pandoraList, R"(<menuitem type="5" shared="1"><description>D</description></menuitem>)",
         {{"shared", "1"}, {"artist", "D"}, {"type", "audio"}}},
        {"Amazon list keeps an empty album", b::amazonList,
         R"(<menuitem type="x"><totallistcount>9</totallistcount><tracklength>61.5</tracklength><title>T&amp;U</title></menuitem>)",
         {{"album", ""}, {"length", "61.5"}, {"title", "T&U"}, {"type", "x"}, {"cpname", "Svc"}}},
        {"Murfie list album loses its newlines", b::murfieList, "<menuitem><album>A\nB</album></menuitem>",
         {{"album", "AB"}}},
        {"Amazon search album falls back to the count", b::amazonSearch,
         R"(<menuitem type="x"><totallistcount>9</totallistcount></menuitem>)", {{"album", "9"}}},
        {"TuneIn search artist row", b::tuneInSearch, R"(<menuitem type="3"><description>D</description></menuitem>)",
         {{"type", "audio"}, {"artist", "D"}, {"cpname", "Svc"}}},
        {"search rows of unknown kinds still carry the service", b::eightTracksSearch, R"(<menuitem type="3"/>)",
         {{"type", ""}, {"cpname", "Svc"}}},
        {"Qobuz search track has no artist", b::qobuzSearch,
         R"(<menuitem type="1"><tracklength>215</tracklength><artist>A</artist></menuitem>)",
         {{"length", "215"}, {"artist", ""}, {"type", "audio"}}},
        {"Qobuz search playlist of none", b::qobuzSearch,
         R"(<menuitem type="7"><totallistcount>0</totallistcount><creator>DJ</creator></menuitem>)",
         {{"artist", "0 Track - 00:00:00 - DJ"}}},
        {"Pandora search compares its category exactly", b::pandoraSearch, R"(<menuitem type="0" cat="Genre"/>)",
         {{"searchCategory", "0"}, {"type", "container"}}},
        {"Pandora search track category", b::pandoraSearch, R"(<menuitem type="2" cat="track"/>)",
         {{"searchCategory", "1"}, {"cpname", "Svc"}}},
        {"Rhapsody search category without case", b::rhapsodySearch, R"(<menuitem type="4" cat="ALBUMS"/>)",
         {{"searchCategory", "3"}, {"type", "4"}}},
    };
    for (const Case &c : cases) {
        const auto document = qm::XmlDocument::parse(c.item);
        ASSERT_TRUE(document) << c.name;
        // The name of the service's source, as the handlers pass it.
        const auto item = c.builder(document->root(), QStringLiteral("Svc"));
        // Even a row of an unknown kind yields an item, such as the 8tracks search row of kind 3,
        // which has an empty type but the service's name.
        ASSERT_TRUE(item) << c.name;
        // Svc shows up in cpname only where the builder sets it: TuneIn's station carries it, its
        // text row and container do not.
        for (const auto &[name, value] : c.expected)
            EXPECT_EQ(field(*item, name), value) << c.name << ": " << name;
    }
}
