// The name page over fake speakers: 64 bytes of UTF-8 typed and sent as typed, the next character
// refused, blanks refused with their toast, a surround set renamed through its group name, a
// refusal's toast, another speaker's answer leaving the typing alone, and the presets.

#include "SettingsWindowFixtures.h"

#include "model/ZQRequestConstants.h"
#include "platform/NotificationCenter.h"
#include "platform/Resources.h"
#include "support/FakeClock.h"
#include "ui/widgets/ZQDimViewController.h"
#include "ui/widgets/ZQCommonButton.h"
#include "ui/widgets/ZQScrollingTextView.h"
#include "ui/widgets/ZQWindow.h"

#include <QLineEdit>
#include <QListWidget>
#include <QtTest/QTest>

#include <chrono>

namespace qm::test {
namespace {

// A speaker has to arrive before the page is opened here, and a test that cares which one is
// renamed selects it first. Answers are then posted by hand, so a test decides when the page hears
// one and what it says.
class SettingsWindowNameTest : public SettingsWindowTest
{
protected:
    // The window is shown before the name page is chosen, and the queue is drained last, so that
    // work the page put off has run before a test reads its widgets.
    ZQSettingsWindowDevice &openName()
    {
        auto &frame = open();
        frame.settingsWindow()->show();
        frame.showEditNameDeviceSettings();
        pumpMainQueue();
        return frame;
    }
    // The speaker travels as a shared_ptr<void>, which carries no type, so it must be posted as a
    // pointer to ZQSpeaker itself. Pumping here lets a test check the page on the very next line.
    static void post(const QString &name, const std::shared_ptr<ZQSpeaker> &speaker, const QVariantMap &info = {})
    {
        NotificationCenter::defaultCenter().post(name, std::static_pointer_cast<void>(speaker), info);
        pumpMainQueue();
    }
    // Types `text` key by key, as a keyboard would (QTest::keyClicks only sends Latin-1).
    static void typeInto(QLineEdit *field, const QString &text)
    {
        // One key event goes out per UTF-16 unit, so a character made of a surrogate pair would
        // arrive as two keys. The texts typed in these tests have one unit per character.
        for (QChar c : text)
            QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
    // The values of the latest command only. An empty list can mean that nothing was sent, so the
    // tests wait for the command before they compare.
    static QStringList sentValues(const FakeSpeaker &fake, const std::string &name)
    {
        const auto sent = commands(fake, name);
        return sent.isEmpty() ? QStringList() : sent.last().values;
    }
};

TEST_F(SettingsWindowNameTest, SixtyFourBytesAreSentAsTypedAndTheNextCharacterIsRefused)
{
    const auto speaker = arrive(2);
    select(speaker);
    auto &frame = openName();
    QLineEdit *field = frame.editNameSpeakerText();
    EXPECT_EQ(field->text(), QStringLiteral("Room 2"));
    EXPECT_FALSE(frame.editNameSaveButton()->isEnabled());
    EXPECT_EQ(frame.windowTitle()->text(), qm::localized("COM_SID_EDIT_NAME_KR_EDIT_NAME"));

    // Typed keys go in at the cursor, so without this they would join the loaded name.
    field->clear();
    // A euro sign takes three bytes in UTF-8: 21 of them make 63, and the "a" makes 64. That is
    // only 22 characters, so a limit counted in characters instead of bytes would not stop the
    // next key.
    const QString typed = QString(21, QChar(0x20AC)) + QStringLiteral("a");
    ASSERT_EQ(typed.toUtf8().size(), 64);
    typeInto(field, typed);
    EXPECT_EQ(field->text(), typed);
    EXPECT_TRUE(frame.editNameSaveButton()->isEnabled());
    typeInto(field, QStringLiteral("b"));
    EXPECT_EQ(field->text(), typed) << "the 65th byte is refused";

    QTest::mouseClick(frame.editNameSaveButton(), Qt::LeftButton);
    ASSERT_TRUE(waitCommands(fakeOf(speaker), "SetSpkName"));
    EXPECT_EQ(sentValues(fakeOf(speaker), "SetSpkName"), QStringList{typed});
    // Once the name is sent Save is disabled again, so a second click cannot send it twice.
    EXPECT_FALSE(frame.editNameSaveButton()->isEnabled());
}

TEST_F(SettingsWindowNameTest, TheLengthToastShowsAtMostOnceInThreeSeconds)
{
    using namespace std::chrono_literals;
    FakeClock clock;
    const auto speaker = arrive(2);
    select(speaker);
    auto &frame = openName();
    // The toasts are looked for under the main window's content view, so the window has to be
    // registered before that view is asked for.
    ZQMiniPopupController::setApplicationMainWindow(frame.settingsWindow());
    QWidget *host = ZQMiniPopupController::mainContentView();
    ASSERT_TRUE(host);
    // Toasts not counted before; each is counted once.
    auto newToasts = [host] {
        int count = 0;
        for (ZQToastPopup *toast : host->findChildren<ZQToastPopup *>()) {
            // The mark sits on the toast itself, so a toast that has gone since the last call does
            // not upset the count, as a difference between two totals would.
            if (toast->objectName() != QLatin1String("counted")) {
                toast->setObjectName(QStringLiteral("counted"));
                ++count;
            }
        }
        return count;
    };
    QLineEdit *field = frame.editNameSpeakerText();
    const QString full = QString(21, QChar(0x20AC)) + QStringLiteral("a");
    field->setText(full);
    // Marks whatever is already on show, so that the counts below start from nothing.
    newToasts();
    typeInto(field, QStringLiteral("x"));
    pumpMainQueue();
    EXPECT_EQ(newToasts(), 1);
    typeInto(field, QStringLiteral("y"));
    pumpMainQueue();
    EXPECT_EQ(newToasts(), 0);
    clock.advance(2900ms);
    pumpMainQueue();
    // This refusal comes at 2.9 s and stays silent. It must not start the three seconds anew
    // either, because "w" at 3.1 s is expected to bring a toast, counted from the one for "x" at 0
    // s.
    typeInto(field, QStringLiteral("z"));
    pumpMainQueue();
    EXPECT_EQ(newToasts(), 0) << "still within 3 s";
    clock.advance(200ms);
    pumpMainQueue();
    typeInto(field, QStringLiteral("w"));
    pumpMainQueue();
    EXPECT_EQ(newToasts(), 1);
    EXPECT_EQ(field->text(), full);
    // The registration is static and would outlast this test, leaving a later one with a pointer
    // to this window.
    ZQMiniPopupController::setApplicationMainWindow(nullptr);
    // The toasts' own ends, before the clock goes.
    clock.advance(10s);
    pumpMainQueue();
}

TEST_F(SettingsWindowNameTest, BlankNamesAreRefusedAndBlanksAroundANameAreKept)
{
    const auto speaker = arrive(2);
    select(speaker);
    auto &frame = openName();
    QLineEdit *field = frame.editNameSpeakerText();
    field->clear();
    typeInto(field, QStringLiteral("   "));
    // Called directly instead of through the button, so the blank check is reached whatever state
    // the button is in.
    frame.editNameSave();
    EXPECT_TRUE(toastsOn(frame.deviceDetailsEdit()).contains(qm::localized("Speaker name can't be empty.")));
    // Compared with the plain words as well, so the test also needs this key to read as itself in
    // the language the tests run in.
    EXPECT_EQ(toastsOn(frame.deviceDetailsEdit()).last(), QStringLiteral("Speaker name can't be empty."));

    field->clear();
    typeInto(field, QStringLiteral(" Den "));
    frame.editNameSave();
    ASSERT_TRUE(waitCommands(fakeOf(speaker), "SetSpkName"));
    // Counted only after the second name has arrived. Had the blank one been sent, it would have
    // come first and made the count two.
    EXPECT_EQ(commands(fakeOf(speaker), "SetSpkName").size(), 1) << "the blank name was never sent";
    EXPECT_EQ(sentValues(fakeOf(speaker), "SetSpkName"), QStringList{QStringLiteral(" Den ")});
}

TEST_F(SettingsWindowNameTest, ASurroundSetIsRenamedThroughItsGroupName)
{
    const auto main = arrive(2);
    const auto sub = arrive(3);
    const auto surround = groupOf(main, {sub});
    makeSurround(surround, {QStringLiteral("FL"), QStringLiteral("FR")});
    main->setGroupMode(2);
    main->setGroupName(QStringLiteral("Cinema"));
    listGroup(surround);
    select(main);
    auto &frame = openName();
    // Two speakers arrived but one row is listed: the set stands as a single entry under its main
    // speaker and shows the group name, not the speaker's own.
    ASSERT_EQ(frame.speakersList().size(), 1);
    EXPECT_EQ(frame.rowView(0)->speakerName()->text(), QStringLiteral("Cinema"));
    EXPECT_EQ(frame.editNameSpeakerText()->text(), QStringLiteral("Cinema"));
    frame.editNameSpeakerText()->setText(QStringLiteral("Theatre"));
    frame.editNameSave();
    ASSERT_TRUE(waitCommands(fakeOf(main), "SetGroupName"));
    EXPECT_EQ(sentValues(fakeOf(main), "SetGroupName"), QStringList{QStringLiteral("Theatre")});
    // The main speaker's own name must stay as it is, so a rename sent by both commands would be
    // wrong.
    EXPECT_TRUE(commands(fakeOf(main), "SetSpkName").isEmpty());

    // A refused group name comes in the same notification as an accepted one and is told apart by
    // its status, while a refused speaker name has a notification of its own.
    post(QString(kUICGroupNameNotification), main, {{QString(kZQResponseDataStatusKey), QString(kZQResponseDataStatusFail)}});
    EXPECT_TRUE(toastsOn(frame.deviceDetailsEdit()).contains(qm::localized("Problem in changing speaker name")));
}

TEST_F(SettingsWindowNameTest, RepliesToastOnlyForTheRenamedSpeakerAndLeaveTheTypingAlone)
{
    const auto speaker = arrive(2);
    const auto other = arrive(3);
    select(speaker);
    auto &frame = openName();
    QLineEdit *field = frame.editNameSpeakerText();

    // Another speaker's name answer while the user types: the list redraws, the field stays.
    field->clear();
    typeInto(field, QStringLiteral("Stud"));
    // The notification carries no name, so the speaker must hold the new one before it is posted;
    // the page reads it from there.
    other->setName(QStringLiteral("Hall"));
    post(QString(kUICSpkNameNotification), other);
    EXPECT_EQ(field->text(), QStringLiteral("Stud"));
    EXPECT_TRUE(toastsOn(frame.deviceDetailsEdit()).isEmpty());
    EXPECT_TRUE(frame.speakersList().contains(other));
    // Looked up after the redraw instead of being kept from before, since a row's place belongs to
    // the list as it stands now.
    const int otherRow = int(frame.speakersList().indexOf(other));
    EXPECT_EQ(frame.rowView(otherRow)->speakerName()->text(), QStringLiteral("Hall"));
    EXPECT_TRUE(frame.selectedSpeaker()->isEqualToSpeaker(*speaker));

    // A refusal from the renamed speaker.
    typeInto(field, QStringLiteral("io"));
    frame.editNameSave();
    // Posted by hand right after the save, so the refusal does not depend on what the fake
    // answers.
    post(QString(kUICSpkNameErrorNotification), speaker, {{QStringLiteral("error"), QStringLiteral("ng")}});
    EXPECT_TRUE(toastsOn(frame.deviceDetailsEdit()).contains(qm::localized("Problem in changing speaker name")));

    // Its success: the field shows the name the speaker took.
    frame.editNameSave();
    speaker->setName(QStringLiteral("Studio"));
    post(QString(kUICSpkNameNotification), speaker);
    EXPECT_EQ(field->text(), QStringLiteral("Studio"));
    EXPECT_TRUE(frame.selectedSpeaker()->isEqualToSpeaker(*speaker));

    // Picking another speaker fills the field with its name.
    QTest::mouseClick(frame.rowView(int(frame.speakersList().indexOf(other)))->speakerListFakeButton(), Qt::LeftButton);
    pumpMainQueue();
    EXPECT_EQ(field->text(), QStringLiteral("Hall"));
}

TEST_F(SettingsWindowNameTest, PresetsFillTheFieldWithoutEnablingSave)
{
    arrive(2);
    auto &frame = openName();
    ASSERT_EQ(frame.editNameList()->count(), 9);
    // Built from the keys in their own order, so the comparison covers the order of the presets as
    // well as their words.
    QStringList expected;
    for (const QString &key : ZQSettingsWindowDevice::speakerNamePresetKeys())
        expected << qm::localized(key);
    EXPECT_EQ(frame.speakerNamePresets(), expected);
    EXPECT_EQ(ZQSettingsWindowDevice::speakerNamePresetKeys().last(), QStringLiteral("COM_SID_TRANS_KITCHEN"));
    // Nine presets fill rows 0 to 8, so row 8 is the last one, the kitchen.
    frame.editNameList()->setCurrentRow(8);
    // Takes no argument and works from the current row, so the row has to be set first.
    frame.setStringValueForEditNameSpeakerText();
    EXPECT_EQ(frame.editNameSpeakerText()->text(), qm::localized("COM_SID_TRANS_KITCHEN"));
    EXPECT_FALSE(frame.editNameSaveButton()->isEnabled());
    frame.editNameClearText();
    EXPECT_TRUE(frame.editNameSpeakerText()->text().isEmpty());
}

TEST(SettingsWindowNameCut, LongNamesLoseWholeCharacters)
{
    const QString emoji = QString::fromUtf8("\xF0\x9F\x8E\xB5"); // four bytes, a surrogate pair
    struct Case
    {
        QString text;
        int bytes;
        QString expected;
    };
    // 60 letters and the four-byte emoji make exactly 64 and stay whole. With 61 letters the sum
    // is 65, so the emoji goes entirely and 61 bytes remain. 22 euro signs are 66 bytes, and 21 of
    // them leave one byte unused at 63. An empty text stays empty.
    const Case cases[] = {
        {QString(60, QLatin1Char('a')) + emoji, 64, QString(60, QLatin1Char('a')) + emoji},
        {QString(61, QLatin1Char('a')) + emoji, 64, QString(61, QLatin1Char('a'))},
        {QString(22, QChar(0x20AC)), 64, QString(21, QChar(0x20AC))},
        {QString(), 64, QString()},
    };
    for (const Case &c : cases) {
        const QString cut = ZQSettingsWindowDevice::fittingUtf8(c.text, c.bytes);
        EXPECT_EQ(cut, c.expected);
        EXPECT_LE(cut.toUtf8().size(), c.bytes);
        // A high surrogate at the end would mean the cut fell inside a pair. The empty test comes
        // first because back() needs at least one character.
        EXPECT_FALSE(!cut.isEmpty() && cut.back().isHighSurrogate());
    }
}

} // namespace
} // namespace qm::test
