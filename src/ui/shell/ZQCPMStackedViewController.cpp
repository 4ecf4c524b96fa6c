/*
 * Keeps the page on show in step with the list the speaker has just sent. An arriving list is
 * first compared with the rows of the top page: an equal one only reloads the table, a different
 * one takes the page's place or goes to the root page. Pages come from the delegate by category
 * name, and a page chosen by a click waits as the candidate until its list is here. Going back
 * only sends a request to the source. A generation count, raised with each list, tells a delayed
 * return to the root that it is out of date.
 */
#include "ui/shell/ZQCPMStackedViewController.h"

#include "model/content/ZQMusicItem.h"
#include "model/sources/ZQCPMSource.h"
#include "platform/Dispatch.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "ui/services/tracks/ZQCPMTracksItemViewController.h"
#include "ui/widgets/ZQLoaderView.h"

#include <chrono>

const QSet<QString> &ZQCPMStackedViewController::returnToRootPageClasses()
{
    // Built on the first call and shared by all stacks. The names are compared whole with
    // className(), so a page derived from one of these under a name of its own does not match.
    static const QSet<QString> names = {
        QStringLiteral("ZQWIspMusicFavoritesBaseItemViewController"),
        QStringLiteral("ZQWIspMusicHistoryBaseItemViewController"),
        QStringLiteral("ZQWIspMusicMyStationsBaseItemViewController"),
        QStringLiteral("ZQSiriusXMRecentBaseItemViewController"),
    };
    return names;
}

ZQCPMStackedViewController::ZQCPMStackedViewController(QObject *parent) : ZQStackedViewController(parent) {}

ZQCPMStackedViewController::~ZQCPMStackedViewController() = default;

std::shared_ptr<ZQCPMSource> ZQCPMStackedViewController::cpmSource()
{
    // Null when the stack has no source or one of another kind, so callers test the result.
    return std::dynamic_pointer_cast<ZQCPMSource>(source());
}

void ZQCPMStackedViewController::setTitle(const QString &title)
{
    // Kept in the member too, because a title may be set before the view exists; loadView puts it
    // on the view then.
    m_title = title;
    if (view())
        view()->setWindowTitle(title);
}

void ZQCPMStackedViewController::loadView()
{
    // The base call comes first: the title and the push below need the view it makes, and view()
    // is used unchecked here.
    ZQStackedViewController::loadView();
    view()->setWindowTitle(m_title);
    loadViewConnections();
}

void ZQCPMStackedViewController::loadViewConnections()
{
    if (m_browserList) {
        // The delegate is set before the push, so a page that calls back while it is being shown
        // already finds the stack.
        m_browserList->setDelegate(this);
        pushItemViewController(m_browserList);
    }
}

const ZQShellClassRegistry &ZQCPMStackedViewController::classRegistry() const
{
    return m_classes ? *m_classes : sharedShellClassRegistry();
}

std::shared_ptr<ZQCPMItemViewController> ZQCPMStackedViewController::pageNamed(const QString &className,
                                                                             const QString &nibName,
                                                                             const PageFactory &standIn)
{
    std::unique_ptr<ZQShellComponent> made = createShellComponent(classRegistry(), className);
    // The cast looks into the object that `made` still owns. release() gives it up just before the
    // shared pointer takes it, so it has one owner at a time; when the cast fails, `made` deletes
    // the component on return.
    if (auto *page = dynamic_cast<ZQCPMItemViewController *>(made.get())) {
        made.release();
        std::shared_ptr<ZQCPMItemViewController> shared(page);
        shared->setNibName(nibName);
        return shared;
    }
    auto page = standIn ? standIn() : nullptr;
    qm::log(QStringLiteral("%1: page class %2 is not registered: %3 stands in")
                .arg(this->className(), className, page ? page->className() : QStringLiteral("nothing")));
    return page;
}

std::shared_ptr<ZQCPMItemViewController> ZQCPMStackedViewController::itemSubListWithCategoryName(const QString &name)
{
    if (!m_delegate)
        return nullptr;
    auto page = m_delegate->subControllerForCategoryName(name);
    if (!page)
        return nullptr;
    page->setDelegate(this);
    page->setBackTitle(name);
    return page;
}

void ZQCPMStackedViewController::showSubControllerWithItem(ZQItemViewController *sender,
                                                           const std::shared_ptr<ZQMusicItem> &item)
{
    // Set before the base call. didReceiveMusicList carries this candidate over its pop, so after
    // a click on "Jazz" the page keeps the back title "Jazz" whatever category name the source
    // reports.
    setCandidateItemViewController(itemSubListWithCategoryName(item ? item->title() : QString()));
    ZQStackedViewController::showSubControllerWithItem(sender, item);
}

