/*
 * Registers media in the database, either one file at a time or as a batch of scanned records.
 * Both paths derive a song's browseID from the md5 of its full path, and the id of its parent
 * container from the folder part of that path, so the same file gets the same ids whichever path
 * stores it. Single rows go through prepared statements with named parameters, and a row whose
 * browseID exists is left as it was. The batch path collects positional rows and hands them over
 * in groups, replacing songs already stored but keeping existing containers. The top containers
 * come first in both full registrations, because folder containers name one of them as their
 * parent.
 */
#include "dms/db/ZLT_DBInternal.h"

#include "dms/debug/ZLT_Debug.h"

#include <cstdlib>
#include <cstring>
#include <set>

using namespace zltdb;

namespace {

// Entries carry their leading dot and are compared with strcmp, so case counts.
const char *const kAllowFileList[3] = {".txt", ".ori", ".gg"};

// The order here is a contract with the value list in ZLT_parseMediaInfo, which has no names to
// match by: a column added or moved here must be added or moved there, and kSongColumnCount
// changed with it.
constexpr const char kSongColumns[] =
    "([browseID], [parentID], [classType], [fullPath], [title], [mimeType], [mediaType], [size], [playedDate], "
    "[regDate], [creDate], [modDate], [details], [ageLimit], [hit], [rating], [artist], [genre], [album], [track], "
    "[bitrate], [samplingRate], [numOfAudioChannel], [year], [albumArt], [albumpath], [duration])";
// Must equal both the columns named above and the values of each song row.
constexpr size_t kSongColumnCount = 27;

// Nine columns, in the order in which containerRow builds its values; the batch insert depends on
// that order.
constexpr const char kContainerColumns[] =
    "([browseID], [parentID], [classType], [title], [restricted], [searchable], [regDate], [creDate], [modDate])";

// The id becomes the parentID of the songs and other items in the folder, and the browseID of the
// folder's own container row.
struct Folder {
    std::string id;
    std::string title;
};

// The folder a file lies in: id and title of its container.
Folder folderOf(const char *fullPath)
{
    // The search starts at the second character, so a leading slash is not taken for the end of a
    // folder name; an empty path starts at its terminator and finds nothing.
    const char *last = strrchr(fullPath + (fullPath[0] ? 1 : 0), '/');
    // The folder path keeps its last slash: "/music/rock/a.mp3" gives "/music/rock/". For "/a.mp3"
    // no later slash is found, and the first character alone, "/", is the folder.
    std::string folderPath = last ? std::string(fullPath, static_cast<size_t>(last - fullPath) + 1)
                                  : std::string(fullPath, fullPath[0] ? 1 : 0);
    Folder folder;
    // The external card's top folder has the fixed id "1" instead of a hash. The comparison is
    // exact, trailing slash included, and an empty EXTERNAL_SD_PATH matches no folder.
    folder.id = (EXTERNAL_SD_PATH[0] && folderPath == EXTERNAL_SD_PATH) ? "1" : md5Text(folderPath.c_str());
    if (last) {
        const char *end = last;
        const char *begin = end;
        // Walks back from the last slash to the one before it: in "/music/rock/a.mp3" that leaves
        // "rock". A file directly under "/" never gets here and its folder has an empty title.
        while (begin > fullPath && begin[-1] != '/')
            --begin;
        folder.title.assign(begin, static_cast<size_t>(end - begin));
    }
    return folder;
}

// Builds the albumArt value from a thumbnail's path; a null or empty path gives an empty text, not
// a null.
std::string artUrlOf(const char *albumPath)
{
    if (!albumPath || !*albumPath)
        return "";
    // The extension only decides whether the trace line is written; servedUrl is given
    // ".thumbnail" either way.
    const std::string ext = extensionOf(albumPath, nullptr);
    if (ext.empty())
        Debug_PrintTraceLow(ZLT_MODULE_DB, "file extension is null. add a .thumbnail extension.");
    return servedUrl(albumPath, ".thumbnail");
}

// Builds the nine values in the order of kContainerColumns. ZLT_makeDBWithContainerInfo pairs them
// with its own list of parameter names by index, so all three orders have to change together.
Row containerRow(const char *browseID, const char *parentID, const char *title, int classType, int restricted,
                 int searchable, const char *regDate, const char *creDate, const char *modDate)
{
    // A container whose parent is "-1" is titled "root" whatever title was passed; a null parentID
    // is tested first because strcmp cannot take one.
    const bool root = parentID && strcmp(parentID, "-1") == 0;
    return {Value::of(browseID),
            Value::of(parentID),
            Value::of(static_cast<int64_t>(static_cast<uint8_t>(classType))),
            Value::of(root ? "root" : title),
            Value::of(static_cast<int64_t>(static_cast<uint8_t>(restricted))),
            Value::of(static_cast<int64_t>(static_cast<uint8_t>(searchable))),
            Value::of(regDate),
            Value::of(creDate),
            Value::of(modDate)};
}

// Called for each file registered singly, so the same folder is offered many times; this relies on
// the insert leaving an existing container alone. Its parent "folder" is one of the ids written by
// addTopContainers.
void addFolderContainer(int dbId, const char *fullPath)
{
    const Folder folder = folderOf(fullPath);
    ZLT_makeDBWithContainerInfo(dbId, folder.id.c_str(), "folder", folder.title.c_str(), ZLT_CLASS_CONTAINER, 1, 1,
                                "", "", "");
}

// One row of a song table (audio_tb, itunes_tb, favourites_tb); withTrack false writes no track.
int insertSong(int dbId, const char *table, const char *nullLine, const char *browseID, const char *parentID,
               const char *fullPath, const char *title, const char *mimeType, int classType, int mediaType,
               int64_t size, const char *playedDate, const char *regDate, const char *creDate, const char *modDate,
               const char *details, int ageLimit, int hit, int rating, const char *artist, const char *genre,
               const char *album, int bitrate, int samplingRate, int numOfAudioChannel, const char *year,
               const char *albumPath, int64_t duration, bool withTrack, int track)
{
    // A missing connection and a statement that cannot be prepared both return -1 and log
    // nullLine, which is therefore a format with exactly one %d, for dbId.
    sqlite3 *db = connection(dbId);
    if (!db) {
        Debug_PrintError(ZLT_MODULE_DB, nullLine, dbId);
        return -1;
    }
    // mood and like are not written.
    const std::string sql =
        std::string("INSERT INTO [") + table +
        "] ([browseID], [parentID], [classType], [fullPath], [title], [mimeType], [mediaType], [size], "
        "[playedDate], [regDate], [creDate], [modDate], [details], [ageLimit], [hit], [rating], [artist], [genre], "
        "[album], [track], [bitrate], [samplingRate], [numOfAudioChannel], [year], [albumArt], [albumpath], "
        "[duration]) VALUES (:browseID, :parentID, :classType, :fullPath, :title, :mimeType, :mediaType, :size, "
        ":playedDate, :regDate, :creDate, :modDate, :details, :ageLimit, :hit, :rating, :artist, :genre, :album, "
        ":track, :bitrate, :samplingRate, :numOfAudioChannel, :year, :albumArt, :albumpath, :duration)";
    // SQLite cannot bind a table name, so it is joined into the text, while the values are bound.
    // Callers pass fixed table names; text from a file's tags must not be passed that way.
    Statement st(db, sql.c_str());
    if (!st.ok()) {
        Debug_PrintError(ZLT_MODULE_DB, nullLine, dbId);
        return -1;
    }
    st.text(":browseID", browseID);
    st.text(":parentID", parentID);
    // The small numbers (classType, mediaType, ageLimit, hit, rating) are cut to 0 to 255 before
    // they are stored: a hit of 300 would be written as 44.
    st.integer(":classType", static_cast<uint8_t>(classType));
    st.text(":fullPath", fullPath);
    st.text(":title", title);
    st.text(":mimeType", mimeType);
    st.integer(":mediaType", static_cast<uint8_t>(mediaType));
    st.integer(":size", size);
    st.text(":playedDate", playedDate);
    st.text(":regDate", regDate);
    st.text(":creDate", creDate);
    st.text(":modDate", modDate);
    st.text(":details", details);
    st.integer(":ageLimit", static_cast<uint8_t>(ageLimit));
    st.integer(":hit", static_cast<uint8_t>(hit));
    st.integer(":rating", static_cast<uint8_t>(rating));
    // Artist, genre, album and year pass through textOrUnknown, as the artist, genre and album of
    // the batch path do, so both paths group songs under the same names.
    st.text(":artist", textOrUnknown(artist));
    st.text(":genre", textOrUnknown(genre));
    st.text(":album", textOrUnknown(album));
    // Without this bind the parameter stays unset and SQLite stores NULL, which differs from a
    // track number of 0.
    if (withTrack)
        st.integer(":track", track);
    st.integer(":bitrate", bitrate);
    st.integer(":samplingRate", samplingRate);
    st.integer(":numOfAudioChannel", numOfAudioChannel);
    st.text(":year", textOrUnknown(year));
    // Two columns come from the one path: albumArt gets the URL made from it, albumpath the path
    // as passed. The URL is held in a local so that its characters still exist when the statement
    // runs.
    const std::string art = artUrlOf(albumPath);
    st.text(":albumArt", art.c_str());
    st.text(":albumpath", albumPath);
    st.integer(":duration", duration);
    st.step(); // a duplicate browseID keeps the first row
    return 0;
}

// The common item columns of video_tb, image_tb and file_tb.
int insertItem(int dbId, const char *table, const char *nullLine, const char *browseID, const char *parentID,
               int classType, const char *fullPath, const char *title, const char *mimeType, int mediaType,
               int64_t size, const char *playedDate, const char *regDate, const char *creDate, const char *modDate,
               const char *details, int ageLimit, int hit, int rating, bool video, int bitrate, int samplingRate,
               int numOfAudioChannel)
{
    // Follows the same steps as insertSong, with the same meaning of nullLine and of the return
    // value: 0 says that the statement was prepared and run, not that a new row was added.
    sqlite3 *db = connection(dbId);
    if (!db) {
        Debug_PrintError(ZLT_MODULE_DB, nullLine, dbId);
        return -1;
    }
    // Sixteen columns are common to the three tables; a video row has three more.
    std::string sql = std::string("INSERT INTO [") + table +
                      "] ([browseID], [parentID], [classType], [fullPath], [title], [mimeType], [mediaType], [size], "
                      "[playedDate], [regDate], [creDate], [modDate], [details], [ageLimit], [hit], [rating]";
    // The video flag is tested three times: for the columns, for their parameters and for the
    // binds. The three have to agree, or the statement fails to prepare or stores NULL in those
    // columns.
    sql += video ? ", [bitrate], [samplingRate], [numOfAudioChannel])" : ")";
    sql += " VALUES (:browseID, :parentID, :classType, :fullPath, :title, :mimeType, :mediaType, :size, "
           ":playedDate, :regDate, :creDate, :modDate, :details, :ageLimit, :hit, :rating";
    sql += video ? ", :bitrate, :samplingRate, :numOfAudioChannel)" : ")";
    Statement st(db, sql.c_str());
    if (!st.ok()) {
        Debug_PrintError(ZLT_MODULE_DB, nullLine, dbId);
        return -1;
    }
    st.text(":browseID", browseID);
    st.text(":parentID", parentID);
    st.integer(":classType", static_cast<uint8_t>(classType));
    st.text(":fullPath", fullPath);
    st.text(":title", title);
    st.text(":mimeType", mimeType);
    st.integer(":mediaType", static_cast<uint8_t>(mediaType));
    st.integer(":size", size);
    st.text(":playedDate", playedDate);
    st.text(":regDate", regDate);
    st.text(":creDate", creDate);
    st.text(":modDate", modDate);
    st.text(":details", details);
    st.integer(":ageLimit", static_cast<uint8_t>(ageLimit));
    st.integer(":hit", static_cast<uint8_t>(hit));
    st.integer(":rating", static_cast<uint8_t>(rating));
    if (video) {
        st.integer(":bitrate", bitrate);
        st.integer(":samplingRate", samplingRate);
        st.integer(":numOfAudioChannel", numOfAudioChannel);
    }
    // The result is not passed on, so a caller cannot tell from the 0 below whether a row with
    // this browseID was already there.
    st.step();
    return 0;
}

} // namespace

