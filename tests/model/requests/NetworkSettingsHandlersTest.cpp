// The network, device-switch, firmware and playback-error answers through the application's
// registry.

#include "HandlerFixtures.h"

#include "model/speaker/ZQSpeakerSource.h"
#include "model/speaker/ZQWiFiAp.h"

using qm::test::postedFor;
using qm::test::runAnswer;
using qm::test::SentLogSpeaker;
using qm::test::uicAnswer;

namespace {

// Each test gets its own fixture and asks for a speaker on the loopback address, then feeds it
// answers one after another. What one answer stores is still there for the next step of the same
// test, so the order of the steps matters. The queues are drained at the end so that work still
// queued does not run into the next test.
class NetworkSettingsHandlers : public ::testing::Test
{
protected:
    void TearDown() override { qm::test::drainQueues(); }
    std::shared_ptr<SentLogSpeaker> speaker = SentLogSpeaker::at("127.0.0.2");
};

// Builds one access point entry. The tag fills both the opening and the closing place: ap("guest",
// "open", "entry") gives an "entry" element holding apname "guest" and lockstatus "open". All
// three texts go in with one arg() call, so a percent sign in a name is not taken for another
// placeholder.
QString ap(const QString &name, const QString &lock, const QString &tag = QStringLiteral("ap"))
{
    return QStringLiteral("<%3><apname>%1</apname><lockstatus>%2</lockstatus></%3>").arg(name, lock, tag);
}

} // namespace

// Four answers run against one speaker, and each step checks which values the newest answer
// replaced and which ones survived from before.
TEST_F(NetworkSettingsHandlers, ApInfoStoresTheLinkAndKeepsTheLastWifiDirectOne)
{
    qm::test::NotificationRecorder recorder({kUICNetworkStatusNotification});
    runAnswer(uicAnswer("ApInfo", "ok",
                        "<ssid>Home</ssid><ch>6</ch><connectiontype>wireless</connectiontype><rssi>-51</rssi>"
                        "<wifidirectssid>Direct</wifidirectssid><wifidirectch>149</wifidirectch>"
                        "<wifidirectrssi>-40</wifidirectrssi>"),
              speaker);
    EXPECT_EQ(speaker->ssid(), QStringLiteral("Home"));
    EXPECT_EQ(speaker->channel(), QStringLiteral("CH6"));
    EXPECT_EQ(speaker->connectionType(), QStringLiteral("wireless"));
    EXPECT_EQ(speaker->rssiValue(), -51);
    EXPECT_EQ(speaker->wifissid(), QStringLiteral("Direct"));
    EXPECT_EQ(speaker->wifichannel(), QStringLiteral("CH149"));
    EXPECT_EQ(speaker->wifirssiValue(), -40);

    // The plain link is overwritten even where the answer leaves elements out: without ch only the
    // prefix "CH" remains, and without rssi the value falls to 0. The Wi-Fi Direct part is
    // different: this answer has a channel 1 but no wifidirectssid, so "Direct" and "CH149" both
    // stay.
    runAnswer(uicAnswer("ApInfo", "ok", "<ssid>Other</ssid><wifidirectch>1</wifidirectch>"), speaker);
    EXPECT_EQ(speaker->channel(), QStringLiteral("CH"));
    EXPECT_EQ(speaker->rssiValue(), 0);
    EXPECT_EQ(speaker->wifissid(), QStringLiteral("Direct"));
    EXPECT_EQ(speaker->wifichannel(), QStringLiteral("CH149"));

    // UnregisterDevice fills the same link fields from ssid and ch, but its wifidirectssid "X" is
    // not taken over.
    runAnswer(uicAnswer("UnregisterDevice", "ok", "<ssid>Gone</ssid><ch>11</ch><wifidirectssid>X</wifidirectssid>"),
              speaker);
    EXPECT_EQ(speaker->ssid(), QStringLiteral("Gone"));
    EXPECT_EQ(speaker->channel(), QStringLiteral("CH11"));
    EXPECT_EQ(speaker->wifissid(), QStringLiteral("Direct"));
    runAnswer(uicAnswer("ApInfo", "ng", "<ssid>Refused</ssid>"), speaker);
    EXPECT_EQ(speaker->ssid(), QStringLiteral("Gone"));
    // Three accepted answers post once each: two ApInfo and one UnregisterDevice. The refused
    // ApInfo stores nothing and posts nothing.
    EXPECT_EQ(recorder.count(), 3);
}

