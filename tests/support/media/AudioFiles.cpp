/*
 * Builds small audio files byte by byte for four formats, then has TagLib add tags and pictures.
 * The integer helpers, the MP4 boxes and the Ogg pages all append to byte arrays, and each
 * format's writer stores its finished array in one go, replacing an existing file. writeTaggedFile
 * runs the two stages in order: it turns milliseconds into frames or samples for the writer, then
 * writeTags reopens that file, which TagLib must accept. Failures come back as false, and a file
 * whose tagging failed stays on disk.
 */
#include "support/media/AudioFiles.h"

#include <QBuffer>
#include <QFile>
#include <QImage>

#include <taglib/attachedpictureframe.h>
#include <taglib/flacfile.h>
#include <taglib/flacpicture.h>
#include <taglib/id3v2framefactory.h>
#include <taglib/id3v2tag.h>
#include <taglib/mp4file.h>
#include <taglib/mpegfile.h>
#include <taglib/vorbisfile.h>
#include <taglib/xiphcomment.h>

#include <array>
#include <cstdint>

namespace qm::test::media {

namespace {

bool writeAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // Comparing the count also catches a failed write, which returns -1 or fewer bytes.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

void be16(QByteArray &out, uint16_t v)
{
    // The cast to char keeps the low byte, so 0x0102 is stored as 01 02.
    out.append(char(v >> 8)).append(char(v));
}
void be32(QByteArray &out, uint32_t v)
{
    be16(out, uint16_t(v >> 16));
    be16(out, uint16_t(v));
}
void le32(QByteArray &out, uint32_t v)
{
    // Lowest byte first, the order Ogg and Vorbis use: 44100 (0xAC44) is stored as 44 AC 00 00.
    for (int i = 0; i < 4; ++i)
        out.append(char(v >> (8 * i)));
}
void le64(QByteArray &out, uint64_t v)
{
    le32(out, uint32_t(v));
    le32(out, uint32_t(v >> 32));
}

// An MP4 box: size, type, body.
QByteArray box(const char *type, const QByteArray &body)
{
    QByteArray out;
    // The size counts itself and the type, 8 bytes together, so a box with an empty body has size
    // 8. Nested boxes must be complete before they are passed in as a body.
    be32(out, uint32_t(8 + body.size()));
    out.append(type, 4).append(body);
    return out;
}

// A full box: version 0 and no flags before the body.
QByteArray fullBox(const char *type, const QByteArray &body, uint32_t flags = 0)
{
    QByteArray withHeader;
    // Version and flags share one 32-bit word with the version in the top byte, so flags must stay
    // below 0x1000000 to keep version 0.
    be32(withHeader, flags);
    return box(type, withHeader + body);
}

QByteArray unityMatrix()
{
    QByteArray m;
    // The first two diagonal values are 1.0 in 16.16 fixed point; the last is in 2.30, where 1.0
    // is 0x40000000. The nine words make 36 bytes.
    for (uint32_t v : {0x00010000u, 0u, 0u, 0u, 0x00010000u, 0u, 0u, 0u, 0x40000000u})
        be32(m, v);
    return m;
}

// The Ogg page CRC (polynomial 0x04c11db7, no reflection).
uint32_t oggCrc(const QByteArray &page)
{
    // Built once, on the first call. Entry 1 starts as 0x01000000, is shifted seven times to
    // 0x80000000, and the eighth step drops that bit and leaves 0x04c11db7.
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t r = i << 24;
            for (int j = 0; j < 8; ++j)
                r = (r & 0x80000000u) ? (r << 1) ^ 0x04c11db7u : r << 1;
            t[i] = r;
        }
        return t;
    }();
    uint32_t crc = 0;
    for (char c : page)
        crc = (crc << 8) ^ table[((crc >> 24) ^ uint8_t(c)) & 0xff];
    return crc;
}

