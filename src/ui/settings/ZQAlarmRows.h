#pragma once
// The rows of the alarm windows: references to the speakers' own alarm records, in the order they
// were added, and the ticked ones in ticking order. Records are matched by ZQAlarm equality
// (speaker address, slot, time, days and station texts). A speaker's full list replaces its rows:
// alarms it no longer reports go, and so do their ticks, so no deletion is sent for a slot that
// changed hands. Rows are read by number with a range check. Main thread only.

#include "platform/NotificationCenter.h"

#include <QList>
#include <QObject>

#include <functional>
#include <memory>
#include <vector>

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
    // "UICDelAlarm" for each ticked alarm, in ticking order, then no ticks. The rows go with the
    // answers.
    void deleteTicked();

    // ---- switching: a record changes only by its speaker's answer; until then its row shows the
    // state asked for.
    // What row `row`'s switch shows: the last request still out for its alarm, else the record's.
    bool shownState(int row) const;
    bool isSwitchPending(int row) const;
    // Asks the row's speaker for the opposite of what the row shows; false outside the rows or
    // when the speaker has gone.
    bool requestSwitch(int row);
    // The speaker answered or refused its oldest request still out (answers keep their order).
    void switchAnswered(const ZQSpeaker &speaker);

    // "UICGetAlarmInfo" to each speaker, in list order.
    static void getAlarmListForSpeakers(const QList<std::shared_ptr<ZQSpeaker>> &speakers);

private:
    static bool belongsTo(const ZQAlarm &alarm, const ZQSpeaker &speaker);
    static bool contains(const QList<Alarm> &list, const ZQAlarm &alarm);
    // Ticks follow their rows' records and go with their rows.
    void settleTicks();

    struct Switch
    {
        Alarm alarm;
        bool on = false;
    };

    QList<Alarm> m_rows;
    QList<Alarm> m_ticked;
    QList<Switch> m_switches; // requests out, oldest first
};

// Keeps a window's rows in step with the alarm answers of every speaker: a full list merges, a
// deletion drops, a written alarm clears the rows and reads every speaker again, a switch's
// answer renews the records (on the next turn of the main queue) and a refusal puts the row back.
// `changed` runs after each change; `refused` gets a refused switch's or deletion's message.
class ZQAlarmRowsFeed : public QObject
{
public:
    using Speakers = std::function<QList<std::shared_ptr<ZQSpeaker>>()>;
    ZQAlarmRowsFeed(ZQAlarmRows &rows, Speakers speakers, std::function<void()> changed,
                    std::function<void(const QString &message)> refused = {});
    ~ZQAlarmRowsFeed() override;

    // Asks every speaker for its alarms.
    void getAlarmListForSpeakers() const;

private:
    void observe(const QString &name, std::function<void(const std::shared_ptr<ZQSpeaker> &, const qm::Notification &)> handle);
    void refuse(const QString &message);

    ZQAlarmRows &m_rows;
    Speakers m_speakers;
    std::function<void()> m_changed;
    std::function<void(const QString &)> m_refused;
    std::vector<qm::ObserverToken> m_tokens;
};
