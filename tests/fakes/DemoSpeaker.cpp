/*
 * Plays a network speaker that holds state and answers the application's commands. A command
 * enters at answer, which takes m_mutex, tells the observer and lets answerLocked build the reply;
 * answerLocked first offers it to settingsAnswer. The free functions write the XML of the music
 * services from fixed tables, while the speaker remembers the chosen service and tab, so list
 * requests depend on an earlier selection. Calls into other speakers wait until the lock is
 * released. Delayed events travel through m_later, which has its own mutex and thread.
 */
#include "fakes/DemoSpeaker.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <utility>

namespace qm::test {

namespace {

// Works character by character, so an ampersand it has just written is not escaped again. Double
// quotes pass unchanged, so a text that goes into an attribute must not contain one.
std::string escaped(const std::string &text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        default: out += c;
        }
    }
    return out;
}

// The response is inserted as it is: callers pass ready markup and escape the texts inside it. The
// result is "ok" in each answer built here; the refusals in amazonSearch and signInAnswer are
// written out in full for that reason.
std::string answerOf(const char *root, const std::string &method, const std::string &response)
{
    return std::string("<") + root + "><method>" + method + "</method><version>1.0</version>"
           "<user_identifier></user_identifier><response result=\"ok\">" + response + "</response></" + root + ">";
}

std::string uic(const std::string &method, const std::string &response) { return answerOf("UIC", method, response); }
std::string cpm(const std::string &method, const std::string &response) { return answerOf("CPM", method, response); }

// The value of the first <p ... name="<name>" val="..."/> of a command text.
std::string param(const std::string &text, const std::string &name)
{
    // Name and val have to stand side by side in this order, with one space between them. For the
    // name "volume", name="volume" val="12" gives 12. A missing parameter and an empty one both
    // give an empty text, which std::atoi then turns into 0.
    const std::string key = "name=\"" + name + "\" val=\"";
    const size_t at = text.find(key);
    if (at == std::string::npos)
        return {};
    const size_t start = at + key.size();
    const size_t end = text.find('"', start);
    return end == std::string::npos ? std::string() : text.substr(start, end - start);
}

// The addresses of the sub speakers a group command names, in order.
std::vector<std::string> subSpeakerAddresses(const std::string &text)
{
    std::vector<std::string> out;
    // param returns the first match, so the text is cut at each occurrence before asking it.
    // Searching on from at + 1 moves past the occurrence just read.
    for (size_t at = text.find("name=\"subspkip\""); at != std::string::npos; at = text.find("name=\"subspkip\"", at + 1))
        out.push_back(param(text.substr(at), "subspkip"));
    return out;
}

// The text goes in without escaping, so it must not contain the closing ]]> itself.
std::string cdata(const std::string &text) { return "<![CDATA[" + text + "]]>"; }

// Tidal's six tabs, their sub-menu ids the tab numbers.
const char *const kTidalMenus[] = {"New", "TIDAL Rising", "TIDAL Discovery", "Playlists", "Genres", "My Music"};

// As used here, type "0" is a folder, "1" a track, "4" an album and "7" a playlist. The title is
// escaped, but `id` and `extra` are inserted as they are, `extra` being ready markup.
std::string tidalEntry(const std::string &type, const std::string &title, const std::string &id,
                       const std::string &extra = {})
{
    return "<menuitem type=\"" + type + "\"><title>" + escaped(title) + "</title><contentid>" + id +
           "</contentid>" + extra + "</menuitem>";
}

// The number serves twice: 1 gives the content id "1" and the media id "tidal-1".
std::string tidalTrack(int n, const std::string &title, const std::string &artist)
{
    return tidalEntry("1", title, std::to_string(n),
                      "<artist>" + escaped(artist) + "</artist><mediaid>tidal-" + std::to_string(n) +
                          "</mediaid><tracklength>215</tracklength>");
}

// The list is sent as one page: it starts at 0 and gives `count` both as its own length and as the
// total. `count` has to match the number of entries handed in, since nothing here counts them.
std::string tidalList(const std::string &root, const std::string &category, bool isRoot, const std::string &entries,
                      int count)
{
    return cpm("RadioList", "<cpname>Tidal HiFi</cpname><root>" + escaped(root) + "</root><category isroot=\"" +
                                std::string(isRoot ? "1" : "0") + "\">" + escaped(category) +
                                "</category><startindex>0</startindex><listcount>" + std::to_string(count) +
                                "</listcount><totallistcount>" + std::to_string(count) +
                                "</totallistcount><browsemode>0</browsemode><menulist>" + entries +
                                "</menulist>");
}

// The root list of a Tidal tab: three folders to open and two tracks.
std::string tidalRoot(int menu)
{
    // `menu` indexes the table directly, so it must be 0 to 5. The sub-menu command replaces any
    // other number with 0 before it is stored.
    const std::string name = kTidalMenus[menu];
    const std::string entries = tidalEntry("0", name + " Albums", "albums") +
                                tidalEntry("0", name + " Playlists", "playlists") +
                                tidalEntry("0", name + " Tracks", "tracks") + tidalTrack(1, "Harbour Lights", "Mara Field") +
                                tidalTrack(2, "Northern Line", "The Quiet Hours");
    return tidalList(name, name, true, entries, 5);
}

// What a Tidal folder holds: albums and playlists (category pages) or tracks (the track table).
std::string tidalFolder(int menu, const std::string &id)
{
    // The id decides the content: "playlists", "albums", and tracks for anything else. The ids of
    // the playlists and albums listed here are of the last kind, so opening "pl-Road Trip" gives
    // tracks.
    const std::string name = kTidalMenus[menu];
    std::string entries;
    int count = 0;
    if (id == "playlists") {
        for (const char *title : {"Morning Coffee", "Late Night Jazz", "Road Trip"}) {
            entries += tidalEntry("7", title, std::string("pl-") + title,
                                  "<artist>TIDAL</artist><totallistcount>25</totallistcount>");
            ++count;
        }
    } else if (id == "albums") {
        for (const char *title : {"Blue Hour", "Paper Boats", "Salt and Stone"}) {
            entries += tidalEntry("4", title, std::string("al-") + title, "<artist>Mara Field</artist>");
            ++count;
        }
    } else {
        const char *titles[] = {"Harbour Lights", "Northern Line", "Glass Garden", "Low Tide"};
        // The count rises before it is used, so the tracks get the ids 1 to 4 and the final value
        // is also the length of the list.
        for (const char *title : titles)
            entries += tidalTrack(++count, title, "Mara Field");
    }
    // The category joins tab and folder, such as "New albums", and isroot is 0, which marks the
    // list as lying below a tab.
    return tidalList(name, name + " " + id, false, entries, count);
}

// A list of another service, in the shape of tidalList.
std::string serviceList(const std::string &cpname, const std::string &root, const std::string &category, bool isRoot,
                        const std::string &entries, int count)
{
    // Differs from tidalList in taking the service name as a parameter. As there, the entries are
    // ready markup and the count must agree with them.
    return cpm("RadioList", "<cpname>" + escaped(cpname) + "</cpname><root>" + escaped(root) +
                                "</root><category isroot=\"" + std::string(isRoot ? "1" : "0") + "\">" +
                                escaped(category) + "</category><startindex>0</startindex><listcount>" +
                                std::to_string(count) + "</listcount><totallistcount>" + std::to_string(count) +
                                "</totallistcount><browsemode>0</browsemode><menulist>" + entries + "</menulist>");
}

// Deezer's sub-menus; "Search" has no tab.
const char *const kDeezerMenus[] = {"What's Hot", "My library", "Search", "Radio"};

// An entry of a Deezer list, `cat` its search category ("track", "album", "artist") or none.
std::string deezerEntry(const std::string &type, const std::string &title, const std::string &id,
                        const std::string &cat = {}, const std::string &extra = {})
{
    // Without a category the cat attribute is left out altogether and not written empty. Despite
    // the name, other services build their entries with this too.
    return "<menuitem type=\"" + type + "\"" + (cat.empty() ? std::string() : " cat=\"" + cat + "\"") +
           "><title>" + escaped(title) + "</title><contentid>" + id + "</contentid>" + extra + "</menuitem>";
}

std::string deezerTrack(int n, const std::string &title, const std::string &artist, const std::string &cat = {})
{
    return deezerEntry("1", title, std::to_string(n), cat,
                       "<artist>" + escaped(artist) + "</artist><mediaid>deezer-" + std::to_string(n) +
                           "</mediaid><tracklength>201</tracklength>");
}

// The root list of a Deezer tab. What's Hot mixes categories with tracks, albums and artists, which
// the page shows in sections.
std::string deezerRoot(int menu)
{
    // Search, number 2, does not get here, because the sub-menu command turns it into 0. The last
    // branch below therefore serves Radio alone.
    const std::string name = kDeezerMenus[menu];
    std::string entries;
    int count = 0;
    // Adds the entry and counts it in one step, so the list length cannot drift from the entries.
    auto add = [&](const std::string &entry) {
        entries += entry;
        ++count;
    };
    // Seven entries of mixed kinds: two folders, two tracks, an album, an artist and a
    // playlist-type entry. The tracks, the album and the artist carry a category; the folders and
    // the last entry do not.
    if (menu == 0) {
        add(deezerEntry("0", "Selection of the week", "selection"));
        add(deezerEntry("0", "Charts", "charts"));
        add(deezerTrack(4, "Harbour Lights", "Mara Field", "track"));
        add(deezerTrack(6, "Northern Line", "The Quiet Hours", "track"));
        add(deezerEntry("4", "Blue Hour", "al-blue", "album", "<artist>Mara Field</artist>"));
        add(deezerEntry("3", "The Quiet Hours", "ar-quiet", "artist"));
        add(deezerEntry("7", "Jazz", "g-jazz", {}, "<totallistcount>12</totallistcount>"));
    } else if (menu == 1) {
        // The title doubles as the id. deezerFolder uses the id as its category, so opening "My
        // albums" gives a list with that very name.
        for (const char *title : {"Favourite tracks", "My Playlists", "My albums", "Favourite artists",
                                  "Favourite Radio channels"})
            add(deezerEntry("0", title, title));
    } else {
        for (const char *title : {"Morning Radio", "Evening Jazz", "Indie Mix"})
            add(deezerEntry("2", title, std::string("st-") + title, {},
                            "<artist>Deezer</artist><mediaid>deezer-" + std::string(title) + "</mediaid>"));
    }
    return serviceList("Deezer", name, name, true, entries, count);
}

