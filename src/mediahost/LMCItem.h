/*
 * Carries one song's data as plain values, each behind a getter and a setter. The setters store
 * what they get and neither check nor derive other fields, so the code that fills an item keeps
 * its ids, paths and tags consistent. Getters of texts return references into the item, which must
 * not outlive it.
 */
#pragma once
// One song of the local-browse interface. Texts are never null: an absent text is "".

#include <QString>

// Without pointers or handles among its members, an item can be copied and kept in lists freely; a
// changed copy leaves the first one as it was.
class LMCItem
{
public:
    // The song's id: container id, ":" and the MD5 of its full path ("<first>+<second>:..." for a
    // song listed under two category entries).
    const QString &objectId() const { return m_objectId; }
    // Changing the id leaves the parent id alone; set both when a song moves to another container.
    void setObjectId(const QString &v) { m_objectId = v; }
    const QString &parentId() const { return m_parentId; }
    void setParentId(const QString &v) { m_parentId = v; }
    const QString &title() const { return m_title; }
    void setTitle(const QString &v) { m_title = v; }
    const QString &localFilePath() const { return m_localFilePath; }
    void setLocalFilePath(const QString &v) { m_localFilePath = v; }
    const QString &url() const { return m_url; }
    void setUrl(const QString &v) { m_url = v; }
    const QString &genre() const { return m_genre; }
    void setGenre(const QString &v) { m_genre = v; }
    const QString &album() const { return m_album; }
    void setAlbum(const QString &v) { m_album = v; }
    const QString &artist() const { return m_artist; }
    void setArtist(const QString &v) { m_artist = v; }
    // The year is kept as text, so an absent year is "" and not 0.
    const QString &year() const { return m_year; }
    void setYear(const QString &v) { m_year = v; }
    const QString &mood() const { return m_mood; }
    void setMood(const QString &v) { m_mood = v; }
    const QString &date() const { return m_date; }
    void setDate(const QString &v) { m_date = v; }
    qint64 fileSize() const { return m_fileSize; }
    void setFileSize(qint64 v) { m_fileSize = v; }
    // Milliseconds.
    qint64 duration() const { return m_duration; }
    // A song of 3:25 is stored as 205000.
    void setDuration(qint64 v) { m_duration = v; }
    const QString &protocolInfo() const { return m_protocolInfo; }
    void setProtocolInfo(const QString &v) { m_protocolInfo = v; }
    const QString &albumArtUri() const { return m_albumArtUri; }
    void setAlbumArtUri(const QString &v) { m_albumArtUri = v; }
    const QString &albumArtLocalPath() const { return m_albumArtLocalPath; }
    void setAlbumArtLocalPath(const QString &v) { m_albumArtLocalPath = v; }
    qint32 type() const { return m_type; }
    void setType(qint32 v) { m_type = v; }
    // The track number of the song's tag; 0 for none.
    qint32 track() const { return m_track; }
    void setTrack(qint32 v) { m_track = v; }

private:
    // A default QString would be null, so each text starts from an empty literal. The setters
    // don't convert null, so callers pass "" for an absent text.
    QString m_objectId = QLatin1String("");
    QString m_parentId = QLatin1String("");
    QString m_title = QLatin1String("");
    QString m_localFilePath = QLatin1String("");
    QString m_url = QLatin1String("");
    QString m_genre = QLatin1String("");
    QString m_album = QLatin1String("");
    QString m_artist = QLatin1String("");
    QString m_year = QLatin1String("");
    QString m_mood = QLatin1String("");
    QString m_date = QLatin1String("");
    qint64 m_fileSize = 0;
    qint64 m_duration = 0;
    QString m_protocolInfo = QLatin1String("");
    QString m_albumArtUri = QLatin1String("");
    QString m_albumArtLocalPath = QLatin1String("");
    qint32 m_type = 0;
    qint32 m_track = 0;
};