namespace zltdb {

// Writes the fixed containers under parent "0". It runs again with each registration, which is
// harmless only because an existing container keeps its row.
void addTopContainers(int dbId)
{
    // Ids and titles are paired by index. The id "folder" is also spelled out in
    // addFolderContainer and ZLT_parseMediaInfo as the parent of all folder containers, so
    // renaming it here alone would leave those without a parent row.
    static const char *const ids[6] = {"songs", "folder", "album", "artist", "genre", "year"};
    static const char *const titles[6] = {"SONGS", "FOLDER", "ALBUM", "ARTIST", "GENRE", "YEAR"};
    for (int i = 0; i < 6; ++i)
        ZLT_makeDBWithContainerInfo(dbId, ids[i], "0", titles[i], ZLT_CLASS_CONTAINER, 1, 1, "", "", "");
}

} // namespace zltdb

// Inserts one container with a plain INSERT and returns 0 once the statement has run, even if the
// browseID was taken; -1 means that it could not be prepared.
int ZLT_makeDBWithContainerInfo(int dbId, const char *browseID, const char *parentID, const char *title,
                                int classType, int restricted, int searchable, const char *regDate,
                                const char *creDate, const char *modDate)
{
    sqlite3 *db = connection(dbId);
    // There is no separate test of db, so a missing connection has to show through st.ok(). The
    // SQL text is a temporary that ends with this declaration: its pointer may be used only while
    // the Statement is being constructed.
    Statement st(db, sqlText({"INSERT INTO [container_tb] ", kContainerColumns,
                              " VALUES (:browseID, :parentID, :classType, :title, :restricted, :searchable, :regDate, "
                              ":creDate, :modDate)"})
                         .c_str());
    if (!st.ok()) {
        Debug_PrintError(ZLT_MODULE_DB, "makeDBWithContainerInfo db is NULL. db_type:%d", dbId);
        return -1;
    }
    const Row row = containerRow(browseID, parentID, title, classType, restricted, searchable, regDate, creDate,
                                 modDate);
    static const char *const names[9] = {":browseID",   ":parentID", ":classType", ":title",  ":restricted",
                                         ":searchable", ":regDate",  ":creDate",   ":modDate"};
    // A value that is neither text nor integer is not bound, and SQLite takes an unbound parameter
    // as NULL.
    for (int i = 0; i < 9; ++i) {
        if (row[i].kind == Value::Text)
            st.text(names[i], row[i].text.c_str());
        else if (row[i].kind == Value::Integer)
            st.integer(names[i], row[i].number);
    }
    st.step(); // an existing browseID keeps the first row
    return 0;
}