// Makes one page holding whole packets. Each packet's length goes into the lacing table as a run
// of 255s and a final value below 255 that marks its end: 300 bytes give 255, 45, and exactly 255
// bytes give 255, 0. The table's length is stored in one byte, so a page can take at most 255
// lacing values.
QByteArray oggPage(uint8_t flags, uint64_t granule, uint32_t sequence, std::initializer_list<QByteArray> packets)
{
    QByteArray lacing, data;
    for (const QByteArray &p : packets) {
        qsizetype n = p.size();
        while (n >= 255) {
            lacing.append(char(255));
            n -= 255;
        }
        lacing.append(char(n));
        data.append(p);
    }
    QByteArray page("OggS", 4);
    page.append(char(0)).append(char(flags));
    le64(page, granule);
    le32(page, 0x51554d31); // serial number
    le32(page, sequence);
    le32(page, 0); // CRC, filled below
    page.append(char(lacing.size())).append(lacing).append(data);
    // The checksum covers the whole page with its own field still zero, so it has to be computed
    // before the field is filled.
    const uint32_t crc = oggCrc(page);
    // The field starts at byte 22: 4 for the magic, 1 version, 1 flags, 8 granule, 4 serial and 4
    // sequence.
    for (int i = 0; i < 4; ++i)
        page[22 + i] = char(crc >> (8 * i));
    return page;
}

TagLib::String tagText(const QString &s)
{
    // Without the explicit encoding TagLib would take the bytes for Latin-1 and garble other
    // letters.
    return TagLib::String(s.toUtf8().constData(), TagLib::String::UTF8);
}

TagLib::ByteVector byteVector(const QByteArray &b)
{
    return TagLib::ByteVector(b.constData(), static_cast<unsigned int>(b.size()));
}

// Title, artist, album, genre and (numeric) year through the generic tag interface.
void setCommon(TagLib::Tag &tag, const Tags &tags, bool numericYear)
{
    // A null string means the field was not given and leaves the file's value alone; an empty but
    // non-null one is still passed to TagLib.
    if (!tags.title.isNull())
        tag.setTitle(tagText(tags.title));
    if (!tags.artist.isNull())
        tag.setArtist(tagText(tags.artist));
    if (!tags.album.isNull())
        tag.setAlbum(tagText(tags.album));
    if (!tags.genre.isNull())
        tag.setGenre(tagText(tags.genre));
    // toUInt gives 0 for text that is not a plain number.
    if (numericYear && !tags.year.isEmpty())
        tag.setYear(tags.year.toUInt());
    if (tags.track > 0)
        tag.setTrack(tags.track);
}

TagLib::FLAC::Picture *flacPicture(const Tags &tags)
{
    // The caller must hand the picture to a TagLib file or comment through addPicture, which takes
    // ownership.
    auto *picture = new TagLib::FLAC::Picture;
    picture->setType(TagLib::FLAC::Picture::FrontCover);
    picture->setMimeType(tagText(tags.pictureMime));
    picture->setData(byteVector(tags.picture));
    return picture;
}

void setXiph(TagLib::Ogg::XiphComment &comment, const Tags &tags)
{
    // The numeric year is switched off because DATE is written below as text, so a value such as
    // 1999-05 survives where toUInt would give 0.
    setCommon(comment, tags, false);
    // The last argument replaces DATE fields already present instead of adding another.
    if (!tags.year.isEmpty())
        comment.addField("DATE", tagText(tags.year), true);
}

} // namespace

bool writeMp3Frames(const QString &path, int frames)
{
    // The frame length follows from 144 * 128000 / 44100 = 417.96, rounded down because the header
    // sets no padding. The header bytes and this length must change together, or a reader misses
    // the next frame's sync.
    QByteArray frame(417, '\0');
    frame[0] = char(0xFF);
    frame[1] = char(0xFB);
    frame[2] = char(0x90);
    frame[3] = char(0xC0);
    QByteArray out;
    out.reserve(frame.size() * frames);
    for (int i = 0; i < frames; ++i)
        out.append(frame);
    return writeAll(path, out);
}

