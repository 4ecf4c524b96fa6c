// The services' playlists and play queue: 7digital's and JUKE's user playlists as items, the keys
// per service, the play queue filling the queue list from the speaker's start index unless it was
// just cleared, and another client's queue answer kept out.

#include "HandlerFixtures.h"

#include "model/content/ZQQueuelist.h"
#include "support/NotificationRecorder.h"

using qm::test::cpmAnswer;
using qm::test::NotificationRecorder;
using qm::test::requestId;
using qm::test::runAnswer;
using qm::test::runQueuedAnswer;

namespace {

// The speaker comes from the base fixture. Each test feeds it an answer, then compares two things:
// the notifications a recorder took for that speaker, through posted(), and the media ids left in
// its play queue, through queued(). Recorders are local to a test or a loop pass, while the
// speaker and its queue are shared by all the answers within one test.
class ServicePlaylistHandlers : public qm::test::ServiceHandlersTest
{
protected:
    QStringList posted(const NotificationRecorder &recorder) const { return qm::test::postedFor(recorder, speaker.get()); }
    // Media ids are listed in queue order, so comparing the result checks the order as well as the
    // content.
    QStringList queued() const
    {
        QStringList out;
        for (const auto &item : speaker->queuelist()->items())
            out << item->mediaId();
        return out;
    }
    // Entry i gets the title Ti and the media id qi, so an id found in the queue tells its
    // position in the answer: queueAnswer(4) carries q0 to q3.
    static QString queueAnswer(int entries, const QString &identifier = QString())
    {
        QString items;
        // arg() replaces both %1 markers in the entry at once, which keeps title and media id on
        // the same number.
        for (int i = 0; i < entries; ++i)
            items += QStringLiteral("<menuitem type=\"2\"><title>T%1</title><mediaid>q%1</mediaid></menuitem>").arg(i);
        return cpmAnswer("RadioPlayList", "ok",
                         "<cpname>Deezer</cpname><listcount>" + QString::number(entries) + "</listcount><menulist>" + items
                             + "</menulist>",
                         identifier);
    }
};

} // namespace

TEST_F(ServicePlaylistHandlers, UserPlaylistsBecomeItemsForTheirService)
{
    // One title holds a raw line feed and the other an entity. The line feed is dropped, not
    // turned into a space, which gives "Roadtrip", and &amp; becomes a plain ampersand.
    const QString list = "<menulist><menuitem type=\"7\"><title>Road\ntrip</title><contentid>p1</contentid></menuitem>"
                         "<menuitem type=\"7\"><title>Chill &amp; calm</title><contentid>p2</contentid></menuitem></menulist>";
    struct Case
    {
        QString cpname;
        QString children;
        QString key; // empty: no user info
    };
    // The key depends on the service, and a service without one (Deezer) still posts the
    // notification, but with empty user info. The last row shows that 7digital without a list also
    // posts empty user info, not a key with an empty list.
    const Case cases[] = {
        {"7digital", list, kZQCPM7DigitalMyPlaylistMessageKey},
        {"JUKE", list, kZQCPMJUKEMyPlaylistMessageKey},
        {"Deezer", list, ""},
        {"7digital", "", ""},
    };
    for (const Case &c : cases) {
        // An empty list of names does not narrow the recorder, so a notification with an
        // unexpected name shows up too. A new recorder for each case keeps front() on this
        // answer's notification.
        NotificationRecorder recorder({});
        runQueuedAnswer(cpmAnswer("UserPlaylists", "ok", "<cpname>" + c.cpname + "</cpname>" + c.children), speaker);
        // The whole list is compared, so a second notification for the speaker fails as well. It
        // must be an ASSERT because front() below needs at least one record.
        ASSERT_EQ(posted(recorder), QStringList{kCPMUserPlaylistsNotification}) << c.cpname.toStdString();
        const QVariantMap info = recorder.records().front().userInfo;
        if (c.key.isEmpty()) {
            EXPECT_TRUE(info.isEmpty()) << c.cpname.toStdString();
            continue;
        }
        EXPECT_EQ(info.value("SelectedCPName").toString(), c.cpname);
        // A missing key gives an empty list here, so the size check catches a wrong key before
        // items[0] is touched.
        const QVariantList items = info.value(c.key).toList();
        ASSERT_EQ(items.size(), 2);
        // value() gives a null pointer if the variant holds another type, hence the check before
        // the titles are read.
        const auto first = items[0].value<std::shared_ptr<ZQMusicItem>>();
        const auto second = items[1].value<std::shared_ptr<ZQMusicItem>>();
        ASSERT_TRUE(first && second);
        EXPECT_EQ(first->title(), "Roadtrip");
        EXPECT_EQ(first->contentId(), "p1");
        EXPECT_EQ(first->type(), "7");
        EXPECT_EQ(second->title(), "Chill & calm");
    }
}