TEST_F(NetworkSettingsHandlers, ApListPostsAllOrNothing)
{
    qm::test::NotificationRecorder recorder({UICApListNotification});
    // Every sibling after the first "ap" counts, whatever its name.
    runAnswer(uicAnswer("ApList", "ok",
                        "<aplist><count>2</count>" + ap("home", "lock") + ap("guest", "open", "entry") + "</aplist>"),
              speaker);
    // This has to be a fatal check, because the next line indexes the first record.
    ASSERT_EQ(recorder.count(), 1);
    const auto points = recorder.records()[0].userInfo.value(kApListTagName).value<ZQWiFiApList>();
    ASSERT_EQ(points.size(), 2);
    EXPECT_EQ(points[0]->name(), QStringLiteral("home"));
    // The lock text is turned into a display text and an icon name: "lock" gives the secured pair
    // here, "open" the unsecured pair below.
    EXPECT_EQ(points[0]->lockstatus(), QStringLiteral("Security enabled network"));
    EXPECT_EQ(points[0]->lockimage(), QStringLiteral("settings_ic_wifi_lock.png"));
    EXPECT_EQ(points[1]->name(), QStringLiteral("guest"));
    EXPECT_EQ(points[1]->lockstatus(), QStringLiteral("Unsecured network"));
    EXPECT_EQ(points[1]->lockimage(), QStringLiteral("settings_ic_wifi.png"));

    recorder.clear();
    // One incomplete entry spoils the whole list: first a second point with an empty name, then a
    // first point with an empty lock status, and last a list with no points. The valid neighbour
    // is not posted on its own in either mixed list.
    for (const QString &list : {ap("home", "lock") + ap("", "lock"), ap("home", "") + ap("guest", "lock"), QString()})
        runAnswer(uicAnswer("ApList", "ok", "<aplist>" + list + "</aplist>"), speaker);
    // An accepted answer without any aplist element is silent too, and so is a refused one that
    // carries a perfectly valid list.
    runAnswer(uicAnswer("ApList", "ok", ""), speaker);
    runAnswer(uicAnswer("ApList", "ng", "<aplist>" + ap("home", "lock") + "</aplist>"), speaker);
    EXPECT_EQ(recorder.count(), 0);
}

