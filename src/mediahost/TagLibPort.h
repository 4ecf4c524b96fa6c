#pragma once
// The tag reader: one audio file's title, artist, album, genre, year, track number and length as
// texts, read with TagLib. Texts are read as Unicode in every format. A file that cannot be parsed
// gives the fallbacks: the file name without its extension as title, "Unknown" for the rest, no
// "Duration" and no "Track".

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <memory>
#include <optional>

// Keys of the result dictionary.
inline constexpr const char *kTagTitle = "Title";
inline constexpr const char *kTagArtist = "Artist";
inline constexpr const char *kTagAlbum = "Album";
inline constexpr const char *kTagGenre = "Genre";
inline constexpr const char *kTagYear = "Year";
inline constexpr const char *kTagDuration = "Duration";
// Digits; absent when the tag carries no track number.
inline constexpr const char *kTagTrack = "Track";

class TagLibPort
{
public:
    // The dictionary of the file at path; fileName gives the fallback title. The thumbnail path is
    // not read.
    QVariantMap audioInfo(const QString &path, const QString &fileName, const QString &thumbPath = QString()) const;
    // The same, and into pictures (when given) the file's embedded pictures as embeddedPictures
    // reads them, from the same opening of the file.
    QVariantMap audioInfoAndPictures(const QString &path, const QString &fileName, QList<QByteArray> *pictures) const;
    // For an MP3 file with an ID3v2 tag: sets Title, Artist, Album and Genre in dic to the tag's
    // texts that are not empty. Returns dic.
    QVariantMap &audioInfo(const QString &path, QVariantMap &dic) const;
};

class TLPortLib
{
public:
    TLPortLib();
    ~TLPortLib();

    void TLSysLoad();
    void TLSysUnload();
    TagLibPort *tlport() const { return m_tlport.get(); }

    // The file's dictionary, or nothing (with a log line) when the file cannot be opened for
    // reading at all; with pictures, also the file's embedded pictures.
    std::optional<QVariantMap> getAudioFileInfo(const QString &path, const QString &fileName,
                                                const QString &thumbPath = QString(),
                                                QList<QByteArray> *pictures = nullptr);
    QVariantMap getAudioInfo(const QString &path, QVariantMap mediaDic);

private:
    std::unique_ptr<TagLibPort> m_tlport;
};
