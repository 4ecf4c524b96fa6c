/*
 * Turns one "menuitem" element of a service's list or search page into a music item. A builder
 * wraps the element in an Entry, which reads the kind code once and fetches child texts on demand,
 * then starts an item with title and content id and lets the code choose which further fields are
 * filled. The helpers in the unnamed namespace hold the field groups that several services share,
 * while the Rhapsody, Amazon and Murfie builders fill their rows the same way for every code.
 * Nothing is kept between calls, but setters within a builder run in order, so a later one
 * replaces what an earlier one wrote to the same field.
 */
#include "model/requests/cpm/ZQCPMItemBuilders.h"

#include "model/content/ZQMusicItem.h"
#include "model/util/ZQMusicItemHelper.h"
#include "platform/TextValue.h"

#include <initializer_list>

namespace {

using Item = std::shared_ptr<ZQMusicItem>;

// One "menuitem" being read.
struct Entry
{
    // The kind code is copied out here, but the element is only referenced, so an Entry must not
    // outlive the element it was made from. The builders keep it as a local for the length of one
    // call.
    explicit Entry(const qm::XmlElement &element)
        : element(element), code(element.attribute(kCPMTypeAttributeName))
    {
    }

    // The child's text as sent, used for ids, links and numbers, which must not be altered by the
    // cleaning meant for display lines.
    QString text(const char *name) const { return element.childText(QLatin1String(name)); }
    QString clean(const char *name) const { return ZQCPMText::clean(text(name)); }
    // Decodes HTML entities and does nothing else to the text; the Amazon and Murfie rows are
    // built from this form.
    QString unescaped(const char *name) const { return qm::htmlUnescape(text(name)); }
    QString attribute(const char *name) const { return element.attribute(QLatin1String(name)); }
    bool is(std::initializer_list<const char *> codes) const
    {
        // Whole codes are compared, so "1" does not match "10" or "11".
        for (const char *c : codes)
            if (code == QLatin1String(c))
                return true;
        return false;
    }
    // The number of "contentid" (a 32-bit value, so one more cannot overflow) as decimal text.
    QString contentNumber(int add = 0) const { return QString::number(qint64(qm::intValue(text("contentid"))) + add); }

