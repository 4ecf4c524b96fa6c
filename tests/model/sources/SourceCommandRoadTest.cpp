// Source commands over a real connection to the fake speaker, decoded on the fake's side.

#include "fakes/FakeSpeaker.h"
#include "model/SpeakerFixtures.h"
#include "model/sources/ZQServiceCPMSources.h"
#include "model/sources/ZQSourceFactory.h"
#include "support/MainQueuePump.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

namespace {

using qm::test::FakeSpeaker;

// One command as the receiving side understands it, with the values in the order of its
// parameters, which is how the test indexes them.
struct Decoded
{
    std::string name;
    std::vector<std::string> values; // "val" attributes, or the inner markup of xml parameters
};

Decoded decode(const std::string &commandText)
{
    // The text after "?cmd=" has several elements side by side, so it is wrapped in a single root
    // to make it one document. The 5 is the length of that marker.
    const std::string xml = "<cmd>" + commandText.substr(commandText.find("?cmd=") + 5) + "</cmd>";
    pugi::xml_document doc;
    // A fatal assertion cannot be used in a function that returns a value, so a parse error is
    // recorded together with the text and decoding goes on.
    EXPECT_TRUE(doc.load_string(xml.c_str())) << xml;
    Decoded out;
    out.name = doc.child("cmd").child_value("name");
    for (pugi::xml_node p : doc.child("cmd").children("p")) {
        if (std::string(p.attribute("type").value()) == "xml") {
            std::string inner;
            // The children are written out again as markup, so escapes inside them stay visible,
            // whereas the "val" attributes in the other branch come back already decoded.
            for (pugi::xml_node child : p.children()) {
                struct Writer : pugi::xml_writer
                {
                    std::string *s;
                    // The printer may deliver its output in several pieces, so each is appended
                    // rather than assigned.
                    void write(const void *data, size_t size) override { s->append(static_cast<const char *>(data), size); }
                } writer;
                writer.s = &inner;
                child.print(writer, "", pugi::format_raw);
            }
            out.values.push_back(inner);
        } else {
            out.values.push_back(p.attribute("val").value());
        }
    }
    return out;
}

class SourceCommandRoad : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The fake has to be started before its address and port are read below. A fatal failure
        // in this method keeps the test body from running.
        ASSERT_TRUE(fake.start("127.0.0.1"));
        speaker = std::make_shared<qm::test::TestSpeaker>(QString::fromStdString(fake.address()));
        // The port must be set before the connection is opened at the end of this method.
        speaker->clientSocket()->setPort(fake.port());
        directory.add(speaker);
        directory.setSelected(speaker);
        ASSERT_TRUE(speaker->clientSocket()->connect());
    }
    void TearDown() override
    {
        // The connection is closed first, then the speaker leaves the directory, and the queues
        // are drained last, while the members still exist.
        speaker->clientSocket()->closeSocket();
        directory.setSelected(nullptr);
        directory.remove(speaker);
        qm::test::drainQueues();
    }
    // Waits for the command, then searches from the newest request backwards, so a name sent more
    // than once gives its latest use. If none arrives, the failure is recorded and the empty
    // result makes the caller's size check stop the test.
    Decoded lastCommand(const std::string &name)
    {
        EXPECT_TRUE(fake.waitForCommand(name)) << name;
        const auto requests = fake.requests();
        for (auto it = requests.rbegin(); it != requests.rend(); ++it)
            if (it->name == name)
                return decode(it->text);
        return {};
    }

    FakeSpeaker fake;
    qm::test::TestDirectory directory;
    std::shared_ptr<qm::test::TestSpeaker> speaker;
};

TEST_F(SourceCommandRoad, SearchTextsAndItemListsArriveAsOneValueEach)
{
    auto &factory = ZQSourceFactory::sharedInstance();
    auto deezer = std::dynamic_pointer_cast<ZQDeezerCPMSource>(factory.generateCPMSourceForID("2", "Deezer"));
    auto amazon = std::dynamic_pointer_cast<ZQAmazonCPMSource>(factory.generateCPMSourceForID("Amazon", "Amazon"));
    ASSERT_TRUE(deezer && amazon);
    // Only this source is bound to the speaker. The other one reaches the same fake through the
    // speaker selected in the directory.
    deezer->setSpeaker(speaker);

    deezer->searchQuery("rock & roll", 0, 0);
    auto search = lastCommand("SearchQuery");
    ASSERT_EQ(search.values.size(), 3u);
    // The speaker unescapes the request path once, which undoes the search encoding: it reads the
    // text as typed.
    EXPECT_EQ(search.values[0], "rock & roll");

    // Ampersand, quotes, angle brackets and a placeholder-like "%@" must neither end the value nor
    // be replaced on the way.
    amazon->searchQuery("a&b \"<c>\" %@", 0, 40, "Songs");
    auto amazonSearch = lastCommand("AmazonSearchQuery");
    ASSERT_GE(amazonSearch.values.size(), 4u);
    EXPECT_EQ(amazonSearch.values[0], "a&b \"<c>\" %@");
    EXPECT_EQ(amazonSearch.values[3], "Songs");

    auto evil = std::make_shared<ZQMusicItem>();
    // This id looks like the end of one item and the start of the next. It has to arrive escaped
    // inside a single item, or the speaker would see three items instead of two.
    evil->setContentId("5</item><item>6");
    auto plain = std::make_shared<ZQMusicItem>();
    plain->setContentId("2");
    deezer->playSelected({evil, plain});
    auto play = lastCommand("SetPlaySelectItems");
    ASSERT_EQ(play.values.size(), 1u);
    // The items were passed the other way round; the list is sorted by the number each id begins
    // with, so 2 comes before 5.
    EXPECT_EQ(play.values[0], "<item>2</item><item>5&lt;/item&gt;&lt;item&gt;6</item>");
}

} // namespace
