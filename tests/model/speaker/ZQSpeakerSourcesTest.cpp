// The speaker's content sources: the sets it fills on the main queue, the provider list that
// replaces them, the chosen provider, the now-playing mark of a play request, and what the content
// sources read of it through its link.

#include "model/SpeakerFixtures.h"
#include "model/ZQRequestConstants.h"
#include "model/speaker/ZQHTSSpeaker.h"
#include "model/speaker/ZQRemoteDeviceInfo.h"
#include "model/speaker/ZQSpeaker.h"
#include "platform/Defaults.h"
#include "platform/NotificationCenter.h"
#include "support/MainQueuePump.h"

#include <gtest/gtest.h>

namespace {

std::shared_ptr<ZQSpeaker> speakerAt(const QString &ip, int type = 1)
{
    auto info = std::make_shared<ZQRemoteDeviceInfo>();
    info->setIp(ip);
    info->setRealMacAddress(QStringLiteral("AA:BB:CC:00:00:01"));
    info->setSpeakerType(type);
    return ZQSpeaker::speakerWithInfo(info);
}

std::shared_ptr<ZQCPMSource> listed(const QString &identifier, const QString &name, bool signedIn, const QString &user)
{
    auto source = std::make_shared<ZQCPMSource>(name, identifier);
    source->setSignedIn(signedIn);
    source->setUsername(user);
    return source;
}

class ZQSpeakerSources : public ::testing::Test
{
protected:
    void TearDown() override { qm::test::drainQueues(); }

    // The notifications of `names` posted for `speaker`, in order.
    QStringList recordPosts(const std::shared_ptr<ZQSpeaker> &speaker, const QStringList &names)
    {
        for (const QString &name : names)
            tokens.push_back(qm::NotificationCenter::defaultCenter().addObserver(
                name, speaker, nullptr, [this](const qm::Notification &n) { posted << n.name; }));
        return posted;
    }

    qm::Defaults::TestScope defaults;
    std::vector<qm::ObserverToken> tokens;
    QStringList posted;
};

} // namespace

TEST_F(ZQSpeakerSources, OneMainQueueTurnFillsTheDefaultProvidersBoundToTheSpeaker)
{
    // Another speaker is selected: the new speaker's sources must still be its own.
    qm::test::TestDirectory directory;
    const auto selected = speakerAt(QStringLiteral("127.0.0.3"));
    directory.setSelected(selected);

    const auto speaker = speakerAt(QStringLiteral("127.0.0.2"));
    ASSERT_TRUE(speaker->cpmSources());
    EXPECT_EQ(speaker->cpmSources()->count(), 0); // empty, not none, before the main queue turns
    EXPECT_TRUE(speaker->cpmSourceList().isEmpty());

    ASSERT_TRUE(qm::test::pumpMainQueue());
    const auto set = speaker->cpmSources();
    ASSERT_TRUE(set);
    ASSERT_TRUE(speaker->dmsSources());
    EXPECT_EQ(speaker->dmsSources()->count(), 0);
    EXPECT_EQ(set->count(), 21);
    for (const ZQDefaultSourceRow &row : ZQSpeaker::defaultCPMSources()) {
        const auto source = std::dynamic_pointer_cast<ZQCPMSource>(set->sourceWithIdentifier(row.identifier));
        ASSERT_TRUE(source) << row.identifier.data();
        EXPECT_EQ(source->name(), row.name);
        EXPECT_EQ(source->speaker().get(), static_cast<ZQSpeakerLink *>(speaker.get())) << row.identifier.data();
        EXPECT_FALSE(source->isSignedIn());
    }

    // What the content sources read through the link is the same set.
    const std::shared_ptr<ZQSpeakerLink> link = speaker;
    const auto list = link->cpmSourceList();
    EXPECT_EQ(list.size(), 21);
    for (const auto &source : list)
        EXPECT_TRUE(set->containsSource(source)) << source->identifier().toStdString();
}

TEST_F(ZQSpeakerSources, ProviderListReplacesTheSetAndKeepsTuneInAndAmazon)
{
    struct Row
    {
        const char *what;
        QList<std::shared_ptr<ZQCPMSource>> list;
        // identifier → signed-in user ("" when not signed in)
        QMap<QString, QString> expected;
    };
    const Row rows[] = {
        {"empty list", {}, {{"TuneIn", ""}, {"Amazon", ""}}},
        {"one service",
         {listed("1", "Spotify", true, "ann")},
         {{"1", "ann"}, {"TuneIn", ""}, {"Amazon", ""}}},
        // The listed TuneIn, bound to the speaker, is the same source as the added one: it stays
        // alone, with its sign-in data.
        {"listed TuneIn",
         {listed("TuneIn", "TuneIn", true, "bob"), nullptr, listed("5", "iHeartRadio", false, "")},
         {{"TuneIn", "bob"}, {"5", ""}, {"Amazon", ""}}},
    };
    const auto speaker = speakerAt(QStringLiteral("127.0.0.2"));
    ASSERT_TRUE(qm::test::pumpMainQueue());
    for (const Row &row : rows) {
        const auto before = speaker->cpmSources();
        const qsizetype beforeCount = before->count();
        speaker->updateSources(row.list);
        const auto set = speaker->cpmSources();
        EXPECT_NE(set, before) << row.what; // a new set object; a reader of the old one keeps it whole
        EXPECT_EQ(before->count(), beforeCount) << row.what;
        ASSERT_EQ(set->count(), row.expected.size()) << row.what;
        for (auto it = row.expected.cbegin(); it != row.expected.cend(); ++it) {
            const auto source = std::dynamic_pointer_cast<ZQCPMSource>(set->sourceWithIdentifier(it.key()));
            ASSERT_TRUE(source) << row.what << " " << it.key().toStdString();
            EXPECT_EQ(source->isSignedIn(), !it.value().isEmpty()) << row.what;
            EXPECT_EQ(source->username(), it.value()) << row.what;
            EXPECT_EQ(source->speaker().get(), static_cast<ZQSpeakerLink *>(speaker.get())) << row.what;
            for (const auto &given : row.list)
                EXPECT_NE(source, given) << row.what; // new objects, not the parsed ones
        }
    }
}

