#pragma once
// Pandora's Stations tab: the one page of the speaker's Pandora stations, sorted by date or A-Z
// through the speaker, played, shuffled and deleted.
//
// The station list (ZQPandoraStationsItemViewController) is a table of check box, station name
// ("Radio") and art ("Album") columns. Its first entry is the shuffle station: a 5-point strip
// without cells, offering only "Play Radio"; every other row is 33 points and offers "Play" and
// "Delete Station". Ticks are the page's selectedItems; select-all ticks every station whose
// content id is not "0" (the first entry included when it has another id), and the header box is
// cleared only when the ticks empty. Context-menu and Delete-key deletions go at once; the bar's
// Delete asks first (No, then Yes). A deletion sends the stations, then "CPMGetRadioInfo", and
// covers the tab until the next list.
//
// The stack (ZQPandoraStationsStackedViewController) asks for the first 40 stations in the
// source's sort each time the tab is shown. A sort button asks again, for as many stations as are
// loaded, only when the sort differs; the buttons show the source's sort after each list and
// when the busy overlay's watchdog gives up. Main thread only.

#include "ui/services/ZQPandoraBaseItemViewController.h"
#include "ui/services/ZQPandoraViewController.h"
#include "ui/services/ZQStackedViewController.h"

#include <QPointer>

class QAbstractButton;
class QMenu;
class QMessageBox;
class QPushButton;
class ZQMusicItemsTableView;
class ZQPandoraCPMSource;

// What the station list asks of its stack.
class ZQPandoraStationsDeleting
{
public:
    virtual ~ZQPandoraStationsDeleting() = default;
    virtual void deleteItems(const ZQMusicItemList &stations) = 0;
};

inline constexpr char kPandoraRadioColumnIdentifier[] = "Radio";

class ZQPandoraStationsItemViewController : public ZQPandoraBaseItemViewController
{
    Q_OBJECT
public:
    static constexpr double kShuffleRowHeight = 5.0;
    static constexpr int kHeaderHeight = 22;

    explicit ZQPandoraStationsItemViewController(const QString &nibName = QString(), QObject *parent = nullptr);
    ~ZQPandoraStationsItemViewController() override;

    ZQMusicItemsTableView *musicTable() const;

    void loadViewConnections() override;
    // The list as the base shows it; every tick goes.
    void didReceiveMusicList(const std::shared_ptr<ZQSpeaker> &speaker) override;
    // "Play" and "Delete Station" on the table's menu.
    void loadMenu();
    // The first row's menu, made on first use.
    QMenu *shuffleMenu();

    void menuPlay() override;
    void playClicked(const std::shared_ptr<ZQMusicItem> &item);
    void menuDelete();
    // Delete or Backspace: the selected row's station, at once; none selected: nothing.
    void keyDelete();
    // The standard delete command: every ticked station, at once.
    void deleteCommand();

    // ---- ticks
    void selectItem(int row);
    void setItemsSelected(bool selected);
    void updateItemsSelection();
    Qt::CheckState selectAllState() const;

    // ---- table
    std::optional<double> tableViewHeightOfRow(ZQSectionedTableView *table, int row) override;
    QWidget *tableViewViewForTableColumn(ZQSectionedTableView *table, const ZQTableColumn *column, int index) override;
    std::optional<QVariant> tableViewObjectValue(ZQSectionedTableView *table, const ZQTableColumn *column,
                                                 int index) override;
    QMenu *tableViewMenuForRows(ZQSectionedTableView *table, const QList<int> &rows) override;
    void tableViewDidClickTableColumn(ZQSectionedTableView *table, const ZQTableColumn *column) override;

protected:
    void loadView() override;
    ZQCustomMenuTableView *makeContentTable() override;

private:
    ZQPandoraStationsDeleting *stack() const;
    std::shared_ptr<ZQMusicItem> selectedRowItem() const;
    QWidget *columnCell(const QString &identifier);

    QMenu *m_shuffleMenu = nullptr;
    QMap<QString, QWidget *> m_columnCells;
    QWidget *m_emptyCell = nullptr;
};

class ZQPandoraStationsStackedViewController : public ZQStackedViewController,
                                               public ZQPageSpeakerUpdating,
                                               public ZQPandoraStationsStackRole,
                                               public ZQPandoraStationsDeleting
{
    Q_OBJECT
public:
    static constexpr quint64 kStationsPageCount = 40;

    explicit ZQPandoraStationsStackedViewController(QObject *parent = nullptr);
    ~ZQPandoraStationsStackedViewController() override;

    std::shared_ptr<ZQPandoraStationsItemViewController> pandoraStationsList() const { return m_pandoraStationsList; }
    QPushButton *byDateButton() const { return m_byDateButton; }
    QPushButton *byAlphabetButton() const { return m_byAlphabetButton; }
    QAbstractButton *shuffleButton() const { return m_shuffleButton; }
    // The confirmation of the bar's Delete while it is shown.
    QMessageBox *deleteAlert() const { return m_deleteAlert; }

    void didSelectItemViewController() override;
    void updateContentFromSpeaker(const std::shared_ptr<ZQSpeaker> &speaker) override;
    void didReceiveMusicList(const std::shared_ptr<ZQSpeaker> &speaker) override;
    void didClickDelete() override;
    void deleteItems(const ZQMusicItemList &stations) override;
    void updateSortState() override;
    unsigned deleteButtonState() override;
    // Both sort buttons' action; another sender sorts by date and leaves the buttons alone.
    void sort(QObject *button);
    void shuffle();

protected:
    void loadView() override;
    ZQControlPanelViewController::Buttons controlPanelButtons() const override;

private:
    std::shared_ptr<ZQPandoraCPMSource> pandoraSource();

    std::shared_ptr<ZQPandoraStationsItemViewController> m_pandoraStationsList;
    QPointer<QPushButton> m_byDateButton;
    QPointer<QPushButton> m_byAlphabetButton;
    QPointer<QAbstractButton> m_shuffleButton;
    QPointer<QMessageBox> m_deleteAlert;
};
