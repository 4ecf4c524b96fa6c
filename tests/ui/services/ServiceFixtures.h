#pragma once
// What the service-browsing tests share: a selected fake speaker whose commands are read back
// decoded on its side, its own service sources, list answers in the speaker's form, and items.

#include "ui/player/PlayerFixtures.h"

#include "fakes/DemoSpeaker.h"
#include "model/speaker/ZQRemoteDeviceInfo.h"

#include "model/ZQRequestConstants.h"
#include "model/content/ZQMusicItem.h"
#include "model/sources/ZQServiceCPMSources.h"
#include "model/sources/ZQSourceSet.h"
#include "platform/NotificationCenter.h"

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QVBoxLayout>

#include <map>

namespace qm::test {

// A "CPM" answer as the speaker sends it.
inline std::string cpmAnswerText(const QString &method, const QString &response, const QString &result = QStringLiteral("ok"))
{
    return QStringLiteral("<CPM><method>%1</method><version>1.0</version><speakerip>127.0.0.2</speakerip>"
                          "<user_identifier></user_identifier><response result=\"%2\">%3</response></CPM>")
        .arg(method, result, response)
        .toStdString();
}

// A TuneIn list page: `count` stations from `start` of `total`, or categories when `containers`.
inline std::string tuneInListAnswer(int start, int count, int total, const QString &root = QStringLiteral("Browse"),
                                    bool isRoot = true, bool containers = false,
                                    const QString &category = QStringLiteral("Stations"))
{
    QString entries;
    for (int i = start; i < start + count; ++i)
        entries += QStringLiteral("<menuitem type=\"%2\"><title>Row %1</title><contentid>c%1</contentid>"
                                  "<mediaid>m%1</mediaid></menuitem>")
                       .arg(i)
                       .arg(containers ? QStringLiteral("0") : QStringLiteral("2"));
    return cpmAnswerText(QStringLiteral("RadioList"),
                         QStringLiteral("<cpname>TuneIn</cpname><root>%1</root><category isroot=\"%2\">%3</category>"
                                        "<startindex>%4</startindex><listcount>%5</listcount>"
                                        "<totallistcount>%6</totallistcount><menulist>%7</menulist>")
                             .arg(root, isRoot ? QStringLiteral("1") : QStringLiteral("0"), category)
                             .arg(start)
                             .arg(count)
                             .arg(total)
                             .arg(entries));
}

// One entry of a service list as the speaker sends it ("menuitem"), `extra` its further elements.
inline QString menuEntry(const QString &type, const QString &title, const QString &contentId,
                         const QString &extra = QString())
{
    return QStringLiteral("<menuitem type=\"%1\"><title>%2</title><contentid>%3</contentid>%4</menuitem>")
        .arg(type, title, contentId, extra);
}

// A service's list answer ("RadioList", or "QueryList" for a search) in the shape of
// radiolist-tidalhifi.xml: `entries` (menuEntry texts) as `count` items from `start` of `total`
// (the count when negative) under root `root`; `fields` are further response elements (a sort, the
// search text).
inline std::string serviceListAnswer(const QString &cpname, const QString &root, const QString &category, bool isRoot,
                                     const QString &entries, int count, int start = 0, int total = -1,
                                     const QString &method = QStringLiteral("RadioList"),
                                     const QString &fields = QString())
{
    return cpmAnswerText(method,
                         QStringLiteral("<cpname>%1</cpname><root>%2</root><category isroot=\"%3\">%4</category>"
                                        "<startindex>%5</startindex><listcount>%6</listcount>"
                                        "<totallistcount>%7</totallistcount><browsemode>0</browsemode>%9"
                                        "<menulist>%8</menulist>")
                             .arg(cpname, root, isRoot ? QStringLiteral("1") : QStringLiteral("0"), category)
                             .arg(start)
                             .arg(count)
                             .arg(total < 0 ? count : total)
                             .arg(entries, fields));
}

// A refused list answer (radiolist-failed.xml's shape) under root `root`.
inline std::string serviceListErrorAnswer(const QString &cpname, const QString &root, const QString &message,
                                          const QString &method = QStringLiteral("RadioList"))
{
    return cpmAnswerText(method,
                         QStringLiteral("<cpname>%1</cpname><root>%2</root><errmessage>%3</errmessage><errcode>5</errcode>")
                             .arg(cpname, root, message),
                         QStringLiteral("ng"));
}

// A service's sub-menus (submenu.xml's shape): entries `names` with ids `ids`, `selectedId` selected.
inline std::string subMenuAnswer(const QString &cpname, const QStringList &names, const QStringList &ids,
                                 const QString &selectedId = QString())
{
    QString items;
    for (qsizetype i = 0; i < names.size(); ++i)
        items += QStringLiteral("<submenuitem text=\"%1\" id=\"%2\"/>").arg(names.at(i), ids.value(i));
    const QString selected = selectedId.isNull() ? QString() : QStringLiteral(" selected_id=\"%1\"").arg(selectedId);
    return cpmAnswerText(QStringLiteral("SubMenu"), QStringLiteral("<cpname>%1</cpname><listcount>%2</listcount>"
                                                                   "<submenu%3>%4</submenu>")
                                                        .arg(cpname)
                                                        .arg(names.size())
                                                        .arg(selected, items));
}

// The speaker signed out of a service (signoutstatus.xml's shape).
inline std::string signOutAnswer(const QString &cpname)
{
    return cpmAnswerText(QStringLiteral("SignOutStatus"),
                         QStringLiteral("<cpname>%1</cpname><signoutstatus>1</signoutstatus>").arg(cpname));
}

// The speaker's services and their sign-in states (cplist.xml's shape): (id, name, signed in).
struct CpListEntry
{
    QString id;
    QString name;
    bool signedIn;
};
inline std::string cpListAnswer(const QList<CpListEntry> &entries)
{
    QString cps;
    for (const CpListEntry &e : entries)
        cps += QStringLiteral("<cp><cpid>%1</cpid><signinstatus>%2</signinstatus><cpname>%3</cpname>"
                              "<username></username></cp>")
                   .arg(e.id, e.signedIn ? QStringLiteral("1") : QStringLiteral("0"), e.name);
    return cpmAnswerText(QStringLiteral("CpList"),
                         QStringLiteral("<listtotalcount>%1</listtotalcount><cplist>%2</cplist>").arg(entries.size()).arg(cps));
}

// An 8 by 8 picture of one colour as PNG bytes, as an image cache stores a cover.
inline QByteArray servicePng(const QColor &color)
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A page of class `className` from the process's class table, reading `nibName`; null when the
// name makes no `T`.
template<class T>
std::unique_ptr<T> pageMadeByName(const QString &className, const QString &nibName)
{
    std::unique_ptr<ZQShellComponent> made = createShellComponent(sharedShellClassRegistry(), className);
    auto *page = dynamic_cast<T *>(made.get());
    if (!page)
        return nullptr;
    made.release();
    page->setNibName(nibName);
    return std::unique_ptr<T>(page);
}

inline std::shared_ptr<ZQMusicItem> serviceItem(const QString &title, const QString &type,
                                                const QString &cpname = QStringLiteral("TuneIn"))
{
    auto item = std::make_shared<ZQMusicItem>();
    item->setTitle(title);
    item->setMediaId(QStringLiteral("m-") + title);
    item->setContentId(QStringLiteral("c-") + title);
    item->setType(type);
    item->setCpname(cpname);
    return item;
}

class ServiceSpeakerTest : public PlayerSpeakersTest
{
protected:
    void SetUp() override
    {
        speaker = arrive(2);
        select(speaker);
        pumpMainQueue();
        // Selecting asks for the service list again; let that request reach the fake before a
        // test starts counting what it sends.
        settleSends(speaker);
        tuneIn = std::dynamic_pointer_cast<ZQTuneInCPMSource>(serviceSourceOf(speaker, ZQSourceIDTuneIn));
        ASSERT_NE(tuneIn, nullptr);
    }
    static std::shared_ptr<ZQCPMSource> serviceSourceOf(const std::shared_ptr<ZQSpeaker> &speaker, const QString &id)
    {
        const auto set = speaker->cpmSources();
        return set ? std::dynamic_pointer_cast<ZQCPMSource>(set->sourceWithIdentifier(id)) : nullptr;
    }
    FakeSpeaker &fake() { return fakeOf(speaker); }
    // Pushes a marker answer behind the ones pushed before and waits until it is handled: a
    // speaker's answers are handled in order, so theirs have been too. A notification reaches a
    // main-queue observer one turn after its post, which may be after the marker: the queue is
    // run empty as well.
    void settleAnswers()
    {
        const QString marker = QStringLiteral("settled-%1").arg(++m_settledAnswers);
        fake().pushEvent("<UIC><method>SoftwareVersion</method><version>1.0</version><user_identifier></user_identifier>"
                         "<response result=\"ok\"><version>" + marker.toStdString() + "</version></response></UIC>");
        EXPECT_TRUE(pumpUntil([&] { return speaker->softwareVersion() == marker; }));
        pumpMainQueue();
    }
    // The values of the last command called `name` ("BrowseMainTuneIn"), waiting for `count` of them.
    QStringList lastValues(const std::string &name, int count = 1)
    {
        if (!waitSent(fake(), name, count))
            return {QStringLiteral("<none>")};
        return sent(fake(), name).last().values;
    }
    int sentCount(const std::string &name) { return int(sent(fake(), name).size()); }
    // The demo speaker (scripts/demo) on loopback, its channel only, found as a speaker and named;
    // null when its channel cannot start.
    std::shared_ptr<ZQSpeaker> discoverDemoSpeaker(DemoSpeaker &demo, const DemoSpeaker::Options &options)
    {
        if (!demo.channel().start(options.address))
            return nullptr;
        auto info = std::make_shared<ZQRemoteDeviceInfo>();
        info->setIp(QString::fromStdString(options.address));
        info->setSpeakerType(1);
        auto found = ZQSpeaker::speakerWithInfo(info);
        found->clientSocket()->setPort(demo.channel().port());
        manager.speakerDiscovered(found);
        if (!pumpUntil([&] { return found->name() == QString::fromStdString(options.name); }))
            return nullptr;
        m_demoChannels[found.get()] = &demo.channel();
        return found;
    }
    // The application's class table in `registry`, the panes these tests do not look at (the
    // queues, group volume, speaker bar, search and other sources) recording.
    static void registerShellClassesWithRecordingPanes(ZQShellClassRegistry &registry)
    {
        for (const char *name : {ZQShellClassNames::kThisMacQueue, ZQShellClassNames::kServiceQueue,
                                 ZQShellClassNames::kGroupVolume, ZQShellClassNames::kSpeakerBar,
                                 ZQShellClassNames::kGlobalSearch}) {
            const QString className = QString::fromLatin1(name);
            registry.add(className, [className] { return std::make_unique<RecordingPane>(className); });
        }
        registry.add(QString::fromLatin1(ZQShellClassNames::kOtherMusicSources), [] {
            return std::make_unique<RecordingOtherSources>(QStringLiteral("ZQOtherMusicSourcesController"));
        });
        registerShellClasses(registry);
    }
    // The application's main window for `controller`, shown; null when it did not show.
    ZQWindow *showMainWindow(ZQMainWindowController &controller)
    {
        ZQWindow *window = mainWindowFor(controller);
        if (!showAndWait(window))
            return nullptr;
        pumpMainQueue();
        return window;
    }
    // A window of the test's, of `size`, that `content` fills; not shown yet.
    QWidget *fillingWindow(QWidget *content, QSize size)
    {
        auto *window = make<QWidget>();
        window->resize(size);
        auto *layout = new QVBoxLayout(window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(content);
        return window;
    }
    void post(const QString &name, const QVariantMap &info = {}, std::shared_ptr<ZQSpeaker> from = nullptr)
    {
        NotificationCenter::defaultCenter().post(name, std::dynamic_pointer_cast<void>(from ? from : speaker), info);
        pumpMainQueue();
    }

    // The demo speaker (scripts/demo) "Demo Kitchen" on 127.0.0.9, its channel only, as discovery
    // hands it over; null when its channel did not start or its name never came.
    std::shared_ptr<ZQSpeaker> discoverDemoKitchen(DemoSpeaker &demo)
    {
        return discoverDemoSpeaker(demo, demoKitchenOptions());
    }
    // Selects `kitchen` and waits for the service list its selection asks for again: that answer
    // replaces the speaker's sources, so a root made before it would keep the old ones.
    // A selection can ask for the list more than once (the arrival's and the selection's own): all
    // of them are answered and read before this returns, so the sources stay from then on.
    bool selectRelisted(const std::shared_ptr<ZQSpeaker> &kitchen)
    {
        const auto before = kitchen->cpmSources();
        select(kitchen);
        if (!pumpUntil([&] { return kitchen->cpmSources() != before; }))
            return false;
        const auto demo = m_demoChannels.find(kitchen.get());
        if (demo == m_demoChannels.end())
            return true;
        FakeSpeaker &channel = *demo->second;
        // Every request sent so far has reached the stand-in, which answers in order ...
        const auto volumes = [&] {
            int count = 0;
            for (const auto &request : channel.requests())
                count += request.name == "GetVolume" ? 1 : 0;
            return count;
        };
        drainQueues();
        const int asked = volumes();
        kitchen->performActionWithTemplateAndParams(kUICGetVolume);
        if (!pumpUntil([&] { return volumes() > asked; }))
            return false;
        // ... and an answer pushed behind theirs is read after them.
        const QString marker = QStringLiteral("relisted-%1").arg(++m_settledAnswers);
        channel.pushEvent("<UIC><method>SoftwareVersion</method><version>1.0</version><user_identifier></user_identifier>"
                          "<response result=\"ok\"><version>" + marker.toStdString() + "</version></response></UIC>");
        if (!pumpUntil([&] { return kitchen->softwareVersion() == marker; }))
            return false;
        pumpMainQueue();
        return true;
    }
    static DemoSpeaker::Options demoKitchenOptions()
    {
        DemoSpeaker::Options options;
        options.address = "127.0.0.9";
        options.name = "Demo Kitchen";
        return options;
    }

    std::shared_ptr<ZQSpeaker> speaker;
    std::shared_ptr<ZQTuneInCPMSource> tuneIn;
    int m_settledAnswers = 0;
    std::map<const ZQSpeaker *, FakeSpeaker *> m_demoChannels; // the stand-ins' channels, by speaker
};

} // namespace qm::test
