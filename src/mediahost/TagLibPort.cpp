#include "mediahost/TagLibPort.h"

#include "mediahost/ArtworkReader.h"
#include "platform/Log.h"

#include <QFile>
#include <QFileInfo>

#include <taglib/fileref.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/mpegheader.h>
#include <taglib/mpegproperties.h>
#include <taglib/tbytevector.h>
#include <taglib/tag.h>

#include <fcntl.h>
#include <unistd.h>

namespace {

const QString kUnknown = QStringLiteral("Unknown");

QString text(const TagLib::String &s)
{
    return QString::fromStdString(s.to8Bit(true));
}

// The tag's text, or the fallback when it is empty.
QString textOr(const TagLib::String &s, const QString &fallback)
{
    return s.isEmpty() ? fallback : text(s);
}

void fillFromTag(const TagLib::Tag &tag, const QString &fallbackTitle, QVariantMap &out)
{
    out.insert(kTagTitle, textOr(tag.title(), fallbackTitle));
    out.insert(kTagArtist, textOr(tag.artist(), kUnknown));
    out.insert(kTagAlbum, textOr(tag.album(), kUnknown));
    out.insert(kTagGenre, textOr(tag.genre(), kUnknown));
    out.insert(kTagYear, QString::number(tag.year()));
    if (tag.track() > 0)
        out.insert(kTagTrack, QString::number(tag.track()));
}

QVariantMap fallbacks(const QString &fallbackTitle)
{
    return {{kTagTitle, fallbackTitle},
            {kTagArtist, kUnknown},
            {kTagAlbum, kUnknown},
            {kTagGenre, kUnknown},
            {kTagYear, kUnknown}};
}

// How far past its ID3v2 tag an MP3 file's first audio frame is looked for.
constexpr long kTagLibPortFrameWindow = 1024 * 1024;

// Whether an MPEG audio frame (a header whose next frame follows where it says, TagLib's own
// test) starts within kTagLibPortFrameWindow bytes after the ID3v2 tag at the file's start. TagLib
// looks for the first frame through the whole file: seconds for a large file that holds none.
bool tagLibPortFrameNearStart(TagLib::MPEG::File &file)
{
    long start = 0;
    file.seek(0);
    const TagLib::ByteVector head = file.readBlock(10);
    if (head.size() == 10 && head.startsWith("ID3")) {
        long size = 0;
        for (unsigned int i = 6; i < 10; ++i)
            size = (size << 7) | (static_cast<unsigned char>(head[i]) & 0x7f);
        const bool footer = (static_cast<unsigned char>(head[5]) & 0x10) != 0;
        start = 10 + size + (footer ? 10 : 0);
    }
    file.seek(start);
    const TagLib::ByteVector data = file.readBlock(static_cast<unsigned long>(kTagLibPortFrameWindow) + 1);
    for (unsigned int i = 0; i + 1 < data.size(); ++i) {
        if (static_cast<unsigned char>(data[i]) != 0xff || (static_cast<unsigned char>(data[i + 1]) & 0xe0) != 0xe0)
            continue;
        if (TagLib::MPEG::Header(&file, start + long(i), true).isValid())
            return true;
    }
    return false;
}

QString withoutExtension(const QString &fileName)
{
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? fileName.left(dot) : fileName;
}

} // namespace

QVariantMap TagLibPort::audioInfo(const QString &path, const QString &fileName, const QString &) const
{
    return audioInfoAndPictures(path, fileName, nullptr);
}

QVariantMap TagLibPort::audioInfoAndPictures(const QString &path, const QString &fileName,
                                             QList<QByteArray> *pictures) const
{
    const QString fallbackTitle = withoutExtension(fileName);
    const QByteArray name = QFile::encodeName(path);
    QVariantMap out;
    // One opening of the file gives the tag, the length and the pictures. The fast style: the
    // length is all that is read of the audio, and the slower styles give the same one here (MPEG
    // reads frame headers or the VBR header whatever the style).
    if (QFileInfo(path).suffix().toUpper() == QLatin1String("MP3")) {
        TagLib::MPEG::File file(name.constData(), false);
        if (!file.isValid() || !file.hasID3v2Tag())
            return fallbacks(fallbackTitle);
        fillFromTag(*file.ID3v2Tag(), fallbackTitle, out);
        if (pictures)
            *pictures = qm::mediahost::embeddedPictures(&file);
        // Without a frame near the start TagLib would search the whole file to find a length of 0.
        if (!tagLibPortFrameNearStart(file)) {
            out.insert(kTagDuration, QStringLiteral("0"));
            return out;
        }
        // What the file would read with its properties, from the tag positions it has found.
        const TagLib::MPEG::Properties properties(&file, TagLib::AudioProperties::Fast);
        out.insert(kTagDuration, QString::number(properties.lengthInMilliseconds()));
        return out;
    }
    TagLib::FileRef file(name.constData(), true, TagLib::AudioProperties::Fast);
    if (pictures)
        *pictures = qm::mediahost::embeddedPictures(file.file());
    if (file.isNull() || !file.tag())
        return fallbacks(fallbackTitle);
    fillFromTag(*file.tag(), fallbackTitle, out);
    if (const TagLib::AudioProperties *p = file.audioProperties())
        out.insert(kTagDuration, QString::number(p->lengthInMilliseconds()));
    return out;
}

QVariantMap &TagLibPort::audioInfo(const QString &path, QVariantMap &dic) const
{
    if (QFileInfo(path).suffix().toUpper() != QLatin1String("MP3"))
        return dic;
    const QByteArray name = QFile::encodeName(path);
    TagLib::MPEG::File file(name.constData(), false);
    if (!file.isValid() || !file.hasID3v2Tag())
        return dic;
    const TagLib::ID3v2::Tag &tag = *file.ID3v2Tag();
    const std::pair<const char *, TagLib::String> texts[] = {
        {kTagTitle, tag.title()}, {kTagArtist, tag.artist()}, {kTagAlbum, tag.album()}, {kTagGenre, tag.genre()}};
    for (const auto &[key, value] : texts)
        if (!value.isEmpty())
            dic.insert(key, text(value));
    return dic;
}

TLPortLib::TLPortLib() = default;
TLPortLib::~TLPortLib() = default;

void TLPortLib::TLSysLoad()
{
    if (!m_tlport)
        m_tlport = std::make_unique<TagLibPort>();
}

void TLPortLib::TLSysUnload()
{
    m_tlport.reset();
}

std::optional<QVariantMap> TLPortLib::getAudioFileInfo(const QString &path, const QString &fileName,
                                                       const QString &thumbPath, QList<QByteArray> *pictures)
{
    TLSysLoad();
    // Only regular files: reading a pipe or device could wait for ever.
    const int fd = QFileInfo(path).isFile() ? open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC) : -1;
    if (fd < 0) {
        qm::logf("[Engine] cannot open %s, not registered", qPrintable(path));
        return std::nullopt;
    }
    close(fd);
    if (pictures)
        return m_tlport->audioInfoAndPictures(path, fileName, pictures);
    return m_tlport->audioInfo(path, fileName, thumbPath);
}

QVariantMap TLPortLib::getAudioInfo(const QString &path, QVariantMap mediaDic)
{
    TLSysLoad();
    return m_tlport->audioInfo(path, mediaDic);
}
