// The equaliser page over fake speakers: band moves, presets, Reset and the Save rule; the custom
// preset slot (gaps first) and its proposed name; the ten-preset notice; the name editor's
// special-character notice; deleting the preset asked about even after the list changed; the
// player's Equalizer button; renders of the page with its drop-down open and of the add pop-up.

#include "SettingsWindowFixtures.h"

#include "model/ZQRequestConstants.h"
#include "model/sources/ZQServiceCPMSources.h"
#include "model/sources/ZQSourceFactory.h"
#include "model/speaker/ZQEqualizer.h"
#include "model/speaker/ZQSpeakerSource.h"
#include "platform/NotificationCenter.h"
#include "platform/Resources.h"
#include "support/ui/RenderToPng.h"
#include "ui/platform/ModalRunner.h"
#include "ui/player/PlayerFixtures.h"
#include "ui/player/ZQDefaultPlayerViewController.h"
#include "ui/player/ZQPlayersManager.h"
#include "ui/player/ZQRadioPlayers.h"
#include "ui/settings/ZQSettingsEqListCell.h"
#include "ui/shell/ZQShellComponents.h"
#include "ui/speakers/ZQEqualizerView.h"
#include "ui/widgets/ZQCommonButton.h"
#include "ui/widgets/ZQCustomSlider.h"
#include "ui/widgets/ZQDimViewController.h"
#include "ui/widgets/ZQWindow.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QtTest/QTest>

#include <functional>

