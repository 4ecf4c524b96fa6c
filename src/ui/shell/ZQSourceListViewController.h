#pragma once
// The list on the left of the main window: for the selected speaker, its streaming services
// (collapsed to the signed-in ones plus TuneIn and Amazon, or all of them), this computer's
// library and the other media servers, and a row for its other inputs. A click selects the row's
// source on the speaker; the list keeps one browsing controller per listed source and announces
// that set (kSourceListViewControllerUpdateNotification) for the browser area. A service's root
// stays dormant until the browser area shows it.
//
// Threads: main thread only; observers run on the main queue.

#include "platform/NotificationCenter.h"
#include "ui/services/ZQServiceViewController.h"

#include <QList>
#include <QString>

#include <memory>
#include <vector>

class QListWidget;
class ZQCPMSource;
class ZQSource;
class ZQSpeaker;
class ZQSpeakerSource;
class ZQSpeakersManager;

class ZQSourceListViewController : public ZQShellComponent
{
    Q_OBJECT
public:
    static constexpr int kSourceRowHeight = 40;
    static constexpr int kSectionRowHeight = 42;
    static constexpr int kMoreRowHeight = 40;
    static constexpr int kOtherSourcesRowHeight = 80;

    struct Row
    {
        enum class Kind { Header, Source, More, OtherSources };
        Kind kind = Kind::Header;
        QString text; // header, More/Close and other-sources rows
        std::shared_ptr<ZQSource> source;
        bool operator==(const Row &other) const = default;
    };
    using Rows = QList<Row>;

    // What the rows are made of.
    struct RowInputs
    {
        // The speaker's services in their region's order; empty without a speaker.
        QList<std::shared_ptr<ZQCPMSource>> services;
        // The speaker's provider list has arrived (at least two sources, one TuneIn).
        bool cpListLoaded = false;
        bool expanded = false;
        bool networkReachable = false;
        std::shared_ptr<ZQSource> localSource;
        QList<std::shared_ptr<ZQSource>> mediaServers;
        long otherSourcesCount = 0;
    };
    // The rows of a selected speaker in display order; moreRow is the More/Close row's index or -1.
    static Rows rowsFor(const RowInputs &inputs, int *moreRow = nullptr);
    static RowInputs inputsForSpeaker(const std::shared_ptr<ZQSpeaker> &speaker, bool expanded);
    // The name a service row shows.
    static QString displayNameForService(const QString &name);
    static int heightForRow(const Row &row);
    static bool cpListLoaded(const std::shared_ptr<ZQSpeaker> &speaker);

    // Controllers from `classes` (the process's table when null).
    explicit ZQSourceListViewController(const ZQShellClassRegistry *classes = nullptr, QObject *parent = nullptr);
    ~ZQSourceListViewController() override;

    void updateContent();
    void changeSpeakerOtherSource(const std::shared_ptr<ZQSpeakerSource> &source);
    // Sends the service's select command, then announces the choice (kCPSelectedFromSourceList).
    static void connectSpeakerToSource(const std::shared_ptr<ZQSpeaker> &speaker, const std::shared_ptr<ZQSource> &source);
    // The select command alone: "CPMSetSelectRadio" (TuneIn), "CPMSetSelectAmazonCP" (Amazon),
    // else "CPMSetCpService" with the identifier. False for a source that is no service.
    static bool sendSelectCommand(const std::shared_ptr<ZQSpeaker> &speaker, const std::shared_ptr<ZQSource> &source);
    // A click on the row (the table's selection).
    void columnChangeSelected(int row);

    const Rows &sourceArray() const { return m_sourceArray; }
    const ZQServiceViewControllers &viewControllers() const { return m_viewControllers; }
    // The browsing controller of `source`: the one the list keeps, else a new one. A service's
    // root kept by the list is dormant (its view not loaded) until it is shown.
    std::shared_ptr<ZQServiceViewController> rootForSource(const std::shared_ptr<ZQSource> &source);
    std::shared_ptr<ZQSource> selectedSource() const { return m_selectedSource; }
    bool loadAllCP() const { return m_loadAllCP; }
    int moreRowNum() const { return m_moreRowNum; }
    QListWidget *sourceTableView() const { return m_table; }
    QWidget *responderView() const;
    // The cell widget of a row (for tests and renders).
    QWidget *cellForRow(int row) const;

private:
    ZQSpeakersManager &speakers() const;
    std::shared_ptr<ZQSpeaker> selectedSpeaker() const;
    void queueRefresh();
    void rebuildRows();
    void reloadTable();
    void rebuildViewControllers();
    std::shared_ptr<ZQServiceViewController> makeController(const std::shared_ptr<ZQSource> &source);
    QWidget *makeCell(const Row &row, const std::shared_ptr<ZQSpeaker> &speaker);
    void observeSpeaker(const std::shared_ptr<ZQSpeaker> &speaker);
    void selectedSpeakerDidChange();
    bool matchNowPlayingItem();
    void switchToWifiAndHideOtherSources(const std::shared_ptr<ZQSpeaker> &speaker);
    void removeLoader();

    const ZQShellClassRegistry &m_classes;
    QListWidget *m_table = nullptr;
    Rows m_sourceArray;
    std::shared_ptr<ZQSource> m_selectedSource;
    ZQServiceViewControllers m_viewControllers;
    bool m_loadAllCP = false;
    int m_moreRowNum = -1;
    std::shared_ptr<ZQSpeakerSource> m_wifiSpeakerSource;
    std::vector<qm::ObserverToken> m_tokens;
    std::vector<qm::ObserverToken> m_speakerTokens;
    std::weak_ptr<ZQSpeaker> m_observedSpeaker;
    bool m_refreshQueued = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
