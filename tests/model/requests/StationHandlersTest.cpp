// Presets and stations: the preset lists split by kind into the TuneIn source (and the radio
// information asked each time), Rdio's plain source keeping none, Pandora's genre levels, station
// details, and the item change announced before a failed station creation.

#include "HandlerFixtures.h"

#include "model/content/ZQMixedMusicItem.h"
#include "model/sources/ZQServiceCPMSources.h"
#include "support/NotificationRecorder.h"

using qm::test::cpmAnswer;
using qm::test::NotificationRecorder;
using qm::test::runAnswer;
using qm::test::runQueuedAnswer;

namespace {

// The two casts give null when the registered source is of another class, so a test that must not
// go on without its source asserts the pointer before using it.
class StationHandlers : public qm::test::ServiceHandlersTest
{
protected:
    std::shared_ptr<ZQBrowsingCPMSource> tuneIn() const
    {
        return std::dynamic_pointer_cast<ZQBrowsingCPMSource>(source(ZQSourceIDTuneIn));
    }
    std::shared_ptr<ZQPandoraCPMSource> pandora() const
    {
        return std::dynamic_pointer_cast<ZQPandoraCPMSource>(source(ZQSourceIDPandora));
    }
    // The result is compared as a whole list, so a test checks the order of the posts and the
    // absence of extra ones, not merely that a name occurs.
    QStringList posted(const NotificationRecorder &recorder) const { return qm::test::postedFor(recorder, speaker.get()); }

    // The kind also becomes part of the content id, so presets of different kinds differ in more
    // than their title. The title goes in unescaped and must already be valid markup. Description
    // and thumbnail both carry an escaped ampersand, which shows below that only the description
    // is decoded.
    static QString preset(const QString &kind, const QString &title)
    {
        return "<preset><kind>" + kind + "</kind><title>" + title + "</title><description>Desc &amp; more</description>"
               "<thumbnail>http://x/a.png?b&amp;c</thumbnail><contentid>c-" + kind + "</contentid><mediaid>m</mediaid></preset>";
    }
};

} // namespace

TEST_F(StationHandlers, PresetListSplitsByKindAndAsksForTheRadioInformation)
{
    ASSERT_TRUE(tuneIn());
    // Any value but 0 will do here: the answer has to bring the root back to 0, and that would not
    // show if it started there.
    tuneIn()->setRootElement(3);
    // With an empty name list the recorder is not limited to chosen notifications, so an
    // unexpected post makes the list comparisons fail.
    NotificationRecorder recorder({});
    // The kind is matched with its case: "speaker" goes to the speaker presets, while "Speaker"
    // and the empty kind both go to the favourites. The element that is not a preset is passed
    // over, so three presets give one speaker entry and two favourites.
    runAnswer(cpmAnswer("PresetList", "ok",
                        "<presetlisttype>all</presetlisttype><presetlist>" + preset("speaker", "Jazz\nFM") + "<other/>"
                            + preset("Speaker", "Two") + preset("", "Three") + "</presetlist>"),
              speaker);
    const auto source = tuneIn();
    ASSERT_EQ(source->speakerPresets().size(), 1);
    ASSERT_EQ(source->myFavoritesPresets().size(), 2);
    const auto first = std::dynamic_pointer_cast<ZQTuneInPresetItem>(source->speakerPresets()[0]);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->presetType(), 1);
    // A line break inside a title is removed, not turned into a space: "Jazz", break, "FM" becomes
    // "JazzFM".
    EXPECT_EQ(first->title(), "JazzFM");
    EXPECT_EQ(first->artist(), "Desc & more");
    // The thumbnail address keeps its "&amp;" as received, unlike the description just above.
    // Decoding it in the handler would change what users of this field get.
    EXPECT_EQ(first->albumThumbnailResource(), "http://x/a.png?b&amp;c");
    EXPECT_EQ(first->cpname(), source->name());
    EXPECT_EQ(qm::test::titles(source->myFavoritesPresets()), (QStringList{"Two", "Three"}));
    EXPECT_EQ(std::dynamic_pointer_cast<ZQTuneInPresetItem>(source->myFavoritesPresets()[0])->presetType(), 0);
    EXPECT_EQ(source->rootElement(), 0);
    // One request follows the whole list, however many presets it held.
    EXPECT_EQ(speaker->sentNames(), QStringList{"GetRadioInfo"});
    ASSERT_EQ(posted(recorder), QStringList{kCPMPresetListNotification});
    EXPECT_EQ(recorder.records().front().userInfo, (QVariantMap{{kZQCPMTuneInPresetListTypeMessageKey, QString("all")}}));

    // Without a list both lists are emptied and the radio information is still asked.
    speaker->clearSent();
    recorder.clear();
    runAnswer(cpmAnswer("PresetList", "ok", ""), speaker);
    EXPECT_TRUE(source->speakerPresets().isEmpty());
    EXPECT_TRUE(source->myFavoritesPresets().isEmpty());
    EXPECT_EQ(speaker->sentNames(), QStringList{"GetRadioInfo"});
    // A missing list type is still announced: the key stays in the user info with an empty text,
    // so observers find the same shape of message either way.
    EXPECT_EQ(recorder.records().front().userInfo, (QVariantMap{{kZQCPMTuneInPresetListTypeMessageKey, QString("")}}));
}