TEST_F(ServicePlaylistHandlers, PlaylistAddedCreatedAndRemovedPassTheStatusOn)
{
    struct Case
    {
        const char *method;
        QString children;
        QString notification;
        QVariantMap info;
    };
    // For PlaylistAdded the category key follows the service, but JUKE and 7digital share one
    // status key. Deezer gets empty user info there, yet PlaylistCreated fills its keys for Deezer
    // too. PlaylistRemoved passes the status on for 7digital and leaves it out for JUKE.
    const Case cases[] = {
        {"PlaylistAdded", "<cpname>JUKE</cpname><category>My\nList</category><status>added</status>",
         kCPMPlaylistAddedNotification,
         {{kZQCPMJUKEAddToPlaylistCategoryMessageKey, QString("MyList")},
          {kZQCPM7DigitalAddToPlaylistStatusMessageKey, QString("added")}}},
        {"PlaylistAdded", "<cpname>7digital</cpname><category>L</category><status>s</status>",
         kCPMPlaylistAddedNotification,
         {{kZQCPM7DigitalAddToPlaylistCategoryMessageKey, QString("L")},
          {kZQCPM7DigitalAddToPlaylistStatusMessageKey, QString("s")}}},
        {"PlaylistAdded", "<cpname>Deezer</cpname><category>L</category>", kCPMPlaylistAddedNotification, {}},
        {"PlaylistCreated", "<cpname>Deezer</cpname><category>New</category><createstatus>ok &amp; done</createstatus>",
         kCPM7DigitalPlayListCreatedNotification,
         {{kZQCPM7DigitalCreatePlaylistCategoryMessageKey, QString("New")},
          {kZQCPM7DigitalCreatePlaylistCreateStatusMessageKey, QString("ok & done")}}},
        {"PlaylistRemoved", "<cpname>7digital</cpname><delstatus>gone</delstatus>", kCPMPlaylistRemovedNotification,
         {{kZQCPMSevenDigitalPlaylistRemovedStatusMessageKey, QString("gone")}}},
        {"PlaylistRemoved", "<cpname>JUKE</cpname><delstatus>gone</delstatus>", kCPMPlaylistRemovedNotification, {}},
        {"PlaylistDeleted", "<cpname>7digital</cpname>", kCPM7DigitalPlayListDeletedNotification, {}},
        {"JukeAddToPlaylist", "", "CPMJukeAddToPlaylistNotification", {}},
        {"DeleteStatus", "", kCPMDeleteStatusNotification, {}},
    };
    for (const Case &c : cases) {
        NotificationRecorder recorder({});
        runQueuedAnswer(cpmAnswer(c.method, "ok", c.children), speaker);
        ASSERT_EQ(posted(recorder), QStringList{c.notification}) << c.method << " " << c.children.toStdString();
        // Comparing the whole map also rules out extra keys, which matters for the rows that
        // expect none.
        EXPECT_EQ(recorder.records().front().userInfo, c.info) << c.method;
    }
}

