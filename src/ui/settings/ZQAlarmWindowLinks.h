#pragma once
// What the alarm windows ask of each other. The alarm list makes the editor, and the editor makes
// the station chooser, by class name through the shell's class table; each then talks to the
// other only through the interfaces below. A window holds the other by QPointer, so neither calls
// one that has gone, and tells its delegate only when the delegate adopts the protocol.
//
//   list:    editor = createShellComponent(registry, ZQAlarmClassNames::kEditAlarm)
//            role = dynamic_cast<ZQEditAlarmRole *>(editor); role->setDelegate(list);
//            role->initWithDefaultValues() or role->initWithAlarmToEdit(alarm);
//            role->setWindowTitleText(title); role->showWindow();
//   editor:  chooser = createShellComponent(registry, ZQAlarmClassNames::kAlarmStations)
//            dynamic_cast<ZQAlarmStationsControllerRole *>(chooser)->setDelegate(editor);
//            runs chooser->view() (its window) modally; the chooser calls
//            stationSelectedWithTitle on OK, and stops its own run when dismissed.
//
// Main thread only.

#include <QString>

#include <memory>

class QObject;
class ZQAlarm;

namespace ZQAlarmClassNames {
inline constexpr const char *kEditAlarm = "ZQEditAlarmViewController";
inline constexpr const char *kAlarmStations = "ZQAlarmStationsController";
} // namespace ZQAlarmClassNames

// Told by the editor before an edited alarm's new version is written: the delegate deletes the
// old version (its slot may be needed).
class ZQEditAlarmViewControllerDelegate
{
public:
    virtual ~ZQEditAlarmViewControllerDelegate() = default;
    virtual void updateAlarm(const std::shared_ptr<ZQAlarm> &alarm) = 0;
};

// The editor as its opener sees it.
class ZQEditAlarmRole
{
public:
    virtual ~ZQEditAlarmRole() = default;
    // Held by QPointer; told only when it adopts ZQEditAlarmViewControllerDelegate.
    virtual void setDelegate(QObject *delegate) = 0;
    // A new alarm for the selected speaker, now, no day, its volume, no station.
    virtual void initWithDefaultValues() = 0;
    // The alarm to change.
    virtual void initWithAlarmToEdit(const std::shared_ptr<ZQAlarm> &alarm) = 0;
    virtual void setWindowTitleText(const QString &text) = 0;
    // Shows the window in a modal session; it closes itself after Cancel or a confirmed Save.
    virtual void showWindow() = 0;
};

// Told by the station chooser when the user confirms a station: its title, description, picture
// address and station address, as the speaker reported them.
class ZQAlarmStationsControllerDelegate
{
public:
    virtual ~ZQAlarmStationsControllerDelegate() = default;
    virtual void stationSelectedWithTitle(const QString &title, const QString &description, const QString &thumbnail,
                                          const QString &station) = 0;
};

// The station chooser as the editor sees it; its view() is its window.
class ZQAlarmStationsControllerRole
{
public:
    virtual ~ZQAlarmStationsControllerRole() = default;
    // Held by QPointer; told only when it adopts ZQAlarmStationsControllerDelegate.
    virtual void setDelegate(QObject *delegate) = 0;
};