    // A reference member: building an Entry from a temporary element would leave it dangling after
    // that statement.
    const qm::XmlElement &element;
    const QString code;
};

// Title and content id on an empty item.
Item startItem(const Entry &e)
{
    // The kind is not set here. A code that no branch of the builder handles therefore leaves the
    // type as a new ZQMusicItem has it.
    auto item = std::make_shared<ZQMusicItem>();
    item->setTitle(e.clean("title"));
    item->setContentId(e.text("contentid"));
    return item;
}

// Fills cover, media id, service name and album, but neither artist nor type: those differ by
// service, so the caller sets them itself, before or after this call.
void setPlayable(ZQMusicItem &item, const Entry &e, const QString &serviceName)
{
    item.setAlbumThumbnailResource(e.text("thumbnail"));
    item.setMediaId(e.text("mediaid"));
    item.setCpname(serviceName);
    item.setAlbum(e.clean("album"));
}

// Changes the type and nothing else, so a cover or service name put on the item earlier stays.
void setContainer(ZQMusicItem &item)
{
    item.setType(kContainerMusicItemType);
}

// The type is the caller's choice: some services pass the row's own code on, others a named kind,
// and the two are not interchangeable for whoever reads the type later.
void setCoverAndType(ZQMusicItem &item, const Entry &e, const QString &type)
{
    item.setType(type);
    item.setAlbumThumbnailResource(e.text("thumbnail"));
}

// "4": album rows with artist and album lines.
void setAlbumRow(ZQMusicItem &item, const Entry &e, const QString &type)
{
    setCoverAndType(item, e, type);
    item.setArtist(e.clean("artist"));
    item.setAlbum(e.clean("album"));
}

// "<n> Track(s) - HH:mm:ss - <creator>" for a playlist with a creator, else its artist.
QString playlistLine(const Entry &e)
{
    // With creator "Radio Team", count "12" and a length of 3725 seconds the line is "12 Tracks -
    // 01:02:05 - Radio Team"; a count of "1" gives "1 Track". Without a creator, count and length
    // are left out altogether.
    const QString creator = e.clean("creator");
    if (creator.isEmpty())
        return e.clean("artist");
    const QString count = e.text("totallistcount");
    const QString word = qm::intValue(count) > 1 ? QStringLiteral("Tracks") : QStringLiteral("Track");
    // The length arrives as text and is read as a number of seconds before it is formatted.
    const QString length = ZQMusicItemHelper::stringFromTimeInterval(qm::doubleValue(e.text("tracklength")));
    // All four texts go into one arg call, which fills the places in a single pass. Chained calls
    // would take a "%1" inside a creator's name for a place to fill.
    return QStringLiteral("%1 %2 - %3 - %4").arg(count, word, length, creator);
}

// "<artist> - <date>" for an album with an artist, else the (empty) artist.
QString artistAndDate(const QString &artist, const QString &date)
{
    // "Blue Trio" and "2014" give "Blue Trio - 2014". An empty artist is returned as it is, so the
    // row does not show a date behind a lone dash.
    return artist.isEmpty() ? artist : QStringLiteral("%1 - %2").arg(artist, date);
}

// For services whose "reldate" is a number that the helper formats as a date. The SiriusXM, Tidal
// and MelOn rows show their "reldate" text directly instead.
QString releaseDate(const Entry &e)
{
    return ZQMusicItemHelper::stringValueFromDate(qm::doubleValue(e.clean("reldate")));
}

// SiriusXM, Tidal HiFi and MelOn share their rows; they differ in the artist of tracks and the
// count of playlists.
enum class Sirius { SiriusXM, Tidal, MelOn };

// The kind matters in two places, the artist of playable rows and the list count of playlists; a
// change anywhere else here reaches all three services.
Item siriusLikeList(const qm::XmlElement &element, const QString &serviceName, Sirius kind)
{
    const Entry e(element);
    Item item = startItem(e);
    if (e.is({"2", "1"})) {
        item->setArtist(kind == Sirius::SiriusXM ? e.clean("description") : e.clean("artist"));
        setPlayable(*item, e, serviceName);
        item->setType(kAudioMusicItemType);
        item->setLength(qm::doubleValue(e.text("tracklength")));
        // The track number is the content id plus one, so content id "0" shows as track "1". The
        // other playable code gets no track number.
        if (e.code == kCPMMenuItemTrack)
            item->setTrackNumber(e.contentNumber(1));
    } else if (e.code == kCPMMenuItemDefault) {
        setContainer(*item);
    } else if (e.code == kCPMMenuItemAlbum) {
        setCoverAndType(*item, e, kAlbumsMusicItemType);
        // The date is used as the service wrote it, without the number conversion that the Qobuz
        // albums go through.
        item->setArtist(artistAndDate(e.clean("artist"), e.clean("reldate")));
    } else if (e.code == kCPMMenuItemPlaylist) {
        setCoverAndType(*item, e, e.code);
        item->setArtist(playlistLine(e));
        // Tidal's playlist count is stored with a leading "#", so "25" becomes "#25"; code that
        // reads listCount as a number has to allow for that.
        if (kind == Sirius::Tidal)
            item->setListCount(QStringLiteral("#") + e.text("totallistcount"));
    } else if (e.code == kCPMMenuItemArtist) {
        // Artists open like plain containers but keep a picture, which the default container rows
        // here do not get.
        setContainer(*item);
        item->setAlbumThumbnailResource(e.text("thumbnail"));
    }
    return item;
}

// The station rule of the search pages: description as artist, cover, media id, "audio".
void setSearchAudio(ZQMusicItem &item, const Entry &e)
{
    // Does not set the service name: its callers have already put it on the item through
    // startSearchItem.
    item.setArtist(e.clean("description"));
    item.setAlbumThumbnailResource(e.text("thumbnail"));
    item.setMediaId(e.text("mediaid"));
    item.setType(kAudioMusicItemType);
}

// Search rows start with title, content id and the service name.
Item startSearchItem(const Entry &e, const QString &serviceName)
{
    Item item = startItem(e);
    // Set before the kind is known, so containers and rows of unknown kind carry the service name
    // too, unlike in most list builders, where it comes with the playable fields.
    item->setCpname(serviceName);
    return item;
}

// Search rows that know only stations of `audioCodes` and containers.
Item audioOrContainerSearch(const qm::XmlElement &element, const QString &serviceName,
                            std::initializer_list<const char *> audioCodes)
{
    // The codes are read during this call and not stored, which matters because the array behind
    // an initializer_list lives no longer than the caller's expression.
    const Entry e(element);
    Item item = startSearchItem(e, serviceName);
    if (e.is(audioCodes))
        setSearchAudio(*item, e);
    else if (e.code == kCPMMenuItemDefault)
        setContainer(*item);
    return item;
}

// Amazon's and Murfie's rows: made whole from their texts.
Item subMenuServiceItem(const Entry &e, const QString &album, const QString &serviceName)
{
    // Every text, the cover included, is entity-decoded here, while the other builders take the
    // cover as sent. The album comes in ready made because its source differs by service and page.
    Item item = ZQMusicItem::musicItemWithArtist(e.unescaped("artist"), e.unescaped("title"), album,
                                                 e.unescaped("thumbnail"), 0, qm::doubleValue(e.text("tracklength")));
    item->setMediaId(e.text("mediaid"));
    item->setContentId(e.text("contentid"));
    // The raw code becomes the type with no branching, so containers and tracks are filled alike
    // and the reader of the item must tell them apart by code.
    item->setType(e.code);
    item->setCpname(serviceName);
    item->setAlbum(album);
    return item;
}

} // namespace

