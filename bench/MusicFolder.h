#pragma once
// The MP3 files of a generated library folder, counted to see whether a cached one is whole.

#include <QDir>
#include <QDirIterator>
#include <QString>

namespace qm::bench {

inline int countMusicFiles(const QString &folder)
{
    int n = 0;
    QDirIterator it(folder, {QStringLiteral("*.mp3")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        ++n;
    }
    return n;
}

} // namespace qm::bench
