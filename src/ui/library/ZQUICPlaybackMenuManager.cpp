/*
 * Turns chosen library items into the requests that make a speaker play or queue them. Each road
 * first expands containers with songsForItems, then writes one markup fragment per song and hands
 * the joined text, with the song count, to performActionWithTemplateAndParams. Fragments come in
 * two forms: songFragment carries title, artist and cover, playlistFragment only the source and
 * song ids. The playMusicItems roads follow up with sendPlayPauseAction, the queue roads do not.
 * The last part builds the submenu entries for the other speakers.
 */
#include "ui/library/ZQUICPlaybackMenuManager.h"

#include "model/ZQRequestConstants.h"
#include "model/content/ZQMusicItem.h"
#include "model/registry/ZQMixedSpeakerListItem.h"
#include "model/registry/ZQSpeakersManager.h"
#include "model/sources/ZQLocalSourceLink.h"
#include "model/sources/ZQSource.h"
#include "model/speaker/ZQSpeaker.h"
#include "platform/Log.h"
#include "ui/widgets/ZQDimViewController.h"
#include "ui/widgets/ZQToastPopup.h"

#include <QAction>
#include <QIcon>
#include <QMenu>
#include <QPixmap>

namespace {

std::shared_ptr<ZQSpeaker> selectedSpeaker()
{
    return ZQUICPlaybackMenuManager::speakersManager().selectedZQSpeaker();
}

// The kind a container item names by its type; Song for a song or an unknown container.
ZQLibraryItemKind kindOfItem(const ZQMusicItem &item)
{
    if (item.isArtist())
        return ZQLibraryItemKind::Artist;
    if (item.isAlbum())
        return ZQLibraryItemKind::Album;
    if (item.isGenre())
        return ZQLibraryItemKind::Genre;
    if (item.isFolder())
        return ZQLibraryItemKind::Folder;
    return ZQLibraryItemKind::Song;
}

} // namespace

ZQSpeakersManager &ZQUICPlaybackMenuManager::speakersManager()
{
    // When the shared directory is missing or of another type the cast gives null and the
    // manager's own instance answers. Nothing is cached, so a directory installed later is picked
    // up by the next call.
    if (auto *installed = dynamic_cast<ZQSpeakersManager *>(ZQSpeakerDirectory::shared()))
        return *installed;
    return ZQSpeakersManager::sharedInstance();
}

ZQUICPlaybackMenuManager &ZQUICPlaybackMenuManager::sharedInstance()
{
    // Never deleted, so it stays valid for code that runs while statics are being destroyed.
    static ZQUICPlaybackMenuManager *instance = new ZQUICPlaybackMenuManager;
    return *instance;
}

// ---- texts

QString ZQUICPlaybackMenuManager::encodeString(const QString &text)
{
    if (text.isNull())
        return QString(QLatin1String(""));
    QString out = text;
    // The percent sign must go first: later, it would escape the percent signs the other
    // replacements add. "a=b%" becomes "a%3Db%25"; with the equals sign replaced first it would
    // end as "a%253Db%25".
    out.replace(QLatin1Char('%'), QLatin1String("%25"));
    out.replace(QLatin1Char('='), QLatin1String("%3D"));
    out.replace(QLatin1Char('?'), QLatin1String("%3F"));
    out.replace(QLatin1Char('&'), QLatin1String("%26"));
    out.replace(QLatin1Char('<'), QLatin1String("%3C"));
    return out;
}

QString ZQUICPlaybackMenuManager::attributeSafe(const QString &text)
{
    QString out;
    out.reserve(text.size());
    // One pass over the characters, so the ampersand of an entity just written is not escaped
    // again. The double quote matters because the fragments delimit their attributes with it; an
    // apostrophe passes unchanged.
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '&': out += QLatin1String("&amp;"); break;
        case '<': out += QLatin1String("&lt;"); break;
        case '>': out += QLatin1String("&gt;"); break;
        case '"': out += QLatin1String("&quot;"); break;
        default: out += c;
        }
    }
    return out;
}

QString ZQUICPlaybackMenuManager::cdataSafe(const QString &text)
{
    QString out = text;
    // A CDATA section ends at its first closing sequence and has no escape for it. The sequence is
    // therefore split: one section ends after the two brackets, a new one starts with the
    // greater-than sign, and a parser that joins them gets the original text.
    out.replace(QLatin1String("]]>"), QLatin1String("]]]]><![CDATA[>"));
    return out;
}

