/*
 * Builds a window with one sectioned table from the speakers manager's current lists.
 * makeContentViewTable() sorts the items into sections, remembers a title per section key, and
 * flattens the members into m_speakersList; the table then calls back into this object for rows,
 * heights and headers. A row's kind is read from its item: one that holds a speaker pointer is a
 * speaker row, another is a hub's text. One cell object serves all rows and is refilled at each
 * request, so whatever a row shows must be set anew each time.
 */
#include "ui/settings/ZQVelmoraQuillmesh.h"

#include "model/ZQRequestConstants.h"
#include "model/registry/ZQMixedSpeakerListItem.h"
#include "model/registry/ZQSpeakersManager.h"
#include "model/speaker/ZQRemoteDeviceInfo.h"
#include "model/speaker/ZQSpeaker.h"
#include "model/speaker/ZQSpeakerGroup.h"
#include "model/speaker/ZQSpeakerVolume.h"
#include "platform/Resources.h"
#include "ui/platform/Fonts.h"
#include "ui/services/ZQAmazonRows.h"
#include "ui/settings/ZQHUBWirelessBand.h"
#include "ui/settings/ZQSettingsWindowLook.h"
#include "ui/speakers/ZQSettingsCellView.h"
#include "ui/speakers/ZQSpeakerListDialogController.h"
#include "ui/widgets/ViewCategories.h"
#include "ui/widgets/ZQWindow.h"
#include "ui/widgets/tables/ZQSectionedTableView.h"
#include "ui/widgets/tables/ZQSectionedTableViewController.h"
#include "ui/widgets/tables/ZQTableSectionView.h"

#include <QHeaderView>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// The cell's lines from the top: the name, then the lines shown, one under the other.
constexpr int kInfoLineTop = 28;
// Lines that are hidden take no room: a speaker row with model and region puts them at 28 and 48,
// one with a region alone puts it at 28.
constexpr int kInfoLineStep = 20;

const char kSinglesSectionKey[] = "singles";
const char kHubsSectionKey[] = "hubs";

struct InfoPosition
{
    const char *channelType;
    const char *key;
};

// The channel type a surround member reports, and the key of its localized label. The last entry
// uses the English text itself as its key.
const InfoPosition kInfoPositions[] = {
    {"fl", "COM_BDP_SID_POPUP_FRONT_LEFT_SPEAKER_SETTING_TEXT"},
    {"fr", "COM_BDP_SID_POPUP_FRONT_RIGHT_SPEAKER_SETTING_TEXT"},
    {"c", "COM_SID_CENTER"},
    {"rr", "COM_STR_SPEAKER_SURROUND_R"},
    {"rl", "COM_STR_SPEAKER_SURROUND_L"},
    {"front", QT_TRID_NOOP("Front L+R")},
};

// A set or group is known by its main speaker's address (by the group itself without one).
QString infoGroupIdentity(const ZQSpeakerGroup &group)
{
    // The address keeps the key independent of the title. The fallback is the group object's own
    // address in hexadecimal, which is unique while the items are being sorted.
    if (const auto main = group.mainSpeaker())
        return main->ipAddress();
    return QString::number(quintptr(&group), 16);
}

void placeInfoLines(ZQQuillmeshCell &cell)
{
    int top = kInfoLineTop;
    // isHidden() tells whether a line was hidden explicitly. isVisible() would also be false for a
    // shown line while the cell's window is not yet on screen, and the lines would then not be
    // placed.
    for (QLabel *line : {cell.softVersion(), cell.modelNameAndBuyer(), cell.wifiRegion()}) {
        if (line->isHidden())
            continue;
        QRect frame = line->geometry();
        frame.moveTop(top);
        line->setGeometry(frame);
        top += kInfoLineStep;
    }
}

} // namespace

// The order matters: buildWindow() makes the title label and the table, awakeFromNib() fills the
// title and makes the cell, and windowDidLoad() loads the table, whose rows need that cell.
ZQVelmoraQuillmesh::ZQVelmoraQuillmesh(QObject *parent) : ZQShellComponent(parent)
{
    setClassName(QString::fromLatin1(ZQShellClassNames::kSystemInformation));
    buildWindow();
    setView(m_window);
    awakeFromNib();
    windowDidLoad();
}

ZQVelmoraQuillmesh::~ZQVelmoraQuillmesh()
{
    // The table calls back into this object, so it is detached first, while the object is still
    // whole and before the cell it hands out is deleted.
    if (m_tableView) {
        m_tableView->setDelegate(nullptr);
        m_tableView->setDataSource(nullptr);
        m_tableView->setSectionedTableViewController(nullptr);
    }
    delete m_cell;
}

