/*
 * Keeps a list of pages of which the last is on show, and hides or unparents the views of the
 * others as pages come and go. A page to be opened first waits as the candidate:
 * showSubControllerWithItem selects it and puts up a loader, then didReceiveMusicList pushes it
 * and hands it the list. Events and panel clicks reach the top page through dynamic_cast, so a
 * page takes part only in the interfaces it implements. The panel talks to a small delegate object
 * that the stack owns and must take off the panel before it dies.
 */
#include "ui/services/ZQStackedViewController.h"

#include "model/content/ZQMusicItem.h"
#include "model/content/ZQQueuelist.h"
#include "model/sources/ZQLocalSource.h"
#include "model/speaker/ZQSpeaker.h"
#include "platform/Resources.h"
#include "ui/library/ZQDMSItemViewController.h"
#include "ui/library/ZQUICPlaybackMenuManager.h"
#include "ui/platform/Anchors.h"
#include "ui/shell/ZQPlaylistsLink.h"
#include "ui/widgets/TQVSheetManager.h"
#include "ui/widgets/ZQLoaderView.h"
#include "ui/widgets/ZQToastPopup.h"

#include <QApplication>
#include <QDialog>
#include <QVBoxLayout>

namespace {
ZQStackedViewController::SheetFactory &sheetFactory()
{
    // Made on first use and shared by all stacks; handing out a reference lets setSheetFactory
    // replace the stored function. Until one is set it is empty and tests false.
    static ZQStackedViewController::SheetFactory factory;
    return factory;
}

// The window's content: the widget a toast goes on.
QWidget *windowContent(QWidget *view)
{
    return view ? view->window() : nullptr;
}
} // namespace

// The panel's delegate: every question and action goes to the stack, which answers for its top page.
class ZQStackedViewController::PanelDelegate : public ZQControlPanelViewControllerDelegate
{
public:
    explicit PanelDelegate(ZQStackedViewController *stack) : m_stack(stack) {}
    void didSearchWithText(const QString &text) override { m_stack->didSearchWithText(text); }
    void didCancelSearch() override { m_stack->didCancelSearch(); }
    void didClickAddToPlayList() override { m_stack->didClickAddToPlayList(); }
    void didClickCreatePlayList() override { m_stack->didClickCreatePlayList(); }
    void didClickAddToQueue() override { m_stack->didClickAddToQueue(); }
    void didClickDelete() override { m_stack->didClickDelete(); }
    void didClickRemove() override { m_stack->didClickRemove(); }
    void didClickPlay() override { m_stack->didClickPlay(); }
    void didClickRefresh() override { m_stack->didClickRefresh(); }
    // The stack answers this and the next three questions with plain values, so the optionals
    // returned here always hold one.
    std::optional<bool> shouldShowSearchControls() override { return m_stack->shouldShowSearchControls(); }
    std::optional<unsigned> playControlButtonsState() override { return m_stack->playControlButtonsState(); }
    std::optional<unsigned> deleteButtonState() override { return m_stack->deleteButtonState(); }
    std::optional<bool> shouldShowCreatePlaylist() override { return m_stack->shouldShowCreatePlaylist(); }
    QList<std::shared_ptr<ZQMusicItem>> getSelectedItems() override { return m_stack->getSelectedItems(); }

private:
    // Not owned: the stack owns this object, and its destructor takes it off the panel before the
    // pointer goes stale.
    ZQStackedViewController *m_stack;
};

ZQStackedViewController::ZQStackedViewController(QObject *parent)
    : ZQItemViewController(parent), m_panelDelegate(std::make_unique<PanelDelegate>(this))
{
}

// Members are destroyed in reverse order of declaration, so m_panelDelegate goes before
// m_installedPanel; clearing the delegate here keeps that panel from holding a dead pointer. The
// comparison leaves alone a panel that another delegate has since taken over.
ZQStackedViewController::~ZQStackedViewController()
{
    // A panel that outlives the stack must not call it.
    if (m_ownControlPanel && m_ownControlPanel->panelDelegate() == m_panelDelegate.get())
        m_ownControlPanel->setPanelDelegate(nullptr);
    // Pages' views live inside the content view; take them out before the pages go, so each page
    // deletes its own view once.
    for (const Page &page : m_viewControllers)
        if (page && page->view())
            page->view()->setParent(nullptr);
}