// Title, artist and cover pass through two layers: percent encoding first, then the escaping for
// the place they stand in, attribute or CDATA. A title "A&B" is sent as "A%26B". The two ids get
// only the attribute escaping.
QString ZQUICPlaybackMenuManager::songFragment(const QString &udn, const ZQMusicItem &item)
{
    QString out;
    out.reserve(256);
    out += QLatin1String("<p type=\"str\" name=\"device_udn\" val=\"") + attributeSafe(udn) + QLatin1String("\"/>");
    out += QLatin1String("<p type=\"str\" name=\"objectid\" val=\"") + attributeSafe(item.mediaId()) + QLatin1String("\"/>");
    out += QLatin1String("<p type=\"cdata\" name=\"songtitle\" val=\"empty\"><![CDATA[") + cdataSafe(encodeString(item.title()))
           + QLatin1String("]]></p>");
    out += QLatin1String("<p type=\"str\" name=\"thumbnail\" val=\"") + attributeSafe(encodeString(item.albumThumbnailResource()))
           + QLatin1String("\"/>");
    out += QLatin1String("<p type=\"cdata\" name=\"artist\" val=\"empty\"><![CDATA[") + cdataSafe(encodeString(item.artist()))
           + QLatin1String("]]></p>");
    return out;
}

QString ZQUICPlaybackMenuManager::playlistFragment(const QString &udn, const ZQMusicItem &item)
{
    return QLatin1String("<p type=\"str\" name=\"device_udn\" val=\"") + attributeSafe(udn) + QLatin1String("\"/>")
           + QLatin1String("<p type=\"str\" name=\"objectid\" val=\"") + attributeSafe(item.mediaId()) + QLatin1String("\"/>");
}

// ---- lists

QString ZQUICPlaybackMenuManager::whyThisComputerCannotPlay(const std::shared_ptr<ZQSpeaker> &speaker)
{
    // The speaker is tested first, so when both are missing the user hears about the speaker. An
    // empty identifier counts as a server not started, since the fragments need it as device_udn.
    // A null string means nothing stands in the way.
    if (!speaker)
        return QStringLiteral("No speaker is selected: choose one in the speaker bar first.");
    const auto local = ZQLocalSourceLink::localSource();
    if (!local || local->identifier().isEmpty())
        return QStringLiteral("This computer's music cannot be played yet: its media server has not started.");
    return QString();
}

void ZQUICPlaybackMenuManager::tellWhy(const QString &reason)
{
    if (reason.isEmpty())
        return;
    // Logged before the window is looked up, so the reason is recorded even when there is no main
    // window for the toast.
    qm::log(QStringLiteral("Not played: %1").arg(reason));
    if (QWidget *window = ZQMiniPopupController::applicationMainWindow())
        ZQToastPopup::showToastPopupWithMessage(reason, window);
}

bool ZQUICPlaybackMenuManager::isLocalSource(const std::shared_ptr<ZQSource> &source)
{
    // The null test keeps a missing source from matching a missing local source. Callers rely on
    // it: after a true answer they use the source without testing it again.
    return source && source == ZQLocalSourceLink::localSource();
}

ZQUICPlaybackMenuManager::Items ZQUICPlaybackMenuManager::songsForItems(const Items &items, ZQLibraryItemKind kind) const
{
    Items songs;
    songs.reserve(items.size());
    for (const auto &item : items) {
        if (!item)
            continue;
        ZQLibraryItemKind itemKind = kind;
        // Song also serves for mixed lists: a container passed under it is expanded by its own
        // type. A kind other than Song is taken as stated, without looking at the item.
        if (itemKind == ZQLibraryItemKind::Song && item->isContainerType())
            itemKind = kindOfItem(*item);
        if (itemKind == ZQLibraryItemKind::Song) {
            // Still Song here means that kindOfItem did not know the container's type.
            if (item->isContainerType()) {
                qm::log(QStringLiteral("Playback: a container of type \"%1\" has no songs to send; left out").arg(item->type()));
                continue;
            }
            songs.append(item);
            continue;
        }
        if (!m_expander) {
            qm::log(QStringLiteral("Playback: no library to expand a container into songs; left out"));
            continue;
        }
        // Expansion goes one level: containers among the results are dropped, not opened.
        // Duplicates stay, so an album holding song A followed by A itself gives A twice.
        for (const auto &song : m_expander(itemKind, item))
            if (song && !song->isContainerType())
                songs.append(song);
    }
    return songs;
}

