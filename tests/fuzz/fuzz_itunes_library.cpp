// iTunes-format library files (XML property lists): the track reader of the media-server host.

#include "mediahost/ITunesLibrary.h"

#include <QBuffer>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    const QList<QVariantMap> tracks = qm::mediahost::readITunesTracks(&buffer, QStringLiteral("fuzz"));
    for (const QVariantMap &track : tracks)
        (void)track.value(QStringLiteral("Location")).toString().size();
    return 0;
}