namespace ZQCPMItemBuilders {

Item tuneInList(const qm::XmlElement &element, const QString &serviceName)
{
    const Entry e(element);
    Item item = startItem(e);
    if (e.is({"2", "1"})) {
        // Stations have no performer to show, so the description fills the artist line.
        item->setArtist(e.clean("description"));
        setPlayable(*item, e, serviceName);
        item->setType(kAudioMusicItemType);
    } else if (e.code == kCPMMenuItemDefault) {
        setContainer(*item);
    }
    return item;
}

Item iHeartRadioList(const qm::XmlElement &element, const QString &serviceName)
{
    const Entry e(element);
    Item item = startItem(e);
    // Read before the kind is looked at, so a container row can carry the search category as well.
    // Any other category leaves the item's default.
    const QString category = e.attribute("cat");
    // The speaker sends the second name with its entity, and it is compared that way.
    if (category == kZQIheartCategoryTalkRadio)
        item->setSearchCategory(7);
    else if (category == kZQIheartCategoryMusicAndEntertainment)
        item->setSearchCategory(8);
    if (e.is({"2", "1", "5"})) {
        item->setArtist(e.clean("description"));
        setPlayable(*item, e, serviceName);
        // The code itself is kept as the type, so the three playable kinds stay distinguishable,
        // where TuneIn folds its two into the audio type.
        item->setType(e.code);
    } else if (e.is({"0", "4", "3", "7"})) {
        setContainer(*item);
    } else if (e.code == kCPMMenuItemText) {
        item->setType(kTextMusicItemType);
    } else if (e.code == kCPMMenuItemGenre) {
        setCoverAndType(*item, e, kGenresMusicItemType);
    }
    return item;
}

Item eightTracksList(const qm::XmlElement &element, const QString &serviceName)
{
    const Entry e(element);
    Item item = startItem(e);
    if (e.is({"2", "1"})) {
        // The track page's buy button reads the link from listCount.
        const QString link = e.text("buylink");
        // An empty link is not written, so listCount stays untouched for rows that cannot be
        // bought.
        if (!link.isEmpty())
            item->setListCount(link);
        item->setAlbumThumbnailResource(e.text("thumbnail"));
        if (e.code == kCPMMenuItemTrack) {
            item->setArtist(e.clean("artist"));
            // The content id serves as the track number exactly as sent, with nothing added.
            item->setTrackNumber(e.text("contentid"));
        } else {
            item->setArtist(e.clean("description"));
        }
        item->setMediaId(e.text("mediaid"));
        item->setType(kAudioMusicItemType);
        item->setCpname(serviceName);
        item->setAlbum(e.clean("album"));
    } else if (e.is({"0", "9"})) {
        setContainer(*item);
    }
    return item;
}

Item jukeList(const qm::XmlElement &element, const QString &serviceName)
{
    const Entry e(element);
    Item item = startItem(e);
    if (e.is({"2", "1", "5"})) {
        item->setAlbumThumbnailResource(e.text("thumbnail"));
        item->setArtist(e.clean("artist"));
        item->setMediaId(e.text("mediaid"));
        // Radio rows keep a type of their own while the other two playable codes share the audio
        // type. Both arms are made QString so that the conditional has one type.
        item->setType(e.code == kCPMMenuItemRadio ? QString(kRadioMusicItemType) : QString(kAudioMusicItemType));
        item->setCpname(serviceName);
        item->setAlbum(e.clean("album"));
        // Nothing is added here: content id "7" gives track "7", where the same id in a Deezer
        // list gives "8".
        if (e.code == kCPMMenuItemTrack)
            item->setTrackNumber(e.contentNumber());
    } else if (e.code == kCPMMenuItemPlaylistTag) {
        // Tagged playlists also get artist, media id and service name; the plain playlist rows
        // further down get just cover and type.
        setCoverAndType(*item, e, e.code);
        item->setArtist(e.clean("artist"));
        item->setMediaId(e.text("mediaid"));
        item->setCpname(serviceName);
    } else if (e.code == kCPMMenuItemAlbumTag) {
        setAlbumRow(*item, e, e.code);
        item->setCpname(serviceName);
    } else if (e.is({"0", "3", "8"})) {
        setContainer(*item);
    } else if (e.code == kCPMMenuItemPlaylist) {
        setCoverAndType(*item, e, e.code);
    } else if (e.code == kCPMMenuItemAlbum) {
        // The named albums type is used here, while the tagged album above keeps its code, so the
        // two remain separate kinds for the reader.
        setAlbumRow(*item, e, kAlbumsMusicItemType);
    }
    return item;
}

Item napsterList(const qm::XmlElement &element, const QString &serviceName)
{
    const Entry e(element);
    Item item = startItem(e);
    if (e.is({"2", "1", "5"})) {
        item->setArtist(e.clean("artist"));
        setPlayable(*item, e, serviceName);
        // All three playable kinds keep their code as type; none is turned into the audio type.
        item->setType(e.code);
    } else if (e.is({"0", "7", "8"})) {
        setContainer(*item);
    } else if (e.code == kCPMMenuItemArtist) {
        setCoverAndType(*item, e, kArtistsMusicItemType);
    } else if (e.code == kCPMMenuItemAlbum) {
        setAlbumRow(*item, e, e.code);
    }
    return item;
}

Item siriusXMList(const qm::XmlElement &element, const QString &serviceName)
{
    return siriusLikeList(element, serviceName, Sirius::SiriusXM);
}

Item tidalHiFiList(const qm::XmlElement &element, const QString &serviceName)
{
    return siriusLikeList(element, serviceName, Sirius::Tidal);
}

Item melOnList(const qm::XmlElement &element, const QString &serviceName)
{
    return siriusLikeList(element, serviceName, Sirius::MelOn);
}

Item deezerList(const qm::XmlElement &element, const QString &serviceName)
{
    const Entry e(element);
    Item item = startItem(e);
    // The category is matched whatever the row's kind, so it can mark containers as well as
    // tracks.
    const QString category = e.attribute("cat");
    if (category == kZQDeezerCategoryAlbums)
        item->setSearchCategory(14);
    else if (category == kZQDeezerCategorySongs)
        item->setSearchCategory(15);
    else if (category == kZQDeezerCategoryArtist)
        item->setSearchCategory(16);
    if (e.is({"2", "1"})) {
        item->setArtist(e.clean("artist"));
        setPlayable(*item, e, serviceName);
        item->setType(kAudioMusicItemType);
        if (e.code == kCPMMenuItemTrack)
            item->setTrackNumber(e.contentNumber(1));
    } else if (e.code == kCPMMenuItemDefault) {
        // Deezer's containers have pictures; setContainer leaves the cover in place because it
        // touches the type alone.
        item->setAlbumThumbnailResource(e.text("thumbnail"));
        setContainer(*item);
    } else if (e.code == kCPMMenuItemAlbum) {
        setAlbumRow(*item, e, kAlbumsMusicItemType);
    } else if (e.code == kCPMMenuItemPlaylist) {
        // Playlists take the genres type here, not their own code, and their count is stored
        // without the "#" that Tidal's rows carry.
        setCoverAndType(*item, e, kGenresMusicItemType);
        item->setListCount(e.text("totallistcount"));
    } else if (e.code == kCPMMenuItemArtist) {
        setCoverAndType(*item, e, kArtistsMusicItemType);
    } else if (e.is({"10", "11"})) {
        // The album or playlist a track list belongs to: its page shows it as the list's header.
        setAlbumRow(*item, e, e.code);
        item->setCpname(serviceName);
    }
    return item;
}

Item rdioList(const qm::XmlElement &element, const QString &serviceName)
{
    const Entry e(element);
    Item item = startItem(e);
    const QString category = e.attribute("cat");
    // The test is for null, not for empty: a category that is empty but not null goes on to the
    // comparisons below and, matching neither name, ends in the last branch with 12.
    if (category.isNull()) {
        item->setSearchCategory(13);
    } else if (category == kZQRdioCategoryTopAlbums) {
        item->setSearchCategory(10);
    } else if (category == kZQRdioCategoryTopSongs) {
        item->setSearchCategory(11);
    } else {
        item->setSearchCategory(12);
        // The name is kept as text because 12 stands for every category other than the two named
        // ones and could not tell them apart.
        item->setCategory(category);
    }
    if (e.code == kCPMMenuItemTrack) {
        item->setArtist(e.clean("artist"));
        setPlayable(*item, e, serviceName);
        item->setType(kAudioMusicItemType);
    } else if (e.code == kCPMMenuItemRadio) {
        // The same fields as setPlayable except the album, which radio rows leave unset; their
        // content id becomes the track number unchanged.
        item->setAlbumThumbnailResource(e.text("thumbnail"));
        item->setArtist(e.clean("artist"));
        item->setMediaId(e.text("mediaid"));
        item->setType(kAudioMusicItemType);
        item->setCpname(serviceName);
        item->setTrackNumber(e.text("contentid"));
    } else if (e.code == kCPMMenuItemDefault) {
        setContainer(*item);
    } else if (e.code == kCPMMenuItemAlbum) {
        item->setType(e.code);
        const QString cover = e.text("thumbnail");
        // The cover is written when there is one, so an album without a picture keeps the item's
        // own default.
        if (!cover.isEmpty())
            item->setAlbumThumbnailResource(cover);
        item->setArtist(e.clean("artist"));
        item->setAlbum(e.clean("album"));
    } else if (e.code == kCPMMenuItemArtist) {
        item->setType(e.code);
        // For artist rows the artist field carries the list count, since the name is already in
        // the title.
        item->setArtist(e.text("totallistcount"));
    } else if (e.code == kCPMMenuItemPlaylist) {
        setCoverAndType(*item, e, e.code);
        item->setArtist(e.clean("artist"));
    }
    return item;
}

Item qobuzList(const qm::XmlElement &element, const QString &serviceName)
{
    const Entry e(element);
    Item item = startItem(e);
    if (e.is({"1", "2"})) {
        // Must come before the track line is composed below, because that line reads the album
        // back from the item.
        setPlayable(*item, e, serviceName);
        item->setArtist(e.clean("artist"));
        item->setType(e.code);
        item->setLength(qm::doubleValue(e.text("tracklength")));
        if (e.code == kCPMMenuItemTrack) {
            item->setTrackNumber(e.contentNumber());
            // Replaces the plain artist set above: album "Night Drive" and artist "Blue Trio" give
            // "Night Drive - Blue Trio". It reads both values from the item, so running it twice
            // would put the album in front twice.
            item->setArtist(QStringLiteral("%1 - %2").arg(item->album(), item->artist()));
        }
    } else if (e.code == kCPMMenuItemDefault) {
        setContainer(*item);
    } else if (e.code == kCPMMenuItemAlbum) {
        setCoverAndType(*item, e, e.code);
        // The date is formatted first, then joined to the artist; with no artist the date is
        // dropped too.
        item->setArtist(artistAndDate(e.clean("artist"), releaseDate(e)));
    } else if (e.code == kCPMMenuItemArtist) {
        setCoverAndType(*item, e, e.code);
    } else if (e.code == kCPMMenuItemPlaylist) {
        setCoverAndType(*item, e, e.code);
        item->setArtist(playlistLine(e));
    } else if (e.code == kCPMMenuItemAlbumTag) {
        setCoverAndType(*item, e, e.code);
        // The artist field holds a summary here: media count "2" and list count "24" give "2 Disc
        // 24 Tracks".
        item->setArtist(QStringLiteral("%1 %2 %3 %4")
                            .arg(e.text("media_count"), QStringLiteral("Disc"), e.text("totallistcount"),
                                 QStringLiteral("Tracks")));
        // The track number field holds a text line for this kind, made of release date, artist and
        // genre with dashes between, so it must not be parsed as a number.
        item->setTrackNumber(QStringLiteral("%1 %2 %3 %4 %5")
                                 .arg(releaseDate(e), QStringLiteral("-"), e.clean("artist"), QStringLiteral("-"),
                                      e.text("genre")));
    }
    return item;
}

Item wispMusicList(const qm::XmlElement &element, const QString &serviceName)
{
    const Entry e(element);
    Item item = startItem(e);
    if (e.is({"2", "1", "5", "12"})) {
        setPlayable(*item, e, serviceName);
        item->setType(kAudioMusicItemType);
        // Stored as a number, not as a flag, from the element's text.
        item->setIsincollection(qm::intValue(e.text("isincollection")));
        const QString artist = e.clean("artist");
        // An empty artist is stored as a null string, so a reader testing isNull and one testing
        // isEmpty agree. The category below is treated the same way.
        item->setArtist(artist.isEmpty() ? QString() : artist);
        // WispMusic sends a track number of its own, so it is not derived from the content id.
        item->setTrackNumber(e.text("tracknumber"));
        const QString category = e.attribute("cat");
        // For playable rows listCount carries the category name, not a count.
        item->setListCount(category.isEmpty() ? QString() : category);
    } else if (e.is({"10", "11"})) {
        // Both codes end up with the playlist tag as type, so the item no longer shows which of
        // the two it came from.
        setAlbumRow(*item, e, kCPMMenuItemPlaylistTag);
        item->setMediaId(e.text("mediaid"));
        item->setCpname(serviceName);
    } else if (e.is({"0", "3", "8"})) {
        setContainer(*item);
    } else if (e.code == kCPMMenuItemPlaylist) {
        setCoverAndType(*item, e, e.code);
    } else if (e.code == kCPMMenuItemAlbum) {
        // Albums are typed as containers but still carry cover, artist and album lines.
        setAlbumRow(*item, e, kContainerMusicItemType);
    }
    return item;
}

Item sevenDigitalList(const qm::XmlElement &element, const QString &serviceName)
{
    const Entry e(element);
    Item item = startItem(e);
    // Taken from the service's own "tracknumber" and set apart from the branches below, since it
    // applies to one of the two playable codes.
    if (e.code == kCPMMenuItemTrack)
        item->setTrackNumber(e.text("tracknumber"));
    if (e.is({"2", "1"})) {
        item->setArtist(e.clean("artist"));
        setPlayable(*item, e, serviceName);
        item->setType(kAudioMusicItemType);
    } else if (e.code == kCPMMenuItemDefault) {
        setContainer(*item);
    } else if (e.code == kCPMMenuItemArtist) {
        setCoverAndType(*item, e, kArtistsMusicItemType);
    } else if (e.code == kCPMMenuItemAlbum) {
        setAlbumRow(*item, e, kAlbumsMusicItemType);
    } else if (e.code == kCPMMenuItemPlaylist) {
        // Playlists get no cover here, just the type.
        item->setType(kPlayListMusicItemType);
    }
    return item;
}

Item bugsMusicList(const qm::XmlElement &element, const QString &serviceName)
{
    const Entry e(element);
    Item item = startItem(e);
    const QString category = e.attribute("cat");
    // The three genre groups are told apart by the category name, independent of the row's kind.
    if (category == kZQBugsDomasticGenres)
        item->setSearchCategory(18);
    else if (category == kZQBugsOverseasGenres)
        item->setSearchCategory(19);
    else if (category == kZQBugsOtherGenres)
        item->setSearchCategory(20);
    if (e.is({"2", "1"})) {
        // Exactly "Y" marks an adult track; an empty text, "N" or a lower-case "y" leaves the flag
        // false.
        item->setAdultItem(e.text("adult_yn") == QLatin1String("Y"));
        item->setArtist(e.clean("artist"));
        setPlayable(*item, e, serviceName);
        item->setType(kAudioMusicItemType);
    } else if (e.code == kCPMMenuItemDefault) {
        setContainer(*item);
    } else if (e.code == kCPMMenuItemAlbum) {
        setAlbumRow(*item, e, e.code);
    } else if (e.is({"3", "7"})) {
        // These rows keep their code as type and show nothing beyond the title.
        item->setType(e.code);
    }
    return item;
}

Item pandoraList(const qm::XmlElement &element, const QString &serviceName)
{
    const Entry e(element);
    Item item = startItem(e);
    if (e.is({"2", "5"})) {
        item->setArtist(e.clean("description"));
        setPlayable(*item, e, serviceName);
        item->setType(kAudioMusicItemType);
        // Just the value "1" counts as shared, and the flag is set on playable rows alone.
        item->setSharedItem(e.attribute("shared") == QLatin1String("1"));
    }
    if (e.code == kCPMMenuItemDefault)
        setContainer(*item);
    return item;
}

Item rhapsodyList(const qm::XmlElement &element, const QString &serviceName)
{
    const Entry e(element);
    Item item = startItem(e);
    // No branch on the kind follows: all rows get the same fields and keep their code as type, so
    // codes that are new to the app still come through whole.
    item->setMediaId(e.text("mediaid"));
    item->setAlbumThumbnailResource(e.text("thumbnail"));
    const QString artist = e.clean("artist");
    // Rows without an artist, such as those that bring only a description, show the description on
    // that line instead.
    item->setArtist(artist.isEmpty() ? e.clean("description") : artist);
    item->setAlbum(e.clean("album"));
    item->setType(e.code);
    item->setCpname(serviceName);
    // Both sides are lowered because the comparison must ignore case. The singles name needs only
    // to occur somewhere in the category, while the other two must match in full, and the main
    // releases are tested first.
    const QString category = e.attribute("cat").toLower();
    if (category == QString(kZQRhapsodyCategoryMainReleases).toLower())
        item->setSearchCategory(4);
    else if (category.contains(QString(kZQRhapsodyCategorySingles).toLower()))
        item->setSearchCategory(5);
    else if (category == QString(kZQRhapsodyCategoryCompilations).toLower())
        item->setSearchCategory(6);
    return item;
}

Item amazonList(const qm::XmlElement &element, const QString &serviceName)
{
    const Entry e(element);
    // The album is entity-decoded like the other texts of the row; Murfie's goes through the
    // cleaning for display lines instead.
    return subMenuServiceItem(e, e.unescaped("album"), serviceName);
}

Item murfieList(const qm::XmlElement &element, const QString &serviceName)
{
    const Entry e(element);
    return subMenuServiceItem(e, e.clean("album"), serviceName);
}

// ---- search pages

Item tuneInSearch(const qm::XmlElement &element, const QString &serviceName)
{
    return audioOrContainerSearch(element, serviceName, {"2", "3"});
}

Item eightTracksSearch(const qm::XmlElement &element, const QString &serviceName)
{
    // One code plays here; a row of another kind that is not a container keeps title, content id
    // and service name.
    return audioOrContainerSearch(element, serviceName, {"2"});
}

Item iHeartRadioSearch(const qm::XmlElement &element, const QString &serviceName)
{
    return audioOrContainerSearch(element, serviceName, {"2", "1", "3"});
}

Item rdioSearch(const qm::XmlElement &element, const QString &serviceName)
{
    const Entry e(element);
    Item item = startSearchItem(e, serviceName);
    if (e.code == kCPMMenuItemRadio)
        setSearchAudio(*item, e);
    else if (e.code == kCPMMenuItemDefault)
        setContainer(*item);
    else if (e.is({"4", "3"}))
        setCoverAndType(*item, e, e.code);
    return item;
}

Item bugsMusicSearch(const qm::XmlElement &element, const QString &serviceName)
{
    const Entry e(element);
    Item item = startSearchItem(e, serviceName);
    if (e.is({"2", "1"})) {
        item->setArtist(e.clean("artist"));
        item->setAlbumThumbnailResource(e.text("thumbnail"));
        item->setMediaId(e.text("mediaid"));
        item->setType(kAudioMusicItemType);
    } else if (e.code == kCPMMenuItemDefault) {
        setContainer(*item);
    } else if (e.code == kCPMMenuItemAlbum) {
        setCoverAndType(*item, e, e.code);
        // The artist is added singly, not through setAlbumRow, so search albums carry no album
        // line.
        item->setArtist(e.clean("artist"));
    } else if (e.is({"3", "7"})) {
        item->setType(e.code);
    }
    return item;
}

Item qobuzSearch(const qm::XmlElement &element, const QString &serviceName)
{
    const Entry e(element);
    Item item = startSearchItem(e, serviceName);
    if (e.is({"1", "2"})) {
        item->setAlbumThumbnailResource(e.text("thumbnail"));
        item->setLength(qm::doubleValue(e.text("tracklength")));
        item->setMediaId(e.text("mediaid"));
        // Search tracks take the audio type, whereas the Qobuz list builder keeps the row's code;
        // code handling both pages has to accept either.
        item->setType(kAudioMusicItemType);
    } else if (e.code == kCPMMenuItemDefault) {
        setContainer(*item);
    } else if (e.code == kCPMMenuItemAlbum) {
        setCoverAndType(*item, e, e.code);
        item->setArtist(artistAndDate(e.clean("artist"), releaseDate(e)));
    } else if (e.code == kCPMMenuItemArtist) {
        setCoverAndType(*item, e, e.code);
    } else if (e.code == kCPMMenuItemPlaylist) {
        setCoverAndType(*item, e, e.code);
        item->setArtist(playlistLine(e));
    }
    return item;
}

Item pandoraSearch(const qm::XmlElement &element, const QString &serviceName)
{
    const Entry e(element);
    // Starts without the service name, so on this page containers do not carry it; the playable
    // branch adds it.
    Item item = startItem(e);
    if (e.is({"2", "5"})) {
        item->setArtist(e.clean("description"));
        item->setAlbumThumbnailResource(e.text("thumbnail"));
        item->setMediaId(e.text("mediaid"));
        item->setType(kAudioMusicItemType);
        item->setCpname(serviceName);
    } else if (e.code == kCPMMenuItemDefault) {
        setContainer(*item);
    }
    // Read after the kind is settled and for every row, so containers are filed under their
    // category too. The songs name is the constant shared with the Deezer list.
    const QString category = e.attribute("cat");
    if (category == kZQSeachCategoryArtist)
        item->setSearchCategory(0);
    else if (category == kZQSeachCategoryGenre)
        item->setSearchCategory(2);
    else if (category == kZQDeezerCategorySongs)
        item->setSearchCategory(1);
    return item;
}

Item rhapsodySearch(const qm::XmlElement &element, const QString &serviceName)
{
    const Entry e(element);
    Item item = startItem(e);
    item->setType(e.code);
    item->setAlbumThumbnailResource(e.text("thumbnail"));
    item->setArtist(e.clean("artist"));
    item->setAlbum(e.clean("album"));
    item->setMediaId(e.text("mediaid"));
    item->setCpname(serviceName);
    const QString category = e.attribute("cat");
    // Case is ignored but the whole name must match; unlike in the list builder, a category that
    // merely contains a name is not accepted.
    if (category.compare(kZQSeachCategoryArtists, Qt::CaseInsensitive) == 0)
        item->setSearchCategory(0);
    else if (category.compare(kZQSeachCategoryTracks, Qt::CaseInsensitive) == 0)
        item->setSearchCategory(1);
    else if (category.compare(kZQSeachCategoryAlbums, Qt::CaseInsensitive) == 0)
        item->setSearchCategory(3);
    return item;
}

Item amazonSearch(const qm::XmlElement &element, const QString &serviceName)
{
    const Entry e(element);
    const QString album = e.unescaped("album");
    // When a row names no album, its list count takes that line: an empty album with count "14"
    // shows "14".
    return subMenuServiceItem(e, album.isEmpty() ? e.text("totallistcount") : album, serviceName);
}

} // namespace ZQCPMItemBuilders