TEST_F(ZQSpeakerSources, ChoosingTheProviderPostsAroundTheChangeOnce)
{
    const auto speaker = speakerAt(QStringLiteral("127.0.0.2"));
    ASSERT_TRUE(qm::test::pumpMainQueue());
    QString seenDuringWill;
    tokens.push_back(qm::NotificationCenter::defaultCenter().addObserver(
        kZQSpeakerCPMSourcesWillChange, speaker, nullptr, [&](const qm::Notification &) {
            const auto current = speaker->selectedCPMSource();
            seenDuringWill = current ? current->identifier() : QStringLiteral("none");
        }));
    recordPosts(speaker, {kZQSpeakerCPMSourcesWillChange, kZQSpeakerCPMSourcesDidChange});

    const auto spotify = std::dynamic_pointer_cast<ZQCPMSource>(speaker->cpmSources()->sourceWithIdentifier(ZQSourceIDSpotify));
    ASSERT_TRUE(spotify);
    speaker->setSelectedCPMSource(spotify);
    EXPECT_EQ(posted, QStringList({kZQSpeakerCPMSourcesWillChange, kZQSpeakerCPMSourcesDidChange}));
    EXPECT_EQ(seenDuringWill, QStringLiteral("none")); // stored between the two posts
    EXPECT_EQ(speaker->selectedCPMSource(), spotify);

    posted.clear();
    speaker->setSelectedCPMSource(spotify);
    EXPECT_TRUE(posted.isEmpty());

    speaker->setSelectedCPMSource(nullptr);
    EXPECT_EQ(posted.size(), 2);
    EXPECT_EQ(speaker->selectedCPMSource(), nullptr);
}

TEST_F(ZQSpeakerSources, PlayRequestMarksTheNowPlayingItem)
{
    const auto speaker = speakerAt(QStringLiteral("127.0.0.2"));
    recordPosts(speaker, {kZQPlayActionDidSend});
    ASSERT_TRUE(speaker->mixedMusicItem());
    EXPECT_EQ(speaker->musicItem(), nullptr);
    EXPECT_EQ(speaker->nowPlayingMediaId(), QString());

    speaker->sendPlayPauseAction();
    const auto made = speaker->musicItem();
    ASSERT_TRUE(made);
    EXPECT_EQ(made->playbackStatus(), 5);
    EXPECT_EQ(posted, QStringList({kZQPlayActionDidSend}));

    // An item already playing keeps its identity and only changes its status.
    auto playing = std::make_shared<ZQMusicItem>();
    playing->setMediaId(QStringLiteral("m-7"));
    playing->setPlaybackStatus(0);
    speaker->mixedMusicItem()->setMusicItem(playing);
    speaker->sendPlayPauseAction();
    EXPECT_EQ(speaker->musicItem(), playing);
    EXPECT_EQ(playing->playbackStatus(), 5);
    EXPECT_EQ(speaker->nowPlayingMediaId(), QStringLiteral("m-7"));
    EXPECT_EQ(posted.size(), 2);

    // A home-theatre unit has no now-playing state: the post still goes out, nothing breaks.
    const auto unit = speakerAt(QStringLiteral("127.0.0.4"), 5);
    ASSERT_TRUE(std::dynamic_pointer_cast<ZQHTSSpeaker>(unit));
    unit->sendPlayPauseAction();
    EXPECT_EQ(unit->musicItem(), nullptr);
    EXPECT_TRUE(unit->cpmSourceList().isEmpty());
}

TEST_F(ZQSpeakerSources, WhatTheContentSourcesReadThroughTheLink)
{
    const auto speaker = speakerAt(QStringLiteral("127.0.0.2"));
    const std::shared_ptr<ZQSpeakerLink> link = speaker;
    link->setQ_startindex(42);
    EXPECT_EQ(speaker->q_startindex(), 42u);
    speaker->setSpeakerBuyer(QStringLiteral("XA"));
    EXPECT_EQ(link->speakerBuyer(), QStringLiteral("XA"));
    link->setCurrentRadioListStatus(true);
    EXPECT_TRUE(speaker->currentRadioListStatus());

    // The play queue belongs to the speaker without keeping it alive.
    ASSERT_TRUE(speaker->queuelist());
    EXPECT_EQ(speaker->queuelist()->speaker(), link);
}
