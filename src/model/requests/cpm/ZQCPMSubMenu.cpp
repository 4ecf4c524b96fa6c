/*
 * Handles a service's sub-menu answer and the answers to browsing a global search result. A
 * sub-menu is parsed into entries and a selected position, which a main-queue block writes to the
 * source of that name; the notification key is built from the service name. Browse results are
 * written to no source: the songs or albums become a list that the notification itself carries,
 * and a failure posts an empty pointer in its place.
 */
#include "model/requests/cpm/ZQCPMSubMenu.h"

#include "model/ZQRequestConstants.h"
#include "model/content/ZQGlobalSearchManager.h"
#include "model/requests/ZQNowPlaying.h"
#include "model/requests/ZQSourceLookup.h"
#include "platform/Log.h"
#include "platform/TextValue.h"

#include <algorithm>

namespace {

const QLatin1String kSubMenuTagName{"submenu"};
const QLatin1String kSubMenuSelectedIDAttributeName{"selected_id"};
const QLatin1String kSubMenuItemTagName{"submenuitem"};
const QLatin1String kSubMenuItemTextAttributeName{"text"};
const QLatin1String kSubMenuItemIDAttributeName{"id"};

} // namespace

// ---- ZQCPMSubMenu

QString ZQCPMSubMenu::notificationKeyForSourceName(const QString &sourceName, bool error)
{
    // The name goes in unchanged: "Rdio" gives "CPMRdioSubMenuNotification", or
    // "CPMRdioSubMenuErrorNotification" for an error. Observers must build the key from the very
    // same spelling.
    return QStringLiteral("CPM") + sourceName + QStringLiteral("SubMenu") + (error ? QStringLiteral("Error") : QString())
           + QStringLiteral("Notification");
}

void ZQCPMSubMenu::positiveResponseWithMethodName(const QString &, const qm::XmlDocument &document,
                                                  const Speaker &speaker)
{
    const qm::XmlElement response = ZQNowPlaying::response(document);
    const QString name = response.childText(kCpnameTagName);
    const qm::XmlElement submenu = response.firstChild(kSubMenuTagName);
    // Walking the attributes keeps an absent "selected_id" apart from an empty one. An absent one
    // skips the search and the log line below; an empty one is searched for like any other id.
    std::optional<QString> selectedId;
    for (const qm::XmlAttribute &attribute : submenu.attributes())
        if (attribute.name == kSubMenuSelectedIDAttributeName)
            selectedId = attribute.value;
    const QList<qm::XmlElement> items = submenu.children(kSubMenuItemTagName);
    ZQCPMSource::SubMenus menus;
    // The announced count only sizes the list: never more than the items present.
    menus.reserve(std::clamp<qsizetype>(qm::intValue(response.childText(kListCountTagName)), 0, items.size()));
    for (const qm::XmlElement &item : items)
        menus.append(ZQCPMSourceSubMenu::subMenuWithName(item.attribute(kSubMenuItemTextAttributeName),
                                                         item.attribute(kSubMenuItemIDAttributeName)));
    // "selected_id" names an entry by its id; the source keeps positions (what a tab selects).
    std::optional<quint64> selected;
    if (selectedId) {
        // The first match wins if an id occurs twice. With the ids "a", "b", "c" and "b" selected,
        // the position is 1.
        for (qsizetype i = 0; i < menus.size(); ++i)
            if (menus.at(i)->identifier() == *selectedId) {
                selected = quint64(i);
                break;
            }
        if (!selected)
            qm::log(QStringLiteral("Sub-menu answer of %1 selects \"%2\", which no entry has: selection kept")
                        .arg(name, *selectedId));
    }
    // Without a speaker nothing is written, yet the notification after this block is still
    // requested.
    if (const auto owner = ZQNowPlaying::speakerOf(speaker)) {
        applyOnMainQueue([owner, name, selected, menus] {
            const auto source = ZQSourceLookup::serviceNamed(*owner, name);
            if (!source)
                return;
            // An answer without a usable selection leaves the source's index as it was, while the
            // entries are replaced in any case, even by an empty list.
            if (selected)
                source->setSelectedSubmenuIndex(*selected);
            source->setSubmenus(menus);
        });
    }
    postNotificationName(notificationKeyForSourceName(name, false), speaker);
}

