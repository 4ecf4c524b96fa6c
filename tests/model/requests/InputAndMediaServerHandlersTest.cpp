// The speaker's input and AV devices, its media servers and the lists that come from them, through
// the real dispatch against a speaker that records what it is asked to send.

#include "HandlerFixtures.h"

#include "model/requests/uic/ZQUICInputSources.h"
#include "model/requests/uic/ZQUICMediaServers.h"
#include "model/sources/ZQDMSSource.h"
#include "model/speaker/ZQSpeakerSource.h"
#include "platform/NotificationCenter.h"

#include <QThread>

using qm::test::runAnswer;
using qm::test::SentLogSpeaker;
using qm::test::uicAnswer;

namespace {

// Feeds input, AV device and media server answers to a command-logging speaker and checks what the
// speaker stores, what is posted and which commands follow. runAnswer pumps the main queue before
// returning, so results can be read on the next line. Where the order of posting and asking
// matters, an observer samples the command log during delivery. Browse answers are looked up by
// server id, so a DmsList answer has to create the server first. The speaker keeps its sources,
// queue and log from one answer to the next within a test, which is why some steps clear the log
// or the recorder.
class InputAndServerHandlers : public qm::test::ServiceHandlersTest
{
protected:
    QStringList sentNames() const { return speaker->sentNames(); }
};

// Builds one device entry. The type also goes into the name, and the IP address is the same for
// each device, so the MAC address tells entries apart. The three-argument arg() fills the places
// in one pass, so a value that contains a percent sign and digit is not expanded again.
QString avSource(const QString &type, const QString &mac, const QString &multich = "off")
{
    return QStringLiteral("<avsource><avdeviceip>10.0.0.9</avdeviceip><avdevicemacaddr>%2</avdevicemacaddr>"
                          "<avdevicename>%1 set</avdevicename><avdevicetype>%1</avdevicetype>"
                          "<avdevicemultichinfo>%3</avdevicemultichinfo></avsource>")
        .arg(type, mac, multich);
}

// The title doubles as the object id, so different titles give entries with different ids.
QString music(const QString &title, const QString &type = "AUDIO")
{
    return QStringLiteral("<music object_id=\"%1\"><type>%2</type><title>%1</title><artist>A</artist></music>").arg(title, type);
}

// The filter, parent and counts are fixed, so two answers for one method and server differ only in
// their entries. The counts of 9 and 2 do not follow the entries passed in; tests must not read
// them as the real number. The extra elements land before the list, beside it in the response.
QString listAnswer(const QString &method, const QString &udn, const QString &items, const QString &extra = QString())
{
    return uicAnswer(method, "ok",
                     QStringLiteral("<device_udn>%1</device_udn><filter>folder</filter><parentid>7</parentid>"
                                    "<parentid2></parentid2><listtotalcount>9</listtotalcount><listcount>2</listcount>"
                                    "<liststartindex>0</liststartindex>%3<musiclist>%2</musiclist>")
                         .arg(udn, items, extra));
}

} // namespace