namespace qm::test {
namespace {

// Drives the settings window's equaliser page without real speakers. A test writes presets and
// bands into a speaker's equaliser model, posts the notification that stands for the speaker's
// answer, and then checks the widgets and the commands the fake speaker received. The model and
// the page are separate: a change made through givePresets or a setter reaches the page once the
// matching notification is posted. Commands are counted from an index taken just before the action
// under test, so earlier traffic stays out of the comparison. Pop-ups block their opener, so their
// checks run from inside their own event loop.
class SettingsWindowEqualizerTest : public SettingsWindowTest
{
protected:
    // The speaker's preset list: built-in "Normal", "Pop", "Jazz", "Classic" (ids 0..3), then
    // the custom ids given.
    static void givePresets(const std::shared_ptr<ZQSpeaker> &speaker, const QList<int> &customIds)
    {
        // The key is the row and the value is the pair of name and id, so row and id can differ.
        // This changes the model and posts nothing; a page that is already open needs
        // kUIC7BandEQListNotification afterwards.
        ZQEqualizerPresetList list;
        const QStringList builtIn = {"Normal", "Pop", "Jazz", "Classic"};
        for (int i = 0; i < builtIn.size(); ++i)
            list.insert(i, {builtIn.at(i), QString::number(i)});
        // The current size is the next free row, so custom presets follow the built-in ones in the
        // order given. With ids 4, 5, 7 the last one lands in row 6 as "Mine 7" with id "7".
        for (int id : customIds)
            list.insert(int(list.size()), {QStringLiteral("Mine %1").arg(id), QString::number(id)});
        auto eq = speaker->equalizer();
        eq->setEqListDict(list);
        // The preset count covers the built-in entries alone, while the total also includes the
        // custom ones: ids 4, 5, 7 give 4 and 7.
        eq->setEqListPresetCount(int(builtIn.size()));
        eq->setEqListTotalCount(int(list.size()));
    }
    static void post(QLatin1String name, const std::shared_ptr<ZQSpeaker> &speaker)
    {
        // The speaker travels as the notification's object, which is how a page can tell its own
        // speaker's answer from another's. Pumping afterwards lets work queued by the handlers run
        // before the caller checks anything.
        NotificationCenter::defaultCenter().post(QString(name), std::static_pointer_cast<void>(speaker), {});
        pumpMainQueue();
    }
    // The commands `fake` decoded from request `from` on, as "Name:v1,v2", equaliser ones only.
    static QStringList eqCommands(const FakeSpeaker &fake, size_t from)
    {
        QStringList out;
        const auto requests = fake.requests();
        // `from` is an index into the fake's request list, normally its size just before an
        // action. Starting there leaves out whatever opening the page or earlier steps sent.
        for (size_t i = from; i < requests.size(); ++i) {
            const QString name = QString::fromStdString(requests[i].name);
            if (!name.contains(QLatin1String("EQ")))
                continue;
            const auto command = parseSentCommand(QString::fromStdString(requests[i].text));
            // A command without values and one that could not be parsed both come out as the name
            // and a bare colon, such as "Get7BandEQList:".
            out << name + QLatin1Char(':') + (command ? command->values.join(QLatin1Char(',')) : QString());
        }
        return out;
    }
    bool waitEq(const FakeSpeaker &fake, size_t from, int count)
    {
        // Waits for at least `count` commands, not exactly that many. Callers therefore compare
        // the whole list afterwards, which also shows a surplus command that has arrived by then.
        return pumpUntil([&] { return eqCommands(fake, from).size() >= count; });
    }
    // Runs `inside` while the pop-up that `open` raises runs modally.
    void whilePopup(const std::function<void()> &open, const std::function<void()> &inside)
    {
        bool ran = false;
        // The timer is queued before open() is called, because open() does not return while the
        // pop-up is up; the pop-up's own event loop fires it. `inside` has to close the pop-up, or
        // open() keeps waiting.
        QTimer::singleShot(0, [&] {
            // Set before `inside` runs, so a failed check in there is not also reported as a
            // missing pop-up.
            ran = true;
            inside();
        });
        open();
        if (!ran) {
            ADD_FAILURE() << "no pop-up ran";
            // The timer is still pending here and its lambda refers to this function's locals and
            // parameters. It has to fire now, while they exist, and not in some later event loop.
            QCoreApplication::processEvents();
        }
    }
    // Opens the page on `speaker`, which answers the page's queries from its model.
    SettingsFrameProbe &openOnEqualizer(const std::shared_ptr<ZQSpeaker> &speaker)
    {
        // The speaker is selected and its request count taken before the window opens, so the page
        // comes up on this speaker and its first queries fall inside the counted range.
        select(speaker);
        const size_t asked = fakeOf(speaker).requests().size();
        auto &frame = open();
        frame.settingsWindow()->show();
        frame.showEqualizerDeviceSettings();
        pumpMainQueue();
        // The page's own queries reach the speaker before a test counts what its actions send.
        EXPECT_TRUE(pumpUntil([&] {
            const QStringList sent = eqCommands(fakeOf(speaker), asked);
            return sent.contains(QStringLiteral("GetCurrentEQMode:")) && sent.contains(QStringLiteral("Get7BandEQList:"));
        }));
        // Posting both notifications makes the page read whatever the test put in the model
        // beforehand. Presets and bands set before this call are therefore on show when it
        // returns.
        post(kUICCurrentEQModeNotification, speaker);
        post(kUIC7BandEQListNotification, speaker);
        return frame;
    }
};

// The steps build on one another: the band value left by the last Save case appears in the next
// command, and the preset row clicked later comes from the list given near the start. Reordering
// them changes the expected strings.
TEST_F(SettingsWindowEqualizerTest, BandsPresetsResetAndTheSaveRule)
{
    const auto speaker = arrive(2);
    auto &fake = fakeOf(speaker);
    const size_t before = fake.requests().size();
    auto &frame = openOnEqualizer(speaker);
    EXPECT_EQ(frame.windowTitle()->text(), QStringLiteral("Equalizer"));
    EXPECT_EQ(frame.deviceDetailsCurrentView(), frame.deviceDetailsEqualizer());
    // No list yet: the four local entries, and the speaker is asked.
    EXPECT_EQ(frame.eqListArray(), (QStringList{"None", "Pop", "Jazz", "Classic"}));
    // Runs parallel to the names: the entry at an index is the id of the preset named at that
    // index.
    EXPECT_EQ(frame.eqListArraypreset(), (QStringList{"0", "1", "2", "3"}));
    ASSERT_TRUE(waitEq(fake, before, 2));
    EXPECT_EQ(eqCommands(fake, before), (QStringList{"GetCurrentEQMode:", "Get7BandEQList:"}));

    // The answers arrive: the list with one custom preset, then the current mode.
    givePresets(speaker, {4});
    post(kUIC7BandEQListNotification, speaker);
    // Four built-in rows plus the one custom preset.
    ASSERT_EQ(frame.eqListTable()->count(), 5);
    // Built-in presets cannot be deleted, so the button appears from row 4 on. Visibility is asked
    // relative to the row because the drop-down is still closed, and plain isVisible() would be
    // false for every row.
    for (int row = 0; row < 5; ++row)
        EXPECT_EQ(frame.eqListRowView(row)->eqDeleteButton()->isVisibleTo(frame.eqListRowView(row)), row >= 4) << row;
    EXPECT_EQ(frame.eqListTable()->item(0)->sizeHint().height(), 40);

    struct SaveCase
    {
        QString preset;
        int band3;
        bool enabled;
    };
    // Save is offered when the preset is "None" and a band is off zero, in either direction; a
    // named preset keeps it disabled even with band 3 at 2. The last case leaves "None" and band 3
    // at -1 in the model, which the band move below relies on.
    const SaveCase saves[] = {{"None", 0, false}, {"None", 2, true}, {"Pop", 2, false}, {"None", -1, true}};
    for (const SaveCase &c : saves) {
        speaker->equalizer()->setPresetName(c.preset);
        speaker->equalizer()->setEq3(c.band3);
        post(kUICCurrentEQModeNotification, speaker);
        EXPECT_EQ(frame.equalizerSaveButton()->isEnabled(), c.enabled) << c.preset.toStdString() << c.band3;
        EXPECT_EQ(frame.eqListTextField()->text(), c.preset);
        EXPECT_EQ(frame.deviceEqSlider(3)->floatValue(), float(c.band3));
    }

    // One band moved: all seven go out after the mode 0.
    size_t from = fake.requests().size();
    frame.deviceEqSlider(5)->setFloatValue(4);
    // Setting the value alone moves the slider; sendAction() stands in for the user's drag and
    // triggers the page's handler.
    frame.deviceEqSlider(5)->sendAction();
    ASSERT_TRUE(waitEq(fake, from, 1));
    // The first 0 is the mode and the seven bands follow: 0, 0, -1, 0, 4, 0, 0. Band 3 still holds
    // the -1 from the Save cases and band 5 is the one just moved.
    EXPECT_EQ(eqCommands(fake, from), QStringList{"Set7bandEQValue:0,0,0,-1,0,4,0,0"});
    EXPECT_TRUE(frame.equalizerSaveButton()->isEnabled());
    // Its confirmation sets the speaker to preset 0.
    from = fake.requests().size();
    post(kUIC7bandEQValueNotification, speaker);
    ASSERT_TRUE(waitEq(fake, from, 1));
    EXPECT_EQ(eqCommands(fake, from), QStringList{"Set7bandEQMode:0"});

    // A preset row: its id, no band values; the drop-down closes.
    frame.eqListTableShowHide();
    EXPECT_EQ(frame.eqListArrowImageName(), QStringLiteral("content_sorting_up1"));
    from = fake.requests().size();
    // Row 4 is the custom preset with id 4, so the command carries 4 and the text field shows
    // "Mine 4".
    QTest::mouseClick(frame.eqListRowView(4)->eqFakeButton(), Qt::LeftButton);
    ASSERT_TRUE(waitEq(fake, from, 1));
    EXPECT_EQ(eqCommands(fake, from), QStringList{"Set7bandEQMode:4"});
    EXPECT_EQ(frame.eqListTextField()->text(), QStringLiteral("Mine 4"));
    EXPECT_FALSE(frame.eqListTable()->isVisibleTo(frame.deviceDetailsEqualizer()));
    EXPECT_EQ(frame.eqListArrowImageName(), QStringLiteral("content_sorting_down1"));

    // Reset: mode 0, then the reset.
    from = fake.requests().size();
    QTest::mouseClick(frame.equalizerResetButton(), Qt::LeftButton);
    ASSERT_TRUE(waitEq(fake, from, 2));
    // The order matters to this check: the speaker is put on preset 0 first and the reset follows.
    EXPECT_EQ(eqCommands(fake, from), (QStringList{"Set7bandEQMode:0", "Reset7bandEQValue:"}));
    EXPECT_FALSE(frame.equalizerSaveButton()->isEnabled());

    // Another speaker's answer changes nothing here.
    const auto other = arrive(3);
    other->equalizer()->setPresetName(QStringLiteral("Jazz"));
    // The notification carries the other speaker as its object, so the page has to compare it with
    // its own speaker before taking the name over.
    post(kUICCurrentEQModeNotification, other);
    EXPECT_NE(frame.eqListTextField()->text(), QStringLiteral("Jazz"));
}

// A new custom preset takes the lowest free id after the built-in ones, and its number counts from
// the first custom id. The table checks the calculation alone; the rest follows the result through
// the pop-up to the command.
TEST_F(SettingsWindowEqualizerTest, ACustomPresetFillsTheFirstGapFirst)
{
    using Slot = ZQSettingsWindowDevice::CustomPresetSlot;
    struct Case
    {
        QStringList ids;
        int expectedId, expectedNumber;
    };
    // With four built-in presets the search starts at id 4 and the number is the id minus 3. In
    // the first case 4 and 5 are taken and 6 is free, giving number 3. Without a gap the next id
    // is used, as 7 with number 4. In the last case 5 is taken but 4 is free, so 4 wins.
    const Case cases[] = {
        {{"0", "1", "2", "3", "4", "5", "7"}, 6, 3},
        {{"0", "1", "2", "3", "4", "5", "6"}, 7, 4},
        {{"0", "1", "2", "3"}, 4, 1},
        {{"0", "1", "2", "3", "5"}, 4, 1},
    };
    for (const Case &c : cases) {
        const Slot slot = ZQSettingsWindowDevice::customPresetSlot(c.ids, 4, int(c.ids.size()));
        EXPECT_EQ(slot.id, c.expectedId) << c.ids.join(',').toStdString();
        EXPECT_EQ(slot.number, c.expectedNumber) << c.ids.join(',').toStdString();
    }
    EXPECT_EQ(ZQSettingsWindowDevice::customPresetName(3), QStringLiteral("Custom Eq3"));

    // Through Save: ids 4, 5, 7 propose id 6 as "Custom Eq3", and Yes sends it.
    const auto speaker = arrive(2);
    // The model is filled before the page opens, since openOnEqualizer() posts the notifications
    // that make the page read it. "None" with band 1 at 3 is what enables Save.
    givePresets(speaker, {4, 5, 7});
    speaker->equalizer()->setPresetName(QStringLiteral("None"));
    speaker->equalizer()->setEq1(3);
    auto &frame = openOnEqualizer(speaker);
    // A click on a disabled button does nothing, so no pop-up would open and the later checks
    // would have nothing to look at.
    ASSERT_TRUE(frame.equalizerSaveButton()->isEnabled());
    auto &fake = fakeOf(speaker);
    const size_t from = fake.requests().size();
    whilePopup([&] { QTest::mouseClick(frame.equalizerSaveButton(), Qt::LeftButton); },
               [&] {
                   ZQMiniPopupController *popup = frame.miniPopup();
                   ASSERT_TRUE(popup);
                   EXPECT_EQ(ui::ModalRunner::instance().modalWindow(), popup->mainWindow());
                   EXPECT_EQ(popup->miniPopupTitle()->text(), qm::localized("HTS_SID_EQUALIZER_SACVE"));
                   EXPECT_EQ(frame.addCustomEqName()->text(), QStringLiteral("Custom Eq3"));
                   EXPECT_EQ(frame.addCustomEqYesButton()->text(), QStringLiteral("Yes"));
                   // A fixed size keeps the rendered picture and the layout measured below the
                   // same from run to run.
                   popup->mainWindow()->resize(420, 240);
                   renderToPng(popup->mainWindow(), QStringLiteral("settings-window-equalizer-add-popup"));
                   // The control that edits the proposed name is drawn, dark on the pop-up's white.
                   QPushButton *edit = frame.addCustomEqEditButton();
                   ASSERT_TRUE(edit->isVisible());
                   const QImage shot = renderImage(popup->mainWindow());
                   // The image covers the whole pop-up, so the button's rectangle is mapped into
                   // the pop-up's coordinates before its pixels are read.
                   const QRect area(edit->mapTo(popup->mainWindow(), QPoint(0, 0)), edit->size());
                   int dark = 0;
                   // QRect's right() and bottom() are the last pixels inside the rectangle, so the
                   // inclusive bounds cover the button exactly once and do not step past it.
                   for (int x = area.left(); x <= area.right(); ++x)
                       for (int y = area.top(); y <= area.bottom(); ++y)
                           dark += shot.pixelColor(x, y).lightness() < 128 ? 1 : 0;
                   EXPECT_GT(dark, 10);
                   QTest::mouseClick(frame.addCustomEqYesButton(), Qt::LeftButton);
               });
    EXPECT_FALSE(frame.miniPopup());
    // Besides the pop-up being gone, its modal run must have ended; a depth above 0 would mean the
    // window is still blocked.
    EXPECT_EQ(ui::ModalRunner::instance().runDepth(), 0);
    ASSERT_TRUE(waitEq(fake, from, 1));
    // The id comes first and then the name, both as the pop-up proposed them.
    EXPECT_EQ(eqCommands(fake, from), QStringList{"AddCustomEQMode:6,Custom Eq3"});
    EXPECT_FALSE(frame.equalizerSaveButton()->isEnabled());

    // The speaker confirms: the new preset is chosen and the list asked for again.
    speaker->equalizer()->setPresetIndex(6);
    const size_t confirmed = fake.requests().size();
    post(kUICAddCustomEQModeNotification, speaker);
    ASSERT_TRUE(waitEq(fake, confirmed, 2));
    EXPECT_EQ(eqCommands(fake, confirmed), (QStringList{"Set7bandEQMode:6", "Get7BandEQList:"}));
}

TEST_F(SettingsWindowEqualizerTest, TenCustomPresetsGiveTheNoticeInsteadOfTheAddPopup)
{
    const auto speaker = arrive(2);
    // Ids 4 to 13 are ten custom presets, the number at which the notice takes the place of the
    // add pop-up.
    givePresets(speaker, {4, 5, 6, 7, 8, 9, 10, 11, 12, 13});
    speaker->equalizer()->setPresetName(QStringLiteral("None"));
    speaker->equalizer()->setEq7(1);
    auto &frame = openOnEqualizer(speaker);
    auto &fake = fakeOf(speaker);
    const size_t from = fake.requests().size();
    whilePopup([&] { frame.deviceAddCustomEq(); },
               [&] {
                   ASSERT_TRUE(frame.miniPopup());
                   EXPECT_EQ(frame.noticeText()->text(), qm::localized("HTS_SID_CAN_SAVE_UP_10_EQUALIZER_SETTINGS"));
                   EXPECT_TRUE(frame.addCustomEqOkButton()->isVisible());
                   EXPECT_FALSE(frame.addCustomEqYesButton()->isVisible());
                   QTest::mouseClick(frame.addCustomEqOkButton(), Qt::LeftButton);
               });
    EXPECT_FALSE(frame.miniPopup());
    // There is no command to wait for, so the queue is pumped once to let anything pending go out
    // before the list is checked for emptiness.
    pumpMainQueue();
    EXPECT_TRUE(eqCommands(fake, from).isEmpty());

    // One fewer: the add pop-up opens.
    givePresets(speaker, {4, 5, 6, 7, 8, 9, 10, 11, 12});
    post(kUIC7BandEQListNotification, speaker);
    whilePopup([&] { frame.deviceAddCustomEq(); },
               [&] {
                   ASSERT_TRUE(frame.miniPopup());
                   EXPECT_TRUE(frame.addCustomEqYesButton()->isVisible());
                   EXPECT_EQ(frame.addCustomEqName()->text(), QStringLiteral("Custom Eq10"));
                   QTest::mouseClick(frame.addCustomEqNoButton(), Qt::LeftButton);
               });
    EXPECT_FALSE(frame.miniPopup());
}

// The whole exchange happens in one pop-up whose contents are swapped: the proposed name, the
// editor, the notice, the editor again, and back to the proposed name. The checks run in that
// order within a single modal run.
TEST_F(SettingsWindowEqualizerTest, TheNameEditorRefusesBlanksAndSpecialCharacters)
{
    for (const QString &bad : {QStringLiteral("a.b"), QStringLiteral("x|y"), QStringLiteral("q?"), QStringLiteral("\"")})
        EXPECT_TRUE(ZQSettingsWindowDevice::hasForbiddenPresetCharacter(bad)) << bad.toStdString();
    EXPECT_FALSE(ZQSettingsWindowDevice::hasForbiddenPresetCharacter(QStringLiteral("Living room 2")));
    EXPECT_TRUE(ZQSettingsWindowDevice::forbiddenCharactersNotice().endsWith(
        QStringLiteral("\n\n\n(., \", \\, /, :, *, <, >, |, ?)")));

    const auto speaker = arrive(2);
    // With no custom presets the first free id is 4, which is the id in the command at the end.
    givePresets(speaker, {});
    speaker->equalizer()->setPresetName(QStringLiteral("None"));
    speaker->equalizer()->setEq2(2);
    auto &frame = openOnEqualizer(speaker);
    auto &fake = fakeOf(speaker);
    const size_t from = fake.requests().size();
    whilePopup([&] { frame.deviceAddCustomEq(); },
               [&] {
                   ASSERT_TRUE(frame.miniPopup());
                   QTest::mouseClick(frame.addCustomEqEditButton(), Qt::LeftButton);
                   EXPECT_EQ(frame.miniPopup()->miniPopupTitle()->text(), qm::localized("HTS_SID_EQUALIZER_EDIT_NAME"));
                   EXPECT_TRUE(frame.eqEditNameText()->isVisible());
                   // The editor starts empty and does not take over the proposed name.
                   EXPECT_TRUE(frame.eqEditNameText()->text().isEmpty());
                   EXPECT_TRUE(frame.popup()) << "the length toast is armed";
                   frame.miniPopup()->mainWindow()->resize(420, 240);
                   renderToPng(frame.miniPopup()->mainWindow(), QStringLiteral("settings-window-equalizer-name-editor"));
                   // Blank: its toast, the editor stays.
                   QTest::keyClicks(frame.eqEditNameText(), QStringLiteral("   "));
                   QTest::mouseClick(frame.eqEditNameDoneButton(), Qt::LeftButton);
                   // Three blanks count as empty for this check. The toast appears on the
                   // equaliser page, not on the pop-up.
                   EXPECT_TRUE(toastsOn(frame.deviceDetailsEqualizer()).contains(QStringLiteral("Equalizer name can't be empty.")));
                   EXPECT_TRUE(frame.eqEditNameText()->isVisible());
                   // A full stop: the notice in the editor's place, Yes brings the text back.
                   frame.eqEditNameText()->setText(QStringLiteral("a.b"));
                   QTest::mouseClick(frame.eqEditNameDoneButton(), Qt::LeftButton);
                   EXPECT_TRUE(frame.addCustomEqNoticeLabel()->isVisible());
                   renderToPng(frame.miniPopup()->mainWindow(), QStringLiteral("settings-window-equalizer-name-notice"));
                   EXPECT_EQ(frame.addCustomEqNoticeLabel()->text(), ZQSettingsWindowDevice::forbiddenCharactersNotice());
                   EXPECT_FALSE(frame.eqEditNameText()->isVisible());
                   EXPECT_FALSE(frame.eqEditNameDoneButton()->isVisible());
                   QTest::mouseClick(frame.addCustomEqNoticeYesButton(), Qt::LeftButton);
                   EXPECT_TRUE(frame.eqEditNameText()->isVisible());
                   EXPECT_EQ(frame.eqEditNameText()->text(), QStringLiteral("a.b"));
                   // A plain name with blanks, taken as typed.
                   frame.eqEditNameText()->setText(QStringLiteral(" Late show "));
                   QTest::mouseClick(frame.eqEditNameDoneButton(), Qt::LeftButton);
                   EXPECT_TRUE(frame.addCustomEqYesButton()->isVisible());
                   EXPECT_EQ(frame.addCustomEqName()->text(), QStringLiteral(" Late show "));
                   EXPECT_EQ(frame.miniPopup()->miniPopupTitle()->text(), qm::localized("HTS_SID_EQUALIZER_SACVE"));
                   QTest::mouseClick(frame.addCustomEqYesButton(), Qt::LeftButton);
               });
    ASSERT_TRUE(waitEq(fake, from, 1));
    // The blank after the comma belongs to the name. Blanks decide whether a name counts as empty,
    // but they are not trimmed from one that is accepted.
    EXPECT_EQ(eqCommands(fake, from), QStringList{"AddCustomEQMode:4, Late show "});
}

// The preset to delete is held by its id while the question is open, not by its row, because a
// list answer can reorder the rows before Yes is pressed.
TEST_F(SettingsWindowEqualizerTest, DeleteYesRemovesThePresetAskedAboutEvenAfterTheListChanged)
{
    const auto speaker = arrive(2);
    givePresets(speaker, {4, 5, 6});
    auto &frame = openOnEqualizer(speaker);
    auto &fake = fakeOf(speaker);
    ASSERT_EQ(frame.eqListTable()->count(), 7);
    const size_t from = fake.requests().size();
    whilePopup([&] { QTest::mouseClick(frame.eqListRowView(5)->eqDeleteButton(), Qt::LeftButton); },
               [&] {
                   ASSERT_TRUE(frame.miniPopup());
                   EXPECT_EQ(frame.noticeText()->text(), QStringLiteral("Equalizer : Mine 5 \n\n")
                                                             + qm::localized("HTS_SID_DELETE_THESE_EQUALIZER_SETTINGS"));
                   EXPECT_EQ(frame.miniPopup()->miniPopupTitle()->text(), qm::localized("HTS_SID_EQUALIZER_DELETE"));
                   // A list answer while the pop-up is up moves id 5 to another row.
                   givePresets(speaker, {4, 6, 5});
                   post(kUIC7BandEQListNotification, speaker);
                   EXPECT_EQ(frame.eqListArraypreset().at(5), QStringLiteral("6"));
                   QTest::mouseClick(frame.deleteEqYesButton(), Qt::LeftButton);
               });
    EXPECT_FALSE(frame.miniPopup());
    ASSERT_TRUE(waitEq(fake, from, 2));
    // The speaker is put on preset 0 before the delete goes out.
    EXPECT_EQ(eqCommands(fake, from), (QStringList{"Set7bandEQMode:0", "DelCustomEQMode:5"}));
    const size_t confirmed = fake.requests().size();
    post(kUICDelCustomEQModeNotification, speaker);
    ASSERT_TRUE(waitEq(fake, confirmed, 1));
    EXPECT_EQ(eqCommands(fake, confirmed), QStringList{"Get7BandEQList:"});

    // A preset that left the list meanwhile is not deleted; No deletes nothing.
    const size_t later = fake.requests().size();
    // The list is still 4, 6, 5, so row 6 is id 5. The answer posted inside drops that id, and Yes
    // then has nothing to delete.
    whilePopup([&] { frame.deleteEqmode(frame.eqListRowView(6)->eqDeleteButton()); },
               [&] {
                   givePresets(speaker, {4, 6});
                   post(kUIC7BandEQListNotification, speaker);
                   QTest::mouseClick(frame.deleteEqYesButton(), Qt::LeftButton);
               });
    whilePopup([&] { frame.deleteEqmode(frame.eqListRowView(4)->eqDeleteButton()); },
               [&] { QTest::mouseClick(frame.deleteEqNoButton(), Qt::LeftButton); });
    // Neither pop-up should send anything, so the queue is pumped once before the check instead of
    // waiting for a command.
    pumpMainQueue();
    EXPECT_TRUE(eqCommands(fake, later).isEmpty()) << eqCommands(fake, later).join(' ').toStdString();
}

// Switching speakers has to replace the presets on show and also stop the page from following the
// previous speaker's notifications.
TEST_F(SettingsWindowEqualizerTest, ANewSpeakerShowsItsOwnPresetsAndOkAsksAgainAndCloses)
{
    const auto first = arrive(2);
    const auto second = arrive(3);
    givePresets(first, {4});
    first->equalizer()->setPresetName(QStringLiteral("Pop"));
    auto &frame = openOnEqualizer(first);
    EXPECT_EQ(frame.eqListArray().size(), 5);
    auto &fake = fakeOf(second);
    // Taken before the click, since selecting the second speaker is what sends its queries.
    const size_t from = fake.requests().size();
    const int row = int(frame.speakersList().indexOf(second));
    // indexOf() gives -1 for a speaker that is not in the list, which would be no valid row to
    // click.
    ASSERT_GE(row, 0);
    QTest::mouseClick(frame.rowView(row)->speakerListFakeButton(), Qt::LeftButton);
    pumpMainQueue();
    // The second speaker has no list: the local entries, never the first one's presets.
    EXPECT_EQ(frame.eqListArray(), (QStringList{"None", "Pop", "Jazz", "Classic"}));
    ASSERT_TRUE(waitEq(fake, from, 2));
    EXPECT_EQ(eqCommands(fake, from), (QStringList{"GetCurrentEQMode:", "Get7BandEQList:"}));
    // The first speaker's notifications are no longer heard.
    first->equalizer()->setPresetName(QStringLiteral("Jazz"));
    post(kUICCurrentEQModeNotification, first);
    EXPECT_NE(frame.eqListTextField()->text(), QStringLiteral("Jazz"));

    const size_t before = fake.requests().size();
    // OK closes the window and still sends both queries, so the commands are awaited after the
    // window is hidden.
    QTest::mouseClick(frame.equalizedOkButton(), Qt::LeftButton);
    pumpMainQueue();
    EXPECT_FALSE(frame.settingsWindow()->isVisible());
    ASSERT_TRUE(waitEq(fake, before, 2));
    EXPECT_EQ(eqCommands(fake, before), (QStringList{"GetCurrentEQMode:", "Get7BandEQList:"}));
}

TEST_F(SettingsWindowEqualizerTest, RenderedWithTheDropDownOpen)
{
    const auto speaker = arrive(2);
    givePresets(speaker, {4, 5});
    speaker->equalizer()->setPresetName(QStringLiteral("Mine 5"));
    // The seven values all differ and include negative ones and a zero, so two swapped sliders or
    // a lost sign would show in the comparison at the end.
    const int bands[] = {3, 1, 0, -2, -4, 2, 5};
    auto eq = speaker->equalizer();
    eq->setEq1(bands[0]);
    eq->setEq2(bands[1]);
    eq->setEq3(bands[2]);
    eq->setEq4(bands[3]);
    eq->setEq5(bands[4]);
    eq->setEq6(bands[5]);
    eq->setEq7(bands[6]);
    auto &frame = openOnEqualizer(speaker);
    renderToPng(frame.settingsWindow(), QStringLiteral("settings-window-equalizer-bands"));
    frame.eqListTableShowHide();
    pumpMainQueue();
    const QImage image = renderImage(frame.settingsWindow());
    renderToPng(frame.settingsWindow(), QStringLiteral("settings-window-equalizer"));
    // The drop-down's rows lie over the page: the built-in "Normal" row in its dark ground.
    ZQSettingsEqListCell *row = frame.eqListRowView(0);
    ASSERT_TRUE(row && row->isVisible());
    EXPECT_EQ(row->eqName()->text(), QStringLiteral("Normal"));
    // The point lies 4 pixels from the right edge at half the row's height, mapped into the window
    // because the image shows the whole window. A built-in row shows no delete button that could
    // cover it.
    const QPoint inside = row->mapTo(frame.settingsWindow(), QPoint(row->width() - 4, row->height() / 2));
    EXPECT_EQ(image.pixelColor(inside).red(), 52) << image.pixelColor(inside).name().toStdString();
    // Bands count from 1 and the array from 0: slider 5 is compared with bands[4], which is -4.
    for (int band = 1; band <= 7; ++band)
        EXPECT_EQ(frame.deviceEqSlider(band)->floatValue(), float(bands[band - 1]));
}

// The players' Equalizer buttons open the real settings window on this page.
class SettingsWindowPlayerEqualizerTest : public PlayerSpeakersTest
{
protected:
    void SetUp() override
    {
        PlayerSpeakersTest::SetUp();
        // The classes are registered before the players manager receives the registry's address,
        // so they are there whenever a player asks for its settings window.
        registerShellClasses(classes);
        speaker = arrive(2);
        select(speaker);
        speaker->setConnectionSource(std::make_shared<ZQWifiSpeakerSource>());
        players = std::make_unique<ZQPlayersManager>(&classes);
    }
    void TearDown() override
    {
        // The players go first, while the speakers and the rest of the base fixture still exist.
        players.reset();
        PlayerSpeakersTest::TearDown();
    }
    // The window shows the equaliser page of the selected speaker.
    void expectEqualizerShown(ZQShellComponent *window)
    {
        auto *settings = dynamic_cast<ZQSettingsWindowDevice *>(window);
        // A fatal failure here leaves this helper but not the test that called it, so callers wrap
        // the call in ASSERT_NO_FATAL_FAILURE to stop before they use the window.
        ASSERT_TRUE(settings);
        EXPECT_EQ(settings->currentPage(), ZQSettingsPages::kEqualizer);
        EXPECT_EQ(settings->windowTitle()->text(), QStringLiteral("Equalizer"));
        EXPECT_TRUE(settings->settingsWindow()->isVisible());
        EXPECT_TRUE(settings->selectedSpeaker()->isEqualToSpeaker(*speaker));
    }