void ZQStackedViewController::loadView()
{
    auto *stack = new QWidget;
    stack->setObjectName(className().isEmpty() ? QStringLiteral("ZQStackedViewController") : className());
    qm::ui::fillLayout(stack);
    // Set before the bar is installed, because installControlPanel asks for view() as the widget
    // to fill.
    setView(stack);
    if (const ZQControlPanelViewController::Buttons buttons = controlPanelButtons(); buttons)
        installControlPanel(buttons);
}

QWidget *ZQStackedViewController::contentView()
{
    if (!m_contentView) {
        loadViewIfNeeded();
        m_contentView = view();
    }
    return m_contentView;
}

// The old top is looked up and hidden before the new page is appended; after that,
// topViewController() would already give the new page. A page already in the list is not added
// twice. A null page changes nothing except that the candidate is dropped.
void ZQStackedViewController::pushItemViewController(const Page &page)
{
    if (page) {
        if (auto *connecting = dynamic_cast<ZQPageViewConnecting *>(page.get()))
            connecting->loadViewConnections();
        page->loadViewIfNeeded();
        page->setParentViewController(this);
        if (Page top = topViewController(); top && top != page && top->view())
            top->view()->hide();
        QWidget *content = contentView();
        if (QWidget *pageView = page->view(); pageView && content) {
            pageView->setGeometry(content->rect());
            qm::ui::fill(content, pageView);
            pageView->show();
        }
        if (!m_viewControllers.contains(page))
            m_viewControllers.append(page);
        // Focus goes to the top page and the bar's questions are answered for it, so both calls
        // wait until the page is in the list.
        updateControlPanel();
        focusTopPage();
    }
    // Has to stay last: didReceiveMusicList passes m_candidate itself by reference, so this reset
    // also turns `page` null.
    m_candidate.reset();
}

// With pages A, B and C, C is taken out and B shown. A lone page stays, yet focus, candidate and
// bar are still brought up to date.
void ZQStackedViewController::popItemViewController()
{
    if (m_viewControllers.size() > 1) {
        Page top = m_viewControllers.takeLast();
        if (top->view()) {
            top->view()->hide();
            // As in the destructor, the view leaves the content view because the page, not the
            // widget tree, deletes it.
            top->view()->setParent(nullptr);
        }
        if (Page now = topViewController(); now && now->view())
            now->view()->show();
    }
    focusTopPage();
    m_candidate.reset();
    updateControlPanel();
}

// Unwinds from the top: with A, B and C, first C and then B goes, and A is shown without B
// appearing in between.
void ZQStackedViewController::popToRootViewController()
{
    while (m_viewControllers.size() > 1) {
        Page top = m_viewControllers.takeLast();
        if (top->view()) {
            top->view()->hide();
            top->view()->setParent(nullptr);
        }
    }
    if (Page root = topViewController(); root && root->view())
        root->view()->show();
    m_candidate.reset();
    updateControlPanel();
}

// Unlike popItemViewController this takes even the last page, and it neither shows the page below
// nor touches candidate, focus or bar; a caller that needs those must see to them.
void ZQStackedViewController::removeCurrentView()
{
    if (m_viewControllers.isEmpty())
        return;
    Page top = m_viewControllers.takeLast();
    if (top->view())
        top->view()->setParent(nullptr);
}

// The pop comes first so that the selection goes to the page it uncovers. With only the root left
// nothing is popped and the root itself is selected again.
void ZQStackedViewController::backToUpperList()
{
    popItemViewController();
    didSelectItemViewController();
}

void ZQStackedViewController::showSubControllerWithItem(ZQItemViewController *, const std::shared_ptr<ZQMusicItem> &)
{
    // Addressed to the candidate and not the top page, since the new page joins the stack only
    // when its list arrives. A null candidate casts to null and is passed over.
    if (auto *selecting = dynamic_cast<ZQPageSelecting *>(m_candidate.get()))
        selecting->didSelectItemViewController();
    ZQLoaderView::showLoaderOnView(view());
}

void ZQStackedViewController::didReceiveMusicList(const std::shared_ptr<ZQSpeaker> &speaker)
{
    ZQLoaderView::removeLoaderFromView(view());
    // A candidate whose view is missing or has no parent is not on show yet, so it is pushed now.
    // That makes it the top page, and the cast below hands it the list; without a candidate the
    // list goes to the page already on top.
    if (m_candidate && (!m_candidate->view() || !m_candidate->view()->parentWidget()))
        pushItemViewController(m_candidate);
    if (auto *receiving = dynamic_cast<ZQPageListReceiving *>(topViewController().get()))
        receiving->didReceiveMusicList(speaker);
}

