#pragma once
// The speaker bar along the top of the main window: its button strip (the speaker tab panel, made
// by class name; none while that class is not registered) shows one button per speaker or group
// that fits, plus More for the rest; the bar is the strip's delegate and turns a choice into the
// speakers manager's selection, by the chosen entry's address. Also opens the speaker pop-up.
//
// Threads: observers run on the main queue.

#include "platform/NotificationCenter.h"
#include "ui/shell/ZQCPMStackedViewController.h"
#include "ui/shell/ZQSpeakerTabMoreController.h"

#include <QList>
#include <QRect>

#include <chrono>
#include <optional>

#include <memory>
#include <vector>

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QPushButton;
class ZQCustomColorView;
class ZQDMSSource;
class ZQSearchField;
class ZQSource;
class ZQRemoteDeviceInfo;
class ZQSpeakersManager;

class ZQSpeakerBarController : public ZQCPMStackedViewController,
                               public ZQSpeakerBarRole,
                               public ZQSpeakerTabPanelDelegate,
                               public ZQSpeakerTabMoreControllerDelegate
{
    Q_OBJECT
public:
    static constexpr int kPopupXOffset = -54;
    static constexpr int kPopupYOffset = 44;
    // The search scope button's width range.
    static constexpr int kScopeMinWidth = 90;
    static constexpr int kScopeMaxWidth = 160;

    // The strip's class comes from `classes` (the process's table when null); the entries from
    // the speakers manager installed as the speaker directory (the shared one when none is).
    explicit ZQSpeakerBarController(const ZQShellClassRegistry *classes = nullptr, QObject *parent = nullptr);
    ~ZQSpeakerBarController() override;

    // The strip, or null while its class is not registered.
    ZQSpeakerTabPanelRole *speakerTabPanel() const { return m_panelRole; }
    ZQShellComponent *speakerTabPanelComponent() const { return m_panel.get(); }

    void reloadSpeakersList(const qm::Notification *notification = nullptr);
    void speakerGroupDidComplete(const qm::Notification &notification);
    void setVisibleSpeakers(const QList<std::shared_ptr<ZQMixedSpeakerListItem>> &items);
    QList<std::shared_ptr<ZQMixedSpeakerListItem>> speakerListItems();
    // The first cached entry whose speaker is `speaker` or whose group holds it; -1 for none.
    int indexForSpeaker(const std::shared_ptr<ZQSpeaker> &speaker);
    void speakerDidDisconnect(const qm::Notification &notification);
    void setSelectedSpeaker(const std::shared_ptr<ZQMixedSpeakerListItem> &item) { m_selectedSpeaker = item; }
    // Gives the dialog the device record and the bar as delegate, places its window and runs it
    // modally. `moreFrame` is the More button's frame in global coordinates; the window's origin
    // (lower-left corner) goes kPopupXOffset right of and kPopupYOffset above the button's
    // lower-left corner, in bottom-left coordinates: so the window stands on a 44-point button's
    // upper edge, 54 points to its left.
    void showWindowController(ZQSpeakerListDialogController *dialog, const std::shared_ptr<ZQRemoteDeviceInfo> &deviceRecord,
                              const QRect &moreFrame);
    int selectedMenu() const { return m_selectedMenu; }

    // ---- the global search (ZQSpeakerBarSearch.cpp)
    // The services take their four requests this far apart, by how many take part.
    static std::chrono::milliseconds intervalForServiceCount(int count);
    // The speaker's scope list: a null first element (all sources), the signed-in services and
    // TuneIn, this computer's library, the other media servers. Empty until the provider list
    // has arrived.
    static QList<std::shared_ptr<ZQSource>> CPSourcesList(const std::shared_ptr<ZQSpeaker> &speaker);
    static QList<std::shared_ptr<ZQSource>> devicesSourceForCurrentSpeaker(const std::shared_ptr<ZQSpeaker> &speaker);
    // The services of a search over all of them, in order.
    static QList<std::shared_ptr<ZQSource>> searchedServices(const std::shared_ptr<ZQSpeaker> &speaker);
    static QString getCategoryTabView(int index);
    static QString requestCPSearchXMLString(const QList<std::shared_ptr<ZQSource>> &services, const QString &query,
                                            int index, const QString &timeStamp);
    static QString requestDMSSearchXMLString(const QList<std::shared_ptr<ZQSource>> &servers, const QString &query,
                                             const QString &timeStamp);
    // Where the scope menu opens, from the main window's frame (top-left coordinates).
    static QPoint scopeMenuPoint(const QRect &windowFrame);
    // A scope entry's title: names over 20 characters are cut to 19 and "...".
    static QString cutName(const QString &name);

    void didSearchWithText(const QString &text) override;
    void didCancelSearch() override;
    void removeAllGlobalSearchData();
    void searchAllData();
    void cpSearchAll();
    void cpSearchWithCPMSource(const std::shared_ptr<ZQSource> &service);
    void dmsSearchAll();
    void dmsDeviceSearchWithDMSSource(const std::shared_ptr<ZQSource> &server);
    void myMacSearch();
    QString requestCPSearchAllXMLStringWithIndex(int index);
    QString requestCPSearchXMLStringWithIndex(int index, const std::shared_ptr<ZQSource> &service);
    QString requestDMSSearchXMLStringForAllDevices();
    QString requestDMSSearchXMLString(const std::shared_ptr<ZQSource> &server);
    // The scope menu, filled anew; the bar owns it.
    QMenu *getHiddenItems();
    void onSearchBarButton();
    void menuItemSelected(int tag);
    void addItemsToSourceListMenu();
    void menuButtonClicked(int index);
    QString searchString() const { return m_searchString; }
    ZQSearchField *searchField() const { return m_searchField; }
    QComboBox *sourceMenuButton() const { return m_sourceMenuButton; }
    QLabel *allButtonText() const { return m_allButtonText; }
    QLabel *allButtonImage() const { return m_allButtonImage; }
    // The chosen source's name beside its icon while the scope is one source.
    QLabel *scopeNameText() const { return m_scopeNameText; }
    QPushButton *searchMenuButton() const { return m_searchMenuButton; }

    // ---- ZQSpeakerBarRole
    void removeSearchText() override;
    // ---- ZQSpeakerTabPanelDelegate
    QList<std::shared_ptr<ZQMixedSpeakerListItem>> visibleSpeakers() const override { return m_visibleSpeakers; }
    std::shared_ptr<ZQMixedSpeakerListItem> selectedSpeaker() const override { return m_selectedSpeaker; }
    void speakerTabPanel(ZQSpeakerTabPanelRole *panel, int index, const QString &address, bool fromMoreMenu) override;
    // ---- ZQSpeakerTabMoreControllerDelegate: a row of the manager's speaker list
    void selectedSpeakerWithIndex(int row) override;

protected:
    void loadView() override;
    void viewDidLoad() override;

private:
    ZQSpeakersManager &speakers() const;
    QList<std::shared_ptr<ZQMixedSpeakerListItem>> computeVisibleSpeakers(const QList<std::shared_ptr<ZQMixedSpeakerListItem>> &list);
    void dumpSpeakers(const QList<std::shared_ptr<ZQMixedSpeakerListItem>> &list) const;
    void resetSearchScope();
    // After the speakers were listed again: the chosen source stays the scope while the selected
    // speaker's scope list still holds it (its place may have moved), else all sources.
    void keepOrResetSearchScope();
    // Shows one source as the scope: its icon and name; a null image keeps the icon shown.
    void showScopeSource(const QString &name);
    // The scope control as wide as what it shows, within kScopeMinWidth to kScopeMaxWidth.
    void fitScopeWidth();
    // Records in the result store the sources a search asks.
    void noteAskedSources(const QList<std::shared_ptr<ZQSource>> &sources);
    void buildSearchViews(class QHBoxLayout *row);
    void observeSpeaker(const std::shared_ptr<ZQSpeaker> &speaker);
    void refreshSearchOnSignInStateChanged();
    QString trimmedSearchString();
    void searchInScope();
    void sendToSelectedSpeaker(const QString &text);
    void setScopeImage(const QImage &image);

    const ZQShellClassRegistry &m_classes;
    std::unique_ptr<ZQShellComponent> m_panel;
    ZQSpeakerTabPanelRole *m_panelRole = nullptr;
    QList<std::shared_ptr<ZQMixedSpeakerListItem>> m_visibleSpeakers;
    std::optional<QList<std::shared_ptr<ZQMixedSpeakerListItem>>> m_speakerListItems;
    std::shared_ptr<ZQMixedSpeakerListItem> m_selectedSpeaker;
    QString m_searchString;
    int m_selectedMenu = 0;
    std::vector<qm::ObserverToken> m_tokens;
    std::vector<qm::ObserverToken> m_signInTokens;
    ZQSearchField *m_searchField = nullptr;
    QPushButton *m_searchMenuButton = nullptr;
    QLabel *m_allButtonText = nullptr;
    QLabel *m_allButtonImage = nullptr;
    QLabel *m_scopeNameText = nullptr;
    QLabel *m_scopeArrow = nullptr;
    ZQCustomColorView *m_allButtonBackground = nullptr;
    // The source chosen as scope, while one is.
    std::shared_ptr<ZQSource> m_scopeSource;
    // Counts the searches begun and ended: a request queued for an older one is not sent.
    quint64 m_searchGeneration = 0;
    QComboBox *m_sourceMenuButton = nullptr;
    QMenu *m_scopeMenu = nullptr;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