// What a Deezer folder holds: numbered tracks.
std::string deezerFolder(int menu, const std::string &id)
{
    std::string entries;
    int count = 0;
    // The count is raised after use, so these ids run from 0 to 3 while the length ends at 4.
    for (const char *title : {"Harbour Lights", "Northern Line", "Glass Garden", "Low Tide"})
        entries += deezerTrack(count++, title, "Mara Field");
    return serviceList("Deezer", kDeezerMenus[menu], id, false, entries, count);
}

const char *const kSevenDigitalMenus[] = {"Your Music", "Store"};

// 7digital: the collection and the playlists (none made yet: an empty list).
std::string sevenDigitalRoot(int menu)
{
    // An empty list is still a full answer, with counts of 0 and an empty menulist, so the client
    // can tell "nothing here" from no reply.
    if (menu == 1)
        return serviceList("7digital", "Store", "Store", true, {}, 0);
    const std::string entries = deezerEntry("0", "Collection", "collection") + deezerEntry("0", "Playlists", "playlists");
    return serviceList("7digital", "Your Music", "Your Music", true, entries, 2);
}

std::string sevenDigitalFolder(const std::string &id)
{
    // Playlists is the one empty folder; any other id opens the collection.
    if (id == "playlists")
        return serviceList("7digital", "Your Music", "Playlists", false, {}, 0);
    std::string entries;
    int count = 0;
    for (const char *title : {"Paper Boats", "Salt and Stone"}) {
        // One number serves as content id, media id suffix and track number: the second track is
        // 2, 7d-2 and 2.
        const std::string n = std::to_string(++count);
        entries += deezerEntry("1", title, n, {},
                               "<artist>Mara Field</artist><mediaid>7d-" + n + "</mediaid><tracknumber>" + n +
                                   "</tracknumber>");
    }
    return serviceList("7digital", "Your Music", "Collection", false, entries, count);
}

// Rhapsody's sub-menus; "Search" has no tab.
const char *const kRhapsodyMenus[] = {"New", "Popular", "Search", "Playlist", "Genres"};

// The root list of a Rhapsody tab: albums and a station in New, containers and tracks elsewhere.
std::string rhapsodyRoot(int menu)
{
    const std::string name = kRhapsodyMenus[menu];
    // The counts in both answers are written by hand and must follow when an entry is added or
    // removed.
    if (menu == 0)
        return serviceList("Rhapsody", name, name, true,
                           deezerEntry("4", "Blue Hour", "r1", {}, "<artist>Mara Field</artist>") +
                               deezerEntry("4", "Glass Garden", "r2", {}, "<artist>The Quiet Hours</artist>") +
                               deezerEntry("2", "Morning Radio", "r3"),
                           3);
    // Popular, Playlist and Genres share these three entries and differ in the name of the list.
    // The entry types are a folder, an artist and a track.
    return serviceList("Rhapsody", name, name, true,
                       deezerEntry("0", "Top Albums", "r4") + deezerEntry("3", "Mara Field", "r5") +
                           deezerTrack(6, "Northern Line", "Mara Field"),
                       3);
}

// The sub-menus of a service, ids their positions.
std::string subMenus(const std::string &cpname, const char *const *names, int count, int selected)
{
    // The id of a sub-menu is its position in `names`, so the submenuid a client sends back can be
    // used as an index. `selected` is such a position too.
    std::string items;
    for (int i = 0; i < count; ++i)
        items += "<submenuitem text=\"" + escaped(names[i]) + "\" id=\"" + std::to_string(i) + "\"/>";
    return cpm("SubMenu", "<cpname>" + escaped(cpname) + "</cpname><listcount>" + std::to_string(count) +
                              "</listcount><submenu selected_id=\"" + std::to_string(selected) + "\">" + items +
                              "</submenu>");
}

// Qobuz, Wisp Music and Pandora: their sub-menus, ids their positions, and three stations on
// each tab (Pandora's Create Station is empty).
const char *const kQobuzMenus[] = {"Recommendation", "Playlists", "Genres", "Favorites", "Purchases"};
const char *const kWispMenus[] = {"Stations", "My Stations", "Favorites", "History"};
const char *const kPandoraMenus[] = {"Stations", "Create Station"};

std::string stationsServiceRoot(const std::string &cpname, const std::string &root, const std::string &prefix,
                                bool empty)
{
    std::string entries;
    int count = 0;
    for (const char *title : {"Morning Light", "Harbour Lights", "Night Train"}) {
        // Leaves before the first station, so an empty tab ends with no entries and a count of 0.
        if (empty)
            break;
        // For Qobuz the prefix is "Qobuz-", so the first station has the content id 1 and the
        // media id Qobuz-1.
        const std::string n = std::to_string(++count);
        entries += deezerEntry("2", title, n, {},
                               "<artist>" + escaped(cpname) + "</artist><mediaid>" + prefix + n + "</mediaid>");
    }
    return serviceList(cpname, root, root, true, entries, count);
}

// MelOn and iHeartRadio, signed in (Bugs is signed out): their sub-menus, ids their positions.
const char *const kMelOnMenus[] = {"Latest Music", "MelOn Chart", "DJ MelOns", "My Music", "Search"};
const char *const kIHeartRadioMenus[] = {"Discover", "Favorites", "Search"};

// MelOn's charts on every tab; iHeartRadio's Discover categories and stations, its favourites
// the same stations.
std::string koreanOrIHeartRoot(bool melOn, int menu)
{
    // The four MelOn charts are the same on each tab; just the root and category names change.
    // Their ids run from ml1 to ml4.
    if (melOn) {
        std::string entries;
        int count = 0;
        for (const char *title : {"실시간 차트", "일간 차트", "최신곡", "좋아요"})
            entries += deezerEntry("0", title, "ml" + std::to_string(++count));
        return serviceList("MelOn", kMelOnMenus[menu], kMelOnMenus[menu], true, entries, count);
    }
    std::string entries;
    int count = 0;
    // Discover puts two folders before the stations. The numbering goes on from there, so the
    // first station is ih3 on Discover and ih1 on Favorites.
    if (menu == 0) {
        entries = deezerEntry("0", "Live Radio", "ih-live") + deezerEntry("0", "Create Station", "ih-create");
        count = 2;
    }
    for (const char *title : {"Z100", "KISS FM"}) {
        const std::string n = std::to_string(++count);
        entries += deezerEntry("2", title, "ih" + n, {}, "<artist>iHeartRadio</artist><mediaid>ih-" + n + "</mediaid>");
    }
    return serviceList("iHeartRadio", kIHeartRadioMenus[menu], kIHeartRadioMenus[menu], true, entries, count);
}

// 8tracks, Murfie and JUKE, signed in: their sub-menus (ids their positions) and lists.
const char *const k8tracksMenus[] = {"Home", "Explore", "Search"};
const char *const kMurfieMenus[] = {"Artist", "Albums", "Search"};
const char *const kJukeMenus[] = {"Home", "Search", "MYJUKE", "JUKE World"};

// Ties a service's name to its sub-menus. `count` is the length of `menus`, which is a bare
// pointer and does not know it.
struct MixtapeService
{
    std::string cpname;
    const char *const *menus;
    int count;
};

MixtapeService mixtapeService(const std::string &id)
{
    // Any id other than "4" and "10" gives JUKE. The caller asks for "4", "10" and "8".
    if (id == "4")
        return {"8tracks", k8tracksMenus, 3};
    if (id == "10")
        return {"Murfie", kMurfieMenus, 3};
    return {"JUKE", kJukeMenus, 4};
}

std::string mixtapeTrack(const std::string &prefix, int n, const std::string &title, const std::string &artist)
{
    // The prefix tells the services apart and goes into both ids: "8t-" and 1 give 8t-1 as content
    // id and as media id.
    return deezerEntry("1", title, prefix + std::to_string(n), {},
                       "<artist>" + escaped(artist) + "</artist><mediaid>" + prefix + std::to_string(n) +
                           "</mediaid>");
}

// The root list of a tab (the search sub-menu has none: its list is the first tab's).
std::string mixtapeRoot(const std::string &id, int menu)
{
    const MixtapeService service = mixtapeService(id);
    const std::string root = service.menus[menu];
    std::string entries;
    int count = 0;
    auto add = [&](const std::string &entry) {
        entries += entry;
        ++count;
    };
    // 8tracks has two kinds of tab: Home mixes two folders with two tracks, and its other tab
    // lists mixes as stations of type 2.
    if (id == "4" && menu == 0) {
        add(deezerEntry("0", "Favorite Tracks", "fav"));
        add(deezerEntry("0", "Collections", "col"));
        add(mixtapeTrack("8t-", 1, "Harbour Lights", "Mara Field"));
        add(mixtapeTrack("8t-", 2, "Night Train", "The Quiet Hours"));
    } else if (id == "4") {
        for (const char *title : {"Late Night Jazz", "Sunday Morning", "Road Trip"})
            add(deezerEntry("2", title, std::string("mix-") + title, {}, "<artist>8tracks</artist>"));
    } else if (id == "10") {
        const bool artists = menu == 0;
        const char *const artistTitles[] = {"Mara Field", "The Quiet Hours"};
        const char *const albumTitles[] = {"Blue Hour", "Paper Boats"};
        // The two tables must keep the same length. The conditional then yields an array the loop
        // can walk; with different lengths both would turn into plain pointers and the loop would
        // not compile.
        for (const char *title : artists ? artistTitles : albumTitles)
            add(deezerEntry("0", title, std::string("mf-") + title, {},
                            std::string("<artist>") + (artists ? "Artist" : "Mara Field") + "</artist>"));
    } else if (menu == 0) {
        add(deezerEntry("0", "Track Charts", "charts"));
        add(deezerEntry("7", "Summer Hits", "summer"));
        add(deezerEntry("4", "Blue Hour", "blue", {}, "<artist>Mara Field</artist>"));
    } else {
        // MYJUKE, number 2, shows its entries as type 7; JUKE World shows the same titles as type
        // 2, which is used for stations.
        for (const char *title : {"Morning Radio", "K-Pop Hits"})
            add(deezerEntry(menu == 2 ? "7" : "2", title, std::string("jk-") + title));
    }
    return serviceList(service.cpname, root, root, true, entries, count);
}