// Passes its values to insertSong for audio_tb, track included. The two unnamed ints are accepted
// for the callers' sake and stored nowhere.
int ZLT_insertAudioRow(int dbId, const char *browseID, const char *parentID, const char *fullPath, const char *title,
                       const char *mimeType, int classType, int mediaType, int64_t size, const char *playedDate,
                       const char *regDate, const char *creDate, const char *modDate, const char *details,
                       int ageLimit, int hit, int rating, const char *artist, const char *genre, const char *album,
                       int bitrate, int samplingRate, int numOfAudioChannel, const char *year, int, int,
                       const char *albumPath, int64_t duration, int track)
{
    Debug_PrintTraceLow(ZLT_MODULE_DB, "4 ZLT_insertAudioRow albumPath[%s]", albumPath ? albumPath : "");
    return insertSong(dbId, "audio_tb", "insertAudioRow db is NULL. db_type:%d", browseID, parentID, fullPath, title,
                      mimeType, classType, mediaType, size, playedDate, regDate, creDate, modDate, details, ageLimit,
                      hit, rating, artist, genre, album, bitrate, samplingRate, numOfAudioChannel, year, albumPath,
                      duration, true, track);
}

// Takes its arguments in the same order as ZLT_insertAudioRow and differs only in the table,
// favourites_tb; here too the two unnamed ints are dropped.
int ZLT_insertFavouritesRow(int dbId, const char *browseID, const char *parentID, const char *fullPath,
                            const char *title, const char *mimeType, int classType, int mediaType, int64_t size,
                            const char *playedDate, const char *regDate, const char *creDate, const char *modDate,
                            const char *details, int ageLimit, int hit, int rating, const char *artist,
                            const char *genre, const char *album, int bitrate, int samplingRate,
                            int numOfAudioChannel, const char *year, int, int, const char *albumPath,
                            int64_t duration, int track)
{
    Debug_PrintTraceLow(ZLT_MODULE_DB, "4 insertFavouritesRow albumPath[%s]", albumPath ? albumPath : "");
    return insertSong(dbId, "favourites_tb", "insertFavouritesRow db is NULL. db_type:%d", browseID, parentID,
                      fullPath, title, mimeType, classType, mediaType, size, playedDate, regDate, creDate, modDate,
                      details, ageLimit, hit, rating, artist, genre, album, bitrate, samplingRate, numOfAudioChannel,
                      year, albumPath, duration, true, track);
}

