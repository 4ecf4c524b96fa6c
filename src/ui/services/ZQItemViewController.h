#pragma once
// The base of every page a page stack shows (service list pages, library pages, favourites grids,
// alarm-station pages) and of the stacks themselves: one list of content items, the items the user
// has ticked, a weak link to the stack (or root) that shows it, a content source and an optional
// control panel. It passes the control panel's questions and actions to its parent, sorts lists of
// music items by column and covers an empty list with the empty-list cover (ZQCapView).
//
// Creation is two-phase, as for every view controller here: construct, then loadViewIfNeeded()
// (initWithParentViewController does both steps for a plain page); a stack or root that needs its
// source sets it after the view is loaded, so nothing in loadView may rely on it.
//
// Optional page operations are the small interfaces below; a stack or root asks its top page with
// dynamic_cast and calls the operation only when the page implements it.
//
// Ownership: a page is a QObject without a QObject parent, held by std::shared_ptr by its stack or
// root; it owns its view. The parent link is weak (a QPointer): a page outlives its stack safely.
// Main thread only.

#include "ui/shell/ZQShellComponents.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <functional>
#include <memory>

class QLabel;
class ZQControlPanelViewController;
class ZQMusicItem;
class ZQSource;
class ZQSpeaker;

using ZQMusicItemList = QList<std::shared_ptr<ZQMusicItem>>;

// A list element as a music item: null for a text value, another value or an index out of range.
std::shared_ptr<ZQMusicItem> zqMusicItemAt(const QVariantList &items, qsizetype index);
std::shared_ptr<ZQMusicItem> zqMusicItemFromValue(const QVariant &value);
QVariant zqValueFromMusicItem(const std::shared_ptr<ZQMusicItem> &item);
QVariantList zqValuesFromMusicItems(const ZQMusicItemList &items);

// The questions and actions of the control panel (ZQControlPanelViewController, whose delegate is
// the stack below it), which a page passes to its parent. The defaults ignore the actions and
// answer NO or 0: a parent without an operation (a service root) ignores it.
class ZQItemViewControllerParent
{
public:
    virtual ~ZQItemViewControllerParent() = default;
    virtual std::shared_ptr<ZQSource> source() = 0;
    virtual ZQControlPanelViewController *controlPanelViewController() { return nullptr; }
    virtual QWidget *parentView() const = 0;

    virtual void didSearchWithText(const QString &text) { Q_UNUSED(text); }
    virtual void didCancelSearch() {}
    virtual void didClickAddToPlayList() {}
    virtual void didClickAddToQueue() {}
    virtual void didClickDelete() {}
    virtual void didClickPlay() {}
    virtual void didClickRefresh() {}
    virtual bool shouldShowSearchControls() { return false; }
    virtual unsigned playControlButtonsState() { return 0; }
    virtual unsigned deleteButtonState() { return 0; }
};

// ---- optional page operations

// The page became visible in its tab; it sends its request.
class ZQPageSelecting
{
public:
    virtual ~ZQPageSelecting() = default;
    virtual void didSelectItemViewController() = 0;
};

// Show the list the source now holds; `speaker` is the speaker the answer came from.
class ZQPageListReceiving
{
public:
    virtual ~ZQPageListReceiving() = default;
    virtual void didReceiveMusicList(const std::shared_ptr<ZQSpeaker> &speaker) = 0;
};

class ZQPageSearchListReceiving
{
public:
    virtual ~ZQPageSearchListReceiving() = default;
    virtual void didReceiveSearchMusicList(const std::shared_ptr<ZQSpeaker> &speaker) = 0;
};

// The speaker's current item changed (`item` is the one it played before).
class ZQPageCurrentItemFollowing
{
public:
    virtual ~ZQPageCurrentItemFollowing() = default;
    virtual void updateCurrentMusicItem(const std::shared_ptr<ZQMusicItem> &item) = 0;
};

// Send the page's request and hide it until the answer.
class ZQPageSpeakerUpdating
{
public:
    virtual ~ZQPageSpeakerUpdating() = default;
    virtual void updateContentFromSpeaker(const std::shared_ptr<ZQSpeaker> &speaker) = 0;
};

// Wiring a stack runs on a page before pushing it (cells, table look).
class ZQPageViewConnecting
{
public:
    virtual ~ZQPageViewConnecting() = default;
    virtual void loadViewConnections() = 0;
};

