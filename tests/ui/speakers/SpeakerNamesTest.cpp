// The room-name presets: icon numbers, the two look-ups, the drop-down's choices, the pictures.

#include "SpeakerViewsFixtures.h"

#include "model/ZQRequestConstants.h"
#include "model/speaker/ZQDefaultSpeakerName.h"
#include "platform/Resources.h"
#include "support/ui/RenderToPng.h"
#include "ui/platform/Images.h"
#include "ui/speakers/ZQSpeakerNamesController.h"

#include <QListWidget>

using namespace qm::test;

namespace {

// Checks how a speaker's name becomes a picture: through icon numbers, through an exact look-up on
// the class, and through a look-up on a controller's own rows that ignores case. The expected
// names come from qm::localized, so the cases are not tied to one language's text. RecordingChoice
// collects the names the drop-down reports, which lets a test count the calls as well as compare
// them. The last two tests follow the presets outwards, into a fake speaker's name answer and into
// the image resources.
class RecordingChoice : public ZQSpeakerNamesControllerDelegate
{
public:
    void speakerNameDidSelect(const QString &name) override { names.append(name); }
    QStringList names;
};

class SpeakerNamesTest : public SpeakerViewsTest
{
};

TEST_F(SpeakerNamesTest, IconNumbersIgnoreCaseAndAnyOtherNameIsNine)
{
    const struct
    {
        const char *key;
        int number;
    } rows[] = {{"HTS_SID_LIVING_ROOM", 0}, {"HTS_SID_BEDROOM", 1}, {"HTS_SID_BATHROOM", 2}, {"HTS_SID_ROMM", 3},
                {"HTS_SID_SMAL_ROMM", 4},   {"COM_SID_TRANS_KITCHEN", 5}, {"HTS_LIBRARY", 6}, {"HTS_SID_HOME", 7},
                {"HTS_SID_OFFICE", 8},      {"COM_SID_SPEAKER", 9}};
    for (const auto &row : rows) {
        // EXPECT rather than ASSERT lets the remaining rows run after a mismatch, and the printed
        // key tells which preset failed.
        EXPECT_EQ(ZQSpeakerNamesController::iconNumberByName(qm::localized(row.key)), row.number) << row.key;
        EXPECT_EQ(ZQSpeakerNamesController::iconNumberByName(qm::localized(row.key).toUpper()), row.number) << row.key;
    }
    // 9 is both the number of COM_SID_SPEAKER and the answer when nothing matches, so 9 alone does
    // not tell a caller that the name was a preset. A null name takes the same fallback.
    EXPECT_EQ(ZQSpeakerNamesController::iconNumberByName(QStringLiteral("Garage")), 9);
    EXPECT_EQ(ZQSpeakerNamesController::iconNumberByName(QString()), 9);

    const auto presets = ZQSpeakerNamesController::defaultSpeakerNamesList();
    // ASSERT, because the indexes 3, 4 and 9 below would run past the end of a shorter list.
    ASSERT_EQ(presets.size(), 10);
    // Two entries share one picture, so an image name does not identify a preset.
    EXPECT_EQ(presets[3]->normalImageName(), presets[4]->normalImageName());
    EXPECT_EQ(presets[9]->normalImageName(), QStringLiteral("speakers_icon_seaker_02_nor"));
    EXPECT_EQ(ZQSpeakerNamesController::defaultImageNameFromName(QStringLiteral("Garage"))->normalImageName(),
              QStringLiteral("speakers_icon_seaker_02_nor"));
}

TEST_F(SpeakerNamesTest, TheClassLookUpIsExactAndTheRowsLookUpIgnoresCase)
{
    const QString kitchen = qm::localized("COM_SID_TRANS_KITCHEN");
    EXPECT_EQ(ZQSpeakerNamesController::defaultImageNameFromName(kitchen)->normalImageName(),
              QStringLiteral("speakers_icon_kitchen_02_nor"));
    // The upper-case kitchen misses here and gets the picture that "Garage" gets, while the same
    // text finds the kitchen through the controller below.
    EXPECT_EQ(ZQSpeakerNamesController::defaultImageNameFromName(kitchen.toUpper())->normalImageName(),
              QStringLiteral("speakers_icon_seaker_02_nor"));
    ZQSpeakerNamesController controller;
    const auto found = controller.defaultImageNameFromNameIgnoringCase(kitchen.toUpper());
    EXPECT_EQ(found->normalImageName(), QStringLiteral("speakers_icon_kitchen_02_nor"));
    EXPECT_EQ(found->selectedImageName(), QStringLiteral("speakers_icon_kitchen_02_sel"));
    // A name without a preset comes back as an entry carrying the name that was asked for, not as
    // null.
    EXPECT_EQ(controller.defaultImageNameFromNameIgnoringCase(QStringLiteral("Garage"))->name(), QStringLiteral("Garage"));
}

TEST_F(SpeakerNamesTest, OnlyAChangeOfChoiceCallsTheDelegateAndEachShowingClearsIt)
{
    QWidget host;
    host.resize(300, 300);
    ZQSpeakerNamesController controller;
    RecordingChoice choice;
    controller.showInView(&host, QRect(10, 40, 180, 100), &choice);
    EXPECT_EQ(controller.view()->geometry(), QRect(10, 40, 180, 100));
    EXPECT_FALSE(controller.isMouseOver());
    ASSERT_EQ(controller.tableView()->count(), 10);
    EXPECT_EQ(controller.tableView()->item(0)->sizeHint().height(), 20);
    controller.tableView()->setCurrentRow(2);
    // The second call sets the row that is already current. That is no change, so one name is
    // recorded for the two calls.
    controller.tableView()->setCurrentRow(2);
    EXPECT_EQ(choice.names, QStringList{qm::localized("HTS_SID_BATHROOM")});
    controller.showInView(&host, QRect(10, 40, 180, 100), &choice);
    // With the old selection gone, choosing row 2 again counts as a change. Were it kept, the
    // delegate would stay silent and the count below would stop at 1.
    EXPECT_TRUE(controller.tableView()->selectedItems().isEmpty());
    controller.tableView()->setCurrentRow(2);
    EXPECT_EQ(choice.names.size(), 2);
    controller.hide();
    EXPECT_TRUE(controller.view()->isHidden());
    // The smaller host still holds the whole list, whose edges lie at 10 + 180 = 190 and 40 + 100
    // = 140, and the rendered picture has less empty space.
    host.resize(200, 160);
    controller.showInView(&host, QRect(10, 40, 180, 100), &choice);
    EXPECT_FALSE(renderToPng(&host, QStringLiteral("speaker-name-presets")).isEmpty());
}

TEST_F(SpeakerNamesTest, ASpeakerNamedAfterAPresetGetsItsPicture)
{
    const auto speaker = arrive(131);
    const std::string living = qm::localized("HTS_SID_LIVING_ROOM").toStdString();
    // The answer is set before the command goes out, so the reply already carries the preset's
    // name.
    fakeOf(speaker).setAnswer("GetSpkName", speakerAnswer("SpkName", "<spkname>" + living + "</spkname>"));
    speaker->performActionWithTemplateAndParams(QString(kUICGetSpkName));
    // The reply arrives through the event loop. The icon is looked at once the name has changed,
    // since before that there is nothing to match with a preset.
    ASSERT_TRUE(pumpUntil([&] { return speaker->name() == QString::fromStdString(living); }));
    EXPECT_FALSE(speaker->nameIcon().isNull());
}

TEST_F(SpeakerNamesTest, EveryImageTheSpeakerViewsNameResolves)
{
    QStringList names = {QStringLiteral("speaker_ic_more_d"), QStringLiteral("speaker_ic_more_s"),
                         QStringLiteral("icon_equalizer"), QStringLiteral("album_default_29x29_01"),
                         QStringLiteral("hover_popup_icon_play"), QStringLiteral("hover_popup_icon_pause"),
                         QStringLiteral("hover_popup_icon_stop"), QStringLiteral("volume_progress_wheel"),
                         QStringLiteral("volume_ic_on_mute"), QStringLiteral("volume_ic_on_volume"),
                         QStringLiteral("volume_ic_off_mute"), QStringLiteral("volume_ic_off_volume")};
    // Three bases with two states give six names, from btn_stop_nor to btn_play_speakers_touch.
    for (const char *base : {"btn_stop", "btn_pause_speakers", "btn_play_speakers"})
        for (const char *state : {"_nor", "_touch"})
            names.append(QString::fromLatin1(base) + QString::fromLatin1(state));
    for (const auto &preset : ZQSpeakerNamesController::defaultSpeakerNamesList()) {
        names.append(preset->normalImageName());
        names.append(preset->selectedImageName());
        // The speaker-name answer reads them as PNG.
        EXPECT_FALSE(qm::Resources::path(QStringLiteral("images"), preset->normalImageName(), QStringLiteral("png")).isEmpty());
    }
    // With ten presets this covers 12 + 6 + 20 = 38 names, and the printed name shows which image
    // is absent.
    for (const QString &name : names)
        EXPECT_FALSE(qm::ui::imageNamed(name).isNull()) << name.toStdString();
}

} // namespace