TEST_F(StationHandlers, RefusedPresetListKeepsTheListsAndResetsTheRoot)
{
    // One preset is stored first, so that a kept list can be told from an emptied one. This runs
    // before the recorder exists, which keeps its notification out of the comparison below.
    runAnswer(cpmAnswer("PresetList", "ok", "<presetlist>" + preset("speaker", "One") + "</presetlist>"), speaker);
    tuneIn()->setRootElement(2);
    NotificationRecorder recorder({});
    // The refusal must touch the root element but not the lists. Its message is decoded from "No
    // &amp; no" to "No & no", and the error code is passed on as text, not as a number.
    runAnswer(cpmAnswer("PresetList", "ng", "<errmessage>No &amp; no</errmessage><errcode>7</errcode>"), speaker);
    EXPECT_EQ(tuneIn()->rootElement(), 0);
    EXPECT_EQ(tuneIn()->speakerPresets().size(), 1);
    ASSERT_EQ(posted(recorder), QStringList{kCPMPresetListErrorNotification});
    EXPECT_EQ(recorder.records().front().userInfo,
              (QVariantMap{{kZQErrorMessageKey, QString("No & no")}, {kZQErrorCodeKey, QString("7")}}));
}

TEST_F(StationHandlers, RdioPresetsAreAnnouncedButItsPlainSourceKeepsNone)
{
    const auto rdio = source(ZQSourceIDRdio);
    ASSERT_TRUE(rdio);
    // The source is not a browsing one, so it offers no preset lists to fill; the handler has to
    // cope with the failed cast and still announce the answer.
    EXPECT_FALSE(std::dynamic_pointer_cast<ZQBrowsingCPMSource>(rdio));
    // Taken before the answer so that the later comparison shows the Rdio preset did not land in
    // TuneIn's list by mistake.
    const auto tuneInBefore = tuneIn()->speakerPresets();
    NotificationRecorder recorder({});
    runAnswer(cpmAnswer("RdioPresetList", "ok", "<presetlist>" + preset("speaker", "R") + "</presetlist>"), speaker);
    // Success has a notification name of its own, whereas the refusal further down shares the
    // error name with the TuneIn preset list.
    EXPECT_EQ(posted(recorder), QStringList{"CPMRdioPresetListNotification"});
    EXPECT_EQ(tuneIn()->speakerPresets(), tuneInBefore);
    EXPECT_EQ(speaker->sentNames(), QStringList{"GetRadioInfo"});
    recorder.clear();
    runAnswer(cpmAnswer("RdioPresetList", "ng", "<errmessage>x</errmessage>"), speaker);
    EXPECT_EQ(posted(recorder), QStringList{kCPMPresetListErrorNotification});
}

