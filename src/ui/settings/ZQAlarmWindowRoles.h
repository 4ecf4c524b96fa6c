#pragma once
// What the alarm windows call on each other. Each is made by class name from the shell's table
// (ZQShellClassTable.cpp): the alarm list makes the editor, the editor makes the station chooser.
// The opener owns what it made and drops it once its window has closed; the one made holds its
// opener by QPointer and tells it only when it adopts the delegate protocol below.
//
//   list:    editor = createShellComponent(registry, ZQAlarmClassNames::kEditAlarm)
//            role = dynamic_cast<ZQEditAlarmRole *>(editor); role->setDelegate(list);
//            role->initWithDefaultValues() or role->initWithAlarmToEdit(alarm);
//            role->setWindowTitleText(title); role->showWindow();
//   editor:  chooser = createShellComponent(registry, ZQAlarmClassNames::kAlarmStations)
//            role = dynamic_cast<ZQAlarmStationsRole *>(chooser); role->setDelegate(editor);
//            role->runStationsWindow(); then drops the chooser.
//
// Main thread only.

#include <QObject>
#include <QString>

#include <memory>

class ZQAlarm;

namespace ZQAlarmClassNames {
inline constexpr const char *kEditAlarm = "ZQEditAlarmViewController";
inline constexpr const char *kAlarmStations = "ZQAlarmStationsController";
} // namespace ZQAlarmClassNames

// The alarm list, told by the editor before an edited alarm's new version is written: it sends
// the deletion of the old version (the speaker may need its slot).
class ZQEditAlarmViewControllerDelegate
{
public:
    virtual ~ZQEditAlarmViewControllerDelegate() = default;
    virtual void updateAlarm(const std::shared_ptr<ZQAlarm> &alarm) = 0;
};

// The alarm editor (ZQEditAlarmViewController) as the list opens it: one of the two init calls,
// the title, then showWindow. Its view() is its window; the list drops the editor when that
// window closes.
class ZQEditAlarmRole
{
public:
    virtual ~ZQEditAlarmRole() = default;
    // Held by QPointer; told only when it adopts ZQEditAlarmViewControllerDelegate.
    virtual void setDelegate(QObject *delegate) = 0;
    // A new alarm: the selected speaker, now, no day, its current volume, no station.
    virtual void initWithDefaultValues() = 0;
    // An existing alarm, which the editor keeps as the record it replaces.
    virtual void initWithAlarmToEdit(const std::shared_ptr<ZQAlarm> &alarm) = 0;
    virtual void setWindowTitleText(const QString &title) = 0;
    // Shows the window in a modal session of its own; it closes itself after Cancel or a save
    // its speaker confirmed.
    virtual void showWindow() = 0;
};

// The editor, told by the station chooser when the user confirms a station: the station's four
// texts as the speaker reported them (not escaped).
class ZQAlarmStationsControllerDelegate
{
public:
    virtual ~ZQAlarmStationsControllerDelegate() = default;
    virtual void stationSelectedWithTitle(const QString &title, const QString &description, const QString &thumbnail,
                                          const QString &station) = 0;
};

// The station chooser (ZQAlarmStationsController) as the editor opens it.
class ZQAlarmStationsRole
{
public:
    virtual ~ZQAlarmStationsRole() = default;
    // Held by QPointer; OK tells it only when it adopts ZQAlarmStationsControllerDelegate.
    virtual void setDelegate(QObject *delegate) = 0;
    // Runs the window as the application's modal window. The chooser ends its own run: after OK
    // has told the delegate, at Cancel, or when its window closes.
    virtual void runStationsWindow() = 0;
};
