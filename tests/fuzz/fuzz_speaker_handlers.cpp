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

// What one input may change, made anew for each: the speakers and groups registries, the speaker
// the answers are for, the cover cache and the media server the lists name. Kept from one input
// to the next, they grow, and libFuzzer stops looking for leaks.
struct FuzzWorld {
    FuzzWorld()
    {
        auto info = std::make_shared<ZQRemoteDeviceInfo>();
        info->setIp(QStringLiteral("127.0.0.2"));
        speaker->initWithInfo(info);
        speakers.appendSpeaker(speaker);
        // Covers named by now-playing answers are kept in memory only, never in the user's cache.
        ZQUICMusicInfo::setCoverCache(std::make_shared<ZQCache>(1 << 20, 0, QString()));
    }
    ~FuzzWorld()
    {
        speakers.waitForJobs();
        drainQueues();
        ZQUICMusicInfo::setCoverCache(nullptr);
        speakers.removeSpeaker(*speaker);
    }
    FuzzWorld(const FuzzWorld &) = delete;
    FuzzWorld &operator=(const FuzzWorld &) = delete;

    // List and search answers finish on a background strand, then on the main queue.
    static void drainQueues()
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        do
            QCoreApplication::processEvents();
        while ((qm::pendingBackgroundBlocks() > 0 || qm::pendingMainQueueBlocks() > 0) &&
               std::chrono::steady_clock::now() < until);
    }

    ZQSpeakersManager speakers{true};
    ZQGroupsManager groups{speakers};
    const std::shared_ptr<FuzzSpeaker> speaker = std::make_shared<FuzzSpeaker>();
    const std::shared_ptr<ZQDMSSource> mediaServer =
        std::make_shared<ZQDMSSource>(QStringLiteral("Den"), QStringLiteral("uuid:den"));
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz_speaker_handlers";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    FuzzWorld world;

    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    if (const auto document = qm::XmlDocument::parse(bytes)) {
        const qm::XmlElement root = document->root();
        ZQBaseHandler::dispatch(makeHandler(sharedHandlerRegistry(), root.name(), root.childText(QStringLiteral("method"))),
                                *document, world.speaker);
        // The media-server and play-list readers the list answers share.
        const qm::XmlElement response = root.firstChild(QStringLiteral("response"));
        (void)ZQMusicList::musicListFromResponseElement(response, world.mediaServer);
        (void)ZQMusicList::playListFromResponseElement(response);
    }
    (void)ZQSpeakersManager::parsingVersionWithHtml(ZQDecodeText(bytes, QStringLiteral("CP949")));
    return 0;
}