TEST_F(InputAndServerHandlers, CurrentFuncTable)
{
    struct Case
    {
        const char *name;
        int speakerType, mx;
        QString function, submode, connection;
        // False means that the connection source stays the same object and nothing is posted. The
        // fields after sent are then not compared, because the loop moves on early.
        bool replaced;
        QStringList sent;
        int32_t status;
        bool soundBar, quorvin;
    };
    // In the rows that replace the source, "on" gives status 1, "nofile" 2 and "off" 0. The
    // unknown "yes" also gives 0, so 0 alone does not tell off from unknown. Speaker type 2 makes
    // the source a soundbar, and mx 3 sets the quorvin flag. An unknown function such as "mystery"
    // still replaces the source and is posted as sent.
    const Case cases[] = {
        {"network device mode asks the ACM mode", 1, 0, "wifi", "device", "on", false, {"GetAcmMode"}, 0, false, false},
        {"network DLNA", 1, 0, "wifi", "dlna", "on", true, {}, 1, false, false},
        {"Bluetooth without file on a soundbar", 2, 0, "bt", "", "nofile", true, {}, 2, true, false},
        {"AUX off on a multichannel speaker", 1, 3, "aux", "", "off", true, {}, 0, false, true},
        {"unknown text", 1, 0, "mystery", "x", "yes", true, {}, 0, false, false},
    };
    for (const Case &c : cases) {
        // A new speaker for each row, since the check at the end expects an empty previous
        // function and an earlier row would leave its own there.
        auto fresh = SentLogSpeaker::at("127.0.0.7");
        fresh->remoteDeviceInfo()->setSpeakerType(c.speakerType);
        fresh->remoteDeviceInfo()->setMxSpeakerType(c.mx);
        // Runs what the new speaker has queued, so the source read next is the settled one and a
        // later difference comes from the answer.
        qm::test::pumpMainQueue();
        const auto before = fresh->connectionSource();
        qm::test::NotificationRecorder recorder({kUICCurrentFuncNotification});
        runAnswer(uicAnswer("CurrentFunc", "ok",
                            QStringLiteral("<function>%1</function><submode>%2</submode><connection>%3</connection>"
                                           "<devicename>Phone</devicename>")
                                .arg(c.function, c.submode, c.connection)),
                  fresh);
        EXPECT_EQ(fresh->sentNames(), c.sent) << c.name;
        // wifi with submode "device" is the row that takes this branch: the speaker is asked for
        // its ACM mode, and neither source nor observers change.
        if (!c.replaced) {
            EXPECT_EQ(fresh->connectionSource(), before) << c.name;
            EXPECT_EQ(recorder.count(), 0) << c.name;
            continue;
        }
        const auto input = fresh->connectionSource();
        ASSERT_TRUE(input) << c.name;
        // Compares object identity: the answer makes a new source and does not edit the old one.
        // Holding the old pointer keeps its address from being reused, so the comparison cannot be
        // fooled.
        EXPECT_NE(input, before) << c.name;
        EXPECT_EQ(input->subMode(), c.submode) << c.name;
        EXPECT_EQ(input->connectionStatus(), c.status) << c.name;
        EXPECT_EQ(input->deviceName(), "Phone") << c.name;
        EXPECT_EQ(input->isSoundBar(), c.soundBar) << c.name;
        EXPECT_EQ(input->isQuorvin(), c.quorvin) << c.name;
        ASSERT_EQ(recorder.count(), 1) << c.name;
        const auto r = recorder.records()[0];
        EXPECT_EQ(r.thread, QThread::currentThread()) << c.name;
        EXPECT_EQ(r.userInfo.value(kZQResponseDataStatusKey), QString(kZQResponseDataStatusOk)) << c.name;
        EXPECT_EQ(r.userInfo.value(kZQResponseCurrentFuncFunctionKey), c.function) << c.name;
        EXPECT_EQ(r.userInfo.value(kZQResponseCurrentFuncConnectionKey), c.connection) << c.name;
        // The first answer after the speaker was made: no previous function.
        EXPECT_EQ(r.userInfo.value(kZQResponsePreviousFuncFunctionKey), QString("")) << c.name;
    }
}

TEST_F(InputAndServerHandlers, CurrentFuncNamesThePreviousFunction)
{
    qm::test::NotificationRecorder recorder({kUICCurrentFuncNotification});
    runAnswer(uicAnswer("CurrentFunc", "ok", "<function>bt</function>"), speaker);
    runAnswer(uicAnswer("CurrentFunc", "ok", "<function>aux</function>"), speaker);
    ASSERT_EQ(recorder.count(), 2);
    // The second answer moves from bt to aux, so its post names bt as the function left behind.
    EXPECT_EQ(recorder.records()[1].userInfo.value(kZQResponsePreviousFuncFunctionKey), QString("bt"));
}

