// This computer's library through the local-browse pages: lists, the page sizes asked, favourites
// that are never added twice, the identifier of the running server, and the device's address.

#include "support/model/FakeLocalLibrary.h"
#include "model/ZQRequestConstants.h"
#include "model/sources/ZQCPMSource.h"
#include "model/sources/ZQDMSSource.h"
#include "model/sources/ZQLocalSource.h"
#include "model/sources/ZQServiceCPMSources.h"

#include <QHostAddress>

#include <gtest/gtest.h>

using qm::fakes::FakeLocalLibrary;

namespace {

// A null list gives an empty result, so a comparison with expected titles fails cleanly instead of
// dereferencing null.
QStringList titles(const ZQLocalSource::Items &items)
{
    QStringList out;
    if (items)
        for (const auto &item : *items)
            out << item->title();
    return out;
}

class LocalSource : public ::testing::Test
{
protected:
    // Built before the fake library and destroyed after it, so the source's constructor and
    // destructor both run without the fake in place.
    ZQLocalSource source;
    FakeLocalLibrary library;
};

} // namespace

// The contract for nothing found is a null list or item, not an empty list; callers must test the
// pointer before use. Adding or removing an empty set of favourites likewise reports false.
TEST_F(LocalSource, AnEmptyLibraryGivesNoLists)
{
    EXPECT_FALSE(source.songs());
    EXPECT_FALSE(source.artists());
    EXPECT_FALSE(source.albums());
    EXPECT_FALSE(source.genres());
    EXPECT_FALSE(source.years());
    EXPECT_FALSE(source.folders());
    EXPECT_FALSE(source.favorites());
    EXPECT_FALSE(source.songsSearchedWithTitle("a"));
    EXPECT_FALSE(source.contentFromCategory1("artist:x", "year:y"));
    EXPECT_FALSE(source.songFromID("song:none"));
    EXPECT_FALSE(source.addSongsToFavorites({}));
    EXPECT_FALSE(source.removeSongsFromFavorites({}));
}

TEST_F(LocalSource, AllFormsAskTheLargestPageAndPagedFormsTheirOwn)
{
    // Four-digit padding gives s0000 to s1199, so index and title agree and text order equals
    // number order.
    for (int i = 0; i < 1200; ++i)
        library.addSong(QStringLiteral("s%1").arg(i, 4, 10, QLatin1Char('0')));
    library.setFavouriteIds({"song:s0003"});
    const auto all = source.songs();
    ASSERT_TRUE(all);
    // The request asks for 100500 entries but 1000 come back, so a caller with a larger library
    // has to page on from index 1000. Here that second page holds the remaining 1200 - 1000 = 200
    // songs.
    EXPECT_EQ(all->size(), 1000);
    const auto next = source.songsFromIndex(1000, 1000);
    ASSERT_TRUE(next);
    EXPECT_EQ(next->size(), 200);
    EXPECT_EQ(next->first()->title(), "s1000");
    EXPECT_EQ(titles(source.favorites()), QStringList{"s0003"});
    // Matches s1190 to s1199. A title such as s0119 does not contain "s119", which keeps the count
    // at ten.
    EXPECT_EQ(titles(source.songsSearchedWithTitle("s119")).size(), 10);

    // One request per call above, in the same order; the favourites request carries 0 and 0 for
    // start and count, unlike the 0 and 100500 of the song list.
    const auto calls = library.calls();
    ASSERT_EQ(calls.size(), 4);
    EXPECT_EQ(calls[0].name, "GetSongs");
    EXPECT_EQ(std::make_pair(calls[0].start, calls[0].count), std::make_pair(0, 100500));
    EXPECT_EQ(std::make_pair(calls[1].start, calls[1].count), std::make_pair(1000, 1000));
    EXPECT_EQ(calls[2].name, "GetFavouritesList");
    EXPECT_EQ(std::make_pair(calls[2].start, calls[2].count), std::make_pair(0, 0));
    EXPECT_EQ(calls[3].argument, "s119");
}