// A page that searches.
class ZQSearchProtocol
{
public:
    virtual ~ZQSearchProtocol() = default;
    virtual void searchWithQuery(const QString &query) = 0;
    virtual void clearSearchState() = 0;
    virtual void refreshSearch() = 0;
};

class ZQItemViewController : public ZQShellComponent, public ZQItemViewControllerParent
{
    Q_OBJECT
public:
    using SortCompletion = std::function<void(const QVariantList &sorted)>;

    explicit ZQItemViewController(QObject *parent = nullptr);
    ~ZQItemViewController() override;

    // Sets the parent and loads the view (an empty page, "ZQEmptyView", unless loadView says more).
    void initWithParentViewController(ZQItemViewControllerParent *stack);
    // Builds the view and runs viewDidLoad once; later calls do nothing.
    void loadViewIfNeeded();
    bool isViewLoaded() const { return m_viewLoaded; }

    // Asked anew on every call.
    static std::shared_ptr<ZQSpeaker> selectedSpeaker();

    // The page's own source; without one the parent's, which the page then keeps.
    std::shared_ptr<ZQSource> source() override;
    void setSource(const std::shared_ptr<ZQSource> &source) { m_source = source; }
    // The page's own control panel; without one the parent's (not kept).
    ZQControlPanelViewController *controlPanelViewController() override;
    // Not owned; a panel that goes is forgotten.
    virtual void setControlPanelViewController(ZQControlPanelViewController *panel);

    virtual QVariantList contentItems() const { return m_contentItems; }
    void setContentItems(const QVariantList &items) { m_contentItems = items; }
    // The ticked items, each once, in the order ticked.
    virtual ZQMusicItemList selectedItems() const { return m_selectedItems; }
    virtual void setSelectedItems(const ZQMusicItemList &items);
    // Ticks the item when it is not ticked, else unticks it (a check box's click); null: nothing.
    void toggleSelectedItem(const std::shared_ptr<ZQMusicItem> &item);

    ZQItemViewControllerParent *parentViewController() const;
    // `stack` must be a QObject (a page, stack or root); held weakly.
    void setParentViewController(ZQItemViewControllerParent *stack);

    // Shows a new list: stores it, covers or uncovers the page, reloads the responder view.
    virtual void reloadContent(const QVariantList &items);
    // NO: the page never shows the empty-list cover.
    virtual bool shouldCheckReloadState() const { return false; }
    // Adds (once) or removes the cover over the responder view's superview.
    void updateContentViewState(bool show);
    // The cover now shown, if any.
    QWidget *capView() const;

    // Sorts a copy of `items` by column ("Song", "Artist", "Playtime") and hands it to
    // `completion` before returning; nothing (no call) for an empty list or one whose first element
    // is not a music item. Elements that are not music items go last in both directions; the
    // order is stable, so equal keys keep their list order.
    static void sortContentItems(const QVariantList &items, bool ascending, const QString &identifier,
                                 const SortCompletion &completion);

    // The view that takes keyboard focus and, through its superview, hosts the cover; none here.
    virtual QWidget *responderView() const { return nullptr; }

    // ---- forwarded to the parent unchanged
    void didSearchWithText(const QString &text) override;
    void didCancelSearch() override;
    void didClickAddToPlayList() override;
    void didClickAddToQueue() override;
    void didClickDelete() override;
    void didClickPlay() override;
    void didClickRefresh() override;
    bool shouldShowSearchControls() override;
    unsigned playControlButtonsState() override;
    unsigned deleteButtonState() override;

    QWidget *parentView() const override { return view(); }

protected:
    // Makes the view (setView); the base makes an empty page.
    virtual void loadView();
    // Runs once the view exists.
    virtual void viewDidLoad() {}

    QVariantList m_contentItems;

private:
    ZQMusicItemList m_selectedItems;
    QPointer<QObject> m_parent;
    ZQItemViewControllerParent *m_parentLink = nullptr;
    std::shared_ptr<ZQSource> m_source;
    QPointer<ZQControlPanelViewController> m_controlPanel;
    bool m_viewLoaded = false;
};

// The cover of an empty list: "no music" on dark grey (33, 34, 35).
class ZQCapView : public QWidget
{
    Q_OBJECT
public:
    explicit ZQCapView(QWidget *parent = nullptr);
    long long tag() const { return kTag; }
    QLabel *infoTextField() const { return m_infoTextField; }

    static constexpr long long kTag = 100501;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *m_infoTextField = nullptr;
};
