// The system information window from Home > Velmora Quillmesh of the real main window, over a
// registry of speakers that need no connection: the sections in order with their titles, the rows'
// texts (positions, "model / region", the Wi-Fi region: only what the speaker reported), hubs,
// like-titled groups each with their members, names as plain text; an empty registry; a render
// with its headers; and the main window taking clicks again once the window closed.

#include "../shell/ShellFixtures.h"

#include "model/speaker/ZQSpeakerGroup.h"
#include "model/speaker/ZQSpeakerVolume.h"
#include "platform/Resources.h"
#include "support/FakeClock.h"
#include "support/ui/RenderToPng.h"
#include "ui/settings/ZQVelmoraQuillmesh.h"
#include "ui/speakers/ZQSettingsCellView.h"
#include "ui/widgets/ZQDimViewController.h"
#include "ui/widgets/ZQWindow.h"
#include "ui/widgets/tables/ZQSectionedTableView.h"
#include "ui/widgets/tables/ZQSectionedTableViewController.h"

#include <QAction>
#include <QLabel>
#include <QtTest/QTest>

namespace qm::test {
namespace {

// Fills the speaker manager directly, opens the window through the menu and turns its table into
// strings, so a test can compare the whole content in one go.
class SystemInformationTest : public MainWindowTestBase
{
protected:
    // Registers a factory for the window's class name. It notes the object before handing it to
    // the shell, so made is a borrowed pointer.
    void SetUp() override
    {
        MainWindowTestBase::SetUp();
        classes.registry.add(QString::fromLatin1(ZQShellClassNames::kSystemInformation), [this] {
            auto info = std::make_unique<ZQVelmoraQuillmesh>();
            made = info.get();
            return info;
        });
    }
    // A speaker with its record; no connection.
    std::shared_ptr<ZQSpeaker> speaker(const QString &name, const QString &model = QStringLiteral("VM-100"),
                                       const QString &buyer = QStringLiteral("EU"), const QString &region = QStringLiteral("XE"),
                                       const QString &channel = QString())
    {
        auto record = std::make_shared<ZQRemoteDeviceInfo>();
        // Each speaker gets the next host number, so speakers with equal names, such as the two
        // called "Bed", remain different speakers.
        record->setIp(QStringLiteral("10.1.0.%1").arg(++m_hosts));
        record->setModelName(model);
        record->setSpeakerType(1);
        auto made = ZQSpeaker::speakerWithInfo(record);
        made->setName(name);
        made->setSpeakerBuyer(buyer);
        made->setWifiRegion(region);
        // A null channel means no surround record at all, which makes an ordinary speaker. Text
        // the window does not know, such as "zz", still makes a surround speaker, only one without
        // a position name.
        if (!channel.isNull()) {
            auto surround = std::make_shared<ZQSurroundInfo>();
            surround->setChannelType(channel);
            made->setSurroundInfo(surround);
        }
        return made;
    }
    void listGroup(const std::shared_ptr<ZQSpeaker> &main, const QList<std::shared_ptr<ZQSpeaker>> &subs)
    {
        // The count includes the main speaker: Kitchen with two others is a group of 3.
        auto group = ZQSpeakerGroup::initWithMainSpeaker(main, uint32_t(subs.size() + 1));
        group->setSubSpeakers(subs);
        manager.addItemWithGroup(group);
    }
    ZQVelmoraQuillmesh &openFromMenu()
    {
        // The speakers are added by jobs of the manager. Waiting for them first means that the
        // list is complete when the main window is built and the menu item is used.
        manager.waitForJobs();
        build();
        QAction *item = controller->menuItem(QStringLiteral("velmoraQuillmesh"));
        // EXPECT is used because ASSERT needs a function that returns nothing. The item is
        // therefore tested again before it is triggered.
        EXPECT_TRUE(item && item->isEnabled());
        if (item)
            item->trigger();
        pumpMainQueue();
        EXPECT_NE(made, nullptr);
        return *made;
    }
    // Each table row as text: a header "# title", a speaker "name | model | region", a hub "name | version".
    static QStringList rows(ZQVelmoraQuillmesh &info)
    {
        QStringList out;
        ZQSectionedTableView *table = info.tableView();
        auto controller = table->sectionedTableViewController();
        const ZQSectionDictionary &sections = controller->sectionedDictionary();
        // A header row does not say which section it heads. The headers are counted from the top
        // instead, which relies on the dictionary holding its sections in the order in which they
        // are shown.
        int section = 0;
        for (int row = 0; row < table->numberOfRows(); ++row) {
            if (table->isGroupRow(row)) {
                out << QStringLiteral("# ") + info.sectionTitle(sections.nth(size_t(section++))->first);
                continue;
            }
            // The result is not needed. The call prepares the cell for this row, and info.cell()
            // then gives it, so its labels have to be read before the next row is asked for.
            table->viewAtColumn(0, row);
            ZQQuillmeshCell *cell = info.cell();
            // The name is taken even when it is empty, which is why a speaker with an unknown
            // position gives a line that starts with " | ".
            QStringList parts{cell->speakerName()->text()};
            for (QLabel *line : {cell->softVersion(), cell->modelNameAndBuyer(), cell->wifiRegion()})
                if (!line->isHidden())
                    parts << line->text();
            out << parts.join(QStringLiteral(" | "));
        }
        return out;
    }

