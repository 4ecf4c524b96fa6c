#include "mediahost/TagLibPort.h"

#include "platform/Log.h"

#include <QFile>
#include <QFileInfo>

#include <taglib/fileref.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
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
}

QVariantMap fallbacks(const QString &fallbackTitle)
{
    return {{kTagTitle, fallbackTitle},
            {kTagArtist, kUnknown},
            {kTagAlbum, kUnknown},
            {kTagGenre, kUnknown},
            {kTagYear, kUnknown}};
}

QString withoutExtension(const QString &fileName)
{
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? fileName.left(dot) : fileName;
}

} // namespace

QVariantMap TagLibPort::audioInfo(const QString &path, const QString &fileName, const QString &) const
{
    const QString fallbackTitle = withoutExtension(fileName);
    const QByteArray name = QFile::encodeName(path);
    QVariantMap out;
    if (QFileInfo(path).suffix().toUpper() == QLatin1String("MP3")) {
        TagLib::MPEG::File file(name.constData(), true, TagLib::AudioProperties::Accurate);
        if (!file.isValid() || !file.hasID3v2Tag())
            return fallbacks(fallbackTitle);
        fillFromTag(*file.ID3v2Tag(), fallbackTitle, out);
        if (const TagLib::AudioProperties *p = file.audioProperties())
            out.insert(kTagDuration, QString::number(p->lengthInMilliseconds()));
        return out;
    }
    TagLib::FileRef file(name.constData(), true, TagLib::AudioProperties::Average);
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
                                                       const QString &thumbPath)
{
    TLSysLoad();
    // Only regular files: reading a pipe or device could wait for ever.
    const int fd = QFileInfo(path).isFile() ? open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC) : -1;
    if (fd < 0) {
        qm::logf("[Engine] cannot open %s, not registered", qPrintable(path));
        return std::nullopt;
    }
    close(fd);
    return m_tlport->audioInfo(path, fileName, thumbPath);
}

QVariantMap TLPortLib::getAudioInfo(const QString &path, QVariantMap mediaDic)
{
    TLSysLoad();
    return m_tlport->audioInfo(path, mediaDic);
}
