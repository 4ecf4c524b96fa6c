#pragma once
// The small base of the players of outside services (the catalogue, queue and radio services):
// everything they share on top of the default player.
//
// - The own source: currentSource() is the selected speaker's content-provider source with the
//   service's identifier, looked up anew at every call (a player built with usesStoredSource keeps
//   the one the players manager set instead). With no such source nothing is sent and no block
//   view is laid; repeat and shuffle still show the new mode through the manager.
// - The transport as content-provider commands: play/pause "CPMSetPlaybackControl", next and
//   previous through the source (which marks the play request as sent), repeat 0 -> 1 -> 2 -> 0
//   (3, random, -> 0) and shuffle |m - 1|, told to the manager before they are sent.
// - A queue row double-clicked is played on the own source ("CPMSetPlayCpPlaylistTrack").
// - The common item update (with restartsClockOnItem: the clock stops, the default update runs,
//   and the clock starts afresh while the item plays), then showItemFlags() for the more menu.
// - The more menu: addMoreButton() puts a button into the more pop-over (checkable ones are on/off
//   toggles that flip before their action runs); endMoreAction() is how every action ends
//   (the pop-over closes, the more button is off).
//
// Main thread only, as the default player.

#include "ui/player/ZQDefaultPlayerViewController.h"

#include <QString>

#include <functional>
#include <memory>

class QPushButton;
class QVBoxLayout;
class ZQCPMSource;
class ZQMusicItem;
class ZQSpeaker;

class ZQServicePlayerViewController : public ZQDefaultPlayerViewController
{
    Q_OBJECT
public:
    static constexpr int kMoreButtonWidth = 220;
    static constexpr int kMoreButtonHeight = 28;

    struct Options
    {
        // The identifier of the service's source on the speaker.
        QString identifier;
        // Keep the source the players manager set instead of looking the own one up.
        bool usesStoredSource = false;
        // Repeat and shuffle presses act (otherwise the default's empty hooks apply).
        bool repeatActs = true;
        bool shuffleActs = true;
        // setCurrentMusicItem restarts the clock on every item (the catalogue and radio players).
        bool restartsClockOnItem = false;
        // A queue row double-clicked plays on the own source (otherwise nothing is sent).
        bool queuePlays = true;
        // Next and previous go through the own source (otherwise the default's apply).
        bool ownTransport = true;
        // cleanUp stops the clock; the view's disappearing closes the time-bar tip.
        bool stopsClockOnCleanUp = true;
        bool closesTipOnDisappear = true;
    };

    explicit ZQServicePlayerViewController(Options options);
    ~ZQServicePlayerViewController() override;

    QString serviceIdentifier() const { return m_options.identifier; }
    std::shared_ptr<ZQSource> currentSource() const override;
    // The own source as a content-provider source; null when the speaker has none.
    std::shared_ptr<ZQCPMSource> serviceSource() const;
    // The selected speaker.
    static std::shared_ptr<ZQSpeaker> selectedSpeaker();

    // The mode a press moves to.
    static int nextRepeatMode(int mode);
    static int nextShuffleMode(int mode);

    QString playButtonActionName() const override;
    void repeatBtnAction() override;
    void shuffleBtnAction() override;
    void nextSongBtnAction() override;
    void previousSongBtnAction() override;
    void doubleClickRow() override;
    using ZQDefaultPlayerViewController::doubleClickRow;
    void moreBtnAction() override;
    // Whether a more press opens the pop-over for the shown item (all but Napster: always).
    virtual bool moreOpensForItem() const { return true; }
    void setCurrentMusicItem(const std::shared_ptr<ZQMusicItem> &item) override;
    // Stops the clock and closes the player's more pop-over; the queue pop-over stays.
    void cleanUp() override;
    // The view went away: the time-bar tip closes.
    virtual void viewDidDisappear();

    // The more pop-over's content (null until the player adds a button).
    QWidget *moreContent() const { return m_moreContent; }
    // How every more-menu action ends.
    void endMoreAction();

    // A toast on the content view of the player's window.
    void showToast(const QString &text);

    // Sets a more-menu button's title from a key and, for a toggle, its state.
    static void setMoreTitle(QPushButton *button, const QString &key);
    static void setMoreToggle(QPushButton *button, bool on, const QString &key);

protected:
    // The flags of the item on the more menu's buttons; nothing here.
    virtual void showItemFlags(const std::shared_ptr<ZQMusicItem> &) {}
    // A button at the end of the more pop-over; `action` runs on a click (after a toggle flipped).
    QPushButton *addMoreButton(const char *name, const QString &titleKey, bool checkable, std::function<void()> action);
    bool eventFilter(QObject *watched, QEvent *event) override;
    // Whether a repeat or shuffle press reaches the speaker: laid block view, then true; false
    // without the source.
    bool blockForSend();

    Options m_options;

private:
    QWidget *m_moreContent = nullptr;
    QVBoxLayout *m_moreColumn = nullptr;
};