TEST_F(NetworkSettingsHandlers, ConnectionStatusOfTheUsbInput)
{
    qm::test::NotificationRecorder recorder({kUICConnectionStatusNotification});
    // Kept from before the first answer to show that the handler fills this same source object;
    // the later checks read it through this pointer.
    const auto source = speaker->connectionSource();
    // Holding the old record keeps it alive, so a new one cannot get the same address and the
    // inequality below really proves a replacement.
    const auto recordBefore = speaker->mixedMusicItem();
    runAnswer(uicAnswer("ConnectionStatus", "ok",
                        "<function>usb</function><submode>dlna</submode><connection>on</connection>"
                        "<devicename>Stick</devicename>"),
              speaker);
    ASSERT_NE(speaker->mixedMusicItem(), recordBefore);
    // This copy of the pointer outlives the item's place in the record, which lets the "off" step
    // look at the item after it was removed.
    const auto item = speaker->mixedMusicItem()->musicItem();
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(speaker->connectionSource(), source); // filled, not replaced
    EXPECT_EQ(source->subMode(), QStringLiteral("dlna"));
    EXPECT_EQ(source->connectionStatus(), 1);
    EXPECT_EQ(source->deviceName(), QStringLiteral("Stick"));
    ASSERT_EQ(recorder.count(), 1);
    EXPECT_EQ(recorder.records()[0].userInfo,
              (QVariantMap{{kZQResponseDataStatusKey, QString(kZQResponseDataStatusOk)}}));

    // Turning the input off takes the item out of the record and leaves it at playback status 4,
    // so a holder of the old pointer can see the change. The source goes from connection status 1
    // to 0.
    runAnswer(uicAnswer("ConnectionStatus", "ok", "<function>usb</function><connection>off</connection>"), speaker);
    EXPECT_EQ(item->playbackStatus(), 4);
    EXPECT_EQ(speaker->mixedMusicItem()->musicItem(), nullptr);
    EXPECT_EQ(source->connectionStatus(), 0);

    // A fresh item is needed because the "off" answer emptied the record. The "nofile" answer for
    // "bt" leaves that item alone and only moves the source to status 2.
    auto playing = std::make_shared<ZQMusicItem>();
    speaker->mixedMusicItem()->setMusicItem(playing);
    runAnswer(uicAnswer("ConnectionStatus", "ok", "<function>bt</function><connection>nofile</connection>"), speaker);
    EXPECT_EQ(speaker->mixedMusicItem()->musicItem(), playing);
    EXPECT_EQ(source->connectionStatus(), 2);
    // One post per answer: "on", "off" and "nofile".
    EXPECT_EQ(recorder.count(), 3);
}

TEST_F(NetworkSettingsHandlers, SwitchesAreOnOnlyForLowerCaseOn)
{
    struct Case
    {
        const char *method, *tag;
        // A pointer to the getter lets one loop check three unrelated switches. To add a switch,
        // add a row with its method, element, getter and notification.
        bool (ZQSpeaker::*get)() const;
        QLatin1String notification;
    };
    const Case cases[] = {
        {"NetworkStandByMode", "networkstandbymode", &ZQSpeaker::networkStandByMode, kUICNetworkStandByModeNotification},
        {"LedStatus", "led", &ZQSpeaker::frontLed, kUICLedStatusNotification},
        {"AutoUpdate", "autoupdate", &ZQSpeaker::autoUpdate, kUICSoftwareAutoUpdateNotification},
    };
    for (const Case &c : cases) {
        qm::test::NotificationRecorder recorder({c.notification});
        // Sends one value and returns what the speaker reports afterwards, so each expectation
        // below reads as a step. The shared pointer is dereferenced first because it has no
        // operator for member pointers.
        const auto send = [&](const char *result, const char *value) {
            runAnswer(uicAnswer(c.method, result, QStringLiteral("<%1>%2</%1>").arg(c.tag, value)), speaker);
            return ((*speaker).*c.get)();
        };
        // The order matters: the switch must be on before the refused "off" and before "ON",
        // otherwise a value that was simply false from the start would pass. It is turned on again
        // so that the last "off" has something to change.
        EXPECT_TRUE(send("ok", "on")) << c.method;
        EXPECT_TRUE(send("ng", "off")) << c.method; // refused: unchanged
        EXPECT_FALSE(send("ok", "ON")) << c.method;
        EXPECT_TRUE(send("ok", "on")) << c.method;
        EXPECT_FALSE(send("ok", "off")) << c.method;
        // The four accepted answers post, including "ON", which counts as off; the refused one
        // does not.
        EXPECT_EQ(recorder.count(), 4) << c.method;
    }
    qm::test::NotificationRecorder terms({KUICTermNConditionKPINotification});
    runAnswer(uicAnswer("KPIValue", "ok", "<kpi>2</kpi>"), speaker);
    EXPECT_EQ(speaker->termNConditionKpi(), 2);
    // The refused answer carries a different number, so a handler that stored it would show 1
    // instead of 2.
    runAnswer(uicAnswer("KPIValue", "ng", "<kpi>1</kpi>"), speaker);
    EXPECT_EQ(speaker->termNConditionKpi(), 2);
    EXPECT_EQ(terms.count(), 1);
}