TEST_F(InputAndServerHandlers, AvSourceAllKeepsTheDevicesThenAsksAboutThem)
{
    // One entry is added for each delivery, so the size shows how often the post arrived and the
    // content shows what had been sent by then.
    std::vector<QStringList> sentAtPost;
    auto token = qm::NotificationCenter::defaultCenter().addObserver(
        kUICAvSourceAllNotification, nullptr, nullptr,
        [&](const qm::Notification &) { sentAtPost.push_back(speaker->sentNames()); });
    qm::test::NotificationRecorder recorder({kUICAvSourceAllNotification});
    runAnswer(uicAnswer("AvSourceAll", "ok",
                        "<listcount>2</listcount><avsourcelist>" + avSource("TV", "AA:01", "on")
                            + avSource("bdhts", "AA:02") + "</avsourcelist>"),
              speaker);
    const auto devices = speaker->AVSources();
    ASSERT_EQ(devices.size(), 2);
    // The type text maps to a number: TV is 1 and bdhts is 4 here, PVR is 3 further down. The "on"
    // and "off" in the multichannel field become the capability flag.
    EXPECT_EQ(devices[0]->deviceType(), 1u);
    EXPECT_TRUE(devices[0]->isMultichCapable());
    EXPECT_EQ(devices[0]->deviceIP(), "10.0.0.9");
    EXPECT_EQ(devices[1]->deviceType(), 4u);
    EXPECT_FALSE(devices[1]->isMultichCapable());
    ASSERT_EQ(recorder.count(), 1);
    // The lists hold shared pointers, so equality means that observers get the very device objects
    // the speaker keeps, not copies.
    EXPECT_EQ((recorder.records()[0].userInfo.value(kZQAVSourcesList).value<QList<std::shared_ptr<ZQAVSpeakerSource>>>()),
              devices);
    ASSERT_EQ(sentAtPost.size(), 1u);
    EXPECT_TRUE(sentAtPost[0].isEmpty()); // the follow-ups come after the post
    const auto sent = speaker->sent();
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent[0].name, "GetAcmMode");
    EXPECT_EQ(sent[1].name, "GetHtsMainInfo");
    // The address belongs to the second entry, the one of type bdhts; the TV entry's AA:01 is not
    // asked about this way.
    EXPECT_EQ(sent[1].values, QStringList{"AA:02"});

    // No devices: the list is cleared, posted without the entry, nothing is asked.
    speaker->clearSent();
    // The answer still carries one device entry, so the empty result comes from the count of 0 and
    // not from an empty list.
    runAnswer(uicAnswer("AvSourceAll", "ok", "<listcount>0</listcount><avsourcelist>" + avSource("tv", "AA:01")
                                                 + "</avsourcelist>"),
              speaker);
    EXPECT_TRUE(speaker->AVSources().isEmpty());
    ASSERT_EQ(recorder.count(), 2);
    // The key itself must be absent, since looking up a missing key would give the same null value
    // as a null entry.
    EXPECT_FALSE(recorder.records()[1].userInfo.contains(kZQAVSourcesList));
    EXPECT_TRUE(speaker->sentNames().isEmpty());

    // The count does not limit the entries read; unknown types are 0.
    runAnswer(uicAnswer("AvSourceAll", "ok", "<listcount>1</listcount><avsourcelist>" + avSource("PVR", "1")
                                                 + avSource("game", "2") + "</avsourcelist>"),
              speaker);
    ASSERT_EQ(speaker->AVSources().size(), 2);
    EXPECT_EQ(speaker->AVSources()[0]->deviceType(), 3u);
    EXPECT_EQ(speaker->AVSources()[1]->deviceType(), 0u);
}

TEST_F(InputAndServerHandlers, AVEventsAskForTheDeviceListOnce)
{
    for (const char *event : {"AvSourceAddedEvent", "AvSourceDeletedEvent"}) {
        // Emptying the log in each pass makes the comparison exact: one GetAvSourceAll for this
        // event, with nothing left from the one before.
        speaker->clearSent();
        runAnswer(uicAnswer(event, "ok", ""), speaker);
        EXPECT_EQ(speaker->sentNames(), QStringList{"GetAvSourceAll"}) << event;
    }
}

