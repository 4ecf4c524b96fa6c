// The input chooser over fake speakers: opened from a speaker row of the real main window (title,
// the marked current input, Change sending "UICSetFunc"), the list by speaker type and grouping,
// which AV devices are offered and what choosing one sends, how the mark follows the speaker and
// survives a rebuilt list, Change without a mark, the window closing on a disconnect, and a render
// with the marked row probed.

#include "SpeakerViewsFixtures.h"

#include "model/ZQRequestConstants.h"
#include "platform/Settings.h"
#include "support/NotificationRecorder.h"
#include "support/ui/RenderToPng.h"
#include "ui/platform/ModalRunner.h"
#include "ui/shell/ZQMainWindowController.h"
#include "ui/speakers/ZQSpeakerListViewController.h"
#include "ui/speakers/ZQSpeakerSourceController.h"
#include "ui/widgets/ZQCommonButton.h"
#include "ui/widgets/ZQWindow.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QtTest/QTest>

using namespace qm::test;
using namespace std::chrono_literals;

namespace {

// Runs the input chooser over fake speakers and checks what it lists, which row it marks and what
// it sends. Most tests set a speaker's type, sources or grouping first and then call open(), which
// builds the chooser on first use and points it at that speaker. Later changes reach it by setting
// the speaker's state, posting the matching notification and pumping the main queue, in that
// order, before anything is read. Results come from two sides: the chooser's rows and window, and
// the commands the fake speaker received. One chooser lives through a whole test, so a second
// open() moves the same window to another speaker.
class InputChooserTest : public SpeakerViewsTest
{
protected:
    // The windows go before the base fixture is torn down, because the main window controller was
    // built on the manager, the players and the class registry. The order is the reverse of how
    // they are declared.
    void TearDown() override
    {
        chooser.reset();
        list.reset();
        controller.reset();
        SpeakerViewsTest::TearDown();
    }
    // The reference stays valid until TearDown, also across later calls, since the chooser is
    // built once and then reused. A caller holding it from a first call sees the second speaker's
    // rows after the next one.
    ZQSpeakerSourceController &open(const std::shared_ptr<ZQSpeaker> &speaker)
    {
        if (!chooser)
            chooser = std::make_unique<ZQSpeakerSourceController>();
        chooser->setSpeakerInfo(speaker->remoteDeviceInfo());
        chooser->update();
        // Runs what the calls above may have queued, so that the caller reads settled rows.
        pumpMainQueue();
        return *chooser;
    }
    // The rows as function modes; an AV device as its name.
    static QStringList rows(const ZQSpeakerSourceController &c)
    {
        // AV devices share one function mode, so the mode alone could not tell two of them apart.
        // A device named Telly gives "av:Telly", while Bluetooth stays "bt".
        QStringList out;
        for (const auto &source : c.sources())
            out << (source->functionMode() == QLatin1String(kZQAVFunctionMode) ? QStringLiteral("av:") + source->deviceName()
                                                                               : source->functionMode());
        return out;
    }
    // Both entries carry the main speaker's MAC address and the count 2, which ties them into one
    // group. The main goes in with an empty second argument, the sub with the main's IP address.
    // Entries are added to what the list holds, so a test that regroups clears the list first.
    void makeGrouped(const std::shared_ptr<ZQSpeaker> &main, const std::shared_ptr<ZQSpeaker> &sub)
    {
        groups.addSpeaker(main, QString(), main->realMacAddress(), 2);
        groups.addSpeaker(sub, main->ipAddress(), main->realMacAddress(), 2);
    }
    // Writes straight into the device info and posts nothing, so it has to run before open(). All
    // three values are overwritten on each call: leaving out the model resets it to an empty one,
    // which lets one speaker pass through many types.
    static void setType(const std::shared_ptr<ZQSpeaker> &speaker, int type, int mx = 0, const QString &model = QString())
    {
        const auto info = speaker->remoteDeviceInfo();
        info->setSpeakerType(type);
        info->setMxSpeakerType(mx);
        info->setModelName(model);
    }