TEST_F(LocalSource, CategoriesBecomeContainerItemsAndExpandIntoTheirTracks)
{
    // The arguments are title, artist and album: "First" therefore holds One and Three, while
    // "Ann" holds One and Two. The containers are registered separately below, and albums() lists
    // the one album added there.
    library.addSong("One", "Ann", "First");
    library.addSong("Two", "Ann", "Second");
    library.addSong("Three", "Bo", "First");
    library.addContainer("album", "First");
    library.addContainer("artist", "Ann");
    const auto albums = source.albums();
    ASSERT_TRUE(albums);
    ASSERT_EQ(albums->size(), 1);
    const auto album = albums->first();
    EXPECT_TRUE(album->isAlbum());
    EXPECT_EQ(album->contentId(), "album:First");
    EXPECT_EQ(titles(source.contentFromAlbum(album->contentId())), (QStringList{"One", "Three"}));

    // The expansion asks the shared library source for a local container, and gives anything
    // else alone.
    const auto shared = ZQLocalSource::sharedLocalSource();
    EXPECT_EQ(titles(ZQMusicItem::contentFromSource(shared, album)), (QStringList{"One", "Three"}));
    const auto artist = source.artists()->first();
    EXPECT_EQ(titles(ZQMusicItem::contentFromSource(shared, artist)), (QStringList{"One", "Two"}));
    // A source that is not the local library cannot expand a local album, so the result is a list
    // holding that same item object.
    const auto service = std::make_shared<ZQDeezerCPMSource>(QStringLiteral("Deezer"), QStringLiteral("2"));
    const auto alone = ZQMusicItem::contentFromSource(service, album);
    ASSERT_TRUE(alone);
    ASSERT_EQ(alone->size(), 1);
    EXPECT_EQ(alone->first(), album);
    const auto song = source.songFromID("song:Two");
    ASSERT_TRUE(song);
    // A song is no container: even the local source gives back the song itself.
    EXPECT_EQ(ZQMusicItem::contentFromSource(shared, song)->first(), song);
}

TEST_F(LocalSource, AFavouriteIsNeverAddedTwiceNorANonFavouriteRemoved)
{
    library.addSong("One");
    library.addSong("Two");
    library.setFavouriteIds({"song:One"});
    const auto one = source.songFromID("song:One");
    const auto two = source.songFromID("song:Two");
    ASSERT_TRUE(one && two);
    // Drops what the two lookups recorded, so the loop below sees just the calls made by the
    // refused add and remove.
    library.clearCalls();

    EXPECT_FALSE(source.addSongToFavorites(one));
    EXPECT_FALSE(source.removeFromFavorites(two));
    for (const auto &call : library.calls())
        EXPECT_EQ(call.name, "GetFavouritesList"); // only the membership reads
    EXPECT_EQ(library.favouriteIds(), QStringList{"song:One"});

    EXPECT_TRUE(source.addSongsToFavorites({one, two})); // the last answer: Two was added
    EXPECT_EQ(library.favouriteIds(), (QStringList{"song:One", "song:Two"}));
    // Both songs are favourites at this point, so both removals take effect, in an order other
    // than the stored one.
    EXPECT_TRUE(source.removeSongsFromFavorites({two, one}));
    EXPECT_TRUE(library.favouriteIds().isEmpty());
}

