#pragma once
// The rows of the alarm windows: references to the speakers' own alarm records, in the order they
// were added, and the ticked ones in ticking order. Records are matched by ZQAlarm equality
// (speaker address, slot, time, days and station texts). A speaker's full list replaces its rows:
// alarms it no longer reports go, and so do their ticks, so no deletion is sent for a slot that
// changed hands. Rows are read by number with a range check. Main thread only.

#include <QList>

#include <memory>

class ZQAlarm;
class ZQSpeaker;

class ZQAlarmRows
{
public:
    using Alarm = std::shared_ptr<ZQAlarm>;

    int count() const { return int(m_rows.size()); }
    bool isEmpty() const { return m_rows.isEmpty(); }
    QList<Alarm> rows() const { return m_rows; }
    // The alarm of row `row`, or null outside the rows.
    Alarm alarm(int row) const;
    int rowOf(const ZQAlarm &alarm) const;

    // The speaker's full list arrived: its rows become that list (rows kept in place, records
    // renewed, new alarms appended).
    void merge(const std::shared_ptr<ZQSpeaker> &speaker, const QList<Alarm> &speakerAlarms);
    // A deletion was confirmed: the speaker's rows that its list no longer holds go.
    void dropDeleted(const std::shared_ptr<ZQSpeaker> &speaker, const QList<Alarm> &speakerAlarms);
    // An on/off answer: the speaker's records take the places of the rows equal to them.
    void refresh(const std::shared_ptr<ZQSpeaker> &speaker, const QList<Alarm> &speakerAlarms);
    void clear();

    QList<Alarm> ticked() const { return m_ticked; }
    bool hasTicks() const { return !m_ticked.isEmpty(); }
    bool isTicked(int row) const;
    // Ticks row `row`, or unticks it when it is ticked; false outside the rows.
    bool toggleTick(int row);
    void clearTicks() { m_ticked.clear(); }

private:
    static bool belongsTo(const ZQAlarm &alarm, const ZQSpeaker &speaker);
    static bool contains(const QList<Alarm> &list, const ZQAlarm &alarm);
    // Ticks follow their rows' records and go with their rows.
    void settleTicks();

    QList<Alarm> m_rows;
    QList<Alarm> m_ticked;
};