void ZQCPMSubMenu::negativeResponseWithMethodName(const QString &, const qm::XmlDocument &document,
                                                  const Speaker &speaker)
{
    const qm::XmlElement response = ZQNowPlaying::response(document);
    // The source is not touched, so a refused answer leaves the earlier entries and selection in
    // place.
    postNotificationName(notificationKeyForSourceName(response.childText(kCpnameTagName), true), speaker,
                         ZQNowPlaying::messageInfo(response));
}

// ---- ZQCPMBrowse

void ZQCPMBrowse::positiveResponseWithMethodNameGlobalSearch(const QString &, const qm::XmlDocument &document,
                                                             const Speaker &)
{
    const qm::XmlElement answer = document.root().firstChild(kAsyncResponseTagName);
    const QString cpname = ZQNowPlaying::oneLine(answer, kCpnameTagName);
    QList<qm::XmlElement> elements;
    QString type;
    // Songs take precedence: if a songs list is present, even an empty one, the albums are not
    // looked at. With neither list the result is empty and is still posted.
    if (const qm::XmlElement songs = answer.firstChild(kCPMSongsListTagName); !songs.isNull()) {
        elements = songs.children(kCPMSongItemTagName);
        type = kCPMSongItemTagName;
    } else if (const qm::XmlElement albums = answer.firstChild(kCPMAlbumsListTagName); !albums.isNull()) {
        elements = albums.children(kCPMAlbumItemTagName);
        type = kCPMAlbumItemTagName;
    }
    auto items = std::make_shared<ZQGlobalSearchManager::Items>();
    QStringList logged;
    for (const qm::XmlElement &element : elements) {
        auto item = std::make_shared<ZQMusicItem>();
        item->setTitle(ZQNowPlaying::oneLine(element, kCPMTitleTagName));
        item->setMediaId(element.childText(kCPMMediaIdTagName));
        item->setCpname(cpname);
        // The tag name doubles as the item's type, which is how a receiver can tell songs from
        // albums.
        item->setType(type);
        item->setAlbumThumbnailResource(element.childText(kThumbnailTagName));
        item->setArtist(ZQNowPlaying::oneLine(element, kCPMDetailsItemTagName));
        items->append(item);
        logged << item->title();
    }
    qm::log(QStringLiteral("songs array:=(%1)").arg(logged.join(QStringLiteral(", "))));
    // The list goes out as an untyped pointer, so a receiver has to cast it back to
    // ZQGlobalSearchManager::Items. Shared ownership keeps it alive for as long as somebody holds
    // it.
    postNotificationName(kGlobalSearchnthLevelResultDidChangeNotification, std::shared_ptr<void>(items));
}

void ZQCPMBrowse::negativeResponseWithMethodNameGlobalSearch(const QString &, const qm::XmlDocument &document,
                                                             const Speaker &)
{
    const QString message = ZQNowPlaying::unescaped(document.root().firstChild(kAsyncResponseTagName),
                                                    kErrorMessageTagName);
    qm::log(QStringLiteral("Browse failed: %1").arg(message));
    // The null pointer means that there is no result; the speaker's message goes to the log and
    // not to observers.
    postNotificationName(kGlobalSearchResultDidFailedNotification, std::shared_ptr<void>());
}

void ZQCPMBrowse::negativeResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                                 const Speaker &speaker)
{
    // Differs from the global search variant in taking the message from the ordinary response
    // element; the notification and its null pointer are the same.
    const QString message = ZQNowPlaying::unescaped(ZQNowPlaying::response(document), kErrorMessageTagName);
    qm::log(QStringLiteral("Browse failed: %1").arg(message));
    postNotificationName(kGlobalSearchResultDidFailedNotification, std::shared_ptr<void>());
}