// What a folder of those services holds: tracks.
std::string mixtapeFolder(const std::string &id, int menu, const std::string &folder)
{
    const MixtapeService service = mixtapeService(id);
    // Two folder ids are shorthand for a title and are translated for the header. Any other id is
    // shown as it is.
    const std::string category = folder == "fav" ? "Favorite Tracks" : folder == "charts" ? "Track Charts" : folder;
    std::string entries;
    int count = 0;
    for (const char *title : {"Harbour Lights", "Low Tide", "Glass Garden"})
        entries += mixtapeTrack(service.cpname + "-", ++count, title, "Mara Field");
    return serviceList(service.cpname, service.menus[menu], category, false, entries, count);
}

// Amazon, signed in: its sub-menus in another order than the tabs, with ids unlike their
// positions; alphabetic albums and artists, playlists, songs and genres; a search that finds what
// holds its text (nothing found: the no-results answer, code 63).
const char *const kAmazonMenus[] = {"Songs", "Albums", "Playlists", "Genres", "Artists"};
// Paired with kAmazonMenus by position: "204" belongs to Genres. Both tables must be reordered
// together, and a client has to send the id it was given, since a position is not accepted.
const char *const kAmazonMenuIds[] = {"201", "202", "203", "204", "205"};
// The place of a title in these tables is part of its folder id, so inserting one in the middle
// shifts the ids of those after it.
const char *const kAmazonAlbums[] = {"Abbey Lane", "A Bright Morning", "Autumn Leaves", "The Blue Hour",
                                     "Broken Clocks", "Coastline", "The Copper Road", "Dawn Chorus"};
const char *const kAmazonArtists[] = {"The Ash Trees", "Avery Lane", "Bluebell Choir", "A Cloud Parade",
                                      "Corvid", "Dune Sisters"};
const char *const kAmazonSongs[] = {"Harbour Lights", "Morning Light", "Northern Line", "Paper Boats", "Quiet Roads"};

std::string amazonEntry(const std::string &type, const std::string &title, const std::string &id,
                        const std::string &count, const std::string &artist = {})
{
    // The song count travels in the album element. A folder entry has no mediaid, which sets it
    // apart from the songs of amazonSong.
    return "<menuitem type=\"" + type + "\"><title>" + escaped(title) + "</title><contentid>" + id +
           "</contentid><artist>" + escaped(artist) + "</artist><album>" + count + "</album></menuitem>";
}

std::string amazonSong(int n, const std::string &title)
{
    // The number appears in two forms: song 3 has the content id az-s3 and the media id az-3.
    const std::string id = std::to_string(n);
    return "<menuitem type=\"2\"><title>" + escaped(title) + "</title><contentid>az-s" + id +
           "</contentid><artist>Mara Field</artist><album>Blue Hour</album><mediaid>az-" + id +
           "</mediaid><tracklength>214</tracklength></menuitem>";
}

const char *const kAmazonPlaylists[] = {"Road Trip", "Sunday Morning", "Workout"};
const char *const kAmazonGenres[] = {"Classical", "Folk", "Jazz", "Rock"};

// A tab's folders: their entry type, id prefix and titles (none for Songs). An entry's id is its
// prefix and its place in the whole list, so a search result opens as the same folder.
struct AmazonFolders
{
    const char *type;
    const char *prefix;
    const char *const *titles;
    int count;
};

// Songs is the tab without folders. It falls through to the last line, and amazonEntries reads the
// null titles as the sign to list songs instead. The counts come from the tables, so they follow
// when a title is added.
AmazonFolders amazonFolders(const std::string &menu)
{
    if (menu == "Albums")
        return {"4", "az-al", kAmazonAlbums, int(std::size(kAmazonAlbums))};
    if (menu == "Artists")
        return {"3", "az-ar", kAmazonArtists, int(std::size(kAmazonArtists))};
    if (menu == "Playlists")
        return {"7", "az-pl", kAmazonPlaylists, int(std::size(kAmazonPlaylists))};
    if (menu == "Genres")
        return {"8", "az-g", kAmazonGenres, int(std::size(kAmazonGenres))};
    return {"", "", nullptr, 0};
}

// The song count a folder's entry gives, by its place.
std::string amazonSongCount(const std::string &menu, int place)
{
    // Varies the numbers without a table: album place 4 gives 4 % 3 + 1 = 2 songs, and playlist
    // place 2 gives 2 * 5 + 1 = 11.
    if (menu == "Albums")
        return std::to_string(place % 3 + 1);
    if (menu == "Artists")
        return std::to_string(place + 2);
    if (menu == "Playlists")
        return std::to_string(place * 5 + 1);
    return std::to_string(place + 10);
}

// The entries of a tab whose titles hold `text` (any when empty), and their count.
std::pair<std::string, int> amazonEntries(int menu, const std::string &text)
{
    // Compares lower-case copies, byte by byte. An empty text is found at position 0 of any title,
    // which is how amazonRoot gets the whole tab.
    const auto holds = [&text](const std::string &title) {
        std::string lower = title, wanted = text;
        // The cast matters: std::tolower is undefined for a negative value, which a plain char
        // above 127 may be.
        for (char &c : lower)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        for (char &c : wanted)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        return lower.find(wanted) != std::string::npos;
    };
    std::string entries;
    int count = 0;
    const std::string name = kAmazonMenus[menu];
    const AmazonFolders folders = amazonFolders(name);
    if (folders.titles) {
        for (int place = 0; place < folders.count; ++place) {
            if (!holds(folders.titles[place]))
                continue;
            // The id uses the place in the whole table and not in the result. Searching the albums
            // for "blue" gives one entry, The Blue Hour, still with its id az-al3, so
            // amazonFolderTitle can find it.
            entries += amazonEntry(folders.type, folders.titles[place], folders.prefix + std::to_string(place),
                                   amazonSongCount(name, place), name == "Albums" ? "Mara Field" : "");
            ++count;
        }
    } else {
        // Songs have no folder to open, and their numbers count the matches: for the whole tab
        // they run from 1 to 5.
        for (const char *title : kAmazonSongs)
            if (holds(title))
                entries += amazonSong(++count, title);
    }
    return {entries, count};
}

// The title of the folder of that id, as its entry names it; the id itself when none has it.
std::string amazonFolderTitle(const std::string &id)
{
    // Rebuilds the id of each folder and compares it, so no second table is needed. The prefixes
    // differ between the tabs, so an id fits one folder at most; Songs has a count of 0 and is
    // passed over.
    for (const char *menu : kAmazonMenus) {
        const AmazonFolders folders = amazonFolders(menu);
        for (int place = 0; place < folders.count; ++place)
            if (id == folders.prefix + std::to_string(place))
                return folders.titles[place];
    }
    return id;
}

std::string amazonRoot(int menu)
{
    const auto [entries, count] = amazonEntries(menu, {});
    return serviceList("Amazon", kAmazonMenus[menu], kAmazonMenus[menu], true, entries, count);
}

// What an album, artist, playlist or genre holds: songs.
std::string amazonFolder(int menu, const std::string &id)
{
    std::string entries;
    int count = 0;
    // The same five songs whatever the folder; the id affects just the title in the header.
    for (const char *title : kAmazonSongs)
        entries += amazonSong(++count, title);
    // The sub-list's category is the folder's title, as the page's header shows it.
    return serviceList("Amazon", kAmazonMenus[menu], amazonFolderTitle(id), false, entries, count);
}

std::string amazonSearch(const std::string &category, const std::string &text)
{
    int menu = 0;
    // Searches for "album" and "artist" go to their tabs, and any other category is taken as
    // songs.
    const std::string tab = category == "album" ? "Albums" : category == "artist" ? "Artists" : "Songs";
    // The tab is looked up by name because its position differs from the order of the categories:
    // Artists is number 4, Albums number 1.
    for (int i = 0; i < 5; ++i)
        if (tab == kAmazonMenus[i])
            menu = i;
    const auto [entries, count] = amazonEntries(menu, text);
    // Written out in full because cpm marks an answer as "ok", and a search without results has to
    // come back as "ng" with its error code.
    if (count == 0)
        return "<CPM><method>QueryList</method><version>1.0</version><user_identifier></user_identifier>"
               "<response result=\"ng\"><cpname>Amazon</cpname><root>Search</root><searchquery>" + text +
               "</searchquery><errcode>63</errcode></response></CPM>";
    return cpm("QueryList", "<cpname>Amazon</cpname><root>Search</root><category isroot=\"1\">" + tab +
                                "</category><searchquery>" + text + "</searchquery><startindex>0</startindex><listcount>" +
                                std::to_string(count) + "</listcount><totallistcount>" + std::to_string(count) +
                                "</totallistcount><browsemode>0</browsemode><menulist>" + entries + "</menulist>");
}

// The stand-in media server the demo speaker reports: a top level of two folders, one with songs.
const char *const kDemoServerName = "Demo NAS";
// Announced in GetDmsList and expected back as dmsid. Browse and search commands that name another
// server are not answered from here.
const char *const kDemoServerUdn = "uuid:demo-nas";
const char *const kDemoServerSongs[] = {"Morning Light", "Harbour Lights", "Quiet Roads", "Paper Boats", "Late Train"};

// The type is CONTAINER for a folder and AUDIO for a song. `id` comes back as parentid when a
// folder is opened.
std::string demoServerEntry(const std::string &id, const std::string &type, const std::string &title)
{
    return "<music object_id=\"" + id + "\"><type>" + type + "</type><title>" + escaped(title) +
           "</title><artist>Demo Artist</artist></music>";
}