void ZQUICPlaybackMenuManager::playMusicItems(const Items &items, ZQLibraryItemKind kind, unsigned playIndex)
{
    playMusicItems(items, kind, ZQLocalSourceLink::localSource(), playIndex);
}

void ZQUICPlaybackMenuManager::playMusicItems(const Items &items, ZQLibraryItemKind kind,
                                              const std::shared_ptr<ZQSource> &source, unsigned playIndex)
{
    playMusicItems(items, kind, selectedSpeaker(), source, playIndex);
}

void ZQUICPlaybackMenuManager::playMusicItems(const Items &items, ZQLibraryItemKind kind,
                                              const std::shared_ptr<ZQSpeaker> &speaker,
                                              const std::shared_ptr<ZQSource> &source, unsigned)
{
    if (items.isEmpty())
        return;
    // A missing speaker is reported for whatever source is given, the media server's state only
    // matters for this computer's music. Since whyThisComputerCannotPlay always has a reason for a
    // null speaker, the code below can use it untested.
    if (!speaker || isLocalSource(source)) {
        if (const QString why = whyThisComputerCannotPlay(speaker); !why.isEmpty()) {
            tellWhy(why);
            return;
        }
    }
    const Items songs = songsForItems(items, kind);
    // Items can be present and still yield no songs, for example an empty album; nothing is sent
    // then.
    if (songs.isEmpty())
        return;
    if (isLocalSource(source)) {
        QString fragments;
        for (const auto &song : songs)
            fragments += songFragment(source->identifier(), *song);
        // The number sent is that of the expanded songs, not of the items: one album of 12 songs
        // gives 12. The fragments were escaped value by value when they were written, so they go
        // in as markup and not as text.
        speaker->performActionWithTemplateAndParams(
            kUICSetPlaylistPlaybackControl,
            {encodeString(source->name()), QStringLiteral("0"), QStringLiteral("0"), int(songs.size()),
             TemplateValue::markup(fragments)});
        // Comes after the request that sets the playlist, so that it acts on the new songs.
        speaker->sendPlayPauseAction();
        return;
    }
    sendPlaylistRoad(songs, speaker, source);
}

void ZQUICPlaybackMenuManager::playMusicItems(const Items &items, const std::shared_ptr<ZQSource> &source)
{
    playMusicItems(items, selectedSpeaker(), source);
}

void ZQUICPlaybackMenuManager::playMusicItems(const Items &items, const std::shared_ptr<ZQSpeaker> &speaker,
                                              const std::shared_ptr<ZQSource> &source)
{
    // Returns silently without a speaker, where the overloads that take a kind tell the user why.
    if (items.isEmpty() || !speaker)
        return;
    const Items songs = songsForItems(items, ZQLibraryItemKind::Song);
    if (!songs.isEmpty())
        sendPlaylistRoad(songs, speaker, source);
}

void ZQUICPlaybackMenuManager::sendPlaylistRoad(const Items &songs, const std::shared_ptr<ZQSpeaker> &speaker,
                                                const std::shared_ptr<ZQSource> &source) const
{
    // A null source is accepted on this road and sent with an empty id and name.
    const QString udn = source ? source->identifier() : QString();
    QString fragments;
    for (const auto &song : songs)
        fragments += playlistFragment(udn, *song);
    speaker->performActionWithTemplateAndParams(
        kUICSetPlaylistPlaybackControl,
        {encodeString(source ? source->name() : QString()), QStringLiteral("0"), QStringLiteral("0"), int(songs.size()),
         TemplateValue::markup(fragments)});
    speaker->sendPlayPauseAction();
}

// ---- the queue

void ZQUICPlaybackMenuManager::addMusicItemsToQueue(const Items &items, const std::shared_ptr<ZQSource> &source,
                                                    const QString &playIndex, bool playFromBeginning)
{
    const auto speaker = selectedSpeaker();
    if (const QString why = whyThisComputerCannotPlay(speaker); !why.isEmpty()) {
        tellWhy(why);
        return;
    }
    // The caller's playIndex counts only when the speaker has a current item with a play index.
    // Otherwise, or with playFromBeginning, the songs go out as a playlist with index "0": a call
    // with "5" to a speaker without a current item sends "0".
    const auto current = speaker->musicItem();
    if (playFromBeginning || !current || current->playIndex().isEmpty())
        enQueueMusicItemsToPlay(items, speaker, source, QStringLiteral("0"));
    else
        enQueueMusicItems(items, speaker, source, playIndex);
}

