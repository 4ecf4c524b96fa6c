#include "ui/settings/ZQAlarmRows.h"

#include "model/content/ZQAlarm.h"
#include "model/speaker/ZQSpeaker.h"

ZQAlarmRows::Alarm ZQAlarmRows::alarm(int row) const
{
    return row >= 0 && row < m_rows.size() ? m_rows.at(row) : nullptr;
}

int ZQAlarmRows::rowOf(const ZQAlarm &alarm) const
{
    for (int row = 0; row < m_rows.size(); ++row)
        if (m_rows.at(row) && *m_rows.at(row) == alarm)
            return row;
    return -1;
}

bool ZQAlarmRows::belongsTo(const ZQAlarm &alarm, const ZQSpeaker &speaker)
{
    const auto owner = alarm.speaker();
    return owner && owner->isEqualToSpeaker(speaker);
}

bool ZQAlarmRows::contains(const QList<Alarm> &list, const ZQAlarm &alarm)
{
    for (const Alarm &entry : list)
        if (entry && *entry == alarm)
            return true;
    return false;
}

void ZQAlarmRows::merge(const std::shared_ptr<ZQSpeaker> &speaker, const QList<Alarm> &speakerAlarms)
{
    if (!speaker)
        return;
    QList<Alarm> kept;
    for (const Alarm &row : m_rows) {
        if (!row || !belongsTo(*row, *speaker)) {
            kept.append(row);
            continue;
        }
        // The speaker's own record, so the row shows its newest state.
        for (const Alarm &fresh : speakerAlarms) {
            if (fresh && *fresh == *row) {
                kept.append(fresh);
                break;
            }
        }
    }
    for (const Alarm &fresh : speakerAlarms)
        if (fresh && !contains(kept, *fresh))
            kept.append(fresh);
    m_rows = kept;
    settleTicks();
}

void ZQAlarmRows::dropDeleted(const std::shared_ptr<ZQSpeaker> &speaker, const QList<Alarm> &speakerAlarms)
{
    if (!speaker)
        return;
    QList<Alarm> kept;
    for (const Alarm &row : m_rows)
        if (!row || !belongsTo(*row, *speaker) || contains(speakerAlarms, *row))
            kept.append(row);
    m_rows = kept;
    settleTicks();
}

void ZQAlarmRows::refresh(const std::shared_ptr<ZQSpeaker> &speaker, const QList<Alarm> &speakerAlarms)
{
    if (!speaker)
        return;
    for (const Alarm &fresh : speakerAlarms) {
        if (!fresh)
            continue;
        const int row = rowOf(*fresh);
        if (row >= 0)
            m_rows[row] = fresh;
    }
    settleTicks();
}

void ZQAlarmRows::clear()
{
    m_rows.clear();
    m_ticked.clear();
}

bool ZQAlarmRows::isTicked(int row) const
{
    const Alarm entry = alarm(row);
    return entry && contains(m_ticked, *entry);
}

bool ZQAlarmRows::toggleTick(int row)
{
    const Alarm entry = alarm(row);
    if (!entry)
        return false;
    for (int i = 0; i < m_ticked.size(); ++i) {
        if (m_ticked.at(i) && *m_ticked.at(i) == *entry) {
            m_ticked.removeAt(i);
            return true;
        }
    }
    m_ticked.append(entry);
    return true;
}

void ZQAlarmRows::settleTicks()
{
    QList<Alarm> kept;
    for (const Alarm &tick : m_ticked) {
        const int row = tick ? rowOf(*tick) : -1;
        if (row >= 0)
            kept.append(m_rows.at(row));
    }
    m_ticked = kept;
}
