#pragma once
// The alarm's station chooser: a modal window that browses the TuneIn menus on the selected
// speaker one level at a time ("CPMBrowseMainTuneIn", then "CPMGetSelectRadioListTuneIn" and
// "CPMGetUpperRadioListTuneIn"), with a back row in place of tabs. Those commands name TuneIn
// themselves, so browsing leaves what the speaker plays alone; only a speaker that refuses the
// first list is switched to TuneIn ("CPMSetSelectRadio") and asked once more. A double click opens a container, a click on a station asks for its
// details ("CPMGetStationData"), and OK hands the station's four texts to the delegate (the alarm
// editor); the chooser then ends its own modal run and closes, and the editor drops it.
//
// A level's page is pushed only when its list arrives and popped only when the upper list arrives;
// answers of other speakers are ignored, station details included. One back step is out at a time:
// a second click before the answer sends nothing. Main thread only.

#include "platform/NotificationCenter.h"
#include "ui/settings/ZQAlarmWindowRoles.h"
#include "ui/services/ZQStackedViewController.h"
#include "ui/platform/NavigationStack.h"
#include "ui/shell/ZQShellComponents.h"
#include "ui/widgets/tables/ZQCustomMenuTableView.h"

#include <QPointer>
#include <QSet>
#include <QWidget>

#include <chrono>
#include <memory>
#include <vector>

class QLabel;
class QPushButton;
class QRadioButton;
class ZQCustomColorView;
class ZQScrollingTextView;
class ZQTuneInCPMSource;
class ZQWindow;


// ---- cells (one widget per kind serves every row)

// A container: its title and the TuneIn image.
class ZQAlarmStationMainContentTableViewCell : public QWidget
{
    Q_OBJECT
public:
    static constexpr char kIdentifier[] = "ZQAlarmStationMainContentTableViewCell";
    explicit ZQAlarmStationMainContentTableViewCell(QWidget *parent = nullptr);
    ZQScrollingTextView *stationNameLabel() const { return m_stationNameLabel; }
    QLabel *stationIcon() const { return m_stationIcon; }

private:
    ZQScrollingTextView *m_stationNameLabel;
    QLabel *m_stationIcon;
};

// A station: its title over what it plays, and a radio button showing the row's selection.
class ZQAlarmStationTableCellView : public QWidget
{
    Q_OBJECT
public:
    static constexpr char kIdentifier[] = "ZQAlarmStationTableCellView";
    explicit ZQAlarmStationTableCellView(QWidget *parent = nullptr);
    ZQScrollingTextView *stationNameLabel() const { return m_stationNameLabel; }
    ZQScrollingTextView *currentRadioTrackLabel() const { return m_currentRadioTrackLabel; }
    QRadioButton *selectionButton() const { return m_selectionButton; }
    bool selected() const;
    void setSelected(bool selected);

private:
    ZQScrollingTextView *m_stationNameLabel;
    ZQScrollingTextView *m_currentRadioTrackLabel;
    QRadioButton *m_selectionButton;
};

// The back row: the name of the level shown.
class ZQAlarmBackTableViewCell : public QWidget
{
    Q_OBJECT
public:
    static constexpr char kIdentifier[] = "ZQAlarmBackTableViewCellIdentifier";
    explicit ZQAlarmBackTableViewCell(QWidget *parent = nullptr);
    ZQScrollingTextView *backLabel() const { return m_backLabel; }

private:
    ZQScrollingTextView *m_backLabel;
};

// ---- page

class ZQAlarmStationsViewControllerDelegate
{
public:
    virtual ~ZQAlarmStationsViewControllerDelegate() = default;
    virtual void didChooseMusicItem(const std::shared_ptr<ZQMusicItem> &item) = 0;
    virtual void didChooseStation(const std::shared_ptr<ZQMusicItem> &item) = 0;
    virtual void didHighlightMusicItem(const std::shared_ptr<ZQMusicItem> &item) = 0;
    virtual void didClickBackButton() = 0;
};

