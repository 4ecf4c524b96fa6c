#pragma once
// Reading an iTunes-format library file (an XML property list): the track dictionaries under
// "Tracks", in the file's order.

#include <QIODevice>
#include <QList>
#include <QString>
#include <QVariantMap>

namespace qm::mediahost {

// The tracks of the library at path; empty when the file cannot be read or is not a library.
// Values: texts and dates as QString, integers as qint64, reals as double, true and false as
// bool, data as QByteArray, arrays as QVariantList, dictionaries as QVariantMap.
QList<QVariantMap> readITunesTracks(const QString &path);
// The same from an open device; name appears in the log lines.
QList<QVariantMap> readITunesTracks(QIODevice *device, const QString &name);

} // namespace qm::mediahost