// Shared by browsing and searching, which differ in the method name and the filter. `total` is
// passed in and has to match the entries.
std::string demoServerAnswer(const char *method, const std::string &filter, const std::string &parent, int total,
                             const std::string &entries)
{
    return uic(method, std::string("<device_udn>") + kDemoServerUdn + "</device_udn><filter>" + filter +
                           "</filter><parentid>" + parent + "</parentid><parentid2></parentid2><listtotalcount>" +
                           std::to_string(total) + "</listtotalcount><liststartindex>0</liststartindex><musiclist>" +
                           entries + "</musiclist>");
}

// The top level ("folder" asked as the parent) files under "folder0"; a folder under its id.
std::string demoServerList(const std::string &parent)
{
    // Both names lead to the same two folders, and the answer gives the parent as "0" for either.
    if (parent == "folder" || parent == "0")
        return demoServerAnswer("MusicList", "folder", "0", 2,
                                demoServerEntry("1", "CONTAINER", "Music") + demoServerEntry("2", "CONTAINER", "Podcasts"));
    if (parent == "1") {
        std::string entries = demoServerEntry("11", "CONTAINER", "Albums");
        int n = 0;
        for (const char *title : kDemoServerSongs)
            entries += demoServerEntry("s" + std::to_string(++n), "AUDIO", title);
        // One for the Albums folder on top of the songs: 5 + 1 = 6.
        return demoServerAnswer("MusicList", "folder", "1", n + 1, entries);
    }
    // Podcasts, Albums and any unknown id are folders without content, which is an answer with a
    // total of 0.
    return demoServerAnswer("MusicList", "folder", parent, 0, "");
}

std::string demoServerSearch(const std::string &key, const std::string &text)
{
    std::string entries;
    int n = 0, found = 0;
    for (const char *title : kDemoServerSongs) {
        // Counts the songs passed and not those found, so a hit has the id it has when browsing:
        // "roads" finds Quiet Roads as s3 with a total of 1.
        ++n;
        std::string lower(title);
        for (char &c : lower)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        std::string wanted = text;
        for (char &c : wanted)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        if (lower.find(wanted) != std::string::npos) {
            entries += demoServerEntry("s" + std::to_string(n), "AUDIO", title);
            ++found;
        }
    }
    // The search key is returned as the filter, and the parent stays empty because hits belong to
    // no folder.
    return demoServerAnswer("SearchMusicList", key, "", found, entries);
}

// TuneIn: the speaker's presets and the account's favourites, and a browse tree two levels deep
// (categories, then a folder of stations and a sub-folder), every station playable.
const char *const kTuneInPresets[] = {"Jazz24", "BBC Radio 3", "Radio Paradise"};
const char *const kTuneInFavourites[] = {"KEXP 90.3", "FIP"};

struct TuneInFolder
{
    const char *id;
    const char *title;
    const char *parent; // "" for the root
};
// A flat table that forms a tree through `parent`: jazz-smooth lies in jazz, jazz in music, and
// music at the root. A parent has to be spelled as the id of another row.
const TuneInFolder kTuneInFolders[] = {
    {"local", "Local Radio", ""},  {"music", "Music", ""},      {"talk", "Talk", ""},
    {"sports", "Sports", ""},      {"jazz", "Jazz", "music"},   {"classical", "Classical", "music"},
    {"news", "News", "talk"},      {"jazz-smooth", "Smooth Jazz", "jazz"},
};

std::string tuneInStation(const std::string &id, const std::string &title, const std::string &about)
{
    return "<menuitem type=\"2\"><title>" + escaped(title) + "</title><contentid>" + id + "</contentid><mediaid>s-" + id +
           "</mediaid><description>" + escaped(about) + "</description></menuitem>";
}

std::string tuneInPresetList()
{
    std::string entries;
    // One numbering runs across both tables: the speaker's presets are 0 to 2 and the favourites 3
    // and 4. SetPlayPreset undoes it with the same table sizes, so the order here and there must
    // agree.
    int n = 0;
    // The favourites pass an empty kind; "speaker" marks the presets stored on the speaker itself.
    const auto add = [&](const char *kind, const char *title) {
        const std::string id = std::to_string(n++);
        entries += std::string("<preset><kind>") + kind + "</kind><title>" + escaped(title) + "</title><description>" +
                   escaped(title) + " on TuneIn</description><contentid>" + id + "</contentid><mediaid>p-" + id +
                   "</mediaid></preset>";
    };
    for (const char *title : kTuneInPresets)
        add("speaker", title);
    for (const char *title : kTuneInFavourites)
        add("", title);
    return cpm("PresetList", "<presetlisttype>all</presetlisttype><presetlist>" + entries + "</presetlist>");
}

// The list of folder `id` ("" the root): its sub-folders, then three stations below the root.
std::string tuneInList(const std::string &id)
{
    std::string entries;
    int count = 0;
    std::string title = "Browse";
    // One pass finds both the folder's own title and its children. For "music" that is the title
    // Music with Jazz and Classical; the three stations music-1 to music-3 follow, which makes a
    // count of 5.
    for (const TuneInFolder &folder : kTuneInFolders) {
        if (folder.id == id)
            title = folder.title;
        if (folder.parent == id) {
            entries += std::string("<menuitem type=\"0\"><title>") + folder.title + "</title><contentid>" + folder.id +
                       "</contentid></menuitem>";
            ++count;
        }
    }
    // The root holds its four folders and no station.
    if (!id.empty())
        for (int i = 1; i <= 3; ++i) {
            entries += tuneInStation(id + "-" + std::to_string(i), title + " " + std::to_string(i), title + " radio");
            ++count;
        }
    const std::string c = std::to_string(count);
    return cpm("RadioList", "<cpname>TuneIn</cpname><root>Browse</root><category isroot=\"" +
                                std::string(id.empty() ? "1" : "0") + "\">" + escaped(title) +
                                "</category><startindex>0</startindex><listcount>" + c + "</listcount><totallistcount>" +
                                c + "</totallistcount><browsemode>0</browsemode><menulist>" + entries + "</menulist>");
}

std::string tuneInParent(const std::string &id)
{
    // A top-level folder has the parent "", which is also the answer for an unknown id and for the
    // root itself. Going up therefore stops at the root.
    for (const TuneInFolder &folder : kTuneInFolders)
        if (folder.id == id)
            return folder.parent;
    return {};
}

// A station's details for an alarm, by its content id ("<folder>-<n>"); none for any other id.
std::string tuneInStationData(const std::string &id)
{
    // The last dash is taken because a folder id may hold one itself: "jazz-smooth-2" splits into
    // "jazz-smooth" and "2".
    const size_t dash = id.rfind('-');
    if (dash == std::string::npos)
        return {};
    const std::string folderId = id.substr(0, dash), number = id.substr(dash + 1);
    // The folder has to exist and the number must not be empty. The station address is escaped as
    // a whole, since it contains an ampersand.
    for (const TuneInFolder &folder : kTuneInFolders)
        if (folder.id == folderId && !number.empty())
            return cpm("StationData", "<cpname>TuneIn</cpname><title>" + escaped(std::string(folder.title) + " " + number) +
                                          "</title><description>" + escaped(std::string(folder.title) + " radio") +
                                          "</description><thumbnail>http://10.77.0.1/tunein/" + id +
                                          ".png</thumbnail><stationurl>" +
                                          escaped("http://10.77.0.1/tune?id=s-" + id + "&formats=mp3") + "</stationurl>");
    return {};
}

std::string tuneInRadioInfo(const std::string &title)
{
    // The title is the one part that changes; media id, description and state are the same for any
    // station.
    return cpm("RadioInfo", "<cpname>TuneIn</cpname><mediaid>s-demo</mediaid><title>" + escaped(title) +
                                "</title><description>Live on TuneIn</description><streamtype>station</streamtype>"
                                "<playstatus>play</playstatus>");
}

// The services of the speaker and how they start: signed in as "demo", or signed out.
struct DemoService
{
    const char *id;
    const char *name;
    bool signedIn;
    bool named; // signed in with a user name
};
// The ids of most services are the values SetCpService stores in m_service, such as "21" for
// Tidal. TuneIn and Amazon are chosen with commands of their own, which store their names instead.
const DemoService kDemoServices[] = {
    {"TuneIn", "TuneIn", true, false}, {"Amazon", "Amazon", true, true},     {"21", "Tidal HiFi", true, true},
    {"22", "SiriusXM", false, false},  {"2", "Deezer", true, true},          {"9", "7digital", true, true},
    {"1", "Spotify", true, false},     {"13", "Qobuz", true, true},          {"17", "Wisp Music", false, false},
    {"0", "Pandora", true, true},      {"12", "Rhapsody", true, true},       {"3", "Napster", false, false},
    {"19", "MelOn", true, true},       {"7", "BugsMusic", false, false},     {"5", "iHeartRadio", true, true},
    {"4", "8tracks", true, true},      {"10", "Murfie", true, true},         {"8", "JUKE", true, true},
};

// The seven-band presets every speaker has (their indexes 0-3), with their levels.
struct DemoEqPreset
{
    const char *name;
    // A std::array, so that choosing a preset can copy the seven levels in one assignment.
    std::array<int, 7> levels;
};
// The position is the preset index a client sends, so Jazz is 2. New rows would also need
// kDemoEqFixedPresets to grow.
const DemoEqPreset kDemoEqPresets[] = {
    {"Normal", {0, 0, 0, 0, 0, 0, 0}},
    {"Pop", {-1, 2, 4, 4, 2, -1, -2}},
    {"Jazz", {3, 2, 0, 1, -1, 2, 3}},
    {"Classic", {4, 3, 1, 0, 1, 3, 4}},
};
// Indexes below this are read straight from kDemoEqPresets, so it must not exceed the number of
// rows there.
constexpr int kDemoEqFixedPresets = 4;

// "AA:00:00:00:00:<last byte of the address>"
std::string demoMacOf(const std::string &address)
{
    const size_t dot = address.rfind('.');
    // Reads the part after the last dot, or the whole text when there is none. An address ending
    // in .30 gives 30 and so the last pair 1E; the mask keeps that pair at two digits.
    const int last = std::atoi(address.c_str() + (dot == std::string::npos ? 0 : dot + 1));
    char mac[24];
    std::snprintf(mac, sizeof mac, "AA:00:00:00:00:%02X", last & 0xff);
    return mac;
}

} // namespace

