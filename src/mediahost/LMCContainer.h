#pragma once
// One container of the local-browse interface: a category entry (album, artist, genre, year,
// mood) or a folder. Texts are never null.

#include <QString>

class LMCContainer
{
public:
    const QString &objectId() const { return m_objectId; }
    void setObjectId(const QString &v) { m_objectId = v; }
    // For category entries the category name ("album", "artist", ...).
    const QString &parentId() const { return m_parentId; }
    void setParentId(const QString &v) { m_parentId = v; }
    const QString &title() const { return m_title; }
    void setTitle(const QString &v) { m_title = v; }
    // The row's type byte.
    qint64 childCnt() const { return m_childCnt; }
    void setChildCnt(qint64 v) { m_childCnt = v; }
    const QString &albumArtUri() const { return m_albumArtUri; }
    void setAlbumArtUri(const QString &v) { m_albumArtUri = v; }
    const QString &albumArtLocalPath() const { return m_albumArtLocalPath; }
    void setAlbumArtLocalPath(const QString &v) { m_albumArtLocalPath = v; }
    // Album entries.
    const QString &artist() const { return m_artist; }
    void setArtist(const QString &v) { m_artist = v; }
    qint32 type() const { return m_type; }
    void setType(qint32 v) { m_type = v; }

private:
    QString m_objectId = QLatin1String("");
    QString m_parentId = QLatin1String("");
    QString m_title = QLatin1String("");
    qint64 m_childCnt = 0;
    QString m_albumArtUri = QLatin1String("");
    QString m_albumArtLocalPath = QLatin1String("");
    QString m_artist = QLatin1String("");
    qint32 m_type = 0;
};