// The argument order differs from the audio version: classType comes before fullPath, and the two
// ignored ints follow albumPath. It has no track argument, so the track column stays NULL.
int ZLT_insertiTunesRow(int dbId, const char *browseID, const char *parentID, int classType, const char *fullPath,
                        const char *title, const char *mimeType, int mediaType, int64_t size, const char *playedDate,
                        const char *regDate, const char *creDate, const char *modDate, const char *details,
                        int ageLimit, int hit, int rating, const char *artist, const char *genre, const char *album,
                        int bitrate, int samplingRate, int numOfAudioChannel, const char *year, const char *albumPath,
                        int, int, int64_t duration)
{
    return insertSong(dbId, "itunes_tb", "insertiTunesRow db is NULL. db_type:%d", browseID, parentID, fullPath,
                      title, mimeType, classType, mediaType, size, playedDate, regDate, creDate, modDate, details,
                      ageLimit, hit, rating, artist, genre, album, bitrate, samplingRate, numOfAudioChannel, year,
                      albumPath, duration, false, 0);
}

// Here size and mediaType come before fullPath, unlike in the video and file versions. Both are
// integers, so swapping them would compile without an error.
int ZLT_insertImageRow(int dbId, const char *browseID, const char *parentID, int classType, int64_t size,
                       int mediaType, const char *fullPath, const char *title, const char *mimeType,
                       const char *playedDate, const char *regDate, const char *creDate, const char *modDate,
                       const char *details, int ageLimit, int hit, int rating)
{
    return insertItem(dbId, "image_tb", "insertImageRow db is NULL. db_type:%d", browseID, parentID, classType,
                      fullPath, title, mimeType, mediaType, size, playedDate, regDate, creDate, modDate, details,
                      ageLimit, hit, rating, false, 0, 0, 0);
}