// One level's list; with a back row as its first row below the root.
class ZQAlarmStationsViewController : public ZQItemViewController,
                                      public ZQTableViewDataSource,
                                      public ZQTableViewDelegate
{
    Q_OBJECT
public:
    static constexpr double kRowHeight = 40;
    explicit ZQAlarmStationsViewController(QObject *parent = nullptr);
    ~ZQAlarmStationsViewController() override;

    // Not owned; a QObject (the stack), held weakly.
    void setDelegate(QObject *delegate) { m_delegate = delegate; }
    ZQAlarmStationsViewControllerDelegate *delegate() const;
    bool backEnabled() const { return m_backEnabled; }
    void setBackEnabled(bool enabled) { m_backEnabled = enabled; }
    bool willBePoped() const { return m_willBePoped; }
    void setWillBePoped(bool pop) { m_willBePoped = pop; }

    ZQCustomMenuTableView *contentTableView() const { return m_contentTableView; }
    QWidget *responderView() const override;
    bool isFirstRow(int row) const { return row == 0; }
    // The item of a table row; null for the back row and beyond the items.
    std::shared_ptr<ZQMusicItem> itemAtRow(int row) const;
    // The cell drawn for a row (filled for it); null beyond the rows.
    QWidget *cellForRow(int row);

    void didClickTableViewRow(int row);
    void didDoubleClickTableViewRow(int row);
    void reloadContent(const QVariantList &items) override;

    int numberOfRowsInTableView(ZQSectionedTableView *table) override;
    QWidget *tableViewViewForTableColumn(ZQSectionedTableView *table, const ZQTableColumn *column, int row) override;
    std::shared_ptr<qm::ui::TableRowView> tableViewRowViewForRow(ZQSectionedTableView *table, int row) override;
    void tableViewSelectionDidChange(ZQSectionedTableView *table) override;

protected:
    void loadView() override;

private:
    QPointer<QObject> m_delegate;
    bool m_backEnabled = false;
    bool m_willBePoped = false;
    ZQCustomMenuTableView *m_contentTableView = nullptr;
    ZQAlarmStationMainContentTableViewCell *m_mainContentCell = nullptr;
    ZQAlarmStationTableCellView *m_stationCell = nullptr;
    ZQAlarmBackTableViewCell *m_backCell = nullptr;
    // Stations whose picture was asked for (once per list, not at every drawing).
    QSet<const ZQMusicItem *> m_thumbnailsAsked;
};

// ---- stack

class ZQAlarmStationStackedViewControllerDelegate
{
public:
    virtual ~ZQAlarmStationStackedViewControllerDelegate() = default;
    // Whether a station's details are in hand (OK enabled).
    virtual void selectedStationItem(bool selected) = 0;
    // A station's details were asked of the speaker: the answer is awaited.
    virtual void stationDataAsked() {}
};

class ZQAlarmStationStackedViewController : public ZQStackedViewController, public ZQAlarmStationsViewControllerDelegate
{
    Q_OBJECT
public:
    explicit ZQAlarmStationStackedViewController(QObject *parent = nullptr);
    ~ZQAlarmStationStackedViewController() override;

    void initWithSpeaker(const std::shared_ptr<ZQSpeaker> &speaker);
    std::shared_ptr<ZQSpeaker> speaker() const { return m_speaker.lock(); }
    void setSpeaker(const std::shared_ptr<ZQSpeaker> &speaker);
    // The speaker's TuneIn source.
    std::shared_ptr<ZQSource> source() override;
    std::shared_ptr<ZQTuneInCPMSource> tuneIn() const;
    // Not owned; a QObject (the chooser), held weakly.
    void setDelegate(QObject *delegate) { m_delegate = delegate; }
    qm::ui::NavigationStack *navigationController() const { return m_navigationController; }
    void setNavigationController(qm::ui::NavigationStack *stack) { m_navigationController = stack; }
    std::shared_ptr<ZQMusicItem> selectedMusicItem() const { return m_selectedMusicItem.lock(); }
    bool isBackStepOut() const { return m_backStepOut; }

    std::shared_ptr<ZQAlarmStationsViewController> alarmStationsViewControllerBackEnabled(bool backEnabled);
    ZQAlarmStationsViewController *topPage() const;

    void didSelectItemViewController() override;
    void didChooseMusicItem(const std::shared_ptr<ZQMusicItem> &item) override;
    void didChooseStation(const std::shared_ptr<ZQMusicItem> &item) override;
    void didHighlightMusicItem(const std::shared_ptr<ZQMusicItem> &item) override;
    void didClickBackButton() override;
    // The navigation stack's back (its top view, above the root).
    void didClickBackButtonWithSender();

