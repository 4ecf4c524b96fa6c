#pragma once
// A generated music library the way the host registers it: batches of 50 songs (12 per album,
// 120 per artist, 17 genres, 60 years), then the category tables. Shared by the benchmarks
// that compare query and answer costs at 10,000 and 50,000 songs.

#include "dms/db/ZLT_SQLite3.h"

#include <cstdio>
#include <memory>
#include <vector>

namespace qm::bench {

inline void fillSong(int i, int songs, ZLT_MediaInfo *m)
{
    *m = ZLT_MediaInfo{};
    const int artist = i / 120, album = i / 12;
    m->mediaKind = ZLT_MEDIA_AUDIO;
    snprintf(m->fullPath, sizeof m->fullPath, "/home/user/Music/Artist %03d/Album %04d/%02d Track %05d.mp3", artist,
             album, i % 12 + 1, i);
    snprintf(m->title, sizeof m->title, "Track %05d", (i * 7919) % songs);
    snprintf(m->displayTitle, sizeof m->displayTitle, "%s", m->title);
    snprintf(m->artist, sizeof m->artist, "Artist %03d", artist);
    snprintf(m->album, sizeof m->album, "Album %04d", album);
    snprintf(m->genre, sizeof m->genre, "Genre %d", i % 17);
    snprintf(m->year, sizeof m->year, "%d", 1960 + i % 60);
    snprintf(m->durationText, sizeof m->durationText, "3:%02d", i % 60);
    snprintf(m->cdate, sizeof m->cdate, "2012-11-01 00:00:00.000");
    m->size = 4000000 + i;
}

// Registers the library into the open main database (tables made); with resources, each song
// also gets its resource row, as a served library has.
inline void registerLibrary(int songs, bool withResources, const char *sharedRoot = "/home/user/Music")
{
    constexpr int kHostBatch = 50;
    for (int first = 0; first < songs; first += kHostBatch) {
        std::vector<std::unique_ptr<ZLT_MediaInfo>> batch;
        std::vector<ZLT_MediaInfo *> ptrs;
        for (int i = first; i < first + kHostBatch && i < songs; ++i) {
            batch.push_back(std::make_unique<ZLT_MediaInfo>());
            fillSong(i, songs, batch.back().get());
            ptrs.push_back(batch.back().get());
        }
        const int n = static_cast<int>(ptrs.size());
        if (ZLT_makeDBWithMediaInfoEx(ZLT_DB_MAIN, ptrs.data(), n) == 0 && withResources)
            ZLT_publishItemWithResInfoEx(ZLT_DB_MAIN, ptrs.data(), n, sharedRoot);
    }
    for (int category : {ZLT_TB_ALBUM, ZLT_TB_ARTIST, ZLT_TB_GENRE, ZLT_TB_MOOD, ZLT_TB_YEAR})
        ZLT_appendKXDependItemsOnlyiOS(ZLT_DB_MAIN, category);
}

} // namespace qm::bench

namespace qm::bench {

// The libraries every DLNA server is measured on side by side: artists of 10 albums of 10
// tracks (100 of them in 10,000 songs), each song's file below root as
// "Artist 007/Album 0073/04 Track 00733.mp3".
constexpr int kComparisonSongs = 10000;

inline void fillComparisonSong(int i, const char *root, ZLT_MediaInfo *m, int songs = kComparisonSongs)
{
    *m = ZLT_MediaInfo{};
    const int artist = i / 100, album = i / 10;
    m->mediaKind = ZLT_MEDIA_AUDIO;
    snprintf(m->fullPath, sizeof m->fullPath, "%s/Artist %03d/Album %04d/%02d Track %05d.mp3", root, artist, album,
             i % 10 + 1, i);
    snprintf(m->title, sizeof m->title, "Track %05d", (i * 7919) % songs);
    snprintf(m->displayTitle, sizeof m->displayTitle, "%s", m->title);
    snprintf(m->artist, sizeof m->artist, "Artist %03d", artist);
    snprintf(m->album, sizeof m->album, "Album %04d", album);
    snprintf(m->genre, sizeof m->genre, "Genre %d", artist % 17);
    snprintf(m->year, sizeof m->year, "%d", 1960 + artist % 60);
}

} // namespace qm::bench
