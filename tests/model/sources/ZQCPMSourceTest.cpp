/*
 * Checks which command a content source sends, with which values and to which speaker. Two
 * recording speakers stand behind the tests, one bound to the source and one selected in the
 * directory, and a call shows its target by the log in which it appears. Further tests cover the
 * ordering of played items, the binding of a source to a speaker, equality between sources, and
 * the shared input sources with their predefined data.
 */
#include "SourceRecordingSpeaker.h"
#include "model/SpeakerFixtures.h"
#include "model/sources/ZQCPMSource.h"

#include <gtest/gtest.h>

namespace {

using qm::test::SourceRecordingSpeaker;

// Content id and media id get the same text, so the tests using this helper do not show which of
// the two a command took.
std::shared_ptr<ZQMusicItem> itemWithContentId(const QString &contentId)
{
    auto item = std::make_shared<ZQMusicItem>();
    item->setContentId(contentId);
    item->setMediaId(contentId);
    return item;
}

class CPMSourceTest : public ::testing::Test
{
protected:
    // The selection is set to a speaker other than the source's own; with one speaker for both
    // roles a wrongly addressed command would go unnoticed.
    void SetUp() override
    {
        own = std::make_shared<SourceRecordingSpeaker>("127.0.0.2", "Own");
        selected = std::make_shared<SourceRecordingSpeaker>("127.0.0.3", "Selected");
        directory.setSelected(selected);
        source = std::make_shared<ZQCPMSource>("Deezer", "2");
        source->setSpeaker(own);
    }

    // Commands (not the play-pause marks) that reached a speaker.
    static QList<qm::test::SourceSentCommand> commands(const std::shared_ptr<SourceRecordingSpeaker> &speaker)
    {
        QList<qm::test::SourceSentCommand> out;
        for (const auto &c : speaker->sent())
            if (c.name != "<play-pause>")
                out << c;
        return out;
    }

    qm::test::TestDirectory directory;
    std::shared_ptr<SourceRecordingSpeaker> own;
    std::shared_ptr<SourceRecordingSpeaker> selected;
    std::shared_ptr<ZQCPMSource> source;
};

TEST_F(CPMSourceTest, OperationTable)
{
    // Three sub-menus are needed because a row below picks index 2 and expects the id of the last
    // one, not its position.
    source->setSubmenus({ZQCPMSourceSubMenu::subMenuWithName("A", "id-a"), ZQCPMSourceSubMenu::subMenuWithName("B", "id-b"),
                         ZQCPMSourceSubMenu::subMenuWithName("C", "id-c")});
    struct Case
    {
        const char *what;
        std::function<void()> call;
        const char *command;
        QStringList values;
        // Skipping and reading the queue go to the selected speaker even though the source is
        // bound to another one; the other rows go to the bound speaker.
        bool toSelected;
    };
    // Search texts are escaped for XML first and percent-encoded afterwards: "&" becomes "&amp;"
    // and then "%26amp%3B". Other characters are encoded as UTF-8 bytes, so "é" gives "%C3%A9".
    // The recorder undoes only XML escapes, so the percent form stays visible in the expected
    // values.
    const Case cases[] = {
        {"page", [&] { source->getCurrentRadioListFromIndex(40, 40); }, "GetCurrentRadioList", {"40", "40", ""}, false},
        {"open", [&] { source->selectRadioListWithContentId("c<1>", 0, 40); }, "GetSelectRadioList", {"c<1>", "0", "40", ""}, false},
        {"up", [&] { source->selectUpperRadioListFromIndex(0, 0); }, "GetUpperRadioList", {"0", "0", ""}, false},
        {"main", [&] { source->browseMainFromIndex(0, 40); }, "BrowseMain", {"0", "40"}, false},
        {"search &", [&] { source->searchQuery("rock & roll", 0, 0); }, "SearchQuery", {"rock%20%26amp%3B%20roll", "0", "0"}, false},
        {"search /?", [&] { source->searchQuery("a/b?", 0, 40); }, "SearchQuery", {"a%2Fb%3F", "0", "40"}, false},
        {"search utf-8", [&] { source->searchQuery(QString::fromUtf8("é\""), 0, 0); }, "SearchQuery", {"%C3%A9%26quot%3B", "0", "0"}, false},
        {"repeat", [&] { source->setNewRepeatMode("2"); }, "SetRepeatMode", {"2"}, false},
        {"shuffle", [&] { source->setNewShuffleMode("1"); }, "SetToggleShuffle", {"1"}, false},
        {"sub-menus", [&] { source->cpSubMenu(); }, "GetCpSubMenu", {}, false},
        {"sub-menu 2", [&] { source->setSelectCpSubMenuWithIndex(2, 0, 40); }, "SetSelectCpSubMenu", {"id-c", "0", "40"}, false},
        {"previous", [&] { source->setPreviousTrack(); }, "SetPreviousTrack", {}, false},
        {"skip", [&] { source->skipCurrentTrack(); }, "SetSkipCurrentTrack", {}, true},
        {"queue", [&] { source->takePlaylist(); }, "GetCpPlayerPlaylist", {"0", "0"}, true},
        {"playlist track", [&] { source->playCpPlaylistSelectedTrack(itemWithContentId("5")); }, "SetPlayCpPlaylistTrack", {"5"}, false},
    };
    for (const Case &c : cases) {
        // Both logs are emptied, because the check on the other speaker would otherwise see
        // commands from earlier rows.
        own->clear();
        selected->clear();
        c.call();
        const auto target = c.toSelected ? selected : own;
        const auto other = c.toSelected ? own : selected;
        const auto sent = commands(target);
        // Exactly one command is allowed for each call, and the fatal check protects the reads of
        // the first entry below.
        ASSERT_EQ(sent.size(), 1) << c.what;
        EXPECT_EQ(sent[0].name, c.command) << c.what;
        EXPECT_EQ(sent[0].values, c.values) << c.what;
        EXPECT_TRUE(commands(other).isEmpty()) << c.what;
    }
    // Left by the sub-menu row of the table: choosing a sub-menu also remembers its index.
    EXPECT_EQ(source->selectedSubmenuIndex(), 2u);
}

TEST_F(CPMSourceTest, PlayItemSetsStartIndexThenMarksPlaying)
{
    source->playMusicItem(itemWithContentId("7"));
    EXPECT_EQ(own->q_startindex(), 7u);
    const auto sent = own->sent();
    // The play-pause mark must follow the command, so the full log is used here instead of the
    // filtered one.
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent[0].name, "SetPlaySelect");
    EXPECT_EQ(sent[0].values, QStringList{"7"});
    EXPECT_EQ(sent[1].name, "<play-pause>");

