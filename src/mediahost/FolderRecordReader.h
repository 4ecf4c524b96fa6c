#pragma once
// The files of a shared-folder registration read into their media-info records (tags, size,
// artwork thumbnail) on a few threads of their own, ahead of the registration thread, which
// takes the records batch by batch in the order of the paths and alone hands them to the host.
// The records are the same whatever the number of threads: each depends on its own file only
// (two records of one path make the same thumbnail, which each writes whole before it shows).

#include "mediahost/ZLT_HTTP_Interface.h"

#include <QString>
#include <QStringList>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class TLPortLib;

namespace qm::mediahost {

class FolderRecordReader
{
public:
    // Batches read ahead of the one being handed over: enough that the readers rarely wait for
    // the writer, few enough that the records waiting stay a few hundred.
    static constexpr int kBatchesAhead = 4;

    // paths: every file of the registration, in order; thumbnails go into thumbnailFolder.
    FolderRecordReader(const QStringList &paths, const QString &thumbnailFolder, int threads);
    // Stops the threads; records not taken are freed.
    ~FolderRecordReader();
    FolderRecordReader(const FolderRecordReader &) = delete;
    FolderRecordReader &operator=(const FolderRecordReader &) = delete;

    // The records of the next count paths, in their order (null for a file that is not
    // registered); waits for those still being read.
    std::vector<std::unique_ptr<ZLT_MediaInfo>> take(qsizetype count);

    // -2002 for a file name of 256 characters or more, else -2001 for such a path, else 0.
    static int lengthError(const QString &path, const QString &fileName);
    // The record of one file, or null when it is not registered (too long a name or path, not
    // readable); makes its thumbnail in thumbnailFolder when there is none yet.
    static std::unique_ptr<ZLT_MediaInfo> read(const QString &path, const QString &thumbnailFolder, TLPortLib &tags);
    // The reader threads a registration uses by default: a few, fewer on a small machine.
    static int defaultThreads();

private:
    void work();

    const QStringList m_paths;
    const QString m_thumbnailFolder;
    std::mutex m_lock; // guards everything below
    std::condition_variable m_readable; // a reader may go on (room ahead, or stopping)
    std::condition_variable m_ready; // a record was read
    std::vector<std::unique_ptr<ZLT_MediaInfo>> m_records;
    std::vector<bool> m_read;
    qsizetype m_next = 0; // the next path a reader takes
    qsizetype m_taken = 0; // paths whose records were taken
    bool m_stopping = false;
    std::vector<std::thread> m_threads;
};

} // namespace qm::mediahost