// The options are kept as a copy, since the address and the starting name are needed later. The
// name goes out escaped behind "[LFD]", while m_name keeps the plain text that SetSpkName can
// change.
DemoSpeaker::DemoSpeaker(Options options)
    : m_options(options),
      m_upnp({options.address, options.uuid, "urn:schemas-example-com:device:RemoteControlReceiver:1",
              "[LFD]" + escaped(options.name), options.model, 55000}),
      m_name(options.name)
{
    if (m_options.mac.empty())
        m_options.mac = demoMacOf(m_options.address);
    // The map holds the services that are signed in, so a missing entry means signed out. An empty
    // value means signed in without a user name.
    for (const DemoService &service : kDemoServices)
        if (service.signedIn)
            m_signedIn[service.name] = service.named ? "demo" : "";
    // The handler is set before start opens the channel, so the first command already finds it.
    m_channel.setAnswerHandler([this](const FakeSpeaker::Request &request) { return answer(request); });
}

DemoSpeaker::~DemoSpeaker()
{
    {
        // The flag is set under the mutex that laterLoop holds while it checks it. Set without it,
        // the change could fall between the check and the wait, and the thread would sleep on.
        std::lock_guard lock(m_laterMutex);
        m_stopping = true;
    }
    m_laterChanged.notify_all();
    // Joined before the channel is stopped, because the loop may still be pushing an event through
    // it. Events that are not yet due are dropped.
    if (m_laterThread.joinable())
        m_laterThread.join();
    m_channel.stop();
}

void DemoSpeaker::pushLater(std::chrono::milliseconds delay, std::string body)
{
    std::lock_guard lock(m_laterMutex);
    // The entries are ordered by the moment they are due, so the next one is always at the front,
    // whatever order they were added in.
    m_later.emplace(std::chrono::steady_clock::now() + delay, std::move(body));
    // The thread starts with the first delayed event; a speaker that never delays one runs without
    // it.
    if (!m_laterThread.joinable())
        m_laterThread = std::thread([this] { laterLoop(); });
    // Wakes the loop even when it already waits for a time, because the new event may be due
    // before the one it waits for.
    m_laterChanged.notify_all();
}

void DemoSpeaker::laterLoop()
{
    // Holds the lock except while waiting and while pushing. After each wait it starts over, since
    // the queue may have changed or the speaker may be stopping.
    std::unique_lock lock(m_laterMutex);
    while (!m_stopping) {
        if (m_later.empty()) {
            m_laterChanged.wait(lock);
            continue;
        }
        const auto due = m_later.begin()->first;
        if (std::chrono::steady_clock::now() < due) {
            // Waits for the earliest event, but a notification ends the wait sooner. The next
            // round then looks at the front of the queue afresh.
            m_laterChanged.wait_until(lock, due);
            continue;
        }
        // The body is taken out and its entry erased before the lock is released, since pushLater
        // may change the queue during the push.
        std::string body = std::move(m_later.begin()->second);
        m_later.erase(m_later.begin());
        // The push runs unlocked, so that pushLater, which a command calls while it holds m_mutex,
        // does not have to wait for it.
        lock.unlock();
        m_channel.pushEvent(body);
        lock.lock();
    }
}

void DemoSpeaker::onCommand(std::function<void(const std::string &)> observer)
{
    // The observer is later called with this same mutex held, so it must not call back into
    // methods that lock it, such as volume or mute.
    std::lock_guard lock(m_mutex);
    m_observer = std::move(observer);
}

bool DemoSpeaker::start(std::string &error)
{
    // The UPnP side comes up first and the command channel on 55001 second. Each failure puts its
    // own reason in `error`.
    if (!m_upnp.start()) {
        error = "cannot start the UPnP side on " + m_options.address + " (inside scripts/netns-run --veth?)";
        return false;
    }
    if (!m_channel.start(m_options.address, 55001)) {
        error = "cannot listen on " + m_options.address + ":55001";
        return false;
    }
    return true;
}

int DemoSpeaker::volume() const
{
    // Commands change the volume under the same mutex on their way through answer.
    std::lock_guard lock(m_mutex);
    return m_volume;
}

bool DemoSpeaker::mute() const
{
    std::lock_guard lock(m_mutex);
    return m_mute;
}

void DemoSpeaker::setPeers(std::vector<DemoSpeaker *> peers)
{
    std::lock_guard lock(m_mutex);
    // The speakers are not owned. Their pointers are used when a group is dissolved, so the peers
    // have to live for as long as commands can arrive.
    m_peers = std::move(peers);
}

bool DemoSpeaker::leavesUnanswered(const std::string &command) const
{
    if (m_options.unansweredFile.empty())
        return false;
    // The file is read again for each command, so an edit takes effect while the speaker runs. A
    // file that cannot be opened yields no lines, and the command is answered.
    std::ifstream in(m_options.unansweredFile);
    // A line is either a bare command, for any speaker, or "<name>: <command>" for this one. The
    // match is exact, trailing spaces included, and uses the name from the options, not one set
    // later by SetSpkName.
    for (std::string line; std::getline(in, line);)
        if (line == command || line == m_options.name + ": " + command)
            return true;
    return false;
}

std::vector<std::string> DemoSpeaker::answer(const FakeSpeaker::Request &request)
{
    // Filled by SetUngroup with the subs to tell and worked off once the lock is gone. If a
    // speaker called another while holding its own lock, two of them doing so at once could wait
    // for each other forever.
    std::vector<DemoSpeaker *> ungroup;
    std::vector<std::string> reply;
    {
        std::lock_guard lock(m_mutex);
        // The observer hears of a command before the check below, so unanswered ones are reported
        // too.
        if (m_observer)
            m_observer(request.text);
        // An empty list of replies is how a command stays unanswered.
        if (leavesUnanswered(request.name))
            return {};
        reply = answerLocked(request, ungroup);
    }
    // Outside the lock: a sub takes its own.
    for (DemoSpeaker *sub : ungroup)
        sub->ungroupedByMain();
    return reply;
}

void DemoSpeaker::ungroupedByMain()
{
    {
        // The group fields change together under the lock, so a GetMainInfo sees either the group
        // or none. The event is pushed after the lock is released.
        std::lock_guard lock(m_mutex);
        m_groupType = "N";
        m_groupName.clear();
        m_groupMainIp.clear();
        m_groupMainMac.clear();
        m_groupSize = 0;
        m_channelType.clear();
    }
    m_channel.pushEvent(uic("Ungroup", ""));
}

std::string DemoSpeaker::mainInfo() const
{
    // Expects m_mutex to be held. The mode is avsync when the speaker has a channel type, as in a
    // stereo pair or a surround group, and aasync otherwise.
    std::string info = std::string("<party>off</party><groupmode>") + (m_channelType.empty() ? "aasync" : "avsync") +
                       "</groupmode><spkmacaddr>" + m_options.mac + "</spkmacaddr><grouptype>" + m_groupType + "</grouptype>";
    // A speaker outside a group has the type N and reports no size. The address of the main
    // speaker is added for a sub, type S, alone.
    if (m_groupType != "N")
        info += "<groupspknum>" + std::to_string(m_groupSize) + "</groupspknum>";
    if (m_groupType == "S")
        info += "<groupmainip>" + m_groupMainIp + "</groupmainip><groupmainmacaddr>" + m_groupMainMac +
                "</groupmainmacaddr>";
    if (!m_channelType.empty())
        info += "<channeltype>" + m_channelType + "</channeltype><channelvolume>0</channelvolume>";
    return uic("MainInfo", info);
}

std::string DemoSpeaker::cpList() const
{
    std::string list;
    for (const DemoService &service : kDemoServices) {
        // The service name is the key, so a sign-in must name the service exactly as kDemoServices
        // does to show up here.
        const auto in = m_signedIn.find(service.name);
        list += std::string("<cp><cpid>") + service.id + "</cpid><signinstatus>" +
                (in == m_signedIn.end() ? "0" : "1") + "</signinstatus><cpname>" + service.name +
                "</cpname><username>" + escaped(in == m_signedIn.end() ? std::string() : in->second) +
                "</username></cp>";
    }
    return cpm("CpList", "<listtotalcount>" + std::to_string(std::size(kDemoServices)) + "</listtotalcount><cplist>" +
                             list + "</cplist>");
}

std::string DemoSpeaker::signInAnswer(const std::string &command, const std::string &cpname, const std::string &user,
                                      const std::string &password)
{
    // Signing out answers with success whether or not the service was signed in, because erasing a
    // missing key does nothing.
    if (command == "SetSignOut") {
        m_signedIn.erase(cpname);
        return cpm("SignOutStatus", "<cpname>" + escaped(cpname) + "</cpname><signoutstatus>1</signoutstatus>");
    }
    // One fixed pair of name and password is accepted, for any service name. On success the name
    // is stored and appears in the next service list.
    if (user == "demo" && password == "demo") {
        m_signedIn[cpname] = user;
        return cpm("SignInStatus", "<cpname>" + escaped(cpname) + "</cpname><signinstatus>1</signinstatus><username>" +
                                       escaped(user) + "</username>");
    }
    // A refusal leaves m_signedIn as it was, so an earlier sign-in stays in force. It is written
    // in full because its result is "ng".
    return "<CPM><method>SignInStatus</method><version>1.0</version><user_identifier></user_identifier>"
           "<response result=\"ng\"><cpname>" + escaped(cpname) + "</cpname><errcode>5</errcode>"
           "<errmessage>The user name or password is not correct.</errmessage></response></CPM>";
}

std::string DemoSpeaker::eqAnswer(const char *method, bool withName) const
{
    std::string values = "<presetindex>" + std::to_string(m_eqPreset) + "</presetindex>";
    if (withName)
        values += "<presetname>" + escaped(m_eqPresetName) + "</presetname>";
    // The tags count from 1 and the levels from 0, so eqvalue1 holds m_eqLevels[0] and eqvalue7
    // holds m_eqLevels[6].
    for (int i = 0; i < 7; ++i)
        values += "<eqvalue" + std::to_string(i + 1) + ">" + std::to_string(m_eqLevels[size_t(i)]) + "</eqvalue" +
                  std::to_string(i + 1) + ">";
    return uic(method, values);
}