    // The registry and the players are declared ahead of the controller that receives them, so
    // they also outlive it when members are destroyed in reverse order.
    RecordingShellClasses classes;
    RecordingPlayersManager players;
    std::unique_ptr<ZQMainWindowController> controller;
    std::unique_ptr<ZQSpeakerListViewController> list;
    std::unique_ptr<ZQSpeakerSourceController> chooser;
};

// Clicking the source button does not return until the modal run ends. The checks on the open
// window are therefore queued beforehand and run inside that nested loop, and the last of them
// clicks Change to end it.
TEST_F(InputChooserTest, ARowsSourceButtonRunsTheChooserAndChangeSendsTheMarkedInput)
{
    const auto a = arrive(91), b = arrive(92);
    a->setConnectionSource(std::make_shared<ZQWifiSpeakerSource>());
    b->setConnectionSource(std::make_shared<ZQWifiSpeakerSource>());
    // Gives the speaker a current music item, which switching to Bluetooth must clear further
    // down.
    play(a, 0);
    controller = std::make_unique<ZQMainWindowController>(manager, &players, classes.registry);
    ASSERT_NE(showWithSpeakerList(*controller, list), nullptr);
    pumpMainQueue();
    auto *row = dynamic_cast<ZQSpeakerCell *>(list->tableView()->viewAtRow(list->indexForSpeaker(a)));
    ASSERT_TRUE(row);
    // Created after play() and the pump, so that the item change counted below is not one from the
    // setup.
    NotificationRecorder itemChanges({QString(kMusicItemDidChangeNotification)});

    // An ASSERT that fails in the queued block only leaves that block, and Change is then not
    // clicked. Without this timer the modal run would hang; with it the test fails after 30
    // seconds and goes on.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] {
        ADD_FAILURE() << "the modal run did not end";
        qm::ui::ModalRunner::instance().stopModal();
    });
    guard.start(30s);
    // Capturing by reference holds because the click below blocks while this block runs, so the
    // locals are still alive.
    qm::mainQueue().async([&] {
        auto *c = dynamic_cast<ZQSpeakerSourceController *>(list->speakerSourcesController());
        ASSERT_TRUE(c);
        EXPECT_EQ(qm::ui::ModalRunner::instance().modalWindow(), c->window());
        pumpMainQueue();
        EXPECT_EQ(c->window()->windowTitle(), a->name() + QStringLiteral(" sources"));
        EXPECT_EQ(rows(*c), (QStringList{"wifi", "soundshare", "bt"}));
        EXPECT_EQ(c->selectedRow(), 0);
        EXPECT_EQ(c->sourcesTableView()->item(0)->sizeHint().height(), 63);
        EXPECT_EQ(c->rowView(0)->indicatorImageName(), QStringLiteral("light_on_01"));
        EXPECT_EQ(c->rowView(2)->indicatorImageName(), QStringLiteral("light_off_01"));
        // A click on the Bluetooth row marks it; Change applies it.
        QListWidget *table = c->sourcesTableView();
        // An item view takes its mouse events on the viewport, and visualItemRect() is in viewport
        // coordinates, so the click goes there and not to the list widget itself.
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualItemRect(table->item(2)).center());
        EXPECT_EQ(c->selectedRow(), 2);
        EXPECT_EQ(c->rowView(2)->indicatorImageName(), QStringLiteral("light_on_01"));
        EXPECT_EQ(c->rowView(0)->indicatorImageName(), QStringLiteral("light_off_01"));
        c->changeButton()->click();
    });
    row->sourceButton()->click();

    // Depth 0 shows that Change ended the modal run and left none nested behind it.
    EXPECT_EQ(qm::ui::ModalRunner::instance().runDepth(), 0);
    ASSERT_TRUE(waitCommands(fakeOf(a), "SetFunc"));
    EXPECT_EQ(commands(fakeOf(a), "SetFunc").first().values, QStringList{"bt"});
    EXPECT_FALSE(a->mixedMusicItem()->musicItem());
    ASSERT_TRUE(itemChanges.waitForCount(1));
    // Compared by address: the notification must come from this very speaker object.
    EXPECT_EQ(itemChanges.records().front().object, static_cast<const void *>(a.get()));
    // The second speaker shows that the command goes to the speaker whose row was clicked and not
    // to others in the list.
    EXPECT_TRUE(commands(fakeOf(b), "SetFunc").isEmpty());
}

