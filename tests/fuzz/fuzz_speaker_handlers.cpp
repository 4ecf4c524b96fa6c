// Arbitrary answer bodies through the application's own handlers (speaker information, volume
// and mute, groups, service catalogue, lists and searches; sound, network and firmware, alarms
// and sleep timer) with a real speaker object and a groups registry observing, and arbitrary bytes
// as the hub's page through its decoding and version parsing.

#include "model/cache/ZQCache.h"
#include "model/hub/ZQTextDecoding.h"
#include "model/registry/ZQGroupsManager.h"
#include "model/registry/ZQSpeakersManager.h"
#include "model/requests/ZQMusicList.h"
#include "model/requests/ZQReplyDispatch.h"
#include "model/requests/uic/ZQUICMusicInfo.h"
#include "model/sources/ZQDMSSource.h"
#include "model/speaker/ZQRemoteDeviceInfo.h"
#include "model/speaker/ZQSpeaker.h"
#include "platform/AnswerReader.h"
#include "platform/Dispatch.h"

#include <QCoreApplication>

#include <chrono>
#include <cstddef>
#include <cstdint>

namespace {

// Keeps what it would send: nothing leaves the process.
class FuzzSpeaker : public ZQSpeaker
{
public:
    using ZQSpeaker::performActionWithId;
    void performActionWithId(const QString &, const QString &) override {}
    void performActionWithData(const QString &) override {}
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz_speaker_handlers";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    static ZQSpeakersManager speakers(true);
    static ZQGroupsManager groups(speakers);
    static const std::shared_ptr<FuzzSpeaker> speaker = [] {
        auto info = std::make_shared<ZQRemoteDeviceInfo>();
        info->setIp(QStringLiteral("127.0.0.2"));
        auto s = std::make_shared<FuzzSpeaker>();
        s->initWithInfo(info);
        speakers.appendSpeaker(s);
        return s;
    }();
    // Covers named by now-playing answers are kept in memory only, never in the user's cache.
    [[maybe_unused]] static const bool coversInMemory = [] {
        ZQUICMusicInfo::setCoverCache(std::make_shared<ZQCache>(1 << 20, 0, QString()));
        return true;
    }();
    static const auto mediaServer = std::make_shared<ZQDMSSource>(QStringLiteral("Den"), QStringLiteral("uuid:den"));

    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    if (const auto document = qm::XmlDocument::parse(bytes)) {
        const qm::XmlElement root = document->root();
        ZQBaseHandler::dispatch(makeHandler(sharedHandlerRegistry(), root.name(), root.childText(QStringLiteral("method"))),
                                *document, speaker);
        // The media-server and play-list readers the list answers share.
        const qm::XmlElement response = root.firstChild(QStringLiteral("response"));
        (void)ZQMusicList::musicListFromResponseElement(response, mediaServer);
        (void)ZQMusicList::playListFromResponseElement(response);
    }
    (void)ZQSpeakersManager::parsingVersionWithHtml(ZQDecodeText(bytes, QStringLiteral("CP949")));
    speakers.waitForJobs();
    // List and search answers finish on a background strand, then on the main queue.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    do
        QCoreApplication::processEvents();
    while ((qm::pendingBackgroundBlocks() > 0 || qm::pendingMainQueueBlocks() > 0)
           && std::chrono::steady_clock::now() < until);
    return 0;
}