TEST_F(InputAndServerHandlers, DmsListReplacesTheServersAndKeepsThemOnARefusal)
{
    qm::test::NotificationRecorder recorder({kUICDmsListNotification});
    // The total claims two billion servers while two are listed. The set is built from the entries
    // alone, so the total neither sizes nor fills anything.
    runAnswer(uicAnswer("DmsList", "ok",
                        "<listtotalcount>2000000000</listtotalcount><dmslist>"
                        "<dms><dmsname>Shelf</dmsname><dmsid>uuid:1</dmsid><devicetype>DMS</devicetype>"
                        "<thumbnail_PNG_LRG>http://10.0.0.1/i.png</thumbnail_PNG_LRG><thumbnail_JPG_SM></thumbnail_JPG_SM></dms>"
                        "<dms><dmsname>Attic</dmsname><dmsid>uuid:2</dmsid></dms></dmslist>"),
              speaker);
    // Kept so that the refusal further down can be compared against this very object.
    auto set = speaker->dmsSources();
    ASSERT_TRUE(set);
    ASSERT_EQ(set->allSources().size(), 2);
    const auto shelf = std::dynamic_pointer_cast<ZQDMSSource>(set->sourceWithIdentifier("uuid:1"));
    ASSERT_TRUE(shelf);
    EXPECT_EQ(shelf->name(), "Shelf");
    EXPECT_EQ(shelf->deviceType(), "DMS");
    EXPECT_EQ(shelf->thumbnailPNGLarge(), QUrl("http://10.0.0.1/i.png"));
    EXPECT_TRUE(shelf->thumbnailJPGSmall().isEmpty());
    // A server sent without thumbnails has an empty preferred address, and asking for it is
    // allowed.
    EXPECT_TRUE(std::dynamic_pointer_cast<ZQDMSSource>(set->sourceWithIdentifier("uuid:2"))->preferredThumbnailURL().isEmpty());
    EXPECT_EQ(recorder.count(), 1);

    runAnswer(uicAnswer("DmsList", "ng", ""), speaker);
    // A refusal leaves the same set in place but is still posted, so the count goes from 1 to 2.
    EXPECT_EQ(speaker->dmsSources(), set);
    EXPECT_EQ(recorder.count(), 2);

    // A successful answer with an empty list does replace the servers. The set is then empty but
    // not null, so callers can tell it from having none.
    runAnswer(uicAnswer("DmsList", "ok", "<dmslist/>"), speaker);
    ASSERT_TRUE(speaker->dmsSources());
    EXPECT_TRUE(speaker->dmsSources()->allSources().isEmpty());
}

TEST_F(InputAndServerHandlers, ServerEventsPostBeforeAskingForTheList)
{
    for (const char *event : {"DMSAddedEvent", "DMSDeletedEvent"}) {
        speaker->clearSent();
        std::vector<int> sentAtPost;
        // The notification is named after the event's method, so the loop variable serves as both
        // the answer's method and the name observed.
        auto token = qm::NotificationCenter::defaultCenter().addObserver(
            QString::fromLatin1(event), nullptr, nullptr,
            [&](const qm::Notification &) { sentAtPost.push_back(speaker->sent().size()); });
        qm::test::NotificationRecorder recorder({QString::fromLatin1(event)});
        runAnswer(uicAnswer(event, "ok", "", "uid-1"), speaker);
        ASSERT_EQ(recorder.count(), 1) << event;
        EXPECT_EQ(recorder.records()[0].userInfo.value(kZQResponseUserIdentifierKey), QString("uid-1")) << event;
        // One element with the value 0 says two things: the event was delivered once, and no
        // command had been sent by that time.
        EXPECT_EQ(sentAtPost, std::vector<int>{0}) << event;
        const auto sent = speaker->sent();
        ASSERT_EQ(sent.size(), 1) << event;
        EXPECT_EQ(sent[0].name, "GetDmsList");
        EXPECT_EQ(sent[0].values, (QStringList{"0", "30"}));
    }
}