TEST_F(ServicePlaylistHandlers, RefusalsCarryTheMessage)
{
    struct Case
    {
        const char *method;
        QString notification;
    };
    // The refusals below name no service, so the method alone picks the notification: one for
    // listing, adding and creating, one for the removing methods and JukeAddToPlaylist, and one
    // for the play queue.
    const Case cases[] = {
        {"UserPlaylists", kCPM7DigitalRadioListErrorNotification},
        {"PlaylistAdded", kCPM7DigitalRadioListErrorNotification},
        {"PlaylistCreated", kCPM7DigitalRadioListErrorNotification},
        {"PlaylistRemoved", kCPMDeleteStatusErrorNotification},
        {"PlaylistDeleted", kCPMDeleteStatusErrorNotification},
        {"JukeAddToPlaylist", kCPMDeleteStatusErrorNotification},
        {"DeleteStatus", kCPMDeleteStatusErrorNotification},
        {"RadioPlayList", kCPMRadioPlayListErrorNotification},
    };
    for (const Case &c : cases) {
        NotificationRecorder recorder({});
        // The numeric reference &#38; must be decoded just like the named &amp;.
        runQueuedAnswer(cpmAnswer(c.method, "ng", "<errmessage>Full &#38; closed</errmessage>"), speaker);
        ASSERT_EQ(posted(recorder), QStringList{c.notification}) << c.method;
        EXPECT_EQ(recorder.records().front().userInfo, (QVariantMap{{kZQErrorMessageKey, QString("Full & closed")}}));
    }
}

TEST_F(ServicePlaylistHandlers, PlayQueueFillsTheQueueFromTheStartIndex)
{
    // The queue is filled only while this flag is off; the next test shows the same kind of answer
    // with it on.
    speaker->queuelist()->setClearQueue(false);
    speaker->setQ_startindex(2);
    NotificationRecorder recorder({});
    // The identifier is built from this speaker's own client name, which marks the answer as meant
    // for this client.
    runAnswer(queueAnswer(4, requestId("GetCpPlayerPlaylist", speaker->clientSocketMobileName())), speaker);
    EXPECT_EQ(queued(), (QStringList{"q2", "q3"}));
    // The order counts: the play queue answer is reported first, then the change of the queue.
    // Both carry the same user info.
    ASSERT_EQ(posted(recorder), (QStringList{kCPMRadioPlayListNotification, kCPMQueuelistchangedNotification}));
    const QVariantMap info = recorder.records().front().userInfo;
    EXPECT_EQ(info.value(kZQResponseDataStatusKey).toString(), kZQResponseDataStatusOk);
    EXPECT_EQ(info.value(kZQResponsePlaylistCpName).toString(), "Deezer");
    EXPECT_EQ(info.value(kZQResponseUserIdentifierKey).toString(),
              requestId("GetCpPlayerPlaylist", speaker->clientSocketMobileName()));
    // The start index trims the queue only: the notification still lists all 4 entries while the
    // queue holds q2 and q3.
    EXPECT_EQ(info.value(kZQResponseMusicListIDKey).value<QList<std::shared_ptr<ZQMusicItem>>>().size(), 4);
    EXPECT_EQ(recorder.records()[1].userInfo, info);

    // A start index past the end leaves the queue empty.
    speaker->setQ_startindex(9);
    // This answer has no identifier and is still taken. With start index 9 and 4 entries nothing
    // qualifies, and the two earlier items go, so an answer replaces the queue and does not add to
    // it.
    runAnswer(queueAnswer(4), speaker);
    EXPECT_TRUE(queued().isEmpty());
}

TEST_F(ServicePlaylistHandlers, AJustClearedQueueStaysAsItIs)
{
    speaker->queuelist()->addItems({std::make_shared<ZQMusicItem>()});
    // The id is set on the item the list itself holds, so queued() can recognise it later.
    speaker->queuelist()->items().front()->setMediaId("kept");
    speaker->queuelist()->setClearQueue(true);
    NotificationRecorder recorder({});
    runAnswer(queueAnswer(4), speaker);
    // The answer is still reported, but without a queue change notification, because the list was
    // not touched.
    EXPECT_EQ(posted(recorder), QStringList{kCPMRadioPlayListNotification});
    EXPECT_EQ(queued(), QStringList{"kept"});
}

TEST_F(ServicePlaylistHandlers, AnotherClientsPlayQueueIsKeptOut)
{
    speaker->queuelist()->setClearQueue(false);
    NotificationRecorder recorder({});
    // Both the accepted and the refused form are tried, since a foreign refusal must not raise an
    // error here either.
    runAnswer(queueAnswer(3, requestId("GetCpPlayerPlaylist", "other-host")), speaker);
    runAnswer(cpmAnswer("RadioPlayList", "ng", "<errmessage>x</errmessage>", requestId("GetCpPlayerPlaylist", "other-host")),
              speaker);
    EXPECT_TRUE(posted(recorder).isEmpty());
    EXPECT_TRUE(queued().isEmpty());
}
