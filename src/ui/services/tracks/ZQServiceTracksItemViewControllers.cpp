#include "ui/services/tracks/ZQServiceTracksItemViewControllers.h"

#include "model/content/ZQMusicItem.h"
#include "model/sources/ZQServiceCPMSources.h"
#include "platform/Log.h"
#include "ui/widgets/tables/ZQCustomMenuTableView.h"
#include "ui/services/ZQBrowsingConstants.h"

ZQQobuzTracksItemViewController::ZQQobuzTracksItemViewController(const QString &nibName, QObject *parent)
    : ZQCPMTracksItemViewController(nibName, parent)
{
    setClassName(QStringLiteral("ZQQobuzTracksItemViewController"));
}

std::optional<QString> ZQQobuzTracksItemViewController::textForColumn(const QString &identifier,
                                                                       const ZQMusicItem &item, bool *highlighted) const
{
    if (identifier == kPlaytimeColumnIdentifier) {
        if (highlighted)
            *highlighted = false;
        return playtimeText(item.length());
    }
    return ZQCPMTracksItemViewController::textForColumn(identifier, item, highlighted);
}

ZQJUKETracksItemViewController::ZQJUKETracksItemViewController(const QString &nibName, QObject *parent)
    : ZQCPMTracksItemViewController(nibName, parent)
{
    setClassName(QStringLiteral("ZQJUKETracksItemViewController"));
}

bool ZQJUKETracksItemViewController::selectedRowHasMusicItem() const
{
    return contentTable() && itemAtTableRow(contentTable()->selectedRow()) != nullptr;
}

void ZQJUKETracksItemViewController::addToMyMusic()
{
    if (!selectedRowHasMusicItem())
        return;
    if (auto juke = std::dynamic_pointer_cast<ZQJukeCPMSource>(source()))
        juke->favoriteAdded();
    else
        qm::log(QStringLiteral("%1: no JUKE source to add to My Music").arg(className()));
}

void ZQJUKETracksItemViewController::AddToMyPlaylists()
{
    if (!selectedRowHasMusicItem())
        return;
    if (auto juke = std::dynamic_pointer_cast<ZQJukeCPMSource>(source()))
        juke->getMyPlaylist(0, 30);
    else
        qm::log(QStringLiteral("%1: no JUKE source to list the playlists").arg(className()));
}