std::string DemoSpeaker::alarmList() const
{
    // Expects m_mutex to be held. Hour, minute, week and volume go back as the texts they arrived
    // as; title, description, picture and station address are escaped because they may hold an
    // ampersand or brackets.
    std::string list;
    for (const auto &[index, alarm] : m_alarms)
        list += "<alarm index=\"" + std::to_string(index) + "\"><hour>" + alarm.hour + "</hour><min>" + alarm.min +
                "</min><week>" + alarm.week + "</week><volume>" + alarm.volume + "</volume><title>" +
                escaped(alarm.title) + "</title><description>" + escaped(alarm.description) + "</description><thumbnail>" +
                escaped(alarm.thumbnail) + "</thumbnail><stationurl>" + escaped(alarm.stationurl) +
                "</stationurl><set>" + (alarm.on ? "on" : "off") + "</set></alarm>";
    return uic("AllAlarmInfo", "<totalindexcount>" + std::to_string(m_alarms.size()) + "</totalindexcount><alarmList>" +
                                   list + "</alarmList>");
}

// Groups, TuneIn, the equaliser, the sleep timer and the alarms.
std::vector<std::string> DemoSpeaker::settingsAnswer(const FakeSpeaker::Request &request,
                                                     std::vector<DemoSpeaker *> &after)
{
    // Runs with m_mutex held. An empty result means the command is not one of these, and
    // answerLocked goes on to try its own; `after` collects speakers to be told once the lock is
    // released.
    const std::string &n = request.name;
    const std::string &t = request.text;
    if (n == "GetMainInfo")
        return {mainInfo()};
    // A stereo pair or a surround group: as the others, each speaker with its place.
    if (n == "SetMultichGroupMain") {
        m_groupType = "M";
        m_groupName = param(t, "name");
        m_groupSize = std::atoi(param(t, "spknum").c_str());
        m_channelType = param(t, "channeltype");
        // Kept so that SetUngroup can find the subs again. The answer reports how many addresses
        // the command named.
        m_groupSubs = subSpeakerAddresses(t);
        return {uic("MultichGroup", "<spknum>" + std::to_string(m_groupSize) + "</spknum><grouptype>M</grouptype>"
                                    "<groupname>" + escaped(m_groupName) + "</groupname><subspklistcount>" +
                                    std::to_string(m_groupSubs.size()) + "</subspklistcount><channeltype>" +
                                    escaped(m_channelType) + "</channeltype><channelvolume>0</channelvolume>")};
    }
    if (n == "SetMultichGroupSub") {
        m_groupType = "S";
        m_groupName = param(t, "name");
        m_groupSize = std::atoi(param(t, "spknum").c_str());
        // A sub remembers its main's address and MAC, which mainInfo gives out for as long as the
        // type is S.
        m_groupMainIp = param(t, "mainspkip");
        m_groupMainMac = param(t, "mainspkmacaddr");
        m_channelType = param(t, "channeltype");
        return {uic("MultichGroup", "<spknum>" + std::to_string(m_groupSize) + "</spknum><grouptype>S</grouptype>"
                                    "<groupmainip>" + m_groupMainIp + "</groupmainip><groupmainmacaddr>" +
                                    m_groupMainMac + "</groupmainmacaddr><channeltype>" + escaped(m_channelType) +
                                    "</channeltype><channelvolume>0</channelvolume>")};
    }
    if (n == "SetMultispkGroupMain") {
        m_groupType = "M";
        m_groupName = param(t, "name");
        m_groupSize = std::atoi(param(t, "spknum").c_str());
        m_groupSubs = subSpeakerAddresses(t);
        // The one command here with two replies: the start event goes ahead of the group's own
        // answer.
        return {uic("MultispkGroupStartEvent", ""),
                uic("MultispkGroup", "<spknum>" + std::to_string(m_groupSize) + "</spknum><grouptype>M</grouptype>"
                                     "<groupname>" + escaped(m_groupName) + "</groupname><subspklistcount>" +
                                     std::to_string(m_groupSubs.size()) + "</subspklistcount>")};
    }
    if (n == "SetMultispkGroupSub") {
        m_groupType = "S";
        m_groupName = param(t, "name");
        m_groupSize = std::atoi(param(t, "spknum").c_str());
        m_groupMainIp = param(t, "mainspkip");
        m_groupMainMac = param(t, "mainspkmacaddr");
        return {uic("MultispkGroup", "<spknum>" + std::to_string(m_groupSize) + "</spknum><grouptype>S</grouptype>"
                                     "<groupmainip>" + m_groupMainIp + "</groupmainip><groupmainmacaddr>" +
                                     m_groupMainMac + "</groupmainmacaddr>")};
    }
    if (n == "SetUngroup") {
        // Only a main speaker passes the ungrouping on. The peers are matched by address and have
        // to be collected before m_groupSubs is cleared below; their own state changes later, in
        // ungroupedByMain.
        if (m_groupType == "M")
            for (DemoSpeaker *peer : m_peers)
                if (std::find(m_groupSubs.begin(), m_groupSubs.end(), peer->m_options.address) != m_groupSubs.end())
                    after.push_back(peer);
        m_groupType = "N";
        m_groupName.clear();
        m_groupSubs.clear();
        m_groupSize = 0;
        m_channelType.clear();
        return {uic("Ungroup", "")};
    }
    if (n == "GetGroupName" || n == "SetGroupName") {
        // Setting and asking share the answer, so a client sees the stored value either way.
        // Without a group name the speaker's own name is given.
        if (n == "SetGroupName")
            m_groupName = param(t, "groupname");
        return {uic("GroupName", "<groupname>" + escaped(m_groupName.empty() ? m_name : m_groupName) + "</groupname>")};
    }
    // TuneIn.
    if (n == "GetPresetList")
        return {tuneInPresetList()};
    if (n == "BrowseMainTuneIn") {
        // An empty folder id stands for the root of the tree.
        m_tuneInFolder.clear();
        return {tuneInList({})};
    }
    if (n == "GetSelectRadioListTuneIn") {
        // The folder is remembered because going up and asking for the current list do not name
        // one.
        m_tuneInFolder = param(t, "contentid");
        return {tuneInList(m_tuneInFolder)};
    }
    if (n == "GetStationData") {
        // Gives details for ids of the form "<folder>-<n>"; other ids leave the command without a
        // reply.
        if (std::string data = tuneInStationData(param(t, "contentid")); !data.empty())
            return {data};
        return {};
    }
    if (n == "GetUpperRadioListTuneIn") {
        m_tuneInFolder = tuneInParent(m_tuneInFolder);
        return {tuneInList(m_tuneInFolder)};
    }
    // Other services use the same command name, so this branch also needs TuneIn to be current.
    // Otherwise the command passes on to answerLocked.
    if (n == "GetCurrentRadioList" && m_service == "TuneIn")
        return {tuneInList(m_tuneInFolder)};
    if (n == "SetPlayPreset" || (n == "SetPlaySelect" && m_service == "TuneIn")) {
        const std::string id = param(t, "contentid");
        std::string title = "TuneIn station " + id;
        const int preset = std::atoi(id.c_str());
        // Presets have purely numeric ids. The check is needed because std::atoi reads "jazz-1" as
        // 0, which would name the first preset. For id 4 the favourites' index is 4 - 3 = 1, which
        // is FIP.
        if (n == "SetPlayPreset" && id.find_first_not_of("0123456789") == std::string::npos && !id.empty()) {
            if (preset < int(std::size(kTuneInPresets)))
                title = kTuneInPresets[preset];
            else if (preset - int(std::size(kTuneInPresets)) < int(std::size(kTuneInFavourites)))
                title = kTuneInFavourites[preset - std::size(kTuneInPresets)];
        }
        // Playing a preset makes TuneIn the current service, so later list and play commands are
        // read as TuneIn's.
        m_service = "TuneIn";
        return {tuneInRadioInfo(title)};
    }
    // The seven-band equaliser.
    if (n == "Get7BandEQList") {
        std::string presets;
        // The fixed presets take the indexes 0 to 3 from their position; the custom ones follow
        // with the index they were added under. The answer gives the number of both together and
        // the number of fixed ones.
        int index = 0;
        for (const DemoEqPreset &preset : kDemoEqPresets)
            presets += "<preset><presetindex>" + std::to_string(index++) + "</presetindex><presetname>" + preset.name +
                       "</presetname></preset>";
        for (const auto &[custom, name] : m_eqCustom)
            presets += "<preset><presetindex>" + std::to_string(custom) + "</presetindex><presetname>" + escaped(name) +
                       "</presetname></preset>";
        return {uic("7BandEQList", "<listcount>" + std::to_string(kDemoEqFixedPresets + int(m_eqCustom.size())) +
                                       "</listcount><presetlistcount>" + std::to_string(kDemoEqFixedPresets) +
                                       "</presetlistcount><presetlist>" + presets + "</presetlist>")};
    }
    // Bass, treble, balance and DRC: each answered with the value it took.
    if (n == "SetEQBass" || n == "SetEQTreble" || n == "SetEQBalance") {
        // Cuts "SetEQ" off the command. SetEQBass gives "Bass", and in lower case "eqbass", which
        // is both the parameter's name and the element of the answer.
        const std::string tone = n.substr(5); // "Bass", "Treble", "Balance"
        std::string tag = "eq" + tone;
        std::transform(tag.begin(), tag.end(), tag.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        // A reference to the chosen member, so the assignment below stores the value in the
        // speaker.
        int &value = tone == "Bass" ? m_bass : tone == "Treble" ? m_treble : m_balance;
        value = std::atoi(param(t, tag).c_str());
        return {uic("EQ" + tone, "<" + tag + ">" + std::to_string(value) + "</" + tag + ">")};
    }
    if (n == "SetEQDrc") {
        m_drc = param(t, "eqdrc") == "on";
        return {uic("EQDrc", std::string("<eqdrc>") + (m_drc ? "on" : "off") + "</eqdrc>")};
    }
    if (n == "GetCurrentEQMode")
        return {eqAnswer("CurrentEQMode", true)};
    // Choosing a preset stores its index first; resetting works on the one already current. An
    // index that is neither fixed nor custom leaves name and levels untouched.
    if (n == "Set7bandEQMode" || n == "Reset7bandEQValue") {
        if (n == "Set7bandEQMode")
            m_eqPreset = std::atoi(param(t, "presetindex").c_str());
        if (m_eqPreset >= 0 && m_eqPreset < kDemoEqFixedPresets) {
            m_eqPresetName = kDemoEqPresets[m_eqPreset].name;
            m_eqLevels = kDemoEqPresets[m_eqPreset].levels;
        } else if (m_eqCustom.count(m_eqPreset)) {
            m_eqPresetName = m_eqCustom[m_eqPreset];
            if (n == "Reset7bandEQValue")
                m_eqLevels = {};
        }
        return {n == "Set7bandEQMode" ? eqAnswer("7bandEQMode", true) : eqAnswer("Reset7bandEQValue", false)};
    }
    if (n == "Set7bandEQValue") {
        // A level missing from the command becomes 0, since param then gives an empty text.
        m_eqPreset = std::atoi(param(t, "presetindex").c_str());
        for (int i = 0; i < 7; ++i)
            m_eqLevels[size_t(i)] = std::atoi(param(t, "eqvalue" + std::to_string(i + 1)).c_str());
        return {eqAnswer("7bandEQValue", false)};
    }
    if (n == "AddCustomEQMode") {
        // Adding a custom preset also makes it the current one. Using an index again replaces the
        // name stored there.
        m_eqPreset = std::atoi(param(t, "presetindex").c_str());
        m_eqPresetName = param(t, "presetname");
        m_eqCustom[m_eqPreset] = m_eqPresetName;
        return {uic("AddCustomEQMode", "<presetindex>" + std::to_string(m_eqPreset) + "</presetindex><presetname>" +
                                           escaped(m_eqPresetName) + "</presetname>")};
    }
    if (n == "DelCustomEQMode") {
        const int index = std::atoi(param(t, "presetindex").c_str());
        m_eqCustom.erase(index);
        return {uic("DelCustomEQMode", "<presetindex>" + std::to_string(index) + "</presetindex>")};
    }
    if (n == "Cancel7bandEQMode")
        return {uic("Cancel7bandEQMode", "")};
    // Network status: the home network, its level changing from one stand-in to the next.
    if (n == "GetApInfo") {
        // The signal level comes from the length of the name and lies between 1 and 4: a name of
        // six characters gives 1 + 6 % 4 = 3.
        const std::string level = std::to_string(1 + m_name.size() % 4);
        return {uic("ApInfo", "<ssid>Demo Home</ssid><ch>6</ch><connectiontype>wireless</connectiontype><rssi>" + level +
                                  "</rssi>")};
    }
    // Sleep timer.
    if (n == "GetSleepTimer" || n == "SetSleepTimer") {
        if (n == "SetSleepTimer") {
            m_sleepOption = param(t, "option");
            m_sleepSeconds = std::atol(param(t, "sleeptime").c_str());
            // A time of 0 switches the timer off whatever option was sent, and so does a command
            // without a time.
            if (m_sleepSeconds == 0)
                m_sleepOption = "off";
        }
        return {uic("SleepTime", "<sleepoption>" + escaped(m_sleepOption) + "</sleepoption><sleeptime>" +
                                     std::to_string(m_sleepSeconds) + "</sleeptime>")};
    }
    // Alarms.
    if (n == "GetAlarmInfo")
        return {alarmList()};
    if (n == "SetAlarmInfo") {
        const int index = std::atoi(param(t, "index").c_str());
        // Filled by position, so the order here must match the order of the members of Alarm.
        // Storing under an index that is in use replaces that alarm.
        Alarm alarm{param(t, "hour"),      param(t, "min"),       param(t, "week"),      param(t, "volume"),
                    param(t, "title"),     param(t, "description"), param(t, "thumbnail"), param(t, "stationurl")};
        m_alarms[index] = alarm;
        return {uic("AlarmInfo", "<index>" + std::to_string(index) + "</index><hour>" + alarm.hour + "</hour><min>" +
                                     alarm.min + "</min><week>" + alarm.week + "</week><volume>" + alarm.volume +
                                     "</volume><title>" + alarm.title + "</title><description>" + alarm.description +
                                     "</description><thumbnail>" + alarm.thumbnail + "</thumbnail><stationurl>" +
                                     alarm.stationurl + "</stationurl><alarm>on</alarm>")};
    }
    if (n == "SetAlarmOnOff") {
        const int index = std::atoi(param(t, "index").c_str());
        const bool on = param(t, "alarm") == "on";
        // The check keeps operator[] from creating an empty alarm for an unknown index. The answer
        // repeats the request in either case.
        if (m_alarms.count(index))
            m_alarms[index].on = on;
        return {uic("AlarmOnOff", std::string("<alarm>") + (on ? "on" : "off") + "</alarm><index>" +
                                      std::to_string(index) + "</index>")};
    }
    if (n == "DelAlarm") {
        // Each of the three slots is named, or "-1".
        std::string indexes;
        for (int i = 1; i <= 3; ++i) {
            const std::string index = param(t, "index" + std::to_string(i));
            // An unused slot is skipped, so with the slots 2, -1 and 5 the alarms 2 and 5 are
            // deleted and listed in the answer.
            if (index.empty() || index == "-1")
                continue;
            m_alarms.erase(std::atoi(index.c_str()));
            indexes += "<index>" + index + "</index>";
        }
        return {uic("DelAlarm", indexes)};
    }
    return {};
}

std::vector<std::string> DemoSpeaker::answerLocked(const FakeSpeaker::Request &request, std::vector<DemoSpeaker *> &after)
{
    const std::string &n = request.name;
    // Settings come first. A reply from there ends the matter; an empty one lets the command run
    // on through the checks below.
    if (std::vector<std::string> reply = settingsAnswer(request, after); !reply.empty())
        return reply;
    if (n == "GetSpkName" || n == "SetSpkName") {
        if (n == "SetSpkName")
            m_name = param(request.text, "spkname");
        // The name goes out in CDATA and so needs no escaping.
        return {uic("SpkName", "<spkname>" + cdata(m_name) + "</spkname>")};
    }
    if (n == "GetVolume" || n == "SetVolume") {
        // The number is stored as sent, without a limit, and the answer reports it back.
        if (n == "SetVolume")
            m_volume = std::atoi(param(request.text, "volume").c_str());
        return {uic("VolumeLevel", "<volume>" + std::to_string(m_volume) + "</volume>")};
    }
    if (n == "GetMute" || n == "SetMute") {
        if (n == "SetMute")
            m_mute = param(request.text, "mute") == "on";
        return {uic("MuteStatus", std::string("<mute>") + (m_mute ? "on" : "off") + "</mute>")};
    }
    if (n == "GetFunc" || n == "SetFunc") {
        // A command without a function keeps the current input, which the answer then reports.
        if (n == "SetFunc" && !param(request.text, "function").empty())
            m_function = param(request.text, "function");
        // A USB stick with songs sits in it; every other input has nothing to play.
        return {uic("CurrentFunc", "<function>" + m_function + "</function><submode>dlna</submode><connection>" +
                                       (m_function == "usb" ? "on" : "nofile") + "</connection><devicename></devicename>")};
    }
    if (n == "GetSoftwareVersion")
        return {uic("SoftwareVersion", "<version>demo-1.0</version><displayversion>1.0</displayversion>")};
    if (n == "GetCpList")
        return {cpList()};
    if (n == "SetSignIn" || n == "SetSignOut")
        return {signInAnswer(n, param(request.text, "cpname"), param(request.text, "username"),
                             param(request.text, "password"))};
    // Tidal, signed in: its sub-menus, each tab's list, and the folders below it.
    if (n == "SetCpService") {
        // Sends no reply. The stored id decides which block below reads the following sub-menu and
        // list commands, whose names the services share.
        m_service = param(request.text, "cpservice_id");
        return {};
    }
    if (n == "SetSelectRadio") {
        m_service = "TuneIn";
        return {};
    }
    // Amazon has a command of its own, so the name is stored in place of a numeric id.
    if (n == "SetSelectAmazonCP") {
        m_service = "Amazon";
        return {};
    }
    // Commands that a service block does not know, such as playback control, leave it and reach
    // the common ones further down.
    if (m_service == "21") {
        if (n == "GetCpSubMenu") {
            std::string items;
            for (int i = 0; i < 6; ++i)
                items += "<submenuitem text=\"" + escaped(kTidalMenus[i]) + "\" id=\"" + std::to_string(i) + "\"/>";
            return {cpm("SubMenu", "<cpname>Tidal HiFi</cpname><listcount>6</listcount><submenu selected_id=\"" +
                                       std::to_string(m_tidalMenu) + "\">" + items + "</submenu>")};
        }
        if (n == "SetSelectCpSubMenu") {
            const int menu = std::atoi(param(request.text, "submenuid").c_str());
            // The number is used as an index into kTidalMenus, so anything outside 0 to 5 becomes
            // the first tab.
            m_tidalMenu = menu >= 0 && menu < 6 ? menu : 0;
            return {tidalRoot(m_tidalMenu)};
        }
        // The open folder is not remembered. Both commands give the list of the tab, which is also
        // where going up from a folder leads.
        if (n == "GetCurrentRadioList" || n == "GetUpperRadioList")
            return {tidalRoot(m_tidalMenu)};
        if (n == "GetSelectRadioList")
            return {tidalFolder(m_tidalMenu, param(request.text, "contentid"))};
    }
    // Deezer, signed in: a sectioned What's Hot, the My library categories, Radio stations.
    if (m_service == "2") {
        if (n == "GetCpSubMenu")
            return {subMenus("Deezer", kDeezerMenus, 4, m_deezerMenu)};
        if (n == "SetSelectCpSubMenu") {
            const int menu = std::atoi(param(request.text, "submenuid").c_str());
            // Number 2 is Search, which has no list, so it falls back to the first tab like a
            // number out of range.
            m_deezerMenu = menu >= 0 && menu < 4 && menu != 2 ? menu : 0;
            return {deezerRoot(m_deezerMenu)};
        }
        if (n == "GetCurrentRadioList" || n == "GetUpperRadioList")
            return {deezerRoot(m_deezerMenu)};
        if (n == "GetSelectRadioList")
            return {deezerFolder(m_deezerMenu, param(request.text, "contentid"))};
    }
    // 7digital, signed in: Your Music with its collection and an empty playlists list; Store.
    if (m_service == "9") {
        if (n == "GetCpSubMenu")
            return {subMenus("7digital", kSevenDigitalMenus, 2, m_sevenDigitalMenu)};
        if (n == "SetSelectCpSubMenu") {
            const int menu = std::atoi(param(request.text, "submenuid").c_str());
            // With two tabs, anything but 1 means the first.
            m_sevenDigitalMenu = menu == 1 ? 1 : 0;
            return {sevenDigitalRoot(m_sevenDigitalMenu)};
        }
        if (n == "GetCurrentRadioList" || n == "GetUpperRadioList")
            return {sevenDigitalRoot(m_sevenDigitalMenu)};
        if (n == "GetSelectRadioList")
            return {sevenDigitalFolder(param(request.text, "contentid"))};
    }
    // Qobuz and Pandora signed in, Wisp Music (no sign-in gate) signed out.
    if (m_service == "13" || m_service == "17" || m_service == "0") {
        const bool qobuz = m_service == "13";
        const bool wisp = m_service == "17";
        const char *const *menus = qobuz ? kQobuzMenus : wisp ? kWispMenus : kPandoraMenus;
        const int count = qobuz ? 5 : wisp ? 4 : 2;
        const std::string cpname = qobuz ? "Qobuz" : wisp ? "Wisp Music" : "Pandora";
        if (n == "GetCpSubMenu")
            return {subMenus(cpname, menus, count, m_stationsMenu < count ? m_stationsMenu : 0)};
        if (n == "SetSelectCpSubMenu") {
            const int menu = std::atoi(param(request.text, "submenuid").c_str());
            m_stationsMenu = menu >= 0 && menu < count ? menu : 0;
        }
        // A new choice and a plain request meet here, so both give the list of the tab that is now
        // stored.
        if (n == "SetSelectCpSubMenu" || n == "GetCurrentRadioList" || n == "GetUpperRadioList") {
            const int menu = m_stationsMenu < count ? m_stationsMenu : 0;
            // Pandora's lists carry the service name as root on both tabs. Its second tab, Create
            // Station, is the empty one.
            const std::string root = qobuz || wisp ? menus[menu] : "Pandora";
            return {stationsServiceRoot(cpname, root, cpname + "-", !qobuz && !wisp && menu == 1)};
        }
    }
    // Rhapsody, signed in: New, Popular, Playlist and Genres lists (Search has no tab).
    if (m_service == "12") {
        if (n == "GetCpSubMenu")
            return {subMenus("Rhapsody", kRhapsodyMenus, 5, m_rhapsodyMenu)};
        if (n == "SetSelectCpSubMenu") {
            const int menu = std::atoi(param(request.text, "submenuid").c_str());
            // Search, number 2, has no list here either, so it becomes the first tab.
            m_rhapsodyMenu = menu >= 0 && menu < 5 && menu != 2 ? menu : 0;
            return {rhapsodyRoot(m_rhapsodyMenu)};
        }
        if (n == "GetCurrentRadioList" || n == "GetUpperRadioList")
            return {rhapsodyRoot(m_rhapsodyMenu)};
        // Any folder opens the same two tracks, under the root name of the current tab.
        if (n == "GetSelectRadioList")
            return {serviceList("Rhapsody", kRhapsodyMenus[m_rhapsodyMenu], "Tracks", false,
                                deezerTrack(1, "Harbour Lights", "Mara Field") + deezerTrack(2, "Low Tide", "Mara Field"), 2)};
    }
    if (m_service == "19" || m_service == "5") {
        const bool melOn = m_service == "19";
        // `count` covers the sub-menus that are listed and `tabs` those with a list. Search comes
        // last in both services, so it lies just past `tabs`, and choosing it gives the first tab.
        const int count = melOn ? 5 : 3;
        const int tabs = melOn ? 4 : 2;
        if (n == "GetCpSubMenu")
            return {subMenus(melOn ? "MelOn" : "iHeartRadio", melOn ? kMelOnMenus : kIHeartRadioMenus, count,
                             m_stationsMenu < tabs ? m_stationsMenu : 0)};
        if (n == "SetSelectCpSubMenu") {
            const int menu = std::atoi(param(request.text, "submenuid").c_str());
            m_stationsMenu = menu >= 0 && menu < tabs ? menu : 0;
        }
        if (n == "SetSelectCpSubMenu" || n == "GetCurrentRadioList" || n == "GetUpperRadioList")
            return {koreanOrIHeartRoot(melOn, m_stationsMenu < tabs ? m_stationsMenu : 0)};
    }
    if (m_service == "4" || m_service == "10" || m_service == "8") {
        const MixtapeService service = mixtapeService(m_service);
        // The search sub-menu (the last of 8tracks and Murfie, the second of JUKE) has no tab.
        const int search = m_service == "8" ? 1 : service.count - 1;
        // Worked out before any new choice is stored, so the sub-menu command below has to repeat
        // the check with the number it has just read.
        const int menu = m_stationsMenu < service.count && m_stationsMenu != search ? m_stationsMenu : 0;
        if (n == "GetCpSubMenu")
            return {subMenus(service.cpname, service.menus, service.count, menu)};
        if (n == "SetSelectCpSubMenu") {
            m_stationsMenu = std::atoi(param(request.text, "submenuid").c_str());
            return {mixtapeRoot(m_service, m_stationsMenu < service.count && m_stationsMenu != search ? m_stationsMenu : 0)};
        }
        if (n == "GetCurrentRadioList" || n == "GetUpperRadioList")
            return {mixtapeRoot(m_service, menu)};
        if (n == "GetSelectRadioList")
            return {mixtapeFolder(m_service, menu, param(request.text, "contentid"))};
    }
    if (m_service == "Amazon") {
        // Does not use subMenus, because Amazon's ids differ from the positions it would write.
        if (n == "GetCpSubMenu") {
            std::string items;
            for (int i = 0; i < 5; ++i)
                items += std::string("<submenuitem text=\"") + kAmazonMenus[i] + "\" id=\"" + kAmazonMenuIds[i] + "\"/>";
            return {cpm("SubMenu", std::string("<cpname>Amazon</cpname><listcount>5</listcount><submenu selected_id=\"") +
                                       kAmazonMenuIds[m_amazonMenu] + "\">" + items + "</submenu>")};
        }
        if (n == "SetSelectCpSubMenu") {
            const std::string id = param(request.text, "submenuid");
            // Turns the id back into a position: "205" becomes 4, Artists. An unknown id matches
            // nothing and the current tab stays.
            for (int i = 0; i < 5; ++i)
                if (id == kAmazonMenuIds[i])
                    m_amazonMenu = i;
            return {amazonRoot(m_amazonMenu)};
        }
        if (n == "GetCurrentRadioList" || n == "GetUpperRadioList")
            return {amazonRoot(m_amazonMenu)};
        if (n == "GetSelectRadioList")
            return {amazonFolder(m_amazonMenu, param(request.text, "contentid"))};
        // The search covers the category it names and not the tab that is open, which stays as it
        // was.
        if (n == "AmazonSearchQuery")
            return {amazonSearch(param(request.text, "category"), param(request.text, "searchquery"))};
    }
    if (n == "SetPlaybackControl") {
        const std::string word = param(request.text, "playbackcontrol");
        // "pause" and "stop" are reported as such; any other word counts as play.
        const std::string state = std::string("<playstatus>") +
                                  (word == "pause" ? "pause" : word == "stop" ? "stop" : "play") + "</playstatus>";
        // The command's text starts with the name of its channel, and the event must come back in
        // the same one, CPM or UIC.
        const bool service = request.text.rfind("CPM", 0) == 0;
        // The new state does not come as the reply: it is queued and arrives later as an event,
        // while the command itself returns nothing.
        pushLater(kPlaybackControlDelay, service ? cpm("PlaybackStatus", state) : uic("PlaybackStatus", state));
        return {};
    }
    // The next or the last song: it plays at once (a station plays on).
    if (n == "SetSkipCurrentTrack" || n == "SetPreviousTrack" || n == "SetTrickMode" || n == "SetUsbTrickMode") {
        const std::string state = "<playstatus>play</playstatus>";
        // Unlike playback control this is answered directly, again in the form the command came
        // in.
        return {request.text.rfind("CPM", 0) == 0 ? cpm("PlaybackStatus", state) : uic("PlaybackStatus", state)};
    }
    if (n == "GetMusicInfo")
        return {uic("MusicInfo", "<playbacktype>idle</playbacktype><title></title><artist></artist>"
                                 "<timelength>00:00:00</timelength><playindex>0</playindex><pause>pause</pause>")};
    if (n == "GetAvSourceAll")
        return {uic("AvSourceAll", "<listcount>0</listcount><avsourcelist></avsourcelist>")};
    if (n == "GetDmsList")
        return {uic("DmsList", "<listtotalcount>1</listtotalcount><dmslist><dms><dmsname>" + escaped(kDemoServerName) +
                                   "</dmsname><dmsid>" + kDemoServerUdn + "</dmsid><devicetype>DMS</devicetype></dms></dmslist>")};
    // A command for another server, or without a dmsid, does not match and reaches the end without
    // a reply.
    if ((n == "GetMusicListByCategory" || n == "GetMusicListByID") && param(request.text, "dmsid") == kDemoServerUdn)
        return {demoServerList(param(request.text, "parentid"))};
    if (n == "SearchQuery" && param(request.text, "dmsid") == kDemoServerUdn)
        return {demoServerSearch(param(request.text, "searchkey"), param(request.text, "searchquery"))};
    // A command nobody knows stays unanswered, the same way as those listed in the unanswered
    // file.
    return {};
}

} // namespace qm::test
