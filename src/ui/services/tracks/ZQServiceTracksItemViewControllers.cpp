/*
 * Gives the Qobuz track table its playtime column and the JUKE track table its two-button action
 * bar; the rest of the behaviour comes from ZQCPMTracksItemViewController. The JUKE buttons call
 * addToMyMusic and AddToMyPlaylists, which go on only when the selected row holds a music item and
 * then hand the request to the page's ZQJukeCPMSource. The selected item is a condition only:
 * neither call passes it along.
 */
#include "ui/services/tracks/ZQServiceTracksItemViewControllers.h"

#include "model/content/ZQMusicItem.h"
#include "model/sources/ZQServiceCPMSources.h"
#include "platform/Log.h"
#include "platform/Resources.h"
#include "ui/widgets/tables/ZQCustomMenuTableView.h"
#include "ui/services/ZQBrowsingConstants.h"

#include <QHBoxLayout>
#include <QPushButton>

ZQQobuzTracksItemViewController::ZQQobuzTracksItemViewController(const QString &nibName, QObject *parent)
    : ZQCPMTracksItemViewController(nibName, parent)
{
    setClassName(QStringLiteral("ZQQobuzTracksItemViewController"));
}

std::optional<QString> ZQQobuzTracksItemViewController::textForColumn(const QString &identifier,
                                                                       const ZQMusicItem &item, bool *highlighted) const
{
    // Answered here without asking the base class. The flag is written only when the caller passed
    // one, as null is allowed.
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

// The bar is returned without a parent, so the caller has to place or own it. The layout makes
// both buttons children of the bar, and the QPointer members turn null when it is destroyed.
QWidget *ZQJUKETracksItemViewController::makeActionBar()
{
    auto *bar = new QWidget;
    bar->setObjectName(QStringLiteral("jukeActionBar"));
    bar->setFixedHeight(34);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(10, 4, 10, 4);
    row->addStretch(1);
    m_addToMyMusic = new QPushButton(qm::localized("Add to My Music"));
    m_addToMyMusic->setObjectName(QStringLiteral("addToMyMusicButton"));
    m_addToMyPlaylists = new QPushButton(qm::localized("Add to My Playlists"));
    m_addToMyPlaylists->setObjectName(QStringLiteral("addToMyPlaylistsButton"));
    row->addWidget(m_addToMyMusic);
    row->addWidget(m_addToMyPlaylists);
    connect(m_addToMyMusic, &QPushButton::clicked, this, [this] { addToMyMusic(); });
    connect(m_addToMyPlaylists, &QPushButton::clicked, this, [this] { AddToMyPlaylists(); });
    return bar;
}

// Looks at the selected row, not at the ticked check boxes. False before the table exists.
bool ZQJUKETracksItemViewController::selectedRowHasMusicItem() const
{
    return contentTable() && itemAtTableRow(contentTable()->selectedRow()) != nullptr;
}

void ZQJUKETracksItemViewController::addToMyMusic()
{
    if (!selectedRowHasMusicItem())
        return;
    // The cast gives null for a missing source as well as for one of another service; both end in
    // the log line.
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
