#pragma once
// The system information window (Home > Velmora Quillmesh): every speaker and hub the application
// knows, in sections: the single speakers, one per surround set, one per other group, the hubs.
// A speaker row shows its name (in a surround set its position), "model / buyer region" and its
// Wi-Fi region; a hub row "HUB" and its firmware version. Read-only, a snapshot taken when the
// window is made. The main window makes it by class name and runs it in a modal session.
//
// Sections are keyed by identity (a set or group by its main speaker's address), so two groups of
// one title keep a section each; the header shows the title. Surround sets and groups come in the
// speaker list's order. Names are shown as plain text.
//
// Main thread only.

#include "ui/shell/ZQShellComponents.h"
#include "ui/widgets/tables/ZQTableViewDelegate.h"

#include <QHash>
#include <QPointer>
#include <QVariantList>

#include <memory>

class QLabel;
class ZQQuillmeshCell;
class ZQSectionedTableView;
class ZQSectionedTableViewController;
class ZQSpeaker;
class ZQWindow;

class ZQVelmoraQuillmesh : public ZQShellComponent, public ZQTableViewDataSource, public ZQTableViewDelegate
{
    Q_OBJECT
public:
    static constexpr int kRowHeight = 70;
    static constexpr double kHeaderHeight = 22;
    static constexpr double kUntitledHeaderHeight = 0.1;
    static constexpr int kWindowWidth = 480;
    static constexpr int kWindowHeight = 520;
    static constexpr char kCellIdentifier[] = "kCellIdentifier";
    // Not localised.
    static constexpr char kHubSectionTitle[] = "HUB";

    explicit ZQVelmoraQuillmesh(QObject *parent = nullptr);
    ~ZQVelmoraQuillmesh() override;

    static QString createGroupName(const QList<std::shared_ptr<ZQSpeaker>> &speakers);
    static QString positionTitleName(const QString &channelType);
    // The row item of a speaker, and back (null for a hub entry).
    static QVariant itemOf(const std::shared_ptr<ZQSpeaker> &speaker);
    static std::shared_ptr<ZQSpeaker> speakerOf(const QVariant &item);

    void makeContentViewTable();
    void closeWindow();

    // ---- state and outlets
    ZQWindow *window() const { return m_window; }
    // The row items in display order: speakers and hub entry texts.
    QVariantList speakersList() const { return m_speakersList; }
    // The section titles in display order.
    QStringList sectionTitles() const;
    QString sectionTitle(const QString &key) const { return m_sectionTitles.value(key); }
    ZQSectionedTableView *tableView() const { return m_tableView; }
    ZQSectionedTableViewController *sectionedController() const { return m_controller.get(); }
    QLabel *windowTitle() const { return m_windowTitle; }
    ZQQuillmeshCell *cell() const { return m_cell; }

    // ---- ZQTableViewDataSource, ZQTableViewDelegate
    int numberOfRowsInTableView(ZQSectionedTableView *table) override;
    std::optional<double> tableViewSectionHeightForSection(ZQSectionedTableView *table, const QString &key) override;
    std::optional<double> tableViewHeightOfRow(ZQSectionedTableView *table, int row) override;
    std::shared_ptr<qm::ui::TableRowView> tableViewHeaderViewForSection(ZQSectionedTableView *table, const QString &key,
                                                                        const QVariantList &content) override;
    QWidget *tableViewViewForTableColumn(ZQSectionedTableView *table, const ZQTableColumn *column, int row) override;
    std::optional<bool> tableViewShouldSelectRow(ZQSectionedTableView *table, int row) override;

private:
    void buildWindow();
    void awakeFromNib();
    void windowDidLoad();

    QPointer<ZQWindow> m_window;
    QLabel *m_windowTitle = nullptr;
    ZQSectionedTableView *m_tableView = nullptr;
    std::shared_ptr<ZQSectionedTableViewController> m_controller;
    ZQQuillmeshCell *m_cell = nullptr;
    QVariantList m_speakersList;
    QHash<QString, QString> m_sectionTitles;
};