    own->clear();
    source->playMusicItem(itemWithContentId("abc"));
    // The index was 7 and clearing the log does not reset it, so 0 shows that an id which is not a
    // number sets the index to zero instead of leaving the old value.
    EXPECT_EQ(own->q_startindex(), 0u);

    // An explicit speaker takes the command, not the source's own.
    own->clear();
    source->playMusicItem(itemWithContentId("3"), selected);
    EXPECT_TRUE(own->sent().isEmpty());
    EXPECT_EQ(selected->q_startindex(), 3u);
}

TEST_F(CPMSourceTest, PlaySelectedSortsNumerically)
{
    // A leftover index that playing a selection has to reset to 0.
    own->setQ_startindex(9);
    source->playSelected({itemWithContentId("10"), itemWithContentId("2"), itemWithContentId("1")});
    EXPECT_EQ(own->q_startindex(), 0u);
    auto sent = commands(own);
    ASSERT_EQ(sent.size(), 1);
    // Sorting as text would give 1, 10, 2. The ids are ordered by number, and all items travel as
    // one parameter.
    EXPECT_EQ(sent[0].values, QStringList{"<item>1</item><item>2</item><item>10</item>"});
    EXPECT_EQ(own->playPauseCount(), 1);

    own->clear();
    // An empty selection is not skipped: the command still goes out, with an empty value.
    source->playSelected({});
    sent = commands(own);
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].values, QStringList{""});
    // A content id carrying markup stays one escaped value.
    EXPECT_EQ(ZQCPMSource::playSelectionMarkup({itemWithContentId("1</item><x>")}), "<item>1&lt;/item&gt;&lt;x&gt;</item>");
}

TEST_F(CPMSourceTest, PlaySelectionOrdersTextIdsByTheirNumbers)
{
    // Ids that are not plain numbers keep a total order: digit runs by value, the rest as text.
    EXPECT_EQ(ZQCPMSource::playSelectionMarkup({itemWithContentId("tr10"), itemWithContentId("tr9"),
                                                itemWithContentId("a2"), itemWithContentId("tr09b")}),
              "<item>a2</item><item>tr9</item><item>tr09b</item><item>tr10</item>");
    EXPECT_EQ(ZQCPMSource::playSelectionMarkup({itemWithContentId("12"), itemWithContentId("9"),
                                                itemWithContentId("100")}),
              "<item>9</item><item>12</item><item>100</item>");
}