bool writeM4a(const QString &path, int durationMs)
{
    const uint32_t rate = 44100;
    QByteArray ftyp;
    ftyp.append("M4A ", 4);
    be32(ftyp, 0);
    ftyp.append("M4A mp42isom", 12);

    QByteArray mvhd;
    be32(mvhd, 0);
    be32(mvhd, 0);
    // The movie clock ticks 1000 times a second, so durationMs goes into this header and the track
    // header unchanged.
    be32(mvhd, 1000);
    be32(mvhd, uint32_t(durationMs));
    be32(mvhd, 0x00010000);
    be16(mvhd, 0x0100);
    mvhd.append(QByteArray(10, '\0')).append(unityMatrix()).append(QByteArray(24, '\0'));
    be32(mvhd, 2);

    QByteArray tkhd;
    be32(tkhd, 0);
    be32(tkhd, 0);
    be32(tkhd, 1);
    be32(tkhd, 0);
    be32(tkhd, uint32_t(durationMs));
    tkhd.append(QByteArray(8, '\0'));
    be16(tkhd, 0);
    be16(tkhd, 0);
    be16(tkhd, 0x0100);
    be16(tkhd, 0);
    tkhd.append(unityMatrix());
    be32(tkhd, 0);
    be32(tkhd, 0);

    QByteArray mdhd;
    be32(mdhd, 0);
    be32(mdhd, 0);
    be32(mdhd, rate);
    // The media clock runs at the sample rate, so 1000 ms become 44100 units. The product is
    // widened first: one minute already gives 2646000000, beyond a 32-bit int.
    be32(mdhd, uint32_t(qint64(durationMs) * rate / 1000));
    be16(mdhd, 0x55c4);
    be16(mdhd, 0);

    QByteArray hdlr;
    be32(hdlr, 0);
    // The 13 bytes of the name include its terminating zero.
    hdlr.append("soun", 4).append(QByteArray(12, '\0')).append("SoundHandler", 13);

    QByteArray smhd;
    be32(smhd, 0);
    QByteArray dref;
    be32(dref, 1);
    // Flag 1 says that the media data is in this same file, so the entry needs no location.
    dref.append(fullBox("url ", {}, 1));

    QByteArray mp4a(6, '\0');
    be16(mp4a, 1);
    mp4a.append(QByteArray(8, '\0'));
    be16(mp4a, 2);
    be16(mp4a, 16);
    be16(mp4a, 0);
    be16(mp4a, 0);
    // The rate is 16.16 fixed point; 44100 is below 65536, so the shift still fits 32 bits.
    be32(mp4a, rate << 16);
    QByteArray stsd;
    be32(stsd, 1);
    stsd.append(box("mp4a", mp4a));
    // One zero count serves as the body of the time, chunk and offset tables: the track describes
    // no samples, which matches the empty mdat.
    QByteArray zeroCount;
    be32(zeroCount, 0);
    QByteArray stsz;
    be32(stsz, 0);
    be32(stsz, 0);

    const QByteArray stbl = box("stbl", fullBox("stsd", stsd) + fullBox("stts", zeroCount) +
                                            fullBox("stsc", zeroCount) + fullBox("stsz", stsz) +
                                            fullBox("stco", zeroCount));
    const QByteArray minf = box("minf", fullBox("smhd", smhd) + box("dinf", fullBox("dref", dref)) + stbl);
    const QByteArray mdia = box("mdia", fullBox("mdhd", mdhd) + fullBox("hdlr", hdlr) + minf);
    const QByteArray trak = box("trak", fullBox("tkhd", tkhd, 7) + mdia);
    const QByteArray moov = box("moov", fullBox("mvhd", mvhd) + trak);
    return writeAll(path, box("ftyp", ftyp) + moov + box("mdat", {}));
}

bool writeFlac(const QString &path, qint64 samples)
{
    QByteArray out("fLaC", 4);
    out.append(char(0x80)); // last metadata block, STREAMINFO
    // The block length is three bytes, big-endian: 34 = 2 + 2 for block sizes, 6 for frame sizes,
    // 8 for the packed word and 16 for the MD5.
    out.append(char(0)).append(char(0)).append(char(34));
    be16(out, 4096);
    be16(out, 4096);
    out.append(QByteArray(6, '\0')); // frame sizes unknown
    // sample rate (20 bits), channels - 1 (3), bits per sample - 1 (5), total samples (36)
    const uint64_t packed = (uint64_t(44100) << 44) | (uint64_t(1) << 41) | (uint64_t(15) << 36) |
                            (uint64_t(samples) & 0xFFFFFFFFFull);
    // The fields fill the 64 bits exactly (20 + 3 + 5 + 36), here for stereo at 16 bits. The mask
    // keeps the sample count from spilling into the bits above it.
    be32(out, uint32_t(packed >> 32));
    be32(out, uint32_t(packed));
    out.append(QByteArray(16, '\0')); // MD5 of the audio: unknown
    return writeAll(path, out);
}

bool writeOggVorbis(const QString &path, qint64 samples)
{
    QByteArray identification("\x01vorbis", 7);
    le32(identification, 0);
    identification.append(char(2));
    le32(identification, 44100);
    le32(identification, 0);
    le32(identification, 128000);
    le32(identification, 0);
    identification.append(char(0xB8)).append(char(1));

    const QByteArray vendor("quillmesh test");
    QByteArray comment("\x03vorbis", 7);
    le32(comment, uint32_t(vendor.size()));
    comment.append(vendor);
    le32(comment, 0);
    comment.append(char(1));

    QByteArray setup("\x05vorbis", 7);
    setup.append(QByteArray(32, '\0'));

    // The first page (flag 0x02) holds the identification header alone, the second the other two
    // headers, and the last (flag 0x04) one dummy audio packet. The last page's granule position
    // is the sample count, from which readers derive the duration.
    const QByteArray out = oggPage(0x02, 0, 0, {identification}) + oggPage(0x00, 0, 1, {comment, setup}) +
                           oggPage(0x04, uint64_t(samples), 2, {QByteArray(1, '\0')});
    return writeAll(path, out);
}

