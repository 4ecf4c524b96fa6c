#pragma once
// The base of every dialog that works on one speaker: the group dialog (ZQCreateGroupController),
// the input chooser (ZQSpeakerSourceController), the equaliser and surround set-up dialogs, the
// speaker bar's More pop-up (ZQSpeakerTabMoreController) and the per-speaker settings window. It
// is the shell component the openers make by class name and plays ZQSpeakerDialogRole, so an
// opener needs nothing but the registry and that role.
//
// What it fixes:
// - The speaker. The opener hands over the speaker's device record (setSpeakerInfo); the dialog
//   keeps the record, never the speaker, and looks the live speaker up again (speaker()) each time
//   it acts. A speaker that has left the speakers manager yields null: the dialog then does
//   nothing for it. The record is replaced at every opening; closing does not clear it.
// - The opening order, the same for every opener:
//     1. setSpeakerInfo(record)           (edit-style openers call their own mode setter instead)
//     2. setButtonOrigin(point)           only where a button anchors a pop-over (the player pane)
//     3. update()                         the dialog fills itself from its speaker
//     4. runModal() or showWindow()       the speaker list and the speaker bar run the window
//                                         modally; the player pane only shows it
// - The window. A subclass builds its window (or its invisible host window) in its constructor and
//   hands it over with setWindow(); the component owns it (view() and window() are the same). The
//   window "loads" when it is first shown: windowDidLoad() runs once then, before the window is
//   drawn, and isWindowLoaded() tells whether it has. A subclass whose update() must not act
//   before that (a pop-over toggle) checks isWindowLoaded(); its windowDidLoad() calls update()
//   itself, so every opening acts once.
// - The hooks, all doing nothing here: update() (refresh), updateTitle() (the title, where the
//   dialog shows one; subclasses call it from update() and when the speaker's name changes),
//   setButtonOrigin() (where a pop-over is anchored: a point of the main window in top-left
//   coordinates), closePopOver() (a dialog with a pop-over closes it).
// - The close actions: close() for buttons of the interface files, closeListDialog() for code;
//   both close the window, which ends a modal run of it.
//
// Lifetime: a dialog lives from its creation by the opener until the opener drops it; dropping it
// deletes its window. The speaker list keeps one input chooser, equaliser and surround set-up for
// its whole life and makes a new group dialog for each opening; the player pane keeps its own.
//
// A subclass that is also another shell role (the settings window) adds only that role: this class
// is its one QObject base.
//
// Main thread only.

#include "ui/shell/ZQShellComponents.h"

#include <QPoint>

#include <memory>

class ZQRemoteDeviceInfo;
class ZQSpeaker;
class ZQSpeakersManager;

class ZQSpeakerListDialogController : public ZQShellComponent, public ZQSpeakerDialogRole
{
    Q_OBJECT
public:
    explicit ZQSpeakerListDialogController(QObject *parent = nullptr);
    ~ZQSpeakerListDialogController() override;

    std::shared_ptr<ZQRemoteDeviceInfo> speakerInfo() const { return m_speakerInfo; }
    void setSpeakerInfo(const std::shared_ptr<ZQRemoteDeviceInfo> &info) override { m_speakerInfo = info; }
    // The speaker whose record equals speakerInfo(), looked up now; null when it left or there is
    // no record.
    std::shared_ptr<ZQSpeaker> speaker() const;

    void update() override {}
    virtual void updateTitle() {}
    void setButtonOrigin(const QPoint &point) override { Q_UNUSED(point); }

    QWidget *window() const { return view(); }
    bool isWindowLoaded() const { return m_windowLoaded; }
    // Shows the window without a modal run.
    void showWindow() override;
    // Runs the window modally until it closes or the run is stopped; gives the run's code.
    int runModal();
    // The button action of the interface files.
    void close(QObject *sender = nullptr);
    void closeListDialog();

    // The speakers manager the dialogs look their speakers up in: the one installed as the speaker
    // directory, else the process's.
    static ZQSpeakersManager &speakers();

protected:
    // Takes ownership of the window and watches for its first showing.
    void setWindow(QWidget *window);
    // Once, when the window is first shown.
    virtual void windowDidLoad() {}
    // Whether a modal run of this window is the innermost one.
    bool isRunningModal() const;

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::shared_ptr<ZQRemoteDeviceInfo> m_speakerInfo;
    bool m_windowLoaded = false;
};