    ZQVelmoraQuillmesh *made = nullptr;

private:
    int m_hosts = 0;
};

TEST_F(SystemInformationTest, SectionsRowsAndTitlesFollowTheSpeakerList)
{
    // The group of three first in the list, then singles, the surround set, two groups titled alike.
    listGroup(speaker(QStringLiteral("Kitchen")), {speaker(QStringLiteral("Patio")), speaker(QStringLiteral("Garage"))});
    // Single speakers are added between the groups on purpose: the window has to gather them under
    // one heading at the top, whatever their place in the list.
    manager.addItemWithSpeaker(speaker(QStringLiteral("Den")));
    // The name looks like markup and has to appear letter for letter. The empty region is a null
    // string, the case in which nothing was reported.
    manager.addItemWithSpeaker(speaker(QStringLiteral("<b>x</b>"), QStringLiteral("VM-200"), QStringLiteral("US"), QString()));
    // The channel makes this a surround set. Its heading uses the main speaker's name, while its
    // rows show positions in place of names.
    listGroup(speaker(QStringLiteral("Living"), QStringLiteral("HW-5"), QStringLiteral("KR"), QStringLiteral("XK"), QStringLiteral("fl")),
              {speaker(QStringLiteral("Right"), QStringLiteral("HW-5"), QStringLiteral("KR"), QStringLiteral("XK"), QStringLiteral("fr")),
               speaker(QStringLiteral("Odd"), QStringLiteral("HW-5"), QStringLiteral("KR"), QStringLiteral("XK"), QStringLiteral("zz"))});
    // No buyer reported: the model alone, no dangling "/".
    manager.addItemWithSpeaker(speaker(QStringLiteral("Hall"), QStringLiteral("VM-100"), QString()));
    // Two groups with the same title and the same names. The models VM-1 and VM-2 of their second
    // members are what tells them apart, so members mixed up or merged under one heading would be
    // seen.
    listGroup(speaker(QStringLiteral("Bed")), {speaker(QStringLiteral("Bath"), QStringLiteral("VM-1"))});
    listGroup(speaker(QStringLiteral("Bed")), {speaker(QStringLiteral("Bath"), QStringLiteral("VM-2"))});
    manager.addVantor(QStringLiteral("10.0.0.1"), QStringLiteral("AA:BB:CC:00:00:01"), QStringLiteral("2.2.12"));
    manager.addVantor(QStringLiteral("10.0.0.2"), QStringLiteral("AA:BB:CC:00:00:02"), QStringLiteral("3.0.1"));
    ZQVelmoraQuillmesh &info = openFromMenu();
    EXPECT_TRUE(info.window()->isVisible());
    EXPECT_EQ(controller->modalSessionWindow(), info.window());
    EXPECT_EQ(info.windowTitle()->text(), qm::localized("HTS_SID_NON_VELMORA_QUILLMESH"));

    const QString surround = qm::localized("HTS_OSD_SURROUND");
    const QString region = qm::localized("PC_APP_MENU_SETTINGS_VELMORAQUILLMESH_WIFIREGION");
    const QString hub = qm::localized("HUB");
    // The order is singles, surround set, groups, hubs, although the Kitchen group was added
    // first. Within a section the order of adding is kept, with the main speaker of a group at its
    // head.
    const QStringList expected = {
        QStringLiteral("# ") + qm::localized("HTS_SID_ALL_SPEAKER"),
        QStringLiteral("Den | VM-100 / EU | %1: XE").arg(region),
        // No Wi-Fi region reported: no region line.
        QStringLiteral("<b>x</b> | VM-200 / US"),
        QStringLiteral("Hall | VM-100 | %1: XE").arg(region),
        QStringLiteral("# Living (%1)").arg(surround),
        QStringLiteral("%1 | HW-5 / KR | %2: XK").arg(qm::localized("COM_BDP_SID_POPUP_FRONT_LEFT_SPEAKER_SETTING_TEXT"), region),
        QStringLiteral("%1 | HW-5 / KR | %2: XK").arg(qm::localized("COM_BDP_SID_POPUP_FRONT_RIGHT_SPEAKER_SETTING_TEXT"), region),
        QStringLiteral(" | HW-5 / KR | %1: XK").arg(region),
        QStringLiteral("# Kitchen + Patio + Garage"),
        QStringLiteral("Kitchen | VM-100 / EU | %1: XE").arg(region),
        QStringLiteral("Patio | VM-100 / EU | %1: XE").arg(region),
        QStringLiteral("Garage | VM-100 / EU | %1: XE").arg(region),
        QStringLiteral("# Bed + Bath"),
        QStringLiteral("Bed | VM-100 / EU | %1: XE").arg(region),
        QStringLiteral("Bath | VM-1 / EU | %1: XE").arg(region),
        QStringLiteral("# Bed + Bath"),
        QStringLiteral("Bed | VM-100 / EU | %1: XE").arg(region),
        QStringLiteral("Bath | VM-2 / EU | %1: XE").arg(region),
        QStringLiteral("# HUB"),
        QStringLiteral("%1 | 2.2.12").arg(hub),
        QStringLiteral("%1 | 3.0.1").arg(hub),
    };
    EXPECT_EQ(rows(info), expected);
    // Three singles, three in the surround set, three in the Kitchen group, two in each Bed group
    // and two hubs make 15. The six headers of the table are not counted.
    EXPECT_EQ(info.speakersList().size(), 15);
    // Names are plain text; rows and headers have their heights.
    EXPECT_EQ(info.cell()->speakerName()->textFormat(), Qt::PlainText);
    ZQSectionedTableView *table = info.tableView();
    // Row 0 is the first header and row 1 the first speaker, so the two heights are checked on one
    // row of each kind.
    EXPECT_EQ(table->rowHeight(0), int(ZQVelmoraQuillmesh::kHeaderHeight));
    EXPECT_EQ(table->rowHeight(1), ZQVelmoraQuillmesh::kRowHeight);
    // Two positions that do not occur in the list above.
    EXPECT_EQ(ZQVelmoraQuillmesh::positionTitleName(QStringLiteral("front")), qm::localized("Front L+R"));
    EXPECT_EQ(ZQVelmoraQuillmesh::positionTitleName(QStringLiteral("c")), qm::localized("COM_SID_CENTER"));

    // The window, as a person sees it: the headers on their dark bar, the title white at 0.6.
    ASSERT_TRUE(showAndWait(info.window()));
    const QImage shot = renderImage(info.window());
    renderToPng(info.window(), QStringLiteral("system_information"));
    const QRect header = table->visualRect(table->model()->index(0, 0));
    // Taken 4 pixels inside the right edge, away from the title at the other end of the bar, and
    // mapped from the table's viewport to the window, since the picture shows the whole window.
    const QColor bar = shot.pixelColor(table->viewport()->mapTo(info.window(), QPoint(header.right() - 4, header.center().y())));
    // The three channels can add up to 765. Below 160 is clearly dark and above 600 clearly light,
    // which leaves room for small differences in drawing.
    EXPECT_LT(bar.red() + bar.green() + bar.blue(), 160) << bar.name().toStdString();
    // 30 pixels below the header lies inside the first speaker's row, again near the right edge.
    const QColor row = shot.pixelColor(table->viewport()->mapTo(info.window(), QPoint(header.right() - 4, header.bottom() + 30)));
    EXPECT_GT(row.red() + row.green() + row.blue(), 600) << row.name().toStdString();

    info.window()->close();
    pumpMainQueue();
    // A session of 0 means that none is running, so the main window is no longer held by this one.
    EXPECT_EQ(controller->modalSession(), 0u);
}

TEST_F(SystemInformationTest, ClosingTheWindowGivesTheMainWindowBackItsClicksAndItsLook)
{
    // The undim that follows a close is a delayed block: the test moves its time.
    FakeClock clock;
    manager.addItemWithSpeaker(speaker(QStringLiteral("Den")));
    manager.waitForJobs();
    build();
    QWidget *panes = controller->mainView();
    ASSERT_TRUE(panes);
    // The middle of the panes in window coordinates. The same point serves for the pixel and for
    // finding the widget that a click would hit.
    const QPoint probe = panes->mapTo(window, panes->rect().center());
    // Kept from before the first opening and compared after both closings, so a trace of dimming
    // left by either one would show.
    const QRgb before = renderImage(window).pixel(probe);
    // Looks only at direct children, where the dimming is laid over the panes.
    auto dimmed = [&] { return !panes->findChildren<ZQDimView *>(QString(), Qt::FindDirectChildrenOnly).isEmpty(); };

    // Run twice, so that a first closing which leaves something behind is also caught by the
    // second opening.
    for (int opening = 0; opening < 2; ++opening) {
        controller->menuItem(QStringLiteral("velmoraQuillmesh"))->trigger();
        pumpMainQueue();
        ASSERT_NE(made, nullptr);
        EXPECT_TRUE(dimmed());
        EXPECT_TRUE(qobject_cast<ZQDimView *>(window->childAt(probe))) << "a click lands on the dimming";
        // Closed by its own close button, as a user does.
        auto *info = qobject_cast<ZQWindow *>(made->window());
        ASSERT_TRUE(info);
        QTest::mouseClick(info->titleBar()->button(ZQTitleBarButton::Close), Qt::LeftButton);
        // This pump has to come before the clock is moved: the close must have set up its delayed
        // block, or there would be nothing for the new time to make due. The pump after the move
        // then runs the block.
        pumpMainQueue();
                clock.advance(std::chrono::milliseconds(150));
        pumpMainQueue();
        processEvents();
        EXPECT_FALSE(dimmed()) << "opening " << opening;
        // Some widget has to be hit. Testing only that it is not the dimming would also pass with
        // nothing under the point.
        QWidget *hit = window->childAt(probe);
        EXPECT_TRUE(hit && !qobject_cast<ZQDimView *>(hit)) << "the click reaches the pane";
        EXPECT_EQ(renderImage(window).pixel(probe), before) << "the pane is drawn as before";
        EXPECT_EQ(controller->modalSession(), 0u);
        // Cleared so that the next round has to set it again; otherwise the pointer from the first
        // opening would satisfy the check there.
        made = nullptr;
    }
}

TEST_F(SystemInformationTest, NoSpeakersAndNoHubsGiveAnEmptyTable)
{
    ZQVelmoraQuillmesh &info = openFromMenu();
    EXPECT_TRUE(info.speakersList().isEmpty());
    // No rows at all, so no heading is shown for a section that would be empty.
    EXPECT_EQ(info.tableView()->numberOfRows(), 0);
    EXPECT_TRUE(info.sectionTitles().isEmpty());
    info.window()->close();
    pumpMainQueue();
}

TEST_F(SystemInformationTest, HubsAloneMakeOneSection)
{
    manager.addVantor(QStringLiteral("10.0.0.1"), QStringLiteral("AA:BB:CC:00:00:01"), QStringLiteral("2.2.12"));
    ZQVelmoraQuillmesh &info = openFromMenu();
    // The section title is the fixed text "HUB", while the name in the row is the localized one,
    // so the two can differ in another language.
    EXPECT_EQ(info.sectionTitles(), QStringList{QStringLiteral("HUB")});
    EXPECT_EQ(rows(info), (QStringList{QStringLiteral("# HUB"), qm::localized("HUB") + QStringLiteral(" | 2.2.12")}));
    // The application's own table holds the window.
    EXPECT_NE(dynamic_cast<ZQVelmoraQuillmesh *>(
                  createShellComponent(sharedShellClassRegistry(), QString::fromLatin1(ZQShellClassNames::kSystemInformation)).get()),
              nullptr);
    info.window()->close();
    pumpMainQueue();
}

} // namespace
} // namespace qm::test
