#pragma once
// What the service-browsing tests share: a selected fake speaker whose commands are read back
// decoded on its side, its own service sources, list answers in the speaker's form, and items.

#include "ui/player/PlayerFixtures.h"

#include "model/ZQRequestConstants.h"
#include "model/content/ZQMusicItem.h"
#include "model/sources/ZQServiceCPMSources.h"
#include "model/sources/ZQSourceSet.h"
#include "platform/NotificationCenter.h"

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
        tuneIn = std::dynamic_pointer_cast<ZQTuneInCPMSource>(serviceSourceOf(speaker, ZQSourceIDTuneIn));
        ASSERT_NE(tuneIn, nullptr);
    }
    static std::shared_ptr<ZQCPMSource> serviceSourceOf(const std::shared_ptr<ZQSpeaker> &speaker, const QString &id)
    {
        const auto set = speaker->cpmSources();
        return set ? std::dynamic_pointer_cast<ZQCPMSource>(set->sourceWithIdentifier(id)) : nullptr;
    }
    FakeSpeaker &fake() { return fakeOf(speaker); }
    // The values of the last command called `name` ("BrowseMainTuneIn"), waiting for `count` of them.
    QStringList lastValues(const std::string &name, int count = 1)
    {
        if (!waitSent(fake(), name, count))
            return {QStringLiteral("<none>")};
        return sent(fake(), name).last().values;
    }
    int sentCount(const std::string &name) { return int(sent(fake(), name).size()); }
    void post(const QString &name, const QVariantMap &info = {}, std::shared_ptr<ZQSpeaker> from = nullptr)
    {
        NotificationCenter::defaultCenter().post(name, std::dynamic_pointer_cast<void>(from ? from : speaker), info);
        pumpMainQueue();
    }

    std::shared_ptr<ZQSpeaker> speaker;
    std::shared_ptr<ZQTuneInCPMSource> tuneIn;
};

} // namespace qm::test
