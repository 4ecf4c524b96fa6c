#pragma once
// The page stack of one tab of an outside-service browser (and the base of the speaker bar and
// the store landing pages). The speaker keeps the user's place in the service's menu tree, so the
// stack holds its root list page (browserList) and at most one list page above it: every list that
// arrives replaces that page, or is shown in browserList when the speaker says it is the root.
// Back asks the speaker for the level above instead of popping.
//
// Two patterns derive from it, each as a handful of overridable steps:
// - tab stack: constructor (title, delegate = itself), loadView (browserList from
//   "ZQContentTableView", then the base pushes it), didSelectItemViewController,
//   updateContentFromSpeaker (the tab's request, then hide the top page), and
//   subControllerForCategoryName (the page for a newly received list);
// - search stack: as a tab stack, plus responderView (the search field), didSearchWithText,
//   didCancelSearch and the search field's state around each list.
//
// A list that arrives while a Wisp favourites, history or my-stations page or the SiriusXM recent
// page is on top returns to browserList 2 s later (a delayed block on the main queue, timed by the
// platform clock); a newer list before then cancels that return. These rules and Pandora's back
// compare class names, so every page and stack sets its own (setClassName in its constructor; the
// registry sets it for the classes it makes).
//
// Pages of other parts of the browser (track tables, presets grids, playlists and create-station
// pages) are made by class name with pageNamed: a registered class comes from the shell's
// registry with the interface file given (ZQCPMItemViewController::setNibName, before its view
// loads); until it is registered the stack shows the stand-in it names (the service's base list
// page) and logs the missing class. The registry is the one the root was made from
// (setClassRegistry), else the process's.
// Main thread only.

#include "ui/services/ZQCPMItemViewController.h"
#include "ui/services/ZQStackedViewController.h"
#include "ui/shell/ZQShellComponents.h"

#include <QSet>

#include <functional>

class ZQCPMSource;

// Answers the page for a newly received list (a new, not yet loaded list page), or none.
class ZQCPMStackeViewControllerProtocol
{
public:
    virtual ~ZQCPMStackeViewControllerProtocol() = default;
    virtual std::shared_ptr<ZQCPMItemViewController> subControllerForCategoryName(const QString &name) = 0;
};

class ZQCPMStackedViewController : public ZQStackedViewController,
                                   public ZQUpperViewControllerDelegate,
                                   public ZQSubViewControllerDelegate
{
    Q_OBJECT
public:
    static constexpr int kReturnToRootDelayMs = 2000;
    // Class names of the pages after which a list returns to the root list.
    static const QSet<QString> &returnToRootPageClasses();

    explicit ZQCPMStackedViewController(QObject *parent = nullptr);
    ~ZQCPMStackedViewController() override;

    std::shared_ptr<ZQCPMSource> cpmSource();

    std::shared_ptr<ZQCPMItemViewController> browserList() const { return m_browserList; }
    void setBrowserList(const std::shared_ptr<ZQCPMItemViewController> &page) { m_browserList = page; }
    ZQCPMStackeViewControllerProtocol *delegate() const { return m_delegate; }
    // Not owned; every service stack is its own delegate.
    void setDelegate(ZQCPMStackeViewControllerProtocol *delegate) { m_delegate = delegate; }

    // The tab's title (its tab item shows it).
    QString title() const { return m_title; }
    void setTitle(const QString &title);

    using PageFactory = std::function<std::shared_ptr<ZQCPMItemViewController>()>;
    // A new page of the class registered as `className`, its interface file `nibName`; a class
    // that is not registered (or is no list page) gives `standIn()` and a log line. Null only when
    // neither gives a page.
    std::shared_ptr<ZQCPMItemViewController> pageNamed(const QString &className, const QString &nibName,
                                                       const PageFactory &standIn);
    // Not owned; it outlives the stack. Null: the process's registry.
    void setClassRegistry(const ZQShellClassRegistry *registry) { m_classes = registry; }
    const ZQShellClassRegistry &classRegistry() const;

    // The delegate's page for a list named `name`, made the stack's: delegate and back title set.
    std::shared_ptr<ZQCPMItemViewController> itemSubListWithCategoryName(const QString &name);
    void showSubControllerWithItem(ZQItemViewController *sender, const std::shared_ptr<ZQMusicItem> &item) override;
    void didReceiveMusicList(const std::shared_ptr<ZQSpeaker> &speaker) override;
    void backToUpperList() override;
    // A track table plays its own checked tracks on the speaker; other pages as the base stack does.
    void didClickPlay() override;

    // The stacks' own searches (the speaker bar's search field); the top page's by default.
    using ZQStackedViewController::didCancelSearch;
    using ZQStackedViewController::didSearchWithText;

    // Builds the view and runs viewDidLoad once (kept for the speaker bar).
    using ZQItemViewController::isViewLoaded;
    using ZQItemViewController::loadViewIfNeeded;

protected:
    // The stack's view, then loadViewConnections (pushes browserList).
    void loadView() override;
    virtual void loadViewConnections();

private:
    bool listEqualsShown(const QVariantList &shown) const;

    std::shared_ptr<ZQCPMItemViewController> m_browserList;
    ZQCPMStackeViewControllerProtocol *m_delegate = nullptr;
    const ZQShellClassRegistry *m_classes = nullptr;
    QString m_title;
    quint64 m_listGeneration = 0;
};