TEST_F(InputAndServerHandlers, CurrentAndReturnedServerPostUnderTheirMethodName)
{
    qm::test::NotificationRecorder recorder({"CurrentDms", "ReturnDms"});
    runAnswer(uicAnswer("CurrentDms", "ok", "<device_udn>uuid:1</device_udn><devicetype>D</devicetype><parentid>p</parentid>"),
              speaker);
    runAnswer(uicAnswer("ReturnDms", "ng", "<device_udn>uuid:1</device_udn>"), speaker);
    ASSERT_EQ(recorder.count(), 2);
    const QVariantMap current = recorder.records()[0].userInfo;
    // The size guards against keys being added or lost, though only two of the values are
    // compared.
    EXPECT_EQ(current.size(), 5);
    EXPECT_EQ(current.value(kZQResponseDeviceTypeKey), QString("D"));
    EXPECT_EQ(current.value(kZQResponseParentIdKey), QString("p"));
    const QVariantMap returned = recorder.records()[1].userInfo;
    // A refusal still carries the server id. The answer has no error code element, and the key is
    // there with an empty text; for MusicList, an empty code leaves the key out.
    EXPECT_EQ(returned.value(kZQResponseDataStatusKey), QString(kZQResponseDataStatusFail));
    EXPECT_EQ(returned.value(kZQResponseErrorCodeKey), QString(""));
    EXPECT_EQ(returned.value(kZQResponseDeviceUdnKey), QString("uuid:1"));
}

TEST_F(InputAndServerHandlers, BrowsePagesOfOneKeyMakeOneList)
{
    // The server has to be known before its lists are browsed, because the list is stored in the
    // source with that id.
    runAnswer(uicAnswer("DmsList", "ok", "<dmslist><dms><dmsname>Shelf</dmsname><dmsid>uuid:1</dmsid></dms></dmslist>"),
              speaker);
    const auto shelf = std::dynamic_pointer_cast<ZQDMSSource>(speaker->dmsSources()->sourceWithIdentifier("uuid:1"));
    qm::test::NotificationRecorder recorder({kUICMusicListNotification});
    runAnswer(listAnswer("MusicList", "uuid:1", music("a") + music("b")), speaker);
    // Both pages say that they start at index 0, yet "c" ends up after "a" and "b": a page with
    // the same key is appended in order of arrival and does not overwrite.
    runAnswer(listAnswer("MusicList", "uuid:1", music("c")), speaker);
    ASSERT_EQ(recorder.count(), 2);
    const QString key = recorder.records()[1].userInfo.value(kZQResponseMusicListIDKey).toString();
    EXPECT_EQ(key, recorder.records()[0].userInfo.value(kZQResponseMusicListIDKey).toString());
    // The post carries a key, not the list. Observers fetch the list from the server's collection
    // with it.
    const auto list = shelf->musicItemListCollection()->musicItemListForKey(key);
    ASSERT_TRUE(list);
    EXPECT_EQ(qm::test::titles(list->items()), (QStringList{"a", "b", "c"}));

    // No list: the null value; a refusal with its code.
    runAnswer(uicAnswer("MusicList", "ok", "<device_udn>uuid:1</device_udn>"), speaker);
    runAnswer(uicAnswer("MusicList", "ng", "<errCode>7</errCode>"), speaker);
    runAnswer(uicAnswer("MusicList", "ng", "<errCode></errCode>"), speaker);
    ASSERT_EQ(recorder.count(), 5);
    // Both checks are needed: a missing key also reads as null, so only contains() shows that the
    // entry was posted with a null value.
    EXPECT_TRUE(recorder.records()[2].userInfo.contains(kZQResponseMusicListIDKey));
    EXPECT_TRUE(recorder.records()[2].userInfo.value(kZQResponseMusicListIDKey).isNull());
    EXPECT_EQ(recorder.records()[3].userInfo.value(kZQResponseErrorCodeKey), QString("7"));
    // An empty error code leaves the entry out, whereas the code 7 before it is passed on as text.
    EXPECT_FALSE(recorder.records()[4].userInfo.contains(kZQResponseErrorCodeKey));

    qm::test::NotificationRecorder search({kUICSearchMusicListNotification});
    runAnswer(uicAnswer("SearchMusicList", "ok", "<device_udn>uuid:1</device_udn>"), speaker);
    ASSERT_EQ(search.count(), 1);
    EXPECT_EQ(search.records()[0].userInfo.size(), 2);
    EXPECT_EQ(search.records()[0].userInfo.value(kZQResponseDataStatusKey), QString(kZQResponseDataStatusOk));
}