TEST_F(StationHandlers, GenreStationsSetPandorasLevel)
{
    struct Case
    {
        QString category;
        QString isroot; // null: no attribute
        int rootElement;
    };
    // The level depends on both the category and the root flag. "Search" gives 2 as root and 1
    // otherwise, "Pandora" gives 0 as root and 1 otherwise, and another category such as "Rock"
    // gives 1 even when flagged as root.
    const Case cases[] = {
        {"Search", "1", 2}, {"Search", "0", 1}, {"Pandora", "1", 0}, {"Pandora", QString(), 1}, {"Rock", "1", 1},
    };
    ASSERT_TRUE(pandora());
    for (const Case &c : cases) {
        // A null text leaves the attribute out altogether, which is a different input from
        // isroot="0" although both lead to level 1.
        const QString attribute = c.isroot.isNull() ? QString() : " isroot=\"" + c.isroot + "\"";
        NotificationRecorder recorder({});
        runQueuedAnswer(cpmAnswer("GenreStations", "ok",
                                  "<category" + attribute + ">" + c.category + "</category><menulist>"
                                  "<menuitem><title>Blues\n&amp; Soul</title><contentid>g1</contentid></menuitem>"
                                  "<menuitem><title>Jazz</title><contentid>g2</contentid></menuitem></menulist>"),
                        speaker);
        EXPECT_EQ(pandora()->rootElement(), c.rootElement) << c.category.toStdString() << c.isroot.toStdString();
        // Only "1" counts as root; "0" and a missing attribute both read as false.
        EXPECT_EQ(pandora()->isCategoryRoot(), c.isroot == "1");
        EXPECT_EQ(pandora()->categoryName(), c.category);
        // The size stays 2 on every pass, which shows that each answer replaces the previous list.
        // Appending would give 4 on the second pass.
        ASSERT_EQ(pandora()->currentRadioList().size(), 2);
        // The break was the only thing between "Blues" and the ampersand, so once it is removed no
        // space remains there.
        EXPECT_EQ(pandora()->currentRadioList()[0]->title(), "Blues& Soul");
        EXPECT_EQ(pandora()->currentRadioList()[1]->contentId(), "g2");
        // The answer names no type for its entries; the handler supplies this one itself.
        EXPECT_EQ(pandora()->currentRadioList()[1]->type(), "container");
        EXPECT_EQ(posted(recorder), QStringList{kCPMGenreStationsNotification});
    }
}

TEST_F(StationHandlers, RefusedGenreStationsPostOnlyWithACategory)
{
    // Both values are chosen to differ from what the second refusal sets, so keeping and changing
    // them can be told apart.
    pandora()->setCategoryName("Before");
    pandora()->setRootElement(0);
    NotificationRecorder recorder({});
    // Without a category the refusal is dropped silently: nothing is posted and the name stays
    // "Before".
    runQueuedAnswer(cpmAnswer("GenreStations", "ng", "<errmessage>no</errmessage>"), speaker);
    EXPECT_TRUE(posted(recorder).isEmpty());
    EXPECT_EQ(pandora()->categoryName(), "Before");
    runQueuedAnswer(cpmAnswer("GenreStations", "ng", "<category>Rock &amp;\nRoll</category><errmessage>no</errmessage>"),
                    speaker);
    // The recorder has been running since before the first refusal, so a single entry also
    // confirms that the first one posted nothing.
    EXPECT_EQ(posted(recorder), QStringList{kCPMGenreStationsErrorNotification});
    EXPECT_EQ(pandora()->categoryName(), "Rock &Roll");
    // A refused category still becomes the current one, at the level 1 that an ordinary category
    // gets when it succeeds.
    EXPECT_EQ(pandora()->rootElement(), 1);
}