void ZQUICPlaybackMenuManager::enQueueMusicItems(const Items &items, const std::shared_ptr<ZQSpeaker> &speaker,
                                                 const std::shared_ptr<ZQSource> &source, const QString &playIndex)
{
    // Refuses without a message; addMusicItemsToQueue has already told the user about a missing
    // speaker or server. Passing this test also means that source is not null.
    if (!speaker || !isLocalSource(source))
        return;
    const Items songs = songsForItems(items, ZQLibraryItemKind::Song);
    QString fragments;
    for (const auto &song : songs)
        fragments += songFragment(source->identifier(), *song);
    const int count = int(songs.size());
    speaker->performActionWithTemplateAndParams(kUICSetQueuelist, {encodeString(source->name()), count, 0, count, playIndex,
                                                                   TemplateValue::markup(fragments)});
}

// Builds the same full fragments as enQueueMusicItems but sends them as a playlist request, and
// adds no play action of its own.
void ZQUICPlaybackMenuManager::enQueueMusicItemsToPlay(const Items &items, const std::shared_ptr<ZQSpeaker> &speaker,
                                                       const std::shared_ptr<ZQSource> &source, const QString &playIndex)
{
    if (!speaker || !isLocalSource(source))
        return;
    const Items songs = songsForItems(items, ZQLibraryItemKind::Song);
    QString fragments;
    for (const auto &song : songs)
        fragments += songFragment(source->identifier(), *song);
    speaker->performActionWithTemplateAndParams(kUICSetPlaylistPlaybackControl,
                                                {encodeString(source->name()), playIndex, QStringLiteral("0"),
                                                 int(songs.size()), TemplateValue::markup(fragments)});
}

// ---- the submenu

QList<QAction *> ZQUICPlaybackMenuManager::menuSpeakersListWithTarget(QObject *target, const MenuAction &action) const
{
    QList<QAction *> entries;
    const auto items = ZQUICPlaybackMenuManager::speakersManager().speakerItemsList();
    if (!items)
        return entries;
    const auto selected = selectedSpeaker();
    for (const auto &item : *items) {
        const auto speaker = item ? item->speaker() : nullptr;
        // Leaves out null entries and the selected speaker. An entry without a speaker stays in
        // the list, and with nothing selected no speaker is left out.
        if (!item || (speaker && selected && speaker->isEqualToSpeaker(*selected)))
            continue;
        // Plain text: a "&" in a speaker's name is not a mnemonic.
        auto *entry = new QAction(QString(item->itemName()).replace(QLatin1Char('&'), QLatin1String("&&")), target);
        entry->setShortcut(QKeySequence());
        if (speaker && !speaker->nameIcon().isNull())
            entry->setIcon(QIcon(QPixmap::fromImage(speaker->nameIcon())));
        // The entry carries its list item, so the handler can tell from the action alone what was
        // chosen.
        entry->setData(QVariant::fromValue(item));
        // The entry is also the connection's context, so the connection ends with it and the
        // captured pointer cannot dangle. The entry itself belongs to target.
        if (action)
            QObject::connect(entry, &QAction::triggered, entry, [action, entry] { action(entry); });
        entries.append(entry);
    }
    return entries;
}

void ZQUICPlaybackMenuManager::reloadMenuSpeakersForMenuItem(QMenu *menu, QObject *target, const MenuAction &action) const
{
    if (!menu)
        return;
    // actions() returns a list of its own, so removing entries does not disturb the loop.
    for (QAction *old : menu->actions()) {
        menu->removeAction(old);
        // Only entries owned by the target or the menu are deleted; others are just taken out.
        // deleteLater waits for the event loop, so an entry whose triggered signal is still
        // running is not destroyed under it.
        if (old->parent() == target || old->parent() == menu)
            old->deleteLater();
    }
    for (QAction *entry : menuSpeakersListWithTarget(target, action))
        menu->addAction(entry);
}