    // Declared before `players`, which holds a pointer to it; members are destroyed in reverse
    // order, so the registry outlives the manager.
    ZQShellClassRegistry classes;
    std::shared_ptr<ZQSpeaker> speaker;
    std::unique_ptr<ZQPlayersManager> players;
};

TEST_F(SettingsWindowPlayerEqualizerTest, ThePlayersEqualizerButtonOpensThePage)
{
    // With no source the manager hands out the default player.
    auto *player = dynamic_cast<ZQDefaultPlayerViewController *>(players->playerForSource(nullptr));
    ASSERT_TRUE(player);
    pumpMainQueue();
    player->Equalizer();
    pumpMainQueue();
    ASSERT_NO_FATAL_FAILURE(expectEqualizerShown(player->settingsWindowDevice()));
    // Closed here so that the window does not stay open into the fixture's teardown.
    player->settingsWindowDevice()->view()->close();
    pumpMainQueue();
}

// The TuneIn player's equaliser item shows the page without a modal session, and keeps the
// window for the next time.
TEST_F(SettingsWindowPlayerEqualizerTest, TheTuneInPlayersEqualizerItemShowsThePageWithoutASession)
{
    auto source = ZQSourceFactory::sharedInstance().generateCPMSourceForID(ZQSourceIDTuneIn, ZQSourceNameTuneIn);
    source->setSpeaker(speaker);
    auto *player = dynamic_cast<ZQTuneInPlayerViewController *>(players->playerForSource(source));
    ASSERT_TRUE(player);
    pumpMainQueue();
    // The second round opens the page again after the window was closed, which shows that the kept
    // window can be used once more.
    for (int opening = 0; opening < 2; ++opening) {
        SCOPED_TRACE(opening);
        player->equalizerItem()->click();
        pumpMainQueue();
        ZQShellComponent *window = player->tuneInSettingsWindow();
        ASSERT_NO_FATAL_FAILURE(expectEqualizerShown(window));
        EXPECT_EQ(window->view()->windowModality(), Qt::NonModal);
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        window->view()->close();
        pumpMainQueue();
        // Compares the pointer after closing, so close() must neither destroy the window nor make
        // the player drop it.
        EXPECT_EQ(player->tuneInSettingsWindow(), window) << "kept for the next use";
    }
}

} // namespace
} // namespace qm::test