void ZQVelmoraQuillmesh::buildWindow()
{
    m_window = new ZQWindow;
    m_window->setObjectName(QStringLiteral("ZQVelmoraQuillmesh"));
    m_window->customize();
    m_window->setBackgroundColor(Qt::white);
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("contentView"));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_windowTitle = ZQSettingsWindowLook::makeWindowTitle(content, Qt::black);
    column->addWidget(m_windowTitle);
    m_tableView = new ZQSectionedTableView(content);
    m_tableView->setObjectName(QStringLiteral("tableView"));
    m_tableView->setBackgroundColor(Qt::white);
    m_tableView->setFrameShape(QFrame::NoFrame);
    m_tableView->setRowHeight(kRowHeight);
    m_tableView->horizontalHeader()->hide();
    column->addWidget(m_tableView, 1);
    m_window->setContentView(content);
    // The title bar's height is added so that the content below it keeps the full kWindowHeight.
    m_window->resize(kWindowWidth, kWindowHeight + m_window->titleBarHeight());
}

void ZQVelmoraQuillmesh::awakeFromNib()
{
    m_windowTitle->setText(qm::localized("HTS_SID_NON_VELMORA_QUILLMESH"));
    m_window->setWindowTitle(m_windowTitle->text());
    m_cell = new ZQQuillmeshCell;
    m_cell->setObjectName(QString::fromLatin1(kCellIdentifier));
    m_cell->resize(m_cell->width(), kRowHeight);
}

void ZQVelmoraQuillmesh::windowDidLoad()
{
    makeContentViewTable();
}

QVariant ZQVelmoraQuillmesh::itemOf(const std::shared_ptr<ZQSpeaker> &speaker)
{
    return QVariant::fromValue(speaker);
}

std::shared_ptr<ZQSpeaker> ZQVelmoraQuillmesh::speakerOf(const QVariant &item)
{
    // A hub's text does not convert to a speaker pointer and gives null, which is how the row code
    // tells the two kinds apart.
    return item.canConvert<std::shared_ptr<ZQSpeaker>>() ? item.value<std::shared_ptr<ZQSpeaker>>() : nullptr;
}

// Joins names in list order: "Kitchen" and "Hall" give "Kitchen + Hall". A null speaker
// contributes an empty name, so its separator stays.
QString ZQVelmoraQuillmesh::createGroupName(const QList<std::shared_ptr<ZQSpeaker>> &speakers)
{
    QStringList names;
    for (const auto &speaker : speakers)
        names << (speaker ? speaker->name() : QString());
    return names.join(QStringLiteral(" + "));
}

// An unknown channel type gives an empty text, and a surround member's row then has no name.
QString ZQVelmoraQuillmesh::positionTitleName(const QString &channelType)
{
    for (const InfoPosition &position : kInfoPositions)
        if (channelType == QLatin1String(position.channelType))
            return qm::localized(position.key);
    return QString();
}

void ZQVelmoraQuillmesh::makeContentViewTable()
{
    ZQSpeakersManager &manager = ZQSpeakerListDialogController::speakers();
    // A manager without a list is treated like one with an empty list; hubs can still fill the
    // table.
    const ZQSpeakerItemList items = manager.speakerItemsList().value_or(ZQSpeakerItemList());
    const QStringList hubs = manager.vantors();
    // Built once, in display order: section key → title and members.
    ZQSectionDictionary sections;
    // Each kind is gathered apart, because the manager's list may mix them while the sections are
    // to come grouped by kind.
    QVariantList singles;
    ZQSectionDictionary surrounds;
    ZQSectionDictionary groups;
    m_sectionTitles.clear();
    for (const auto &item : items) {
        if (!item)
            continue;
        if (const auto group = item->group()) {
            const auto main = group->mainSpeaker();
            QList<std::shared_ptr<ZQSpeaker>> members;
            // The main speaker is put first, so it leads both the section's rows and a group's
            // title.
            if (main)
                members << main;
            members << group->subSpeakers();
            QVariantList values;
            for (const auto &member : members)
                if (member)
                    values << itemOf(member);
            // The main speaker alone decides whether this is a surround set. A group without one
            // counts as an ordinary group, which also makes main->name() below valid whenever
            // surround is true.
            const bool surround = main && main->surroundInfo();
            const QString key = (surround ? QStringLiteral("surround:") : QStringLiteral("group:")) + infoGroupIdentity(*group);
            m_sectionTitles.insert(key, surround ? QStringLiteral("%1 (%2)").arg(main->name(), qm::localized("HTS_OSD_SURROUND"))
                                                 : createGroupName(members));
            (surround ? surrounds : groups)[key] = values;
        } else if (const auto speaker = item->speaker()) {
            singles << itemOf(speaker);
        }
    }
    // The section is added only when it has members, so no header stands over an empty list.
    if (!singles.isEmpty()) {
        sections.insert({QString::fromLatin1(kSinglesSectionKey), singles});
        m_sectionTitles.insert(QString::fromLatin1(kSinglesSectionKey), qm::localized("HTS_SID_ALL_SPEAKER"));
    }
    // Surround sets are inserted before the other groups; together with the singles above and the
    // hubs below this fixes the display order.
    for (const auto *kind : {&surrounds, &groups})
        for (const auto &section : *kind)
            sections.insert(section);
    if (!hubs.isEmpty()) {
        QVariantList hubItems;
        for (const QString &hub : hubs)
            hubItems << hub;
        sections.insert({QString::fromLatin1(kHubsSectionKey), hubItems});
        m_sectionTitles.insert(QString::fromLatin1(kHubsSectionKey), QString::fromLatin1(kHubSectionTitle));
    }
    // Row requests index this flat list, so it must follow the order of the sections exactly. With
    // 2 singles, a set of 3 and 1 hub, rows 0 and 1 are the singles, 2 to 4 the set and 5 the hub.
    m_speakersList.clear();
    for (const auto &section : sections)
        m_speakersList << section.second;
    if (sections.empty())
        return;
    m_controller = std::make_shared<ZQSectionedTableViewController>();
    // The block ignores the items it is given and returns the captured copy, so the sections stay
    // as built here even if the manager's lists change later.
    m_controller->setSectioningBlock([sections](const QVariantList &) { return sections; });
    m_controller->setContentItems(m_speakersList);
    m_tableView->setDataSource(this);
    m_tableView->setSectionedTableViewController(m_controller);
    m_tableView->setDelegate(this);
    m_controller->createSections();
    m_tableView->reloadData();
}

