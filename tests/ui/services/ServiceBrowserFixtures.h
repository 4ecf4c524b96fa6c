#pragma once
// What the tests of the service roots share beyond ServiceFixtures.h: a root shown in a window of
// its own, a root of one service shown on the fixture's speaker, and a list page shown alone.

#include "ui/services/ServiceFixtures.h"

#include "ui/services/ZQCPMItemViewController.h"
#include "ui/services/ZQServiceViewController.h"
#include "ui/shell/ZQCPMStackedViewController.h"
#include "ui/widgets/ZQLoaderView.h"
#include "ui/widgets/ZQToastPopup.h"


namespace qm::test {

// A root of `Root` in a window of its own, its tab stacks `Stack`s: what the root tests share
// however they prepare the service.
template<class Root, class Stack = ZQCPMStackedViewController>
class ServiceRootWindowTest : public ServiceSpeakerTest
{
protected:
    void TearDown() override
    {
        if (root && root->view())
            root->view()->setParent(nullptr);
        root.reset();
        ServiceSpeakerTest::TearDown();
    }
    // The root made over `classes`, its view loaded, its source set to `source` (none when null),
    // in a window of `size` that it fills, shown.
    void showRoot(const std::shared_ptr<ZQSource> &source, QSize size = QSize(900, 560))
    {
        root = std::make_unique<Root>(&classes);
        root->initWithDefaultNib();
        if (source)
            root->setSource(source);
        window = fillingWindow(root->view(), size);
        ASSERT_TRUE(showAndWait(window));
    }
    QStringList namesSince(size_t from) { return names(fake(), from); }
    // A user's click on tab `index` (the answers are not pumped yet).
    void clickTab(int index)
    {
        root->tabBarController()->selectViewControllerWithIndex(index);
        root->tabBarController(root->tabBarController(), root->tabBarController()->selectedViewController());
    }
    Stack *stack(int tab) { return dynamic_cast<Stack *>(root->stackAt(tab).get()); }
    ZQCPMItemViewController *top(int tab)
    {
        return dynamic_cast<ZQCPMItemViewController *>(stack(tab)->topViewController().get());
    }

    ZQShellClassRegistry classes;
    QWidget *window = nullptr;
    std::unique_ptr<Root> root;
    size_t start = 0;
};

// A root of `Root` for one service of the fixture's speaker, signed in, in a window of its own.
template<class Root>
class ServiceRootTest : public ServiceRootWindowTest<Root>
{
protected:
    using Base = ServiceRootWindowTest<Root>;
    using Base::classes;
    using Base::clickTab;
    using Base::fake;
    using Base::root;
    using Base::sentCount;
    using Base::speaker;
    using Base::stack;
    using Base::start;
    using Base::waitSent;
    using Base::window;

    // The service's source signed in, its sub-menus `menus` with ids `ids`; the root made, shown
    // and its source set.
    void build(const QString &identifier, const QString &cpname, const QStringList &menus, const QStringList &ids)
    {
        service = Base::serviceSourceOf(speaker, identifier);
        ASSERT_NE(service, nullptr);
        browsing = std::dynamic_pointer_cast<ZQBrowsingCPMSource>(service);
        ASSERT_NE(browsing, nullptr);
        name = cpname;
        menuIds = ids;
        service->setSignedIn(true);
        fake().setAnswer("GetCpSubMenu", subMenuAnswer(cpname, menus, ids));
        menuCount = int(menus.size());
        ASSERT_NO_FATAL_FAILURE(Base::showRoot(nullptr));
        ASSERT_TRUE(waitSent(fake(), "GetCurrentRadioList"));
        ASSERT_TRUE(waitSent(fake(), "GetDmsList"));
        settle();
        // Whatever the showing sent has arrived before the count starts.
        Base::settleSends(speaker);
        start = fake().requests().size();
        const int subMenus = sentCount("GetCpSubMenu");
        root->setSource(service);
        // The view load's sub-menu request has reached the speaker before a test counts.
        if (root->asksSubMenusAtLoad()) {
            ASSERT_TRUE(waitSent(fake(), "GetCpSubMenu", subMenus + 1));
        }
    }
    void settle()
    {
        drainQueues();
        pumpMainQueue();
    }
    std::string listOf(const QString &menu, const QString &entries, int count)
    {
        return serviceListAnswer(name, menu, menu, true, entries, count);
    }
    // The gate, the first list answered by `answer`, and the sub-menus listed.
    void open(const std::string &answer)
    {
        fake().setAnswer("GetCurrentRadioList", answer);
        root->serviceWillLoad();
        root->serviceDidLoad();
        ASSERT_TRUE(pumpUntil([&] { return root->selectedTabIndex() >= 0; }));
        ASSERT_TRUE(pumpUntil([&] { return service->submenus().size() == menuCount; }));
        settle();
        Base::processEvents();
    }
    // Picks tab `index` and waits until its sub-menu selection has reached the speaker.
    bool pickTab(int index)
    {
        const int picks = sentCount("SetSelectCpSubMenu");
        clickTab(index);
        return waitSent(fake(), "SetSelectCpSubMenu", picks + 1);
    }
    // Posts a list notification placed by the selected sub-menu `submenu` (for the selected
    // speaker) and the root-tab number `rootTab` (for any other).
    void listNumbered(const QString &notification, qint64 submenu, const ZQCPMSource::Items &items, qint32 rootTab = 0)
    {
        service->setSelectedSubmenuIndex(quint64(submenu));
        browsing->setRootElement(rootTab);
        service->setCurrentRadioList(items);
        Base::post(notification);
    }
    std::shared_ptr<ZQMusicItem> item(const QString &type, const QString &title = QStringLiteral("x"))
    {
        return serviceItem(title, type, name);
    }
    bool toastShown() { return ZQToastPopup::isToastPresentedOnView(window); }
    bool rootLoader() { return ZQLoaderView::isLoaderViewPresentedOnView(root->view()); }

    std::shared_ptr<ZQCPMSource> service;
    std::shared_ptr<ZQBrowsingCPMSource> browsing;
    QString name;
    QStringList menuIds;
    int menuCount = 0;
};

// One list page shown alone, its source's list `items`.
class ListPageTest : public ServiceSpeakerTest
{
protected:
    template<class Page>
    Page *show(std::unique_ptr<Page> made, const std::shared_ptr<ZQCPMSource> &source, const ZQCPMSource::Items &items,
               QSize size = QSize(560, 240))
    {
        if (page && page->view())
            page->view()->setParent(nullptr);
        Page *typed = made.get();
        page = std::move(made);
        source->setCurrentRadioList(items);
        source->setCurrentItemsCount(quint64(items.size()));
        source->setTotalItemsCount(quint64(items.size()));
        page->setSource(source);
        page->loadViewConnections();
        page->didReceiveMusicList(speaker);
        host = fillingWindow(page->view(), size);
        EXPECT_TRUE(showAndWait(host));
        processEvents();
        return typed;
    }
    // The cell the page builds for item `index`.
    template<class Cell = QWidget>
    Cell *cellOf(int index)
    {
        return qobject_cast<Cell *>(page->tableViewViewForTableColumn(page->contentTable(), nullptr, index));
    }
    void TearDown() override
    {
        if (page && page->view())
            page->view()->setParent(nullptr);
        page.reset();
        ServiceSpeakerTest::TearDown();
    }

    std::unique_ptr<ZQCPMItemViewController> page;
    QWidget *host = nullptr;
};

} // namespace qm::test