TEST_F(InputAndServerHandlers, QueueListReplacesTheQueue)
{
    qm::test::NotificationRecorder recorder({"UICQueueListNotification", kZQThisMacQueuelistDidChangeNotification});
    // With an empty cpname the queue answer also announces the second notification, and that one
    // comes after the queue's own.
    runAnswer(listAnswer("QueueList", "uuid:1", music("A") + music("B"), "<cpname></cpname>"), speaker);
    EXPECT_EQ(qm::test::titles(speaker->queuelist()->items()), (QStringList{"A", "B"}));
    ASSERT_EQ(recorder.count(), 2);
    EXPECT_EQ(recorder.records()[0].name, "UICQueueListNotification");
    EXPECT_EQ(recorder.records()[1].name, kZQThisMacQueuelistDidChangeNotification);
    const QVariantMap info = recorder.records()[0].userInfo;
    EXPECT_EQ(info.size(), 6);
    EXPECT_EQ(info.value(kZQResponseListTotalCountKey), QString("9")); // as text
    // Here the entry holds the list object itself, unlike the MusicList post, which has a text key
    // under the same name.
    EXPECT_TRUE(info.value(kZQResponseMusicListIDKey).value<std::shared_ptr<ZQMusicItemsList>>());

    recorder.clear();
    // With a start index of 1, the entries A and B yield a queue of just B. The result has one
    // title and not three, so the new list replaces the old queue.
    speaker->setQ_startindex(1);
    runAnswer(listAnswer("QueueList", "", music("A") + music("B"), "<cpname>Deezer</cpname>"), speaker);
    EXPECT_EQ(qm::test::titles(speaker->queuelist()->items()), QStringList{"B"});
    // Only posts whose object is this speaker are counted, and their exact order and number are
    // compared.
    EXPECT_EQ(qm::test::postedFor(recorder, speaker.get()), QStringList{"UICQueueListNotification"});

    recorder.clear();
    // Without a musiclist element nothing is posted and the queue from the previous answer stays,
    // so B is still there.
    runAnswer(uicAnswer("QueueList", "ok", "<cpname></cpname>"), speaker);
    EXPECT_EQ(recorder.count(), 0);
    EXPECT_EQ(qm::test::titles(speaker->queuelist()->items()), QStringList{"B"});
}

TEST_F(InputAndServerHandlers, PlayListPostsTheListWithItsName)
{
    qm::test::NotificationRecorder recorder({kUICPlayListNotification});
    runAnswer(listAnswer("PlayList", "uuid:1", music("A"), "<sourcename>Mix</sourcename>"), speaker);
    runAnswer(uicAnswer("PlayList", "ok", ""), speaker);
    runAnswer(uicAnswer("PlayList", "ng", "", "uid"), speaker);
    // Three answers give two posts. The successful one without a list is silent, so the second
    // record belongs to the refusal.
    ASSERT_EQ(recorder.count(), 2);
    EXPECT_EQ(recorder.records()[0].userInfo.size(), 7);
    EXPECT_EQ(recorder.records()[0].userInfo.value(kZQResponsePlaylistNameKey), QString("Mix"));
    EXPECT_EQ(recorder.records()[1].userInfo.value(kZQResponseDataStatusKey), QString(kZQResponseDataStatusFail));
}