void ZQStackedViewController::didReceiveSearchMusicList(const std::shared_ptr<ZQSpeaker> &speaker)
{
    // The returned shared_ptr is a temporary, but the raw pointer stays valid because
    // m_viewControllers still holds the page. An empty stack gives null, which dynamic_cast passes
    // on.
    if (auto *receiving = dynamic_cast<ZQPageSearchListReceiving *>(topViewController().get()))
        receiving->didReceiveSearchMusicList(speaker);
}

void ZQStackedViewController::didSelectItemViewController()
{
    if (auto *selecting = dynamic_cast<ZQPageSelecting *>(topViewController().get()))
        selecting->didSelectItemViewController();
}

void ZQStackedViewController::updateCurrentMusicItem(const std::shared_ptr<ZQMusicItem> &item)
{
    if (auto *following = dynamic_cast<ZQPageCurrentItemFollowing *>(topViewController().get()))
        following->updateCurrentMusicItem(item);
}

QVariantList ZQStackedViewController::contentItems() const
{
    Page top = topViewController();
    return top ? top->contentItems() : QVariantList();
}

ZQMusicItemList ZQStackedViewController::selectedItems() const
{
    Page top = topViewController();
    return top ? top->selectedItems() : ZQMusicItemList();
}

QWidget *ZQStackedViewController::responderView() const
{
    Page top = topViewController();
    return top ? top->responderView() : nullptr;
}

// The selection is the top page's; an empty stack has none and so also answers 1.
unsigned ZQStackedViewController::playControlButtonsState()
{
    return selectedItems().isEmpty() ? 1 : 0;
}

unsigned ZQStackedViewController::deleteButtonState()
{
    return selectedItems().isEmpty() ? 1 : 0;
}

// The previous panel is let go only if it still answers to this stack's delegate. Passing null
// just detaches. A panel deleted elsewhere has already turned the QPointer null.
void ZQStackedViewController::setControlPanelViewController(ZQControlPanelViewController *panel)
{
    if (m_ownControlPanel && m_ownControlPanel != panel && m_ownControlPanel->panelDelegate() == m_panelDelegate.get())
        m_ownControlPanel->setPanelDelegate(nullptr);
    m_ownControlPanel = panel;
    if (panel)
        panel->setPanelDelegate(m_panelDelegate.get());
}

// Puts the bar over a new content widget, inside a frame that fills the stack's view. The stack
// owns the panel, so callers must not delete the returned pointer. Pages pushed afterwards land in
// the new content widget, below the bar.
ZQControlPanelViewController *ZQStackedViewController::installControlPanel(ZQControlPanelViewController::Buttons buttons)
{
    loadViewIfNeeded();
    QWidget *root = view();
    m_installedPanel = std::make_unique<ZQControlPanelViewController>(buttons);
    auto *frame = new QWidget;
    auto *column = new QVBoxLayout(frame);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("contentView"));
    column->addWidget(m_installedPanel->view());
    // Stretch 1 leaves the spare height to the pages rather than the bar.
    column->addWidget(content, 1);
    qm::ui::fill(root, frame);
    setContentView(content);
    setControlPanelViewController(m_installedPanel.get());
    return m_installedPanel.get();
}

void ZQStackedViewController::willUpdatePlayButtons(unsigned state)
{
    if (ZQControlPanelViewController *panel = controlPanelViewController())
        panel->setPlayButtonsState(state);
}

void ZQStackedViewController::updateControlPanel()
{
    if (ZQControlPanelViewController *panel = controlPanelViewController())
        panel->updateState();
}

void ZQStackedViewController::focusTopPage()
{
    // Focus moves only when the window is on screen, so pages pushed while it is still being built
    // leave it alone.
    if (QWidget *responder = responderView(); responder && responder->window()->isVisible())
        responder->setFocus(Qt::OtherFocusReason);
}

void ZQStackedViewController::didClickPlay()
{
    // The selection is passed on unexpanded, unlike in the queue and playlist actions.
    ZQUICPlaybackMenuManager::sharedInstance().playMusicItems(selectedItems(), source());
}

// Keeps the order of the selection. An item for which contentFromSource gives nothing is left out,
// and so are null entries: two items giving 3 and 1 entries become a list of 4.
ZQMusicItemList ZQStackedViewController::expandedItems(const ZQMusicItemList &items)
{
    ZQMusicItemList expanded;
    const std::shared_ptr<ZQSource> local = ZQLocalSource::sharedLocalSource();
    for (const auto &item : items) {
        if (auto content = ZQMusicItem::contentFromSource(local, item))
            for (const auto &entry : *content)
                if (entry)
                    expanded.append(entry);
    }
    return expanded;
}

