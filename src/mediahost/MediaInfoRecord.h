#pragma once
// What both registration paths share: the media-info records in which files travel to the
// host, the batching, and file URLs.

#include "mediahost/TextFields.h"
#include "mediahost/ZLT_HTTP_Interface.h"
#include "platform/Log.h"

#include <QList>
#include <QString>

#include <memory>
#include <vector>

namespace qm::mediahost {

inline constexpr int kBatchSize = 50;
inline constexpr const char *kRecordDate = "2012-11-01 00:00:00.000";

// The path of a file URL whose percent escapes are undone: the text after "file://localhost" or
// "file://" (the text itself without either).
inline QString pathOfFileUrl(const QString &decoded)
{
    for (const QLatin1String prefix : {QLatin1String("file://localhost"), QLatin1String("file://")})
        if (decoded.startsWith(prefix))
            return decoded.mid(prefix.size());
    return decoded;
}

// A zeroed record of an audio file: type 1, the fixed creation date, resolution "0x0".
inline std::unique_ptr<ZLT_MediaInfo> newAudioRecord()
{
    auto record = std::make_unique<ZLT_MediaInfo>();
    *record = ZLT_MediaInfo{};
    record->mediaKind = ZLT_MEDIA_AUDIO;
    storeText(record->cdate, kRecordDate);
    storeText(record->resolution, "0x0");
    return record;
}

// Stores the text as UTF-8, cut to the field on a character boundary.
template <size_t N>
inline void setField(char (&field)[N], const QString &text)
{
    storeText(field, text.toUtf8().constData());
}

// The records of one batch, handed to the host as one list and freed with the batch.
class RecordBatch
{
public:
    void add(std::unique_ptr<ZLT_MediaInfo> record)
    {
        m_pointers.push_back(record.get());
        m_records.push_back(std::move(record));
    }
    int count() const { return static_cast<int>(m_pointers.size()); }
    ZLT_MediaList list() { return {count(), m_pointers.data()}; }

private:
    std::vector<std::unique_ptr<ZLT_MediaInfo>> m_records;
    std::vector<ZLT_MediaInfo *> m_pointers;
};

// Fewer than 51 entries go as one batch (also none); otherwise batches of 50 and one with the rest.
template <typename T, typename Batch>
void inBatches(const QList<T> &all, Batch batch)
{
    const qsizetype n = all.size();
    if (n <= kBatchSize) {
        batch(all);
        return;
    }
    qsizetype start = 0;
    for (; start + kBatchSize <= n; start += kBatchSize) {
        qm::logf("register count is =[%d]", static_cast<int>(start));
        batch(all.mid(start, kBatchSize));
    }
    if (start < n)
        batch(all.mid(start));
}

} // namespace qm::mediahost