// The only caller of insertItem that sets its video flag, and so the only one whose bitrate,
// sampling rate and channel count are stored.
int ZLT_insertVideoRow(int dbId, const char *browseID, const char *parentID, int classType, const char *fullPath,
                       const char *title, const char *mimeType, int mediaType, int64_t size, const char *playedDate,
                       const char *regDate, const char *creDate, const char *modDate, const char *details,
                       int ageLimit, int hit, int rating, int bitrate, int samplingRate, int numOfAudioChannel)
{
    return insertItem(dbId, "video_tb", "insertVideoRow db is NULL. db_type:%d", browseID, parentID, classType,
                      fullPath, title, mimeType, mediaType, size, playedDate, regDate, creDate, modDate, details,
                      ageLimit, hit, rating, true, bitrate, samplingRate, numOfAudioChannel);
}

// Has the argument order of ZLT_insertVideoRow without the three audio numbers; the zeros passed
// on for them are not used while the video flag is false.
int ZLT_insertFileRow(int dbId, const char *browseID, const char *parentID, int classType, const char *fullPath,
                      const char *title, const char *mimeType, int mediaType, int64_t size, const char *playedDate,
                      const char *regDate, const char *creDate, const char *modDate, const char *details,
                      int ageLimit, int hit, int rating)
{
    return insertItem(dbId, "file_tb", "insertFileRow db is NULL. db_type:%d", browseID, parentID, classType,
                      fullPath, title, mimeType, mediaType, size, playedDate, regDate, creDate, modDate, details,
                      ageLimit, hit, rating, false, 0, 0, 0);
}

