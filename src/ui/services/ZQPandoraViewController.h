#pragma once
// The Pandora browser: two tabs, Stations and Create Station (sub-menus 0 and 1), the Pandora
// sign-in screen (or the sign-in cover) in their place while signed out. A station list goes to
// Stations, an empty one to Create Station; search results are ignored while Stations is shown.
// Errors toast the text of the Pandora error table for their code (code "1005" a fixed text);
// "Current menu list is empty." moves to Create Station. A created or deleted station re-reads
// the list. A playback time-out ("Are you still there?") shows the "Long Play" message, whose
// OK resumes playback; a new one first takes the one shown away.
//
// The two stacks are made by name ("ZQPandoraStationsStackedViewController",
// "ZQPandoraSearchStackedViewController"); the root reaches them through the two roles below.
// Until a class is registered a stand-in stack titled "Stations" or "Create Station" lists the
// source's current list. Main thread only.

#include "ui/services/ZQServiceViewController.h"

#include <QPointer>

class ZQPopupTextInfoViewController;
namespace qm::ui {
class ModalOverlay;
}

// The Stations stack as the root drives it.
class ZQPandoraStationsStackRole
{
public:
    virtual ~ZQPandoraStationsStackRole() = default;
    // Shows the source's current station sort.
    virtual void updateSortState() = 0;
};

// The Create Station stack as the root drives it.
class ZQPandoraCreateStationStackRole
{
public:
    virtual ~ZQPandoraCreateStationStackRole() = default;
    // Leaves genre browsing and resets the search area.
    virtual void backPressed() = 0;
};

class ZQPandoraViewController : public ZQCPMServiceViewController
{
    Q_OBJECT
public:
    static constexpr int kPandoraTabCount = 2;
    static constexpr int kCreateStationTab = 1;

    explicit ZQPandoraViewController(const ZQShellClassRegistry *classes = nullptr, QObject *parent = nullptr);
    ~ZQPandoraViewController() override;

    using ZQCPMServiceViewController::tabBarController;

    ServiceNotifications serviceNotifications() const override;
    QString serviceIdentifier() const override;
    QList<Page> makeTabStacks() override;
    bool asksSubMenusAtLoad() const override { return true; }
    int tabIndexForListNumber(qint64 number) const override;
    qint64 subMenuForTab(int tab) const override;
    QString registerSpeakerControllerClass() const override;

    void subscribeNotifications() override;
    void update() override;
    void reloadContent(const qm::Notification &notification) override;
    void reloadContentSearch(const qm::Notification &notification);
    void reloadContentError(const qm::Notification &notification) override;
    void showErrorMessage(const qm::Notification &notification) override;
    void updateStations(const qm::Notification &notification);
    void setSelectedCPError(const qm::Notification &notification);
    void PlaybackStatusError(const qm::Notification &notification);
    void tabBarController(ZQTabBarController *controller, QWidget *selected) override;

    // The toast text of an error: the table's comment for the code, else the message; "1005"
    // the station-limit text.
    static QString errorText(const QString &code, const QString &message);

    Page pandoraStationsList();
    Page pandoraSearchList();
    // The "Long Play" message on show; null when none.
    qm::ui::ModalOverlay *playErrorOverlay() const;
    ZQPopupTextInfoViewController *longPlayInfoViewController() const;

private:
    // The source's root-tab number (Pandora keeps its own).
    qint64 pandoraRootElement();
    Page stackNamed(const QString &className, const QString &standInTitle);

    Page m_pandoraStationsList;
    Page m_pandoraSearchList;
    QPointer<qm::ui::ModalOverlay> m_playErrorOverlay;
    QPointer<ZQPopupTextInfoViewController> m_longPlayInfoViewController;
    // Whether update has made the sign-in screen (only then is there one to take away).
    bool m_signInScreenMade = false;
};
