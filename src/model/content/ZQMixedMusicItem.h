#pragma once
// What a speaker is playing, and the details of one station. The speaker-control "MusicInfo" answer
// and the content-provider "RadioInfo" answer each keep their own part of the now-playing record.

#include "model/content/ZQMusicItem.h"

#include <QString>

#include <cstdint>
#include <memory>

class ZQMusicInfo
{
public:
    int32_t repeatMode() const { return m_repeatMode; }
    void setRepeatMode(int32_t mode) { m_repeatMode = mode; }
    int32_t shuffleMode() const { return m_shuffleMode; }
    void setShuffleMode(int32_t mode) { m_shuffleMode = mode; }

private:
    int32_t m_repeatMode = 0;
    int32_t m_shuffleMode = 0;
};

class ZQRadioInfo
{
public:
    QString mediaId() const { return m_mediaId; }
    void setMediaId(const QString &mediaId) { m_mediaId = mediaId; }

private:
    QString m_mediaId;
};

class ZQMixedMusicItem
{
public:
    std::shared_ptr<ZQMusicItem> musicItem() const { return m_musicItem; }
    void setMusicItem(std::shared_ptr<ZQMusicItem> item) { m_musicItem = std::move(item); }
    std::shared_ptr<ZQMusicInfo> musicInfo() const { return m_musicInfo; }
    void setMusicInfo(std::shared_ptr<ZQMusicInfo> info) { m_musicInfo = std::move(info); }
    std::shared_ptr<ZQRadioInfo> radioInfo() const { return m_radioInfo; }
    void setRadioInfo(std::shared_ptr<ZQRadioInfo> info) { m_radioInfo = std::move(info); }

private:
    std::shared_ptr<ZQMusicItem> m_musicItem;
    std::shared_ptr<ZQMusicInfo> m_musicInfo;
    std::shared_ptr<ZQRadioInfo> m_radioInfo;
};

// Texts are held by value, so a caller changing its own text later leaves the station unchanged.
class ZQStation
{
public:
    QString title() const { return m_title; }
    void setTitle(const QString &title) { m_title = title; }
    QString stationDescription() const { return m_stationDescription; }
    void setStationDescription(const QString &text) { m_stationDescription = text; }
    QString thumbnail() const { return m_thumbnail; }
    void setThumbnail(const QString &thumbnail) { m_thumbnail = thumbnail; }
    QString stationURL() const { return m_stationURL; }
    void setStationURL(const QString &url) { m_stationURL = url; }

private:
    QString m_title;
    QString m_stationDescription;
    QString m_thumbnail;
    QString m_stationURL;
};