    void reloadContent(const qm::Notification &notification);
    void reloadContentError(const qm::Notification &notification);
    // Covers the page while `again` (the request just sent) is awaited; no answer in time shows the
    // no-answer view, whose Retry runs `again`.
    void showLoader(std::function<void()> again);
    void hideLoader();

protected:
    void loadView() override;

private:
    // The top page's view, else the stack's own.
    QWidget *lockedView();
    bool isOwnSpeaker(const qm::Notification &notification) const;

    std::weak_ptr<ZQSpeaker> m_speaker;
    QPointer<QObject> m_delegate;
    QPointer<qm::ui::NavigationStack> m_navigationController;
    std::weak_ptr<ZQMusicItem> m_selectedMusicItem;
    std::vector<qm::ObserverToken> m_tokens;
    // An upper list is asked for and has not come (nor failed): no second back step goes out.
    bool m_backStepOut = false;
    // The first list was refused and the speaker switched to TuneIn for a second asking.
    bool m_selectedTuneIn = false;
};

// ---- window

class ZQAlarmStationsController : public ZQShellComponent,
                                  public ZQAlarmStationsRole,
                                  public ZQAlarmStationStackedViewControllerDelegate
{
    Q_OBJECT
public:
    explicit ZQAlarmStationsController(QObject *parent = nullptr);
    ~ZQAlarmStationsController() override;

    ZQWindow *window() const { return m_window; }
    std::shared_ptr<ZQSpeaker> speaker() const { return m_speaker.lock(); }
    QObject *delegate() const { return m_delegate; }
    void setDelegate(QObject *delegate) override { m_delegate = delegate; }
    void runStationsWindow() override;

    QString titleString() const { return m_titleString; }
    QString descriptionString() const { return m_descriptionString; }
    QString thumbnailUrl() const { return m_thumbnailUrl; }
    QString stationUrl() const { return m_stationUrl; }
    qm::ui::NavigationStack *navigationController() const { return m_navigationController; }
    QWidget *mainView() const { return m_mainView; }
    QLabel *windowTitle() const { return m_windowTitle; }
    QPushButton *okButton() const { return m_okButton; }
    QPushButton *cancelButton() const { return m_cancelButton; }
    ZQCustomColorView *buttonBackgroundView() const { return m_buttonBackgroundView; }
    ZQAlarmStationStackedViewController *stationStack() const { return m_stack.get(); }

    // How long a station's details are awaited before the chooser says that none came.
    static constexpr std::chrono::milliseconds kStationDataTimeout{15000};

    void localizeLabels();
    void didReceiveStationData(const qm::Notification &notification);
    void selectedStationItem(bool selected) override;
    // Says that the details are awaited (a turning image and a line), until an answer or the
    // time-out ends the wait with words.
    void stationDataAsked() override;
    QLabel *statusLabel() const { return m_statusLabel; }
    bool isWaitingForStationData() const { return m_waitingFor != 0; }
    void okButtonAction();
    // Ends its own run and closes: Cancel, and OK once the delegate was told.
    void closeWindow();

private:
    void windowDidLoad();
    void showStatus(const QString &text, bool waiting);

    QPointer<ZQWindow> m_window;
    std::weak_ptr<ZQSpeaker> m_speaker;
    QPointer<QObject> m_delegate;
    QString m_titleString;
    QString m_descriptionString;
    QString m_thumbnailUrl;
    QString m_stationUrl;
    QPointer<qm::ui::NavigationStack> m_navigationController;
    QPointer<QWidget> m_mainView;
    QLabel *m_windowTitle = nullptr;
    QPushButton *m_okButton = nullptr;
    QPushButton *m_cancelButton = nullptr;
    ZQCustomColorView *m_buttonBackgroundView = nullptr;
    QLabel *m_statusLabel = nullptr;
    QWidget *m_statusSpinner = nullptr;
    // The number of the wait now running (0: none): a later click starts a new one, and only
    // the time-out of the running wait ends it.
    quint64 m_waitingFor = 0;
    quint64 m_waits = 0;
    std::shared_ptr<ZQAlarmStationStackedViewController> m_stack;
    qm::ObserverToken m_stationDataToken;
};