// One speaker is taken through a table of types, and the rows are compared in order as well as in
// content. The order itself changes with grouping: an ungrouped soundbar has "usb" second, a
// grouped one "optical".
TEST_F(InputChooserTest, TheListFollowsTheSpeakerTypeAndItsGrouping)
{
    const auto a = arrive(93), b = arrive(94);
    // Taken from the settings so that the case keeps up with the configured list. The table
    // appends "X" to it, which makes a model that matches by prefix only.
    const QString dual = qm::settings::inputModelLists().dualHdmiSoundbarPrefixes.value(0);
    // With an empty prefix the dual HDMI case would shrink to the plain model "X" and fail for a
    // misleading reason.
    ASSERT_FALSE(dual.isEmpty());
    struct Case
    {
        int type;
        int mx;
        QString model;
        bool grouped;
        QStringList expected;
    };
    // For example, type 3 offers seven inputs when alone. Grouped, it loses "av:Telly",
    // "soundshare" and "bt" and keeps "wifi", "optical", "coaxial" and "aux". The dual HDMI model
    // differs from BAR-1 in having "hdmi1" and "hdmi2" in place of "hdmi".
    const QList<Case> cases = {
        {1, 1, {}, false, {"wifi", "av:Telly", "soundshare", "bt"}},
        {1, 3, {}, false, {"wifi", "av:Telly", "soundshare", "bt", "aux"}},
        {0, 0, {}, false, {"wifi", "av:Telly", "soundshare", "bt"}},
        {1, 1, {}, true, {"wifi"}},
        {1, 3, {}, true, {"wifi", "aux"}},
        {2, 0, QStringLiteral("BAR-1"), false, {"wifi", "usb", "soundshare", "av:Telly", "bt", "aux", "optical", "hdmi"}},
        {2, 0, QStringLiteral("BAR-1"), true, {"wifi", "optical", "usb", "aux", "hdmi"}},
        {2, 0, dual + QStringLiteral("X"), true, {"wifi", "optical", "usb", "aux", "hdmi1", "hdmi2"}},
        {3, 0, {}, false, {"wifi", "av:Telly", "soundshare", "bt", "optical", "coaxial", "aux"}},
        {3, 0, {}, true, {"wifi", "optical", "coaxial", "aux"}},
    };
    a->setAVSources({avDevice(1, QStringLiteral("Telly"), QString(), QStringLiteral("TT:00:00:00:00:01"))});
    for (const Case &test : cases) {
        SCOPED_TRACE(testing::Message() << "type " << test.type << " mx " << test.mx << " grouped " << test.grouped << " "
                                        << test.model.toStdString());
        // The speaker is shared by all cases, so a group left from the case before would carry
        // over into an ungrouped one.
        groups.clearGroupsList();
        if (test.grouped)
            makeGrouped(a, b);
        setType(a, test.type, test.mx, test.model);
        auto &c = open(a);
        EXPECT_EQ(rows(c), test.expected);
        for (const auto &source : c.sources()) {
            // The same input appears for soundbars and for other types, so its flag has to be set
            // for type 2 and clear elsewhere.
            if (source->functionMode() == QLatin1String(kZQDinFunctionMode)) {
                EXPECT_EQ(source->isSoundBar(), test.type == 2);
            }
        }
    }
}