QStringList ZQVelmoraQuillmesh::sectionTitles() const
{
    QStringList titles;
    // Without a controller, as when there was nothing to list, the result is empty.
    if (m_controller)
        for (const auto &section : m_controller->sectionedDictionary())
            titles << sectionTitle(section.first);
    return titles;
}

void ZQVelmoraQuillmesh::closeWindow()
{
    if (m_window)
        m_window->close();
}

// ---- the table

int ZQVelmoraQuillmesh::numberOfRowsInTableView(ZQSectionedTableView *)
{
    return int(m_speakersList.size());
}

std::optional<double> ZQVelmoraQuillmesh::tableViewSectionHeightForSection(ZQSectionedTableView *, const QString &key)
{
    return key == QLatin1String(kNoSectionsKey) ? kUntitledHeaderHeight : kHeaderHeight;
}

std::optional<double> ZQVelmoraQuillmesh::tableViewHeightOfRow(ZQSectionedTableView *, int)
{
    return kRowHeight;
}

std::shared_ptr<qm::ui::TableRowView> ZQVelmoraQuillmesh::tableViewHeaderViewForSection(ZQSectionedTableView *,
                                                                                        const QString &key,
                                                                                        const QVariantList &)
{
    return amazonSectionHeaderRow(sectionTitle(key));
}

QWidget *ZQVelmoraQuillmesh::tableViewViewForTableColumn(ZQSectionedTableView *, const ZQTableColumn *, int row)
{
    // A row out of range gets the shared cell as it was last filled, instead of an invalid index
    // into the list.
    if (row < 0 || row >= m_speakersList.size())
        return m_cell;
    const QVariant item = m_speakersList.at(row);
    if (const auto speaker = speakerOf(item)) {
        // What the speaker reported, and nothing where it reported nothing: no dangling "/", no
        // made-up region.
        const auto surround = speaker->surroundInfo();
        const auto info = speaker->remoteDeviceInfo();
        const QString region = speaker->wifiRegion().trimmed();
        QStringList model;
        // Empty parts are dropped before joining: a model without a buyer region shows as the
        // model alone, and with both empty the line is hidden.
        for (const QString &part : {info ? info->modelName().trimmed() : QString(), speaker->speakerBuyer().trimmed()})
            if (!part.isEmpty())
                model << part;
        m_cell->softVersion()->hide();
        m_cell->modelNameAndBuyer()->setVisible(!model.isEmpty());
        m_cell->wifiRegion()->setVisible(!region.isEmpty());
        m_cell->fill({surround ? positionTitleName(surround->channelType()) : speaker->name(), QString(),
                      model.join(QStringLiteral(" / ")),
                      QStringLiteral("%1: %2").arg(qm::localized("PC_APP_MENU_SETTINGS_VELMORAQUILLMESH_WIFIREGION"), region)});
    } else {
        m_cell->softVersion()->show();
        m_cell->modelNameAndBuyer()->hide();
        m_cell->wifiRegion()->hide();
        m_cell->fill({qm::localized("HUB"), ZQHUBWirelessBand::hubField(item.toString(), 2), QString(), QString()});
    }
    // Done after the visibility is set, since the positions depend on it, and for every valid row,
    // since the shared cell still has the previous row's layout.
    placeInfoLines(*m_cell);
    return m_cell;
}

std::optional<bool> ZQVelmoraQuillmesh::tableViewShouldSelectRow(ZQSectionedTableView *, int)
{
    return false;
}
