#pragma once
// The Bugs browser: three tabs, home, recommended and my music ("홈", "추천", "기타"), selecting
// sub-menus 0, 1 and 3 (the radio menu, 2, has no tab). Signed out, the Bugs sign-in screen (or
// the sign-in cover) fills it. A list goes to the tab of its number n (n - 1 when n > 1, so the
// radio menu lands in recommended); a search (4) has no tab and shows in the selected one. An
// error selects the tab of the failed list and asks for nothing again. Presets are re-read on home
// after a save or a sign-out. A radio stack is declared but never made. Main thread only.

#include "ui/services/ZQServiceTabStackedViewController.h"
#include "ui/services/ZQServiceViewController.h"
#include "ui/services/tracks/ZQServiceTracksItemViewControllers.h"


// The Bugs tab stacks, alike but for their class name and title: the Bugs list page at the root;
// the page for a list by its first item: stations the Bugs category page, containers the Bugs
// list page, tracks ("audio", "10", "11") the Bugs track table (made by name; the list page until
// registered), anything else the category page, an empty list no page. Before choosing, the stack
// asks for the sub-menus again.
class ZQBugsMusicStackedViewController : public ZQServiceTabStackedViewController
{
    Q_OBJECT
public:
    ZQBugsMusicStackedViewController(const QString &className, const QString &titleKey, QObject *parent = nullptr);
    std::shared_ptr<ZQCPMItemViewController> subControllerForCategoryName(const QString &name) override;

protected:
    std::shared_ptr<ZQCPMItemViewController> makeRootPage() override;
};

#define QM_BUGS_STACK(Class, title)                                                               \
    class Class : public ZQBugsMusicStackedViewController                                         \
    {                                                                                             \
    public:                                                                                       \
        explicit Class(QObject *parent = nullptr)                                                 \
            : ZQBugsMusicStackedViewController(QStringLiteral(#Class), QStringLiteral(title), parent) \
        {                                                                                         \
        }                                                                                         \
    };

QM_BUGS_STACK(ZQBugsMusicHomeStackedViewController, "홈")
QM_BUGS_STACK(ZQBugsMusicRecommendedStackedViewController, "추천")
QM_BUGS_STACK(ZQBugsMusicMyMusicStackedViewController, "기타")
QM_BUGS_STACK(ZQBugsMusicRadioStackedViewController, "검색")
#undef QM_BUGS_STACK

class ZQBugsMusicViewController : public ZQCPMServiceViewController
{
    Q_OBJECT
public:
    static constexpr int kBugsTabCount = 3;

    explicit ZQBugsMusicViewController(const ZQShellClassRegistry *classes = nullptr, QObject *parent = nullptr);
    ~ZQBugsMusicViewController() override;

    ServiceNotifications serviceNotifications() const override;
    QString serviceIdentifier() const override;
    QList<Page> makeTabStacks() override;
    int tabIndexForListNumber(qint64 number) const override;
    qint64 subMenuForTab(int tab) const override;
    bool tracksSelectedSubmenu() const override { return true; }
    bool asksSubMenusAtLoad() const override { return true; }
    bool refreshesAfterError(qint64, int) const override { return false; }
    bool removesLoaderAtOnceAfterList() const override { return true; }
    int presetsTabIndex() const override { return 0; }
    QString registerSpeakerControllerClass() const override;

    std::shared_ptr<ZQBugsMusicHomeStackedViewController> homeVC();
    std::shared_ptr<ZQBugsMusicRecommendedStackedViewController> recommendedVC();
    std::shared_ptr<ZQBugsMusicMyMusicStackedViewController> myMusicVC();
    std::shared_ptr<ZQBugsMusicRadioStackedViewController> radioVC();
    bool hasRadioVC() const { return bool(m_radioVC); }

private:
    std::shared_ptr<ZQBugsMusicHomeStackedViewController> m_homeVC;
    std::shared_ptr<ZQBugsMusicRecommendedStackedViewController> m_recommendedVC;
    std::shared_ptr<ZQBugsMusicMyMusicStackedViewController> m_myMusicVC;
    std::shared_ptr<ZQBugsMusicRadioStackedViewController> m_radioVC;
};