// Being in use is not enough to hide a device: the speaker playing from it must also be in a
// group. The three lists below separate the two conditions.
TEST_F(InputChooserTest, AnAVDeviceAGroupedSpeakerPlaysFromIsNotOfferedAndChoosingOneSendsAcmMode)
{
    const auto a = arrive(95), b = arrive(96), c = arrive(97);
    const auto telly = avDevice(1, QStringLiteral("Telly & Co"), QString(), QStringLiteral("TT:00:00:00:00:02"));
    const auto player = avDevice(2, QStringLiteral("Disc"), QString(), QStringLiteral("TT:00:00:00:00:03"));
    // B and C get device objects of their own with the same names and addresses as these. Hiding a
    // device thus has to compare what it is, not which object it is.
    a->setAVSources({telly, player});
    // B plays from the TV; C from the disc player.
    b->setConnectionSource(avDevice(1, QStringLiteral("Telly & Co"), QString(), QStringLiteral("TT:00:00:00:00:02")));
    c->setConnectionSource(avDevice(2, QStringLiteral("Disc"), QString(), QStringLiteral("TT:00:00:00:00:03")));
    EXPECT_EQ(rows(open(a)), (QStringList{"wifi", "av:Telly & Co", "av:Disc", "soundshare", "bt"})) << "nobody grouped";
    makeGrouped(b, c);
    EXPECT_EQ(rows(open(a)), (QStringList{"wifi", "soundshare", "bt"})) << "both players grouped";
    // Dissolving the first group frees C, so the disc player must come back although C still plays
    // from it. B is grouped again with D, which keeps the TV hidden.
    groups.clearGroupsList();
    const auto d = arrive(98);
    makeGrouped(b, d);
    auto &chooserRef = open(a);
    EXPECT_EQ(rows(chooserRef), (QStringList{"wifi", "av:Disc", "soundshare", "bt"})) << "only B grouped";

    // Row indexes count the rows as shown. With the TV hidden, row 1 is the disc player.
    chooserRef.selectRowAt(1);
    chooserRef.changeSource();
    ASSERT_TRUE(waitCommands(fakeOf(a), "SetAcmMode"));
    // The values are the mode, the device's address, its name and its kind; the device built with
    // 2 goes out as "bdp".
    EXPECT_EQ(commands(fakeOf(a), "SetAcmMode").first().values,
              (QStringList{"avsync", "TT:00:00:00:00:03", "Disc", "bdp"}));
    // Choosing a device replaces the plain function command and does not come on top of it.
    EXPECT_TRUE(commands(fakeOf(a), "SetFunc").isEmpty());
}

TEST_F(InputChooserTest, TheMarkFollowsTheSpeakerAndKeepsItsInputWhenTheListIsRebuilt)
{
    const auto a = arrive(99);
    const auto telly = avDevice(1, QStringLiteral("Telly"), QString(), QStringLiteral("TT:00:00:00:00:04"));
    const auto disc = avDevice(2, QStringLiteral("Disc"), QString(), QStringLiteral("TT:00:00:00:00:05"));
    a->setAVSources({telly, disc});
    a->setConnectionSource(std::make_shared<ZQBluetoothSpeakerSource>());
    auto &c = open(a);
    ASSERT_EQ(rows(c), (QStringList{"wifi", "av:Telly", "av:Disc", "soundshare", "bt"}));
    // The mark is set on opening from the speaker's current source: "bt" is last of five rows, so
    // its index is 4.
    EXPECT_EQ(c.selectedRow(), 4);

    // An input of sub mode "device" marks only its very own row.
    auto lookalike = avDevice(1, QStringLiteral("Telly"), QString(), QStringLiteral("TT:00:00:00:00:04"));
    // Same name and address as the TV row, but another object. The mark must leave Bluetooth
    // without landing on the TV, hence -1 below.
    a->setConnectionSource(lookalike);
    qm::NotificationCenter::defaultCenter().post(kUICAcmModeNotification, speakerObject(a));
    pumpMainQueue();
    EXPECT_EQ(c.selectedRow(), -1);
    // This is the object held in the list, so row 2 is marked. A different notification is posted
    // this time, as either one must move the mark.
    a->setConnectionSource(disc);
    qm::NotificationCenter::defaultCenter().post(kUICCurrentFuncNotification, speakerObject(a));
    pumpMainQueue();
    EXPECT_EQ(c.selectedRow(), 2);
    EXPECT_EQ(c.rowView(2)->indicatorImageName(), QStringLiteral("light_on_01"));

    // The AV devices change: the mark stays on the disc player, now the first device.
    a->setAVSources({disc});
    qm::NotificationCenter::defaultCenter().post(kUICAvSourceAllNotification, speakerObject(a));
    pumpMainQueue();
    ASSERT_EQ(rows(c), (QStringList{"wifi", "av:Disc", "soundshare", "bt"}));
    // The list lost a row ahead of the mark. A kept index of 2 would now point at "soundshare", so
    // the mark has to be found again by its input.
    EXPECT_EQ(c.selectedRow(), 1);
    // The marked device goes: no row is marked, not the one now in its place.
    a->setAVSources({telly});
    qm::NotificationCenter::defaultCenter().post(kUICAvSourceAllNotification, speakerObject(a));
    pumpMainQueue();
    // Index 1 is now the TV, which the speaker does not play from.
    EXPECT_EQ(c.selectedRow(), -1);
    // Change with nothing marked sends nothing and the window stays.
    c.showWindow();
    c.changeSource();
    EXPECT_TRUE(c.window()->isVisible());
    // Waits for pending sends, since a command still on its way would make the two empty checks
    // pass too early.
    settleSends(a);
    EXPECT_TRUE(commands(fakeOf(a), "SetFunc").isEmpty());
    EXPECT_TRUE(commands(fakeOf(a), "SetAcmMode").isEmpty());
    c.window()->close();
}

