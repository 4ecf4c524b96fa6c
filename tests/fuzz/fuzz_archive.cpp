// Feeds arbitrary bytes to the archive reader, with a small registry of classes to build and the
// application's stored playlists (playlists, their entries and music items).
#include "model/content/ZQPlaylist.h"
#include "platform/Archive.h"

#include <cstddef>
#include <cstdint>

namespace {

class Node : public qm::Archivable
{
public:
    QString archiveClassName() const override { return QStringLiteral("Node"); }
    void encode(qm::ArchiveEncoder &coder) const override {}
    bool decode(const qm::ArchiveDecoder &coder)
    {
        (void)coder.decodeText(QStringLiteral("t"));
        (void)coder.decodeInt(QStringLiteral("i"));
        (void)coder.decodeDouble(QStringLiteral("d"));
        (void)coder.decodeObject<Node>(QStringLiteral("child"));
        (void)coder.decodeObjects<Node>(QStringLiteral("children"));
        return true;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool registered = qm::ArchiveRegistry::registerClass<Node>(QStringLiteral("Node"));
    (void)registered;
    ZQPlaylist::registerArchiveClasses();
    std::optional<QString> error;
    const qm::ArchiveValue root =
        qm::Archive::unarchive(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)), error);
    // Whatever was read must archive again.
    if (!error && !root.isNull())
        (void)qm::Archive::archivedData(root);
    // Stored playlists as the manager reads them: every entry names its song and server.
    for (const qm::ArchiveValue &element : root.toArray()) {
        if (const auto playlist = element.toObject<ZQPlaylist>()) {
            for (const auto &song : playlist->songs())
                if (!song->musicItem() || song->deviceUDN().isEmpty())
                    __builtin_trap();
            (void)ZQPlaylist::songFragments(playlist->songs());
        }
    }
    return 0;
}