// An empty answer from the provider is not kept, so the source asks again later. The first
// non-empty one sticks: "uuid:first" survives both a changed provider answer and the provider's
// removal, and gives way to an explicit setIdentifier.
TEST_F(LocalSource, TheIdentifierWaitsForTheServerThenKeepsItsFirstValue)
{
    QString udn;
    ZQDMSSource::setMyDMSUdnProvider([&udn] { return udn; });
    EXPECT_TRUE(source.identifier().isEmpty());
    udn = "uuid:first";
    EXPECT_EQ(source.identifier(), "uuid:first");
    udn = "uuid:restarted";
    EXPECT_EQ(source.identifier(), "uuid:first");
    // The lambda refers to the local udn, so it must be gone before this test returns. The next
    // check also shows that the identifier comes from the kept value.
    ZQDMSSource::setMyDMSUdnProvider({});
    EXPECT_EQ(source.identifier(), "uuid:first");
    source.setIdentifier("uuid:set");
    EXPECT_EQ(source.identifier(), "uuid:set");

    EXPECT_FALSE(source.name().isEmpty()); // the host name
    source.setName("Desk");
    EXPECT_EQ(source.name(), "Desk");
    EXPECT_EQ(source.iconName(), "icon_source_pc");
    // Held through the base type, so equality is checked as code that knows just ZQSource would
    // use it.
    const std::shared_ptr<ZQSource> asBase = ZQLocalSource::sharedLocalSource();
    EXPECT_TRUE(asBase->isEqual(ZQLocalSource::sharedLocalSource()));
    EXPECT_FALSE(asBase->isEqual(std::make_shared<ZQDeezerCPMSource>(QStringLiteral("Deezer"), QStringLiteral("2"))));
    // What stands for the library: itself, the source lists' name for it, the server's identifier.
    EXPECT_TRUE(ZQLocalSource::isLocalLibrarySource(asBase));
    // An ordinary CPM source counts as the library when it carries the ZQSourceIDMyMac id; the
    // TuneIn one below does not, and null is accepted and gives false.
    EXPECT_TRUE(ZQLocalSource::isLocalLibrarySource(std::make_shared<ZQCPMSource>(QStringLiteral("This computer"), QString(ZQSourceIDMyMac))));
    EXPECT_FALSE(ZQLocalSource::isLocalLibrarySource(std::make_shared<ZQCPMSource>(QStringLiteral("TuneIn"), QStringLiteral("TuneIn"))));
    EXPECT_FALSE(ZQLocalSource::isLocalLibrarySource(nullptr));
}

// Each inner list holds the addresses of one interface. The answer is the IPv4 address found last,
// and loopback counts when there is no other.
TEST(LocalSourceAddress, TheLastIPv4InterfaceOrError)
{
    using Interfaces = ZQLocalSource::InterfaceAddresses;
    const QHostAddress loopback("127.0.0.1");
    const QHostAddress v6("fe80::1");
    EXPECT_EQ(ZQLocalSource::getIPAddressofDevice(Interfaces{{{loopback}}}), "127.0.0.1");
    // The third interface wins: it follows loopback, its IPv6 entry is passed over, and the later
    // interface with IPv6 alone does not replace the result.
    EXPECT_EQ(ZQLocalSource::getIPAddressofDevice(Interfaces{{{loopback}, {}, {v6, QHostAddress("10.0.0.7")}, {v6}}}),
              "10.0.0.7");
    // IPv6 alone, an empty interface list and a default-built value all give the literal text
    // "error", so callers must compare against it before using the result as an address.
    EXPECT_EQ(ZQLocalSource::getIPAddressofDevice(Interfaces{{{v6}}}), "error");
    EXPECT_EQ(ZQLocalSource::getIPAddressofDevice(Interfaces{QList<QList<QHostAddress>>{}}), "error");
    EXPECT_EQ(ZQLocalSource::getIPAddressofDevice(Interfaces{}), "error");
    // The form without arguments takes its interfaces from this static provider, which is reset
    // afterwards so that later tests do not inherit it.
    ZQLocalSource::setInterfaceProvider([] { return Interfaces{{{QHostAddress("127.0.0.1")}}}; });
    EXPECT_EQ(ZQLocalSource::getIPAddressofDevice(), "127.0.0.1");
    ZQLocalSource::setInterfaceProvider({});
}