TEST_F(InputChooserTest, ANameAnswerRetitlesAndADisconnectClosesTheWindow)
{
    const auto a = arrive(100), b = arrive(101);
    auto &c = open(a);
    c.showWindow();
    EXPECT_EQ(c.window()->windowTitle(), a->name() + QStringLiteral(" sources"));
    // The "%1" in the name must reach the title untouched, so the name may not serve as a format
    // string for a later substitution.
    fakeOf(a).pushEvent(speakerAnswer("SpkName", "<spkname>Den %1</spkname>"));
    ASSERT_TRUE(pumpUntil([&] { return c.window()->windowTitle() == QStringLiteral("Den %1 sources"); }));
    // Reused for B: the observers move with it.
    open(b);
    fakeOf(a).pushEvent(speakerAnswer("SpkName", "<spkname>Attic</spkname>"));
    // The speaker's new name proves that the answer was handled. Only then does an unchanged title
    // mean that the chooser ignored it.
    ASSERT_TRUE(pumpUntil([&] { return a->name() == QStringLiteral("Attic"); }));
    pumpMainQueue();
    EXPECT_EQ(c.window()->windowTitle(), b->name() + QStringLiteral(" sources"));
    // The first speaker's disconnect must leave the window open now that it shows the second one;
    // the same notification for the second closes it.
    qm::NotificationCenter::defaultCenter().post(kZQSpeakerDidDisconnect, speakerObject(a));
    pumpMainQueue();
    EXPECT_TRUE(c.window()->isVisible());
    qm::NotificationCenter::defaultCenter().post(kZQSpeakerDidDisconnect, speakerObject(b));
    pumpMainQueue();
    EXPECT_FALSE(c.window()->isVisible());
}

TEST_F(InputChooserTest, RenderWithTheMarkedRowProbed)
{
    const auto a = arrive(102);
    setType(a, 2, 0, QStringLiteral("BAR-1"));
    // A fresh source object still marks its row, unlike the AV devices, so plain inputs are
    // matched by kind. "usb" is row 1 on an ungrouped soundbar.
    a->setConnectionSource(std::make_shared<ZQUsbSpeakerSource>());
    auto &c = open(a);
    c.showWindow();
    processEvents();
    ASSERT_EQ(c.selectedRow(), 1);
    const QImage shot = renderImage(c.window());
    renderToPng(c.window(), QStringLiteral("input-chooser"));
    // Maps a widget's centre to window coordinates, which the probes below use directly as pixel
    // positions in the image.
    auto centreOf = [&](QWidget *w) { return w->mapTo(c.window(), w->rect().center()); };
    // The marked row's light is blue, the others' grey.
    const QColor on = shot.pixelColor(centreOf(c.rowView(1)->indicator()));
    const QColor off = shot.pixelColor(centreOf(c.rowView(0)->indicator()));
    EXPECT_GT(on.blue(), on.red() + 80);
    EXPECT_LT(qAbs(off.blue() - off.red()), 20);
    // The marked row's title is drawn in its blue, the others' in dark grey.
    auto inkOf = [&](QLabel *label) {
        const QRect box(label->mapTo(c.window(), QPoint(0, 0)), label->size());
        // Looks for the darkest pixel in the label's box, since glyph edges blend into the
        // background and would give a washed-out colour. A label with nothing drawn on a white
        // background yields white.
        QColor ink = Qt::white;
        for (int x = box.left(); x < box.right(); ++x)
            for (int y = box.top(); y < box.bottom(); ++y)
                if (qGray(shot.pixel(x, y)) < qGray(ink.rgb()))
                    ink = shot.pixelColor(x, y);
        return ink;
    };
    const QColor marked = inkOf(c.rowView(1)->title());
    const QColor plain = inkOf(c.rowView(0)->title());
    EXPECT_GT(marked.blue(), marked.red() + 60);
    EXPECT_LT(qAbs(plain.blue() - plain.red()), 20);
    // White would pass the check above, its blue and red being equal. This bound makes sure that
    // text was really drawn.
    EXPECT_LT(qGray(plain.rgb()), 110);
    // Each input shows its icon.
    for (int row = 0; row < c.sourcesTableView()->count(); ++row)
        EXPECT_FALSE(c.rowView(row)->icon()->pixmap().isNull()) << rows(c).value(row).toStdString();
    c.window()->close();
}