bool ZQCPMStackedViewController::listEqualsShown(const QVariantList &shownItems) const
{
    // source() is not const, hence the cast; nothing is changed through it.
    auto source = std::dynamic_pointer_cast<ZQCPMSource>(const_cast<ZQCPMStackedViewController *>(this)->source());
    if (!source)
        return false;
    // A last row that holds no music item is left out of the comparison: 21 shown rows with such a
    // last one are compared as 20. Only one row is dropped.
    QVariantList shown = shownItems;
    if (!shown.isEmpty() && !zqMusicItemFromValue(shown.last()))
        shown.removeLast();
    const auto list = source->currentRadioList();
    // Equal sizes make shown.at(i) valid in the loop. Two empty lists count as equal, the same
    // items in another order do not.
    if (list.size() != shown.size())
        return false;
    for (qsizetype i = 0; i < list.size(); ++i) {
        auto mine = zqMusicItemFromValue(shown.at(i));
        if (!ZQMusicItemEqual()(list.at(i), mine))
            return false;
    }
    return true;
}

void ZQCPMStackedViewController::didReceiveMusicList(const std::shared_ptr<ZQSpeaker> &speaker)
{
    // Raised before anything is compared, so an equal list also cancels a pending return.
    ++m_listGeneration;
    auto source = cpmSource();
    // Taken before the pops below: the check for a return to the root concerns the page that was
    // on top when the list came, not its successor.
    Page top = topViewController();
    const QVariantList shown = top ? top->contentItems() : QVariantList();

    if (source && top && listEqualsShown(shown)) {
        if (auto *table = qobject_cast<ZQSectionedTableView *>(top->responderView()))
            table->reloadData();
    } else {
        // The candidate is held over the pop and put back, so the page chosen by a click survives
        // it.
        Page kept = candidateItemViewController();
        popItemViewController();
        setCandidateItemViewController(kept);
        if (source && source->isCategoryRoot()) {
            popToRootViewController();
            if (m_browserList)
                m_browserList->didReceiveMusicList(speaker);
        } else {
            // No page was chosen by a click, as after going back: the source's own category name
            // picks one. It has to be in place before the base call.
            if (!candidateItemViewController() && source)
                setCandidateItemViewController(itemSubListWithCategoryName(source->categoryName()));
            ZQStackedViewController::didReceiveMusicList(speaker);
        }
    }

    // A tab hides its top page while it asks; whichever page now shows the list is shown again
    // (also when an equal list only reloaded it).
    if (Page now = topViewController(); now && now->view())
        now->view()->show();

    if (top && returnToRootPageClasses().contains(top->className())) {
        // Back to the root list once the page has shown the list for a while; a newer list wins.
        const quint64 generation = m_listGeneration;
        QPointer<ZQCPMStackedViewController> self(this);
        // A list of generation 5 sets this block; if generation 6 comes 1.2 s later, the block
        // finds 5 != 6 and ends. The captured speaker stays alive until the block has run, the
        // stack need not.
        qm::mainQueue().after(std::chrono::milliseconds(kReturnToRootDelayMs), [self, generation, speaker] {
            if (!self || self->m_listGeneration != generation)
                return;
            self->popToRootViewController();
            if (self->m_browserList)
                self->m_browserList->didReceiveMusicList(speaker);
        });
    }

    // The loader goes on a later turn of the main queue, and the view may be gone by then, which
    // the guarded pointer shows.
    QPointer<QWidget> stackView = view();
    qm::mainQueue().async([stackView] {
        if (stackView)
            ZQLoaderView::removeLoaderFromView(stackView);
    });
}

void ZQCPMStackedViewController::backToUpperList()
{
    Page top = topViewController();
    if (top && top->className() == QLatin1String("ZQPandoraBaseItemViewController")) {
        // Posted from the queue, so the observers run after this call has returned. On this page
        // neither a loader is shown nor the source asked.
        qm::mainQueue().async([] {
            qm::NotificationCenter::defaultCenter().post(QStringLiteral("backPressedInBrowseList"), nullptr, QVariantMap());
        });
        return;
    }
    // Stays up until the upper list arrives and didReceiveMusicList removes it.
    ZQLoaderView::showLoaderOnView(view());
    if (auto source = cpmSource())
        source->selectUpperRadioListFromIndex(0, 0);
}

void ZQCPMStackedViewController::didClickPlay()
{
    // Service tracks play through the content provider, not the media-server playlist road.
    if (auto *tracks = dynamic_cast<ZQCPMTracksItemViewController *>(topViewController().get())) {
        tracks->didClickPlay();
        return;
    }
    ZQStackedViewController::didClickPlay();
}
