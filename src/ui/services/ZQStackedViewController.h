#pragma once
// A stack of pages shown in one content view, one page at a time: the top page is visible and
// takes keyboard focus, the pages below stay loaded but hidden. It is the page a browser tab
// shows. It prepares the next page before the list for it arrives (the candidate), answers the
// control panel for its top page and carries out Play, Add to playlist, Add to queue and search.
//
// The control bar above the stack (ZQControlPanelViewController) has the stack as its delegate:
// setControlPanelViewController makes the stack answer it, for its top page. A stack whose view
// shows its own bar names its buttons in controlPanelButtons (the base's view then puts the bar
// above the pages), or makes it with installControlPanel.
//
// Invariants: a page is in viewControllers() at most once; only the top page's view is shown;
// every pushed page's parent is this stack; any push or pop clears the candidate.
//
// Steps a subclass overrides: loadView (push its root page), didSelectItemViewController,
// didReceiveMusicList, showSubControllerWithItem, backToUpperList, didClickDelete.
// Main thread only.

#include "ui/library/ZQControlPanelViewController.h"
#include "ui/services/ZQItemViewController.h"

#include <QPointer>

#include <functional>
#include <memory>

class QWidget;

// The add-to-playlist sheet, made per use: it lists the local playlists and tells which one the
// user chose.
class ZQAddToPlaylistSheet
{
public:
    virtual ~ZQAddToPlaylistSheet() = default;
    virtual void setMusicItemsToAdd(const ZQMusicItemList &items) = 0;
    virtual QWidget *view() = 0;
    // The index of the chosen playlist; negative when none was chosen.
    virtual int selectedPlaylist() const = 0;
};

class ZQStackedViewController : public ZQItemViewController,
                                public ZQPageSelecting,
                                public ZQPageListReceiving,
                                public ZQPageSearchListReceiving,
                                public ZQPageCurrentItemFollowing
{
    Q_OBJECT
public:
    using Page = std::shared_ptr<ZQItemViewController>;
    using SheetFactory = std::function<std::unique_ptr<ZQAddToPlaylistSheet>()>;

    explicit ZQStackedViewController(QObject *parent = nullptr);
    ~ZQStackedViewController() override;

    // ---- the stack
    QList<Page> viewControllers() const { return m_viewControllers; }
    void setViewControllers(const QList<Page> &pages) { m_viewControllers = pages; }
    Page topViewController() const { return m_viewControllers.isEmpty() ? nullptr : m_viewControllers.last(); }
    void pushItemViewController(const Page &page);
    // Removes the top page unless it is the only one.
    void popItemViewController();
    void popToRootViewController();
    void removeCurrentView();
    virtual void backToUpperList();
    // The candidate sends its request; the busy overlay covers the stack.
    virtual void showSubControllerWithItem(ZQItemViewController *sender, const std::shared_ptr<ZQMusicItem> &item);

    Page candidateItemViewController() const { return m_candidate; }
    void setCandidateItemViewController(const Page &page) { m_candidate = page; }
    // Where pages are shown: the stack's own view unless set.
    QWidget *contentView();
    void setContentView(QWidget *view) { m_contentView = view; }

    // ---- optional page operations, passed to the top page when it has them
    void didReceiveMusicList(const std::shared_ptr<ZQSpeaker> &speaker) override;
    void didReceiveSearchMusicList(const std::shared_ptr<ZQSpeaker> &speaker) override;
    void didSelectItemViewController() override;
    void updateCurrentMusicItem(const std::shared_ptr<ZQMusicItem> &item) override;

    // ---- answers to the control panel, for the top page
    QVariantList contentItems() const override;
    ZQMusicItemList selectedItems() const override;
    void setSelectedItems(const ZQMusicItemList &items) override { m_ownSelectedItems = items; }
    QWidget *responderView() const override;
    ZQMusicItemList getSelectedItems() const { return selectedItems(); }
    unsigned playControlButtonsState() override;
    unsigned deleteButtonState() override;
    bool shouldShowSearchControls() override { return true; }
    void willUpdatePlayButtons(unsigned state);
    // Never the parent's.
    ZQControlPanelViewController *controlPanelViewController() override { return m_ownControlPanel.data(); }
    // Not owned. The stack becomes the panel's delegate (and stops being the previous one's).
    void setControlPanelViewController(ZQControlPanelViewController *panel) override;

    // ---- control-panel actions
    void didClickPlay() override;
    void didClickAddToQueue() override;
    void didClickAddToPlayList() override;
    // The create-playlist dialog; the new playlist gets the chosen songs.
    virtual void didClickCreatePlayList();
    // Whether the bar shows its Create playlist over the top page; a page with a Create playlist
    // of its own says no.
    virtual bool shouldShowCreatePlaylist() { return true; }
    // The bar's Remove; the base removes nothing.
    virtual void didClickRemove() {}
    void didSearchWithText(const QString &text) override;
    void didClickRefresh() override;
    void didCancelSearch() override;

    // The add-to-playlist sheet of the process; tests install their own. None: Add to playlist
    // does nothing.
    static void setSheetFactory(SheetFactory factory);
    ZQAddToPlaylistSheet *choosePlaylistController() const { return m_choosePlaylist.get(); }
    // The end of the sheet: adds the items to the chosen playlist (none chosen: nothing).
    void addToPlaylistSheetDidEnd(qint64 returnCode);

protected:
    // The stack's view; with the bar of controlPanelButtons() above the pages when it names any.
    void loadView() override;
    // None: the stack's view shows no bar of its own.
    virtual ZQControlPanelViewController::Buttons controlPanelButtons() const { return {}; }
    // Makes the top page's responder view the focus of its window.
    void focusTopPage();
    void updateControlPanel();
    // Makes the stack's own bar with `buttons` above a new content view (both filling the stack's
    // view) and answers it. Call in loadView, after the base's.
    ZQControlPanelViewController *installControlPanel(ZQControlPanelViewController::Buttons buttons);

    // The items a selection stands for: library containers as their tracks, anything else itself.
    static ZQMusicItemList expandedItems(const ZQMusicItemList &items);

private:
    QList<Page> m_viewControllers;
    Page m_candidate;
    QPointer<QWidget> m_contentView;
    ZQMusicItemList m_ownSelectedItems;
    class PanelDelegate;
    QPointer<ZQControlPanelViewController> m_ownControlPanel;
    std::unique_ptr<ZQControlPanelViewController> m_installedPanel;
    std::unique_ptr<PanelDelegate> m_panelDelegate;
    std::unique_ptr<ZQAddToPlaylistSheet> m_choosePlaylist;
    ZQMusicItemList m_itemsForSheet;
};