TEST_F(NetworkSettingsHandlers, UpgradeProgressAndManualUpgrade)
{
    qm::test::NotificationRecorder progress({kUICManualSpeakerUpdateProgressChangedNotification});
    // A marker text that no answer sends, so any write to the progress shows up. While no upgrade
    // has been flagged, "0", an empty text and a text that is no number must leave it alone.
    speaker->setUpdateProgress(QStringLiteral("untouched"));
    for (const char *text : {"0", "", "soon"})
        runAnswer(uicAnswer("SpeakerUpgradeStatus", "ok", QStringLiteral("<upgradestatus>%1</upgradestatus>").arg(text)),
                  speaker);
    EXPECT_EQ(speaker->updateProgress(), QStringLiteral("untouched"));
    EXPECT_EQ(progress.count(), 0);
    runAnswer(uicAnswer("SpeakerUpgradeStatus", "ok", "<upgradestatus>35</upgradestatus>"), speaker);
    EXPECT_EQ(speaker->updateProgress(), QStringLiteral("35"));
    // With the upgrade flagged, the same "0" that was ignored above is stored and posted. Together
    // with the 35 this makes two posts.
    speaker->setNeedsUpgrade(true);
    runAnswer(uicAnswer("SpeakerUpgradeStatus", "ok", "<upgradestatus>0</upgradestatus>"), speaker);
    EXPECT_EQ(speaker->updateProgress(), QStringLiteral("0"));
    EXPECT_EQ(progress.count(), 2);

    qm::test::NotificationRecorder upgrade({kUICManualSpeakerUpgradeNotification, kUICManualSpeakerUpgradeFailedNotification});
    runAnswer(uicAnswer("ManualSpeakerUpgrade", "ok",
                        "<currentversion>1.2</currentversion><event>start</event>"
                        "<destinationversion>1.2</destinationversion><percentstatus>40</percentstatus>"),
              speaker);
    // The flag set above is cleared because both versions are 1.2. The progress reads "0" and not
    // the 40 that was sent, while the start event marks the speaker as responding.
    EXPECT_FALSE(speaker->needsUpgrade());
    EXPECT_EQ(speaker->updateProgress(), QStringLiteral("0"));
    EXPECT_TRUE(speaker->isRespondManualUpdate());
    EXPECT_EQ(speaker->destinationVersion(), QStringLiteral("1.2"));
    // Only the destination differs from the answer before: 1.2 against 1.3 sets the flag again.
    runAnswer(uicAnswer("ManualSpeakerUpgrade", "ok",
                        "<currentversion>1.2</currentversion><event>start</event><destinationversion>1.3</destinationversion>"),
              speaker);
    EXPECT_TRUE(speaker->needsUpgrade());
    runAnswer(uicAnswer("ManualSpeakerUpgrade", "ok", "<percentstatus>70</percentstatus>"), speaker); // no event: stop
    // Without an event both flags are cleared, and here the percentage is taken over as the
    // progress.
    EXPECT_FALSE(speaker->needsUpgrade());
    EXPECT_FALSE(speaker->isRespondManualUpdate());
    EXPECT_EQ(speaker->updateProgress(), QStringLiteral("70"));
    // Set again so that the refusal has a flag to clear.
    speaker->setNeedsUpgrade(true);
    runAnswer(uicAnswer("ManualSpeakerUpgrade", "ng", ""), speaker);
    EXPECT_FALSE(speaker->needsUpgrade());
    // Three accepted answers and one refusal, in that order; the refusal posts only the failure
    // name.
    EXPECT_EQ(postedFor(upgrade, speaker.get()),
              (QStringList{kUICManualSpeakerUpgradeNotification, kUICManualSpeakerUpgradeNotification,
                           kUICManualSpeakerUpgradeNotification, kUICManualSpeakerUpgradeFailedNotification}));

    // Both events post on an accepted answer alone, so the refused third answer adds nothing to
    // the list.
    qm::test::NotificationRecorder events({KUICSpeakerUpgradeEventNotification, KUICManualSpeakerUpgradeErrorEventNotification});
    runAnswer(uicAnswer("SpeakerUpgradeEvent", "ok", ""), speaker);
    runAnswer(uicAnswer("ManualSpeakerUpgradeErrorEvent", "ok", ""), speaker);
    runAnswer(uicAnswer("SpeakerUpgradeEvent", "ng", ""), speaker);
    EXPECT_EQ(postedFor(events, speaker.get()),
              (QStringList{KUICSpeakerUpgradeEventNotification, KUICManualSpeakerUpgradeErrorEventNotification}));
}

