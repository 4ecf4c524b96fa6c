/*
 * Checks a speaker that has no socket and keeps each command for inspection. Actions hand it their
 * text as they would hand it to any speaker link, and the text is split into family, name, values
 * and identifier. Since a command may arrive from another thread, the tests call waitForCommand()
 * before they read it.
 */
#include "model/ZQRequestConstants.h"
#include "model/ZQSpeakerAction.h"
#include "support/model/RecordingSpeaker.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>

using qm::test::RecordingSpeaker;

TEST(RecordingSpeaker, RecordsTheCommandAnActionSends)
{
    auto speaker = std::make_shared<RecordingSpeaker>();
    EXPECT_EQ(speaker->clientSocket(), nullptr);
    // The number 25 is written into the template as decimal text, so it comes back as the string
    // "25".
    ZQSpeakerAction::startActionWithTemplate(kUICSetVolume, {25}, speaker);

    ASSERT_TRUE(speaker->waitForCommand(QStringLiteral("SetVolume")));
    const auto sent = speaker->lastCommand();
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->family, QStringLiteral("UIC"));
    EXPECT_EQ(sent->name, QStringLiteral("SetVolume"));
    EXPECT_EQ(sent->values, QStringList{QStringLiteral("25")});
    EXPECT_EQ(sent->value(QStringLiteral("volume")), QStringLiteral("25"));
    // The identifier is itself JSON text and travels beside the command, so it is parsed
    // separately.
    const QJsonObject identifier = QJsonDocument::fromJson(sent->identifier.toUtf8()).object();
    EXPECT_EQ(identifier.value(kZQRequestNameKey).toString(), QStringLiteral("SetVolume"));
}

TEST(RecordingSpeaker, ReadsEveryParameterInOrderAndUnescapesValues)
{
    auto speaker = std::make_shared<RecordingSpeaker>();
    // From a background thread, as the views' queues send.
    QThread *sender = QThread::create([speaker] {
        ZQSpeakerAction::startActionWithTemplate(QStringLiteral("CPMAmazonSearchQuery"),
                                                 {QStringLiteral("rock & <roll> \"live\""), 0, 20, QStringLiteral("songs")},
                                                 speaker);
    });
    sender->start();
    ASSERT_TRUE(speaker->waitForCommand(QStringLiteral("AmazonSearchQuery")));
    // The command may be recorded before the thread has finished. A QThread must not be destroyed
    // while it runs, so wait() comes before delete.
    sender->wait();
    delete sender;

    const auto sent = speaker->lastCommand(QStringLiteral("AmazonSearchQuery"));
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->family, QStringLiteral("CPM"));
    // The search text is escaped on the way into the template and decoded again here, so it must
    // equal the original; the numbers 0 and 20 come back as text.
    EXPECT_EQ(sent->values, (QStringList{QStringLiteral("rock & <roll> \"live\""), QStringLiteral("0"),
                                         QStringLiteral("20"), QStringLiteral("songs")}));
    EXPECT_EQ(sent->value(QStringLiteral("category")), QStringLiteral("songs"));
    EXPECT_TRUE(sent->value(QStringLiteral("absent")).isEmpty());

    // Text that cannot be parsed is still recorded, with an empty name. That makes two commands in
    // total but only one named AmazonSearchQuery.
    speaker->performActionWithId(QStringLiteral("{}"), QStringLiteral("not a command"));
    EXPECT_EQ(speaker->commands().size(), 2);
    EXPECT_TRUE(speaker->lastCommand()->name.isEmpty());
    EXPECT_EQ(speaker->commandsNamed(QStringLiteral("AmazonSearchQuery")).size(), 1);
    speaker->clear();
    EXPECT_TRUE(speaker->commands().isEmpty());
    // After clear() there is nothing left to count, so the wait for one command runs into its
    // one-millisecond limit.
    EXPECT_FALSE(speaker->waitForCommand(QString(), 1, std::chrono::milliseconds(1)));
}

TEST(RecordingSpeaker, RefusesTextThatIsNoCommand)
{
    // In order: empty text, no family before the question mark, no name element, a closing tag
    // that does not match, and no "?cmd=" separator.
    for (const char *text : {"", "?cmd=<name>X</name>", "UIC?cmd=", "UIC?cmd=<name>X</nam>", "UIC<name>X</name>"})
        EXPECT_FALSE(qm::test::parseSentCommand(QString::fromUtf8(text))) << text;
}