// Turns a clock text into seconds times 1000: "03:25" gives (3 * 60 + 25) * 1000 = 205000. A text
// without a colon is returned as the number it holds, not multiplied, so "205000" also gives
// 205000. Null gives 0.
int64_t getDurationSecFromStr(const char *text)
{
    if (!text)
        return 0;
    // Only the first eight characters count, the length of "hh:mm:ss", so "00:03:25.500" is read
    // as "00:03:25". The ninth byte stays zero and ends the text, since strncpy adds no terminator
    // when it fills all eight.
    char head[9] = {0};
    strncpy(head, text, 8);
    const size_t len = strlen(head);
    if (!strchr(head, ':'))
        return strtoll(head, nullptr, 10);
    int64_t fields[3] = {0, 0, 0};
    const char *p = head;
    // strtoll stops at the colon by itself; the search for the colon only finds where the next
    // field starts. Fields that are absent remain 0.
    for (int i = 0; i < 3 && *p; ++i) {
        fields[i] = strtoll(p, nullptr, 10);
        const char *colon = strchr(p, ':');
        if (!colon)
            break;
        p = colon + 1;
    }
    // The length of the text decides what the fields mean. Under three characters there is room
    // for one number and its colon: "5:" gives 5000.
    if (len < 3)
        return fields[0] * 1000;
    // Up to five characters are read as minutes and seconds.
    if (len <= 5)
        return (fields[0] * 60 + fields[1]) * 1000;
    // Longer texts are hours, minutes and seconds: "01:02:03" gives (3600 + 120 + 3) * 1000 =
    // 3723000.
    return (fields[0] * 3600 + fields[1] * 60 + fields[2]) * 1000;
}

