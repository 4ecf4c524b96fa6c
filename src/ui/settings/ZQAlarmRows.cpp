/*
 * Keeps the alarm list's rows, which mix the alarms of several speakers, with their ticks and the
 * on/off switches still waiting for an answer. ZQAlarmRowsFeed listens for the speakers'
 * notifications, passes the speaker's current alarms to merge, dropDeleted or refresh, and then
 * calls the changed callback. Records are matched by alarm equality, not by pointer, because a
 * speaker may deliver new objects for the same alarms. The feed holds the rows by reference, so
 * they must outlive it.
 */
#include "ui/settings/ZQAlarmRows.h"

#include "model/ZQRequestConstants.h"
#include "model/content/ZQAlarm.h"
#include "model/speaker/ZQSpeaker.h"
#include "platform/Dispatch.h"

#include <QPointer>

#include <algorithm>

ZQAlarmRows::Alarm ZQAlarmRows::alarm(int row) const
{
    // A row out of range, such as -1, gives null, so the callers need only one check.
    return row >= 0 && row < m_rows.size() ? m_rows.at(row) : nullptr;
}

int ZQAlarmRows::rowOf(const ZQAlarm &alarm) const
{
    for (int row = 0; row < m_rows.size(); ++row)
        if (m_rows.at(row) && *m_rows.at(row) == alarm)
            return row;
    return -1;
}

// An alarm without a speaker belongs to none, so merge and dropDeleted leave its row where it is.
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

// Rows keep their order, and alarms not yet listed go to the end. With rows A1, B1, A2 and speaker
// A reporting A2 and A3, the result is B1, A2, A3: A1 is dropped and B's row is untouched.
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

// Only removes: surviving rows keep their old records, and alarms without a row are not added.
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

// Only replaces records in rows that exist, so the number and order of rows stay the same.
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

// Pending switches are kept; they apply again once an equal alarm is back in a row.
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

// True means the tick changed either way; false means the row has no alarm.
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

// Must run after m_rows has its new content: each tick is moved to the record its row now holds,
// and a tick whose alarm has no row is dropped.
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

// The rows stay for now; dropDeleted takes them out when the speaker's delete notification
// arrives.
void ZQAlarmRows::deleteTicked()
{
    for (const Alarm &tick : m_ticked)
        if (tick)
            tick->remove();
    m_ticked.clear();
}

bool ZQAlarmRows::shownState(int row) const
{
    const Alarm entry = alarm(row);
    if (!entry)
        return false;
    // Searched from the newest entry back, so the last request wins: with "on" and then "off"
    // pending, the row shows off whatever the record says.
    for (auto it = m_switches.crbegin(); it != m_switches.crend(); ++it)
        if (*it->alarm == *entry)
            return it->on;
    return entry->set();
}

bool ZQAlarmRows::isSwitchPending(int row) const
{
    const Alarm entry = alarm(row);
    return entry && std::any_of(m_switches.cbegin(), m_switches.cend(), [&](const Switch &s) { return *s.alarm == *entry; });
}

bool ZQAlarmRows::requestSwitch(int row)
{
    const Alarm entry = alarm(row);
    if (!entry || !entry->speaker())
        return false;
    // The command takes the opposite of the state it is given: the one the row shows.
    ZQAlarm request = *entry;
    request.setSet(shownState(row));
    request.toggle();
    m_switches.append({entry, !request.set()});
    return true;
}

// An answer names only its speaker, so one answer settles that speaker's oldest pending switch.
// This relies on answers coming in the order of the requests.
void ZQAlarmRows::switchAnswered(const ZQSpeaker &speaker)
{
    for (qsizetype i = 0; i < m_switches.size(); ++i) {
        if (belongsTo(*m_switches.at(i).alarm, speaker)) {
            m_switches.removeAt(i);
            return;
        }
    }
}

void ZQAlarmRows::getAlarmListForSpeakers(const QList<std::shared_ptr<ZQSpeaker>> &speakers)
{
    for (const auto &speaker : speakers)
        ZQAlarm::getAlarmInfo(speaker);
}

// ---- feed

ZQAlarmRowsFeed::ZQAlarmRowsFeed(ZQAlarmRows &rows, Speakers speakers, std::function<void()> changed,
                                 std::function<void(const QString &)> refused)
    : m_rows(rows), m_speakers(std::move(speakers)), m_changed(std::move(changed)), m_refused(std::move(refused))
{
    // The changed callback is called unchecked here and below, so it must be set; the refused
    // callback may be empty.
    observe(kUICAllAllarmInfoNotification, [this](const auto &speaker, const auto &) {
        m_rows.merge(speaker, speaker->alarms());
        m_changed();
    });
    observe(kUICDelAlarmNotification, [this](const auto &speaker, const auto &) {
        m_rows.dropDeleted(speaker, speaker->alarms());
        m_changed();
    });
    // A written alarm: every speaker's list is read again, and the rows come back as they answer.
    observe(kUICAlarmInfoNotification, [this](const auto &, const auto &) {
        // This clears the ticks as well as the rows.
        m_rows.clear();
        m_changed();
        getAlarmListForSpeakers();
    });
    observe(kUICAlarmOnOffNotification, [this](const auto &speaker, const auto &) {
        QPointer<ZQAlarmRowsFeed> self(this);
        // Runs in a later turn of the main queue, so the alarms are read then and not during the
        // notification. The feed may be gone by that time, hence the guard, while the captured
        // pointer keeps the speaker alive.
        qm::mainQueue().async([self, speaker] {
            if (!self)
                return;
            // The pending switch goes first and the callback comes last, so the view sees the new
            // record without the old request on top.
            self->m_rows.switchAnswered(*speaker);
            self->m_rows.refresh(speaker, speaker->alarms());
            self->m_changed();
        });
    });
    observe(kUICAlarmOnOffErrorNotification, [this](const auto &speaker, const qm::Notification &n) {
        // With its switch removed, the row falls back to a newer pending switch or to the record's
        // own state.
        m_rows.switchAnswered(*speaker);
        m_changed();
        refuse(n.userInfo.value(kZQErrorMessageKey).toString());
    });
    observe(kUICDelAlarmErrorNotification,
            [this](const auto &, const qm::Notification &n) { refuse(n.userInfo.value(kZQErrorMessageKey).toString()); });
}

ZQAlarmRowsFeed::~ZQAlarmRowsFeed() = default;

void ZQAlarmRowsFeed::observe(const QString &name,
                              std::function<void(const std::shared_ptr<ZQSpeaker> &, const qm::Notification &)> handle)
{
    QPointer<ZQAlarmRowsFeed> self(this);
    m_tokens.push_back(qm::NotificationCenter::defaultCenter().addObserver(
        name, nullptr, &qm::mainQueue(), [self, handle = std::move(handle)](const qm::Notification &n) {
            // Handlers run only while the feed lives and the notification carries a speaker, which
            // is why they use both without checking.
            if (const auto speaker = n.objectAs<ZQSpeaker>(); self && speaker)
                handle(speaker, n);
        }));
}

void ZQAlarmRowsFeed::refuse(const QString &message)
{
    if (m_refused)
        m_refused(message);
}

void ZQAlarmRowsFeed::getAlarmListForSpeakers() const
{
    // Without a speakers callback the list is empty and nothing is asked for.
    ZQAlarmRows::getAlarmListForSpeakers(m_speakers ? m_speakers() : QList<std::shared_ptr<ZQSpeaker>>{});
}