TEST_F(StationHandlers, StationDataCarriesTheStationOrTheFailure)
{
    NotificationRecorder recorder({kCPMStationDataNotification});
    runAnswer(cpmAnswer("StationData", "ok",
                        "<title>A &amp; B</title><description>d</description><thumbnail>t</thumbnail>"
                        "<stationurl>http://s/?a=1&amp;b=2</stationurl>"),
              speaker);
    ASSERT_EQ(recorder.count(), 1);
    QVariantMap info = recorder.records()[0].userInfo;
    EXPECT_EQ(info.value(kZQResponseDataStatusKey).toString(), kZQResponseDataStatusOk);
    // The conversion gives null if the map holds another type or no station at all, hence the
    // assertion before the pointer is used.
    const auto station = info.value(kZQResponseAlarmStationKey).value<std::shared_ptr<ZQStation>>();
    ASSERT_TRUE(station);
    EXPECT_EQ(station->title(), "A & B");
    // The station address is decoded here, in contrast to the preset thumbnail, which stays
    // escaped.
    EXPECT_EQ(station->stationURL(), "http://s/?a=1&b=2");

    runAnswer(cpmAnswer("StationData", "ng", ""), speaker);
    ASSERT_EQ(recorder.count(), 2);
    // The whole map is compared, so a failure may carry nothing but its status; a station left in
    // it would fail the test.
    EXPECT_EQ(recorder.records()[1].userInfo,
              (QVariantMap{{kZQResponseDataStatusKey, QString(kZQResponseDataStatusFail)}}));
}

TEST_F(StationHandlers, SavePresetClearsTheFeedbackOnlyWhileAnItemPlays)
{
    NotificationRecorder recorder({});
    // No music item is set yet, so the handler has to get through the feedback step without one
    // and still post its notification.
    runAnswer(cpmAnswer("SavePreset", "ok", ""), speaker);
    EXPECT_EQ(posted(recorder), QStringList{"CPMSavePresetNotification"});
    auto item = std::make_shared<ZQMusicItem>();
    // A status other than 0 is needed to make the clearing visible.
    item->setFeedbackStatus(2);
    speaker->mixedMusicItem()->setMusicItem(item);
    runAnswer(cpmAnswer("SavePreset", "ok", ""), speaker);
    EXPECT_EQ(item->feedbackStatus(), 0);
    runAnswer(cpmAnswer("SavePreset", "ng", "<errmessage>full</errmessage>"), speaker);
    // The recorder has collected posts since the start of the test, so only the newest one is
    // looked at.
    EXPECT_EQ(posted(recorder).last(), kCPMSavePresetErrorNotification);
}

TEST_F(StationHandlers, StationCreationAndDeletion)
{
    struct Case
    {
        const char *method;
        const char *result;
        QStringList posts;
        QVariantMap lastInfo;
    };
    const QVariantMap message{{kZQErrorMessageKey, QString("No <way>")}};
    // Each answer in the table carries code 42, but only a refused CreateStationStatus passes it
    // on. The other two refusals report the message alone, so the maps must be kept apart.
    QVariantMap messageAndCode = message;
    messageAndCode.insert(kZQErrorCodeKey, QString("42"));
    // A failed creation announces the item change first and the error second, and the order is
    // part of the comparison. A failed deletion posts only the error. Successful rows receive the
    // same error elements and must ignore them, hence their empty user info.
    const Case cases[] = {
        {"CreateStationStatus", "ng", {kMusicItemDidChangeNotification, kCPMCreateStationStatusErrorNotification}, messageAndCode},
        {"TidalCreateStation", "ng", {kMusicItemDidChangeNotification, kCPMCreateStationStatusErrorNotification}, message},
        {"DeleteStationStatus", "ng", {kCPMDeleteStationStatusErrorNotification}, message},
        {"CreateStationStatus", "ok", {kCPMCreateStationStatusNotification}, {}},
        {"TidalCreateStation", "ok", {"CPMTidalCreateStationNotification"}, {}},
        {"DeleteStationStatus", "ok", {kCPMDeleteStationStatusNotification}, {}},
    };
    for (const Case &c : cases) {
        NotificationRecorder recorder({});
        runAnswer(cpmAnswer(c.method, c.result, "<errmessage>No &lt;way&gt;</errmessage><errcode>42</errcode>"), speaker);
        // This has to stop the test on a mismatch: the lines below read the first and last record,
        // which must exist.
        ASSERT_EQ(posted(recorder), c.posts) << c.method << c.result;
        EXPECT_EQ(recorder.records().back().userInfo, c.lastInfo) << c.method << c.result;
        // Two posts occur only for the failed creations; the first of them is the item change,
        // which carries no details.
        if (c.posts.size() == 2) {
            EXPECT_TRUE(recorder.records().front().userInfo.isEmpty());
        }
    }
}