// Stores the audio records of an array in groups, each handed to insertRowsInTransaction on its
// own. Returns -1 for bad arguments or no connection, 0 when all groups went through, otherwise
// the SQLite code of the group that failed; groups before it have already been handed over by
// then. It does not write the top containers: ZLT_makeDBWithMediaInfoEx does that first.
int ZLT_parseMediaInfo(int dbId, ZLT_MediaInfo **records, int count)
{
    if (!records || count <= 0)
        return -1;
    sqlite3 *db = connection(dbId);
    if (!db) {
        Debug_PrintError(ZLT_MODULE_DB, "ZLT_makeDBWithMediaInfoEx db is NULL. db_type:%d", dbId);
        return -1;
    }
    // A song scanned again takes the place of its old row. REPLACE deletes that row first, so
    // columns not named in kSongColumns fall back to their defaults instead of keeping their
    // values.
    const std::string songHead = sqlText({"INSERT OR REPLACE INTO [audio_tb] ", kSongColumns});
    // IGNORE keeps the container that is there, as many songs share one folder.
    const std::string containerHead = sqlText({"INSERT OR IGNORE INTO [container_tb] ", kContainerColumns});
    // Kept across the groups, so a folder is sent once per call. Its id is noted before its row is
    // written, which works because a failed group ends the call.
    std::set<std::string> folders; // containers already written by this call
    // With a batch size of 50, for example, 120 records would go as 0 to 49, 50 to 99 and 100 to
    // 119; end is one past the last record.
    for (int start = 0; start < count; start += ZLT_MEDIA_BATCH_SIZE) {
        const int end = std::min(count, start + ZLT_MEDIA_BATCH_SIZE);
        Debug_PrintTraceLow(ZLT_MODULE_DB, "ZLT_parseMediaInfo remainCnt[%d] startPos[%d] endPos[%d]\n", count - start,
                            start, end);
        // Both sets start empty for each group but point at the SQL heads above, which must
        // therefore outlive the loop.
        InsertSet containers{containerHead.c_str(), 9, {}};
        InsertSet songs{songHead.c_str(), kSongColumnCount, {}};
        for (int i = start; i < end; ++i) {
            const ZLT_MediaInfo *m = records[i];
            // Null entries, other kinds of media and records without a path are passed over
            // without an error, so a return of 0 does not mean that all count records were stored.
            if (!m || m->mediaKind != ZLT_MEDIA_AUDIO || !m->fullPath[0])
                continue;
            const Folder folder = folderOf(m->fullPath);
            // insert reports true only the first time an id is seen.
            if (folders.insert(folder.id).second)
                containers.rows.push_back(containerRow(folder.id.c_str(), "folder", folder.title.c_str(),
                                                       ZLT_CLASS_CONTAINER, 1, 1, "", "", ""));
            Debug_PrintTraceLow(ZLT_MODULE_DB, "[#%d]DB Parse Title : %s, mediaInfo->cdate : %s\n", i, m->displayTitle,
                                m->cdate);
            // The values match kSongColumns by position alone. The file's own date goes to creDate
            // and the other dates stay empty; an empty display title gets a placeholder. The
            // browseID is the md5 of the path, so a second scan of the same file meets its earlier
            // row.
            songs.rows.push_back({
                Value::of(md5Text(m->fullPath)),
                Value::of(folder.id),
                Value::of(static_cast<int64_t>(ZLT_CLASS_AUDIO)),
                Value::of(m->fullPath),
                Value::of(m->displayTitle[0] ? m->displayTitle : "<unknown>"),
                Value::of(""),
                Value::of(static_cast<int64_t>(ZLT_MEDIA_AUDIO)),
                Value::of(m->size),
                Value::of(""),
                Value::of(""),
                Value::of(m->cdate),
                Value::of(""),
                Value::of("detail"),
                Value::of(int64_t{0}),
                Value::of(int64_t{0}),
                Value::of(int64_t{0}),
                Value::of(textOrUnknown(m->artist)),
                Value::of(textOrUnknown(m->genre)),
                Value::of(textOrUnknown(m->album)),
                Value::of(static_cast<int64_t>(m->trackNumber)),
                Value::of(int64_t{0}),
                Value::of(int64_t{0}),
                Value::of(int64_t{0}),
                Value::of(m->year),
                Value::of(artUrlOf(m->thumbnailPath)),
                Value::of(m->thumbnailPath),
                Value::of(getDurationSecFromStr(m->durationText)),
            });
        }
        // Containers are listed before songs, so that a folder's row precedes the songs that name
        // it as their parent.
        const int rc = insertRowsInTransaction(db, {&containers, &songs}, "sqlite3_step error\n");
        if (rc != SQLITE_OK)
            return rc;
    }
    Debug_PrintTraceLow(ZLT_MODULE_DB, "finished query!!");
    return 0;
}

// Checks its arguments before it writes anything, so a call with no records does not create the
// top containers either.
int ZLT_makeDBWithMediaInfoEx(int dbId, ZLT_MediaInfo **records, int count)
{
    if (!records || count <= 0)
        return -1;
    addTopContainers(dbId);
    return ZLT_parseMediaInfo(dbId, records, count);
}

