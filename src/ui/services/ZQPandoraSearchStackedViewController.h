#pragma once
// Pandora's Create Station tab: a new station from a search result or from a genre's stations.
//
// The stack (ZQPandoraSearchStackedViewController) has the search area (a bar with the search
// field) and the browse genre button above its pages; both are 52 points high, 0 while genres are
// browsed. A search sends the text from 0 with count 40, disables the field and covers the tab
// until the answer (the watchdog gives the field back); the results page lists the answer in
// "Artists", "Genres" and "Songs" sections. The browse genre button pushes the genre browser
// (ZQPandoraBrowseStackedViewController): the genre list, and under a genre its stations
// (ZQPandoraSubItemViewController). The genre list's back button posts "backPressedInBrowseList",
// which returns the tab to its search state, as does choosing the tab (the root calls backPressed).
// Choosing a result or a genre's station sends "CPMSetCreateNewStation".
//
// Results are sectioned through the sectioned table's mapping: each row shows and acts on its own
// item, so a header and its row's "Play …" entry match the item's kind even when the speaker lists
// the kinds interleaved; the page's items stay in list order. Main thread only.

#include "platform/NotificationCenter.h"
#include "ui/services/ZQPandoraBaseItemViewController.h"
#include "ui/services/ZQPandoraViewController.h"
#include "ui/shell/ZQCPMStackedViewController.h"

#include <QPointer>

#include <memory>

class QMenu;
class QPushButton;
class ZQPandoraCPMSource;

class ZQPandoraSearchItemViewController : public ZQPandoraBaseItemViewController
{
    Q_OBJECT
public:
    explicit ZQPandoraSearchItemViewController(const QString &nibName = QString(), QObject *parent = nullptr);
    ~ZQPandoraSearchItemViewController() override;

    // The section title of a search category (0 and any unknown value: "Artists").
    static QString sectionTitleForCategory(int32_t category);
    // The context menu's entry for a search category; empty for an unknown value.
    static QString menuTitleForCategory(int32_t category);

    ZQServiceRow rowForItem(const ZQMusicItem &item, const ZQMusicItem *nowPlaying) const override;
    ZQSectionDictionary sectionsForList(const QVariantList &items) const override;
    void didReceiveMusicList(const std::shared_ptr<ZQSpeaker> &speaker) override;
    QWidget *tableViewViewForTableColumn(ZQSectionedTableView *table, const ZQTableColumn *column, int index) override;
    QMenu *tableViewMenuForRows(ZQSectionedTableView *table, const QList<int> &rows) override;
    void doubleClickRow(int itemIndex) override;
    void menuPlay() override;
    void createStation(const std::shared_ptr<ZQMusicItem> &item);

private:
    QMenu *m_rowMenu = nullptr;
};

// A genre's stations, below the genre list; "Play Radio" and a double-click create a station.
class ZQPandoraSubItemViewController : public ZQPandoraBaseItemViewController
{
    Q_OBJECT
public:
    explicit ZQPandoraSubItemViewController(const QString &nibName = QString(), QObject *parent = nullptr);

    QString menuKey() const override { return QStringLiteral("Play Radio"); }
    void doubleClickRow(int itemIndex) override;
    void menuPlay() override;
    void createStation(const std::shared_ptr<ZQMusicItem> &item);
};

// The genre list and a genre's stations. Choosing it asks the speaker for the genres; a list
// named "Browse Genre Stations" goes to the genre list, any other to a new stations page above it.
class ZQPandoraBrowseStackedViewController : public ZQCPMStackedViewController,
                                             public ZQCPMStackeViewControllerProtocol,
                                             public ZQPageSpeakerUpdating
{
    Q_OBJECT
public:
    explicit ZQPandoraBrowseStackedViewController(QObject *parent = nullptr);

    void didSelectItemViewController() override;
    void updateContentFromSpeaker(const std::shared_ptr<ZQSpeaker> &speaker) override;
    void didReceiveMusicList(const std::shared_ptr<ZQSpeaker> &speaker) override;
    std::shared_ptr<ZQCPMItemViewController> subControllerForCategoryName(const QString &name) override;

protected:
    void loadView() override;
};

class ZQPandoraSearchStackedViewController : public ZQStackedViewController,
                                             public ZQPageSpeakerUpdating,
                                             public ZQPandoraCreateStationStackRole
{
    Q_OBJECT
public:
    static constexpr int kSearchAreaHeight = 52;
    static constexpr quint64 kSearchCount = 40;

    explicit ZQPandoraSearchStackedViewController(QObject *parent = nullptr);
    ~ZQPandoraSearchStackedViewController() override;

    std::shared_ptr<ZQPandoraSearchItemViewController> pandoraSearchList() const { return m_pandoraSearchList; }
    std::shared_ptr<ZQPandoraBrowseStackedViewController> pandoraBrowseList() const { return m_pandoraBrowseList; }
    QPushButton *browseGenreButton() const { return m_browseGenreButton; }
    // The constants of the search area's and the browse button's heights.
    int searchHeightConstraint() const { return m_searchHeightConstraint; }
    int browseViewConstraint() const { return m_browseViewConstraint; }

    void loadViewConnections();
    // The bar's search field.
    QWidget *responderView() const override;
    void didSelectItemViewController() override;
    void updateContentFromSpeaker(const std::shared_ptr<ZQSpeaker> &speaker) override;
    void didSearchWithText(const QString &text) override;
    void didCancelSearch() override;
    void didReceiveMusicList(const std::shared_ptr<ZQSpeaker> &speaker) override;
    void browseGenreClicked();
    void backPressed() override;

protected:
    void loadView() override;

private:
    std::shared_ptr<ZQPandoraCPMSource> pandoraSource();
    void setConstraints(int constant);
    void refillSearchField();

    std::shared_ptr<ZQPandoraSearchItemViewController> m_pandoraSearchList;
    std::shared_ptr<ZQPandoraBrowseStackedViewController> m_pandoraBrowseList;
    std::unique_ptr<ZQControlPanelViewController> m_searchPanel;
    QPointer<QPushButton> m_browseGenreButton;
    QPointer<QWidget> m_searchArea;
    QPointer<QWidget> m_browseView;
    int m_searchHeightConstraint = 0;
    int m_browseViewConstraint = 0;
    qm::ObserverToken m_backObserver;
};