TEST_F(NetworkSettingsHandlers, ErrorEventTellsPlaybackWhatFailed)
{
    // For each response: the user info expected with the stop notification, and whether anything
    // is posted at all.
    struct Case
    {
        QString response;
        QVariantMap stopInfo;
        bool posts;
    };
    const QVariantMap urlOpenFail{{kZQErrorCodeKey, QStringLiteral("URL_OPEN_FAIL")}};
    // The rows fix how the code is found. errCode wins when it has text, and an empty one falls
    // back to errcode. DMS_PARSING_ERROR is passed on as URL_OPEN_FAIL, while the network errors
    // send no user info. The match is case-sensitive, and errmessage is not read as a code.
    const Case cases[] = {
        {"<errcode>NETWORK_ERROR</errcode>", {}, true},
        {"<errCode></errCode><errcode>NETWORK_TIMEOUT_ERROR</errcode>", {}, true},
        {"<errCode>URL_OPEN_FAIL</errCode>", urlOpenFail, true},
        {"<errCode>DMS_PARSING_ERROR</errCode><errcode>NETWORK_ERROR</errcode>", urlOpenFail, true},
        {"<errCode>network_error</errCode>", {}, false},
        {"<errmessage>NETWORK_ERROR</errmessage>", {}, false},
    };
    for (const Case &c : cases) {
        // A new recorder for each row keeps the indexes 0 and 1 below tied to this row's posts.
        qm::test::NotificationRecorder recorder({kUICStopPlaybackEventNotification, kZQPlaybackErrorNotification});
        runAnswer(uicAnswer("ErrorEvent", "ok", c.response), speaker);
        if (!c.posts) {
            EXPECT_EQ(recorder.count(), 0) << c.response.toStdString();
            continue;
        }
        // The stop comes before the error. The check is fatal because both records are read next.
        ASSERT_EQ(postedFor(recorder, speaker.get()),
                  (QStringList{kUICStopPlaybackEventNotification, kZQPlaybackErrorNotification}))
            << c.response.toStdString();
        EXPECT_EQ(recorder.records()[0].userInfo, c.stopInfo) << c.response.toStdString();
        EXPECT_TRUE(recorder.records()[1].userInfo.isEmpty());
    }
}

TEST_F(NetworkSettingsHandlers, AcknowledgementsChangeNothing)
{
    // An empty list of names makes the recorder take every notification, so a post under an
    // unexpected name would fail the test as well.
    qm::test::NotificationRecorder recorder({});
    for (const char *method : {"SetApSecured", "SetApUnsecured", "ValidAppVersion"})
        for (const char *result : {"ok", "ng"})
            runAnswer(uicAnswer(method, result, "<ssid>x</ssid>"), speaker);
    EXPECT_TRUE(postedFor(recorder, speaker.get()).isEmpty());
    // All six answers carried an ssid, so an empty one shows that none of them was taken as link
    // information.
    EXPECT_EQ(speaker->ssid(), QString());
}