TEST_F(CPMSourceTest, OutOfRangeSubMenuIsIgnored)
{
    source->setSubmenus({ZQCPMSourceSubMenu::subMenuWithName("A", "id-a")});
    // With one sub-menu the only valid index is 0. Index 5 must neither send a command nor change
    // the remembered selection.
    source->setSelectCpSubMenuWithIndex(5, 0, 40);
    EXPECT_TRUE(own->sent().isEmpty());
    EXPECT_EQ(source->selectedSubmenuIndex(), 0u);
}

TEST_F(CPMSourceTest, UnboundSourceTakesAndKeepsSelectedSpeaker)
{
    auto unbound = std::make_shared<ZQCPMSource>("Deezer", "2");
    // The fixture has already selected a speaker, so the selection is removed first; otherwise the
    // new source would bind to it at the first question.
    directory.setSelected(nullptr);
    EXPECT_FALSE(unbound->speaker());
    unbound->browseMainFromIndex(0, 40); // sends nothing, no crash
    directory.setSelected(selected);
    EXPECT_EQ(unbound->speaker(), selected);
    directory.setSelected(own);
    // The first speaker found is kept, so a later change of the selection does not move the source
    // to another speaker.
    EXPECT_EQ(unbound->speaker(), selected);
}

TEST_F(CPMSourceTest, Equality)
{
    auto same = std::make_shared<ZQCPMSource>("Deezer", "2");
    // Another object with another name but the same address: sources count as equal by the
    // speaker's address, not by the speaker object.
    const auto sameAddress = std::make_shared<SourceRecordingSpeaker>("127.0.0.2", "Other record");
    same->setSpeaker(sameAddress);
    auto elsewhere = std::make_shared<ZQCPMSource>("Deezer", "2");
    elsewhere->setSpeaker(selected);
    EXPECT_TRUE(source->isEqual(same));
    // Equal sources must give equal hashes, or lookups in hashed containers would miss them.
    EXPECT_EQ(source->hash(), same->hash());
    EXPECT_FALSE(source->isEqual(elsewhere));
    auto plain = std::make_shared<ZQSource>("Deezer", "2");
    plain->setSpeaker(own);
    // The class test uses the receiver's class.
    EXPECT_TRUE(plain->isEqual(source));
    // Comparison is therefore not symmetric between base and derived class, and the result depends
    // on which side is asked.
    EXPECT_FALSE(source->isEqual(plain));
}

TEST(ZQSource, InputSources)
{
    EXPECT_EQ(ZQUSBSource::sharedUSBSource(), ZQUSBSource::sharedUSBSource());
    // Renaming the shared object has no effect, so one user of it cannot change the icon for the
    // others.
    ZQUSBSource::sharedUSBSource()->setIconName("other");
    EXPECT_EQ(ZQUSBSource::sharedUSBSource()->iconName(), "icon_s_others_USB");
    EXPECT_EQ(ZQBluetoothSource::sharedBluetoothSource()->playerClass(), ZQTvAvSource::sharedTvAvSource()->playerClass());
    EXPECT_EQ(ZQDevicesSource().rootControllerClass(), "ZQDevicesViewController");

    // The first class name is unknown and comes out empty, while the known player class is kept.
    // The key that has no field of its own moves to the additional information.
    const QVariantMap dictionary{{"sourceID", "x"}, {"name", "X"}, {"rootControllerClassName", "NoSuchClass"},
                                 {"playerClassName", "ZQUSBPlayerViewController"}, {"extra", 1}};
    const auto data = ZQPredefinedSourceData::generateFromDictionary(&dictionary);
    ASSERT_TRUE(data);
    EXPECT_TRUE(data->rootControllerClass.isEmpty());
    EXPECT_EQ(data->playerClass, "ZQUSBPlayerViewController");
    EXPECT_EQ(data->additionalInfo.keys(), QStringList{"extra"});
    // A null dictionary is allowed and gives no data.
    EXPECT_FALSE(ZQPredefinedSourceData::generateFromDictionary(nullptr));
}

} // namespace
