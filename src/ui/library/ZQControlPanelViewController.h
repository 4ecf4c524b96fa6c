#pragma once
// The control bar above the content lists (library tabs, playlists, other media servers, service
// lists): Play, Add to playlist, Create playlist, Add to queue, Delete, Remove, Refresh and a
// search field. It decides nothing about content: every button goes to its delegate (normally
// the page stack that owns the bar, or a page), and the delegate says which controls to show.
//
// Button states, for the play group (Play, Add to playlist, Add to queue, Remove: always together)
// and for Delete alike: 0 shown and enabled, 1 hidden and disabled, 2 hidden and enabled, 3 or
// more shown and enabled. Create playlist and Refresh are not in the play group. The play group
// starts in state 1.
//
// A bar may be made without some of its buttons (Buttons below); the missing outlets are null and
// the state operations skip them. Delete's title is chosen once, when the bar is made: "delete"
// while the selected speaker plays from Pandora or 8tracks or when the bar has a Remove button
// too, else "remove".
//
// Main thread only. The bar owns its view.

#include "platform/NotificationCenter.h"
#include "ui/widgets/ZQCommonButton.h"
#include "ui/widgets/ZQSearchField.h"

#include <QFlags>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>

class QAbstractButton;
class QWidget;
class ZQMusicItem;

namespace Ui {
class ZQControlPanelViewController;
}

// Every operation is optional: an action the delegate leaves alone does nothing, a question it
// does not answer (std::nullopt) leaves the controls as they are.
class ZQControlPanelViewControllerDelegate
{
public:
    virtual ~ZQControlPanelViewControllerDelegate() = default;

    virtual void didSearchWithText(const QString &text) { Q_UNUSED(text); }
    virtual void didCancelSearch() {}
    virtual void didClickAddToPlayList() {}
    virtual void didClickCreatePlayList() {}
    virtual void didClickAddToQueue() {}
    virtual void didClickDelete() {}
    virtual void didClickRemove() {}
    virtual void didClickPlay() {}
    virtual void didClickRefresh() {}

    virtual std::optional<bool> shouldShowSearchControls() { return std::nullopt; }
    virtual std::optional<unsigned> playControlButtonsState() { return std::nullopt; }
    virtual std::optional<unsigned> deleteButtonState() { return std::nullopt; }
    virtual std::optional<bool> shouldShowCreatePlaylist() { return std::nullopt; }
    // The items Add to playlist hands to the main window's pop-up.
    virtual QList<std::shared_ptr<ZQMusicItem>> getSelectedItems() { return {}; }
};

class ZQControlPanelViewController : public QObject
{
    Q_OBJECT
public:
    enum Button : unsigned {
        Play = 1u << 0,
        AddToPlaylist = 1u << 1,
        CreatePlaylist = 1u << 2,
        AddToQueue = 1u << 3,
        Delete = 1u << 4,
        Remove = 1u << 5,
        Refresh = 1u << 6,
        Search = 1u << 7,
        AllButtons = 0xffu,
    };
    Q_DECLARE_FLAGS(Buttons, Button)

    explicit ZQControlPanelViewController(QObject *parent = nullptr) : ZQControlPanelViewController(AllButtons, parent) {}
    // A bar with only `buttons`; the others are not made.
    explicit ZQControlPanelViewController(Buttons buttons, QObject *parent = nullptr);
    ~ZQControlPanelViewController() override;

    // The bar's view (a ZQCustomColorView on "content_bg_01"); owned by the bar until a layout
    // takes it. Deleted with the bar when it still has no parent.
    QWidget *view() const { return m_view; }

    ZQControlPanelViewControllerDelegate *panelDelegate() const { return m_delegate; }
    // Not owned; the delegate outlives the bar or clears itself.
    void setPanelDelegate(ZQControlPanelViewControllerDelegate *delegate) { m_delegate = delegate; }

    ZQCommonButton *playButton() const { return m_playButton; }
    ZQCommonButton *addToPlaylistButton() const { return m_addToPlaylistButton; }
    ZQCommonButton *createPlaylistButton() const { return m_createPlaylistButton; }
    ZQCommonButton *addToQueueButton() const { return m_addToQueueButton; }
    ZQCommonButton *deleteButton() const { return m_deleteButton; }
    ZQCommonButton *removeButton() const { return m_removeButton; }
    ZQSearchField *searchField() const { return m_searchField; }
    QAbstractButton *refreshButton() const { return m_refreshButton; }

    unsigned playButtonsState() const { return m_playButtonsState; }
    unsigned deleteButtonState() const { return m_deleteButtonState; }

    // ---- actions of the controls
    void play();
    void refresh();
    void addToQueue();
    void deleteItems();
    void remove();
    void createPlaylist();
    // Posts kShowAddToPlaylist with the delegate's selected items under kmusicItemInfo.
    void addToPlaylist();
    // The field's action: an empty text cancels the search instead of searching for nothing.
    void search();
    // The field's clear button: empties the field, then cancels.
    void cancelSearch();
    QString searchQuery() const;

    // Asks the delegate which controls to show; each question only when it is answered.
    void updateState();
    void setPlayButtonsState(unsigned state);
    void setDeleteButtonState(unsigned state);

private:
    void setup(Buttons buttons);

    std::unique_ptr<Ui::ZQControlPanelViewController> m_ui;
    QPointer<QWidget> m_view;
    ZQControlPanelViewControllerDelegate *m_delegate = nullptr;
    QPointer<ZQCommonButton> m_playButton;
    QPointer<ZQCommonButton> m_addToPlaylistButton;
    QPointer<ZQCommonButton> m_createPlaylistButton;
    QPointer<ZQCommonButton> m_addToQueueButton;
    QPointer<ZQCommonButton> m_deleteButton;
    QPointer<ZQCommonButton> m_removeButton;
    QPointer<ZQSearchField> m_searchField;
    QPointer<QAbstractButton> m_refreshButton;
    unsigned m_playButtonsState = 1;
    unsigned m_deleteButtonState = 0;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(ZQControlPanelViewController::Buttons)