bool writeTags(const QString &path, Format format, const Tags &tags)
{
    const QByteArray name = QFile::encodeName(path);
    switch (format) {
    case Format::Mp3: {
        // Texts outside Latin-1 need a Unicode encoding in the frames.
        TagLib::ID3v2::FrameFactory::instance()->setDefaultTextEncoding(TagLib::String::UTF8);
        // The false skips reading the audio properties, which tagging does not need.
        TagLib::MPEG::File file(name.constData(), false);
        if (!file.isValid())
            return false;
        // True creates the tag when the file has none, as is the case for freshly written frames.
        TagLib::ID3v2::Tag *tag = file.ID3v2Tag(true);
        setCommon(*tag, tags, true);
        if (!tags.picture.isEmpty()) {
            auto *frame = new TagLib::ID3v2::AttachedPictureFrame;
            frame->setType(TagLib::ID3v2::AttachedPictureFrame::FrontCover);
            frame->setMimeType(tagText(tags.pictureMime));
            frame->setPicture(byteVector(tags.picture));
            // The tag takes ownership of the frame.
            tag->addFrame(frame);
        }
        // Only the ID3v2 tag is saved, and other tag kinds in the file are stripped.
        return file.save(TagLib::MPEG::File::ID3v2, TagLib::File::StripOthers);
    }
    case Format::M4a: {
        TagLib::MP4::File file(name.constData(), false);
        if (!file.isValid() || !file.tag())
            return false;
        setCommon(*file.tag(), tags, true);
        if (!tags.picture.isEmpty()) {
            TagLib::MP4::CoverArtList art;
            // A MIME type other than image/png is stored as JPEG.
            art.append(TagLib::MP4::CoverArt(tags.pictureMime == QLatin1String("image/png")
                                                 ? TagLib::MP4::CoverArt::PNG
                                                 : TagLib::MP4::CoverArt::JPEG,
                                             byteVector(tags.picture)));
            // This replaces covers already stored, while the other formats add the picture beside
            // existing ones.
            file.tag()->setItem("covr", art);
        }
        return file.save();
    }
    case Format::Flac: {
        TagLib::FLAC::File file(name.constData(), false);
        if (!file.isValid())
            return false;
        setXiph(*file.xiphComment(true), tags);
        if (!tags.picture.isEmpty())
            file.addPicture(flacPicture(tags));
        return file.save();
    }
    case Format::Ogg: {
        TagLib::Ogg::Vorbis::File file(name.constData(), false);
        if (!file.isValid() || !file.tag())
            return false;
        setXiph(*file.tag(), tags);
        if (!tags.picture.isEmpty())
            file.tag()->addPicture(flacPicture(tags));
        return file.save();
    }
    }
    // Reached only for a value outside the enum, since each case returns.
    return false;
}

bool writeTaggedFile(const QString &path, Format format, const Tags &tags, int durationMs)
{
    bool ok = false;
    switch (format) {
    case Format::Mp3:
        // A frame lasts 26.122 ms, so 1000 ms give 1000000 / 26122 = 38 frames, rounded down. Very
        // short durations still get two frames, so that one header is followed by another.
        ok = writeMp3Frames(path, qMax(2, durationMs * 1000 / 26122));
        break;
    case Format::M4a:
        ok = writeM4a(path, durationMs);
        break;
    case Format::Flac:
        ok = writeFlac(path, qint64(durationMs) * 44100 / 1000);
        break;
    case Format::Ogg:
        ok = writeOggVorbis(path, qint64(durationMs) * 44100 / 1000);
        break;
    }
    // Tags are tried only after the audio was written, because writeTags needs an existing file.
    return ok && writeTags(path, format, tags);
}

QByteArray pictureBytes(int width, int height, const char *format)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(40, 157, 253));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // QBuffer writes straight into bytes. An unknown format leaves the array empty, which
    // writeTags takes as no picture.
    image.save(&buffer, format, 90);
    return bytes;
}

} // namespace qm::test::media