void ZQStackedViewController::didClickAddToQueue()
{
    // Expanded before the test for empty, so a selection that yields no tracks also ends without a
    // toast.
    const ZQMusicItemList items = expandedItems(selectedItems());
    const auto speaker = selectedSpeaker();
    const auto queue = speaker ? speaker->queuelist() : nullptr;
    // Without a speaker's queue, or with nothing to put in, nothing was added.
    if (!queue || items.isEmpty())
        return;
    queue->addItemsFromArray(items);
    ZQToastPopup::showToastPopupWithMessage(qm::localized("HTS_SID_ADDED_TO_YOUR_QUEUE"), windowContent(view()));
}

// Only sheets made later come from the new factory; one already held in m_choosePlaylist stays in
// use.
void ZQStackedViewController::setSheetFactory(SheetFactory factory)
{
    sheetFactory() = std::move(factory);
}

void ZQStackedViewController::didClickAddToPlayList()
{
    // A sheet still held from before is used again. With no factory, or one that returns null, the
    // click does nothing.
    if (!m_choosePlaylist && sheetFactory())
        m_choosePlaylist = sheetFactory()();
    if (!m_choosePlaylist)
        return;
    // The selection is fixed when the sheet opens, so later changes in the page do not alter what
    // gets added.
    m_itemsForSheet = selectedItems();
    m_choosePlaylist->setMusicItemsToAdd(m_itemsForSheet);
    QWidget *sheetView = m_choosePlaylist->view();
    auto *window = new QDialog(QApplication::activeWindow());
    window->setObjectName(QStringLiteral("ZQAddToPlaylistSheetWindow"));
    window->setAttribute(Qt::WA_DeleteOnClose);
    auto *layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    if (sheetView) {
        window->resize(sheetView->size());
        layout->addWidget(sheetView);
    }
    QPointer<ZQStackedViewController> self(this);
    // The sheet may end after the stack is gone, hence the QPointer. The view is taken out before
    // addToPlaylistSheetDidEnd, which may destroy its controller; a view left inside would be
    // deleted along with the window.
    TQVSheetManager::beginSheet(window, window->parentWidget(), [self, window](qint64 returnCode) {
        // The sheet's view belongs to the sheet controller, not to the window that showed it.
        if (self && self->m_choosePlaylist && self->m_choosePlaylist->view())
            self->m_choosePlaylist->view()->setParent(nullptr);
        Q_UNUSED(window);
        if (self)
            self->addToPlaylistSheetDidEnd(returnCode);
    });
}

void ZQStackedViewController::didClickCreatePlayList()
{
    ZQDMSItemViewController::createPlaylistWithSongs(expandedItems(selectedItems()), view());
}

// The chosen index, not the return code, decides whether anything is added: with 3 playlists 0 to
// 2 are accepted, while -1 or 3 add nothing. The index is read first, as the reset below destroys
// the sheet.
void ZQStackedViewController::addToPlaylistSheetDidEnd(qint64 returnCode)
{
    if (!m_choosePlaylist)
        return;
    const int index = m_choosePlaylist->selectedPlaylist();
    ZQPlaylistsLink *playlists = ZQPlaylistsLink::shared();
    if (playlists && index >= 0 && index < playlists->playlists().size())
        playlists->addUniqueMusicItems(index, expandedItems(m_itemsForSheet));
    // -1002: the modal run goes on, the sheet stays.
    if (returnCode != -1002) {
        m_choosePlaylist.reset();
        m_itemsForSheet.clear();
    }
}

void ZQStackedViewController::didSearchWithText(const QString &text)
{
    if (auto *searching = dynamic_cast<ZQSearchProtocol *>(topViewController().get()))
        searching->searchWithQuery(text);
}

void ZQStackedViewController::didClickRefresh()
{
    if (auto *searching = dynamic_cast<ZQSearchProtocol *>(topViewController().get()))
        searching->refreshSearch();
}

void ZQStackedViewController::didCancelSearch()
{
    // Held for the whole call, so both steps reach the same page even if the first changes the
    // stack. The search state is cleared before the page is filled from the speaker again.
    Page top = topViewController();
    if (auto *searching = dynamic_cast<ZQSearchProtocol *>(top.get()))
        searching->clearSearchState();
    if (auto *updating = dynamic_cast<ZQPageSpeakerUpdating *>(top.get()))
        updating->updateContentFromSpeaker(selectedSpeaker());
}