// Long descriptions can be cut at the side, cut at the bottom, run under the light or leave the
// list, and each has its own check. The same window is measured at two sizes.
TEST_F(InputChooserTest, EveryRowShowsItsWholeDescriptionBesideItsLightAtTheDefaultAndTheLeastSize)
{
    const auto a = arrive(103);
    setType(a, 2, 0, QStringLiteral("BAR-1")); // a soundbar: the longest list
    a->setConnectionSource(std::make_shared<ZQWifiSpeakerSource>());
    auto &c = open(a);
    c.showWindow();
    processEvents();
    // Read before the loop resizes the window.
    const QSize defaultSize = c.window()->size();
    // The least size: the one its content is laid out for.
    auto *window = qobject_cast<ZQWindow *>(c.window());
    ASSERT_TRUE(window);
    // Takes the larger value in each direction: a hint of 280x400 with a minimum of 300x350 gives
    // 300x400.
    const QSize content = window->contentView()->minimumSizeHint().expandedTo(window->contentView()->minimumSize());
    // The content view does not include the title bar, so its height is added to get a window
    // size.
    const QSize least(content.width(), content.height() + window->titleBarHeight());
    ASSERT_GE(least.width(), 300);
    for (const QSize size : {defaultSize, least}) {
        c.window()->resize(size);
        processEvents();
        renderToPng(c.window(), QStringLiteral("input-chooser-%1x%2").arg(size.width()).arg(size.height()));
        // With an empty list the loop below would pass without checking anything.
        ASSERT_GT(c.sourcesTableView()->count(), 4);
        for (int row = 0; row < c.sourcesTableView()->count(); ++row) {
            ZQSpeakerSourceCell *cell = c.rowView(row);
            for (QLabel *text : {cell->title(), cell->descriptionText()}) {
                const QString what = rows(c).value(row) + QStringLiteral(": ") + text->text() + QStringLiteral(" at ")
                                     + QString::number(size.width());
                // The text is measured at the label's real width with 1000 pixels of height to
                // grow into. The multiplication turns the wrap flag off for a label that does not
                // wrap, whose full line must then fit the width.
                const QRect needed = text->fontMetrics().boundingRect(QRect(0, 0, text->width(), 1000),
                                                                      Qt::TextWordWrap * text->wordWrap(), text->text());
                EXPECT_LE(needed.width(), text->width()) << what.toStdString() << " is cut at the side";
                EXPECT_LE(needed.height(), text->height()) << what.toStdString() << " is cut at the bottom";
                EXPECT_LE(text->geometry().right(), cell->indicator()->geometry().left()) << what.toStdString();
                // The checks within the cell would also pass if the cell were wider than the list,
                // so the text's edge is compared with the viewport as well.
                EXPECT_LE(cell->mapTo(c.sourcesTableView()->viewport(), text->geometry().bottomRight()).x(),
                          c.sourcesTableView()->viewport()->width()) << what.toStdString() << " runs out of the list";
            }
        }
    }
    c.window()->close();
}

} // namespace