// Registers a single file: the top containers, then the folder's container, then one row in the
// table for its kind. It returns 0 in every case and ignores the results of the inserts, so
// callers learn nothing of a failure from it. The unnamed int is not stored.
int ZLT_makeDBWithMediaInfo(int dbId, const char *fullPath, const char *title, int mediaKind, const char *date,
                            int64_t size, const char *album, const char *artist, const char *genre,
                            const char *details, int ageLimit, int hit, int rating, int, const char *year,
                            const char *albumPath, int64_t duration, int track)
{
    Debug_PrintTraceLow(ZLT_MODULE_DB, "makeDBWithMediaInfo track_no : %d", track);
    addTopContainers(dbId);
    // Without a path there is nothing to derive an id from; the top containers have been written
    // by then, so such a call still sets up the basic tree.
    if (!fullPath || !*fullPath)
        return 0;
    // iTunes items hang under the fixed parent "iTunes" instead of a folder, so no folder
    // container is made for them.
    if (mediaKind != ZLT_MEDIA_ITUNES)
        addFolderContainer(dbId, fullPath);
    // The same id as in the batch path. Here, however, a file already registered keeps its old
    // row, while ZLT_parseMediaInfo replaces it.
    const std::string id = md5Text(fullPath);
    const std::string parent = mediaKind == ZLT_MEDIA_ITUNES ? std::string("iTunes") : folderOf(fullPath).id;
    // In each case date is passed as creDate, and the MIME type and the other dates are left
    // empty.
    switch (mediaKind) {
    case ZLT_MEDIA_ITUNES:
        // The track is not handed on, as the iTunes insert has no place for it.
        ZLT_insertiTunesRow(dbId, id.c_str(), parent.c_str(), ZLT_CLASS_AUDIO, fullPath, title, "", ZLT_MEDIA_ITUNES,
                            size, "", "", date, "", details, ageLimit, hit, rating, artist, genre, album, 0, 0, 0,
                            year, albumPath, 0, 0, duration);
        break;
    case ZLT_MEDIA_IMAGE:
        // Size and media type stand before the path here, as ZLT_insertImageRow expects.
        ZLT_insertImageRow(dbId, id.c_str(), parent.c_str(), ZLT_CLASS_IMAGE, size, ZLT_MEDIA_IMAGE, fullPath, title,
                           "", "", "", date, "", details, ageLimit, hit, rating);
        break;
    case ZLT_MEDIA_AUDIO:
        Debug_PrintTraceLow(ZLT_MODULE_DB, "album Art : %s, track_no:%d\n.", albumPath ? albumPath : "", track);
        ZLT_insertAudioRow(dbId, id.c_str(), parent.c_str(), fullPath, title, "", ZLT_CLASS_AUDIO, ZLT_MEDIA_AUDIO,
                           size, "", "", date, "", details, ageLimit, hit, rating, artist, genre, album, 0, 0, 0, year,
                           0, 0, albumPath, duration, track);
        break;
    case ZLT_MEDIA_VIDEO:
        ZLT_insertVideoRow(dbId, id.c_str(), parent.c_str(), ZLT_CLASS_VIDEO, fullPath, title, "", ZLT_MEDIA_VIDEO,
                           size, "", "", date, "", details, ageLimit, hit, rating, 0, 0, 0);
        break;
    // Another kind of media adds no item row, though its folder container has been written above.
    default:
        break;
    }
    return 0;
}

// Returns 0 for an extension on the list and -1 otherwise, null included, so the result must not
// be used as a truth value.
int ZLT_isAllowFileExtension(const char *extension)
{
    if (!extension)
        return -1;
    // The match is exact: ".txt" is found, "txt" and ".TXT" are not.
    for (const char *allowed : kAllowFileList)
        if (strcmp(allowed, extension) == 0)
            return 0;
    return -1;
}

// Returns 0 when out was given a text and -1 when the name or the buffer is null or empty; out is
// left untouched then.
int ZLT_getFileExtension(const char *name, char *out, size_t outSize)
{
    if (!name || !*name || !out || outSize == 0)
        return -1;
    // The last dot counts and is part of the result, the form that ZLT_isAllowFileExtension
    // compares: "a.tar.gz" gives ".gz". A name without a dot is copied whole, so "README" gives
    // "README" and not an empty text.
    const char *dot = strrchr(name, '.');
    copyField(out, outSize, dot ? dot : name);
    return 0;
}
