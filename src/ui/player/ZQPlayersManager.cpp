/*
 * Keeps the player view that matches the selected speaker's input and music service, and routes
 * speaker and service notifications to it. The constructor subscribes the rows of one table on the
 * main queue, and most handlers first check that the notification concerns the selected speaker.
 * playerForSource builds the player and asks for its first play list. When the music item changes,
 * musicItemDidCnahge either refreshes that player in place or, if another player class is needed,
 * posts kZQPlayerDidChange. Queue, volume and error handlers share m_currentSource and the two
 * player slots, so both must be set before an update can reach the screen.
 */
#include "ui/player/ZQPlayersManager.h"

#include "model/ZQRequestConstants.h"
#include "model/content/ZQMusicItem.h"
#include "model/content/ZQMusicItemsList.h"
#include "model/registry/ZQMixedSpeakerListItem.h"
#include "model/registry/ZQSpeakersManager.h"
#include "model/sources/ZQCPMSource.h"
#include "model/sources/ZQDMSSource.h"
#include "model/sources/ZQLocalSourceLink.h"
#include "model/sources/ZQServiceCPMSources.h"
#include "model/sources/ZQSourceFactory.h"
#include "model/speaker/ZQSpeaker.h"
#include "model/speaker/ZQSpeakerGroup.h"
#include "model/speaker/ZQSpeakerSource.h"
#include "model/speaker/ZQSpeakerVolume.h"
#include "platform/Dispatch.h"
#include "platform/Log.h"
#include "platform/Resources.h"
#include "ui/library/ZQUICPlaybackMenuManager.h"
#include "ui/player/ZQDefaultPlayerViewController.h"
#include "ui/player/ZQInputPlayers.h"
#include "ui/player/ZQMyMacPlayerViewController.h"
#include "ui/widgets/TQVSheetManager.h"
#include "ui/widgets/ZQToastPopup.h"

#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QXmlStreamReader>

namespace {

// Set by the constructor and cleared by the destructor; sharedInstance only reads it and does not
// create a manager.
ZQPlayersManager *s_playersManagerInstance = nullptr;

// These names are compared with className() to decide between refreshing and replacing, so they
// must match the names under which the players are created.
const QString kPlayersManagerDefaultPlayer = QStringLiteral("ZQDefaultPlayerViewController");
const QString kPlayersManagerNoMusicPlayer = QStringLiteral("ZQNoMusicPlayerViewController");
const QString kPlayersManagerMyMacPlayer = QStringLiteral("ZQMyMacPlayerViewController");
const QString kPlayersManagerPandoraPlayer = QStringLiteral("ZQPandoraPlayerViewController");

// Being derived from ZQDefaultPlayerViewController is not enough: the player must also report
// isDefaultFamily(). A null player gives false, because dynamic_cast of null is null.
bool playersManagerIsDefaultFamily(const ZQBasePlayerViewController *player)
{
    const auto *family = dynamic_cast<const ZQDefaultPlayerViewController *>(player);
    return family && family->isDefaultFamily();
}

// The static_cast is valid only because the family test has just proved the dynamic type. Callers
// use the null result to skip players without play list, repeat, shuffle or group controls.
ZQDefaultPlayerViewController *playersManagerAsDefault(ZQBasePlayerViewController *player)
{
    return playersManagerIsDefaultFamily(player) ? static_cast<ZQDefaultPlayerViewController *>(player) : nullptr;
}

// Local means the very object localSource() returns, compared by pointer. The null test comes
// first so that a missing source is not taken for the local one.
bool playersManagerIsLocal(const std::shared_ptr<ZQSource> &source)
{
    return source && source == ZQLocalSourceLink::localSource();
}

// For these sources the queue is read from the speaker itself, not through the source's
// takePlaylist(); requestPlaylist and the empty queue retry both depend on this split. A null
// source gives false.
bool playersManagerIsLibraryKind(const std::shared_ptr<ZQSource> &source)
{
    return playersManagerIsLocal(source) || std::dynamic_pointer_cast<ZQDMSSource>(source) || std::dynamic_pointer_cast<ZQUSBSource>(source);
}

// A "plist" dictionary of dictionaries: code -> its "comment" text.
QVariantMap playersManagerReadErrorTable(const QString &path)
{
    QVariantMap table;
    QFile file(path);
    // An empty path or a file that cannot be opened yields an empty table, and pandoraMessage then
    // falls back to the message sent with the error.
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return table;
    QXmlStreamReader xml(&file);
    // Depth 1 is the outer dictionary, whose keys are codes; depth 2 is the dictionary of one
    // code. With outer key 1001 holding the inner key "comment" and the string "Try later", the
    // table gets "1001" -> "Try later". Entries nested deeper are ignored.
    int depth = 0;
    QString code, key;
    bool pendingKey = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            const QStringView name = xml.name();
            if (name == QLatin1String("dict")) {
                ++depth;
            } else if (name == QLatin1String("key")) {
                // readElementText() moves the reader to the closing tag of the key, so the text is
                // consumed here and the loop goes on with the next element.
                const QString text = xml.readElementText();
                if (depth == 1)
                    code = text;
                else if (depth == 2)
                    key = text, pendingKey = true;
            } else if (name == QLatin1String("string") && depth == 2 && pendingKey) {
                // The other strings of a code's dictionary are read too, but only the one under
                // "comment" is stored. A code that occurs twice keeps its later text.
                const QString text = xml.readElementText();
                if (key == QLatin1String("comment") && !code.isEmpty())
                    table.insert(code, text);
                // One key pairs with one string; without this reset a second string would be
                // stored under the same key.
                pendingKey = false;
            }
        } else if (xml.isEndElement() && xml.name() == QLatin1String("dict")) {
            --depth;
        }
    }
    // Malformed XML also ends the loop, since atEnd() is true after an error. The rows read so far
    // are thrown away, so callers see either the whole table or none of it.
    if (xml.hasError()) {
        qm::log(QStringLiteral("PandoraErrorCodes is not a readable table: %1").arg(xml.errorString()));
        return {};
    }
    return table;
}

// Builds one table row: the notification name, the handler name as text, and a lambda without
// captures that runs the call on manager m with notification n. The handler text is more than a
// label, because the constructor compares it to pick out one row.
#define QM_ROW(name, handler, call) {QString(name), #handler, [](ZQPlayersManager *m, const qm::Notification &n) { call; }}

} // namespace

// The table is built on the first call and shared afterwards. A name may stand in more than one
// row, and each row gets its own observer: kCPMSavePresetErrorNotification both refreshes the
// player through musicItemPropertiesDidChange and shows a toast through didSavePresetError. To
// handle a new notification, add a row here.
const std::vector<ZQPlayersManager::Observation> &ZQPlayersManager::observers()
{
    static const std::vector<Observation> table = {
        QM_ROW(kZQNoSpeakersFound, noSpeakers, (void)n; m->noSpeakers()),
        QM_ROW(kMusicItemDidChangeNotification, musicItemDidCnahge, m->musicItemDidCnahge(n)),
        QM_ROW(kZQPlaybackErrorNotification, musicItemPropertiesDidChange, m->musicItemPropertiesDidChange(n)),
        QM_ROW(kCPMSavePresetNotification, musicItemPropertiesDidChange, m->musicItemPropertiesDidChange(n)),
        QM_ROW(kCPMSavePresetErrorNotification, musicItemPropertiesDidChange, m->musicItemPropertiesDidChange(n)),
        QM_ROW(kUICPlaybackStatusNotification, musicItemPropertiesDidChange, m->musicItemPropertiesDidChange(n)),
        QM_ROW(kUICRepeatModeNotification, musicItemPropertiesDidChange, m->musicItemPropertiesDidChange(n)),
        QM_ROW(kUICRepeatModeErrorNotification, musicItemPropertiesDidChange, m->musicItemPropertiesDidChange(n)),
        QM_ROW(kUICShuffleModeNotification, musicItemPropertiesDidChange, m->musicItemPropertiesDidChange(n)),
        QM_ROW(kUICShuffleModeErrorNotification, musicItemPropertiesDidChange, m->musicItemPropertiesDidChange(n)),
        QM_ROW(kCPMPlaybackStatusNotification, musicItemPropertiesDidChange, m->musicItemPropertiesDidChange(n)),
        QM_ROW(kCPMRepeatModeNotification, musicItemPropertiesDidChange, m->musicItemPropertiesDidChange(n)),
        QM_ROW(kCPMRepeatModeErrorNotification, musicItemPropertiesDidChange, m->musicItemPropertiesDidChange(n)),
        QM_ROW(kCPMToggleShuffleNotification, musicItemPropertiesDidChange, m->musicItemPropertiesDidChange(n)),
        QM_ROW(kCPMToggleShuffleErrorNotification, musicItemPropertiesDidChange, m->musicItemPropertiesDidChange(n)),
        QM_ROW(kZQPlayActionDidSend, playActionDidSend, m->playActionDidSend(n)),
        QM_ROW(kCPMSavePresetErrorNotification, didSavePresetError, m->didSavePresetError(n)),
        QM_ROW(kCPMPresetListErrorNotification, presetListErrorNotification, m->presetListErrorNotification(n)),
        QM_ROW(kCPMBookmarkSongNotification, bookmarkAdded, m->bookmarkAdded(n)),
        QM_ROW(kCPMBookmarkSongErrorNotification, bookmarkError, m->bookmarkError(n)),
        QM_ROW(kCPMTrackExplainNotification, trackExplain, m->trackExplain(n)),
        QM_ROW(kCPMTrackExplainErrorNotification, trackExplainError, m->trackExplainError(n)),
        QM_ROW(kCPMSkipCurrentTrackErrorNotification, skipCurrentTrackError, m->skipCurrentTrackError(n)),
        QM_ROW(kCPMLikeStatusErrorNotification, skipCurrentTrackError, m->skipCurrentTrackError(n)),
        QM_ROW(kZQCPMPandoraLikeStatusErrorMessageKey, PandoraLikeStatusError, m->PandoraLikeStatusError(n)),
        QM_ROW(kCPMPandoraBookmarkSongErrorNotification, PandoraBookmarkSongError, m->PandoraLikeStatusError(n)),
        QM_ROW(kCPMLikeStatusNotification, likeStatusNotification, m->likeStatusNotification(n)),
        // The mix-like answer is posted under its method's notification with the key in the user info.
        QM_ROW(QStringLiteral("CPMSetLikeMixNotification"), mixLikeStatusNotification, m->mixLikeStatusNotification(n)),
        QM_ROW(kCPMUserPlaylistsNotification, userPlayListNotification, m->userPlayListNotification(n)),
        // A Wisp station's change reaches us as its library add or removal.
        QM_ROW(kCPMAddToLibraryNotification, ModifyStationNotification, m->ModifyStationNotification(n)),
        QM_ROW(kCPMRemovedFromLibraryNotification, ModifyStationNotification, m->ModifyStationNotification(n)),
        QM_ROW(kCPM8TracksFavoriteRemovedNotification, eightTracksFavoriteRemoved, m->eightTracksFavoriteRemoved(n)),
        QM_ROW(kCPMPlaylistRemovedNotification, playlistTracksRemoved, m->playlistTracksRemoved(n)),
        QM_ROW(kCPMFavoriteRemovedNotification, favoriteRemoved, m->favoriteRemoved(n)),
        QM_ROW(kCPMFavoriteAddedNotification, addedToFavoriteNotification, m->addedToFavoriteNotification(n)),
        QM_ROW(kCPMRadioPlayListNotification, playListNotification, m->playListNotification(n)),
        QM_ROW(kUICPlayListNotification, playListNotification, m->playListNotification(n)),
        QM_ROW(kUICMuteStatusNotification, muteStatusDidChange, m->muteStatusDidChange(n)),
        QM_ROW(kUICVolumeLevelNotification, volumeLevelDidChange, m->volumeLevelDidChange(n)),
        QM_ROW(kUICVolumeLevelFromSpeakerNotification, volumeLevelDidChange, m->volumeLevelDidChange(n)),
        QM_ROW(kUICLastMusicEventNotification, lastMusicEvent, m->lastMusicEvent(n)),
        QM_ROW(kUICMusicPlayTimeNotification, musicPlaytimeDidChange, m->musicPlaytimeDidChange(n)),
        QM_ROW(kUICMusicPlayTimeErrorNotification, musicPlaytimeDidChange, m->musicPlaytimeDidChange(n)),
        QM_ROW(kUICStopPlaybackEventNotification, stopPlaybackNotification, m->stopPlaybackNotification(n)),
        QM_ROW(kUICEndPlaybackEventNotification, endPlaybackNotification, m->endPlaybackNotification(n)),
        QM_ROW(kUICConnectionStatusNotification, deviceConnected, m->deviceConnected(n)),
        QM_ROW(kBugsMusicExecMessageNotification, bugsMusicexecMessage, m->bugsMusicexecMessage(n)),
        QM_ROW(kZQSpeakerGroupCreationDidEnd, speakerGroupname, m->speakerGroupname(n)),
        QM_ROW(kUICSpeakerGroupDidUngroup, speakerUnroupname, m->speakerUnroupname(n)),
        QM_ROW(kZQSpeakerListDidUpdate, speakerListDidUpdate, m->speakerListDidUpdate(n)),
    };
    return table;
}

#undef QM_ROW

ZQPlayersManager::ZQPlayersManager(const ZQShellClassRegistry *classes)
    : m_classes(classes ? *classes : sharedShellClassRegistry())
{
    // With several managers the one constructed last is the shared one, which is why the
    // destructor clears the pointer only if it still refers to itself.
    s_playersManagerInstance = this;
    auto &center = qm::NotificationCenter::defaultCenter();
    // The blocks hold only a weak reference to this token, so they can tell that the manager is
    // gone without keeping anything of it alive.
    std::weak_ptr<char> life = m_life;
    // The preset-saving error toast listens to the speaker selected now (any when none is).
    const auto selectedAtStart = ZQUICPlaybackMenuManager::speakersManager().selectedZQSpeaker();
    for (const Observation &row : observers()) {
        const void *object = nullptr;
        // The row is found by its handler text, so renaming didSavePresetError in the table
        // without changing this string would drop the speaker filter. The other rows pass a null
        // object and filter inside their handlers.
        if (qstrcmp(row.handler, "didSavePresetError") == 0 && selectedAtStart)
            object = speakerObject(selectedAtStart).get();
        const auto run = row.run;
        // Blocks run on the main queue, where the handlers may touch widgets. One that runs after
        // the destructor has reset m_life does nothing, so the raw this pointer is not used by
        // then.
        m_tokens.push_back(center.addObserver(row.name, object, &qm::mainQueue(), [this, life, run](const qm::Notification &n) {
            if (!life.expired())
                run(this, n);
        }));
    }
}

ZQPlayersManager::~ZQPlayersManager()
{
    // Tokens and life marker go before the players are cleaned up, so that a notification caused
    // by cleanUp() cannot run a handler on a manager that is being taken apart.
    m_tokens.clear();
    m_life.reset();
    if (m_browserPlayer)
        m_browserPlayer->cleanUp();
    if (m_nowPlayingPlayer)
        m_nowPlayingPlayer->cleanUp();
    if (s_playersManagerInstance == this)
        s_playersManagerInstance = nullptr;
}

// Null until a manager has been constructed and again after the shared one is destroyed, so
// callers must check the result.
ZQPlayersManager *ZQPlayersManager::sharedInstance()
{
    return s_playersManagerInstance;
}

std::shared_ptr<ZQSpeaker> ZQPlayersManager::selectedSpeaker() const
{
    return ZQUICPlaybackMenuManager::speakersManager().selectedZQSpeaker();
}

// Compares the address of the notification's object with that of the selected speaker. It is false
// when no speaker is selected or the notification has no object, so a handler that has passed this
// test can use selectedSpeaker() without a null check.
bool ZQPlayersManager::concernsSelected(const qm::Notification &notification) const
{
    const auto speaker = selectedSpeaker();
    return speaker && notification.object && notification.object.get() == speakerObject(speaker).get();
}

// Wider than concernsSelected: the object may be a different speaker object that
// isEqualToSpeaker() considers the same as the selected one. The object arrives untyped, so it is
// first looked up in the speaker list by address and compared only through the typed pointer found
// there. An object that is not in the list gives false.
bool ZQPlayersManager::concernsSelectedByAddress(const qm::Notification &notification) const
{
    if (concernsSelected(notification))
        return true;
    const auto selected = selectedSpeaker();
    if (!selected || !notification.object)
        return false;
    // Objects of these notifications are speakers; compare by address.
    for (const auto &speaker : ZQUICPlaybackMenuManager::speakersManager().speakersList())
        if (speaker && speakerObject(speaker).get() == notification.object.get())
            return speaker->isEqualToSpeaker(*selected);
    return false;
}

// ---- choosing and making the player

QString ZQPlayersManager::playerClassForSource(const std::shared_ptr<ZQSource> &source)
{
    // A missing source means there is nothing to play from, hence the no-music class. The local
    // source is handled before the factory is asked.
    if (!source)
        return kPlayersManagerNoMusicPlayer;
    if (playersManagerIsLocal(source))
        return kPlayersManagerMyMacPlayer;
    return ZQSourceFactory::playerClassNameForSource(source);
}

// Maps the speaker's input to a player class name. Only the Wi-Fi mode looks at the source; the
// other inputs have a fixed player whatever source is passed in.
QString ZQPlayersManager::playerClassFor(const QString &mode, const std::shared_ptr<ZQSource> &source,
                                         const QString &serviceName)
{
    if (mode == QLatin1String(kZQWifiFunctionMode)) {
        if (source)
            return playerClassForSource(source);
        // Without a source object the item's service name can still identify the local library.
        // Any other name falls to the no-music player.
        if (serviceName == ZQSourceIDMyMac)
            return kPlayersManagerMyMacPlayer;
        return kPlayersManagerNoMusicPlayer;
    }
    if (mode == QLatin1String(kZQUsbFunctionMode))
        return QStringLiteral("ZQUSBPlayerViewController");
    if (mode == QLatin1String(kZQAuxFunctionMode))
        return QStringLiteral("ZQAuxPlayerViewController");
    if (mode == QLatin1String(kZQTvFunctionMode) || mode == QLatin1String(kZQAVFunctionMode)
        || mode == QLatin1String(kZQBluetoothFunctionMode))
        return QStringLiteral("ZQTvPlayerViewController");
    if (mode == QLatin1String(kZQHdmiFunctionMode) || mode == QLatin1String(kZQDinFunctionMode)
        || mode == QLatin1String(kZQCoaxialFunctionMode) || mode == QLatin1String(kZQHdmi1FunctionMode)
        || mode == QLatin1String(kZQHdmi2FunctionMode))
        return QStringLiteral("ZQHDMIPlayerController");
    // Reached for a mode not listed above, including the empty one playerForSource passes when no
    // speaker or no connection source is there.
    return kPlayersManagerNoMusicPlayer;
}

// Retires both old players, makes the one that fits the selected speaker and the given source, and
// fills it. The result is owned by m_browserPlayer; the returned pointer is valid until the next
// call or until the manager is destroyed. A player is returned in every case, since the class
// lookup ends in a directly constructed default player.
ZQShellComponent *ZQPlayersManager::playerForSource(const std::shared_ptr<ZQSource> &source)
{
    // The old players go once control is back in the event loop: the pane that shows the old
    // view takes it out after this call returns.
    for (auto *slot : {&m_browserPlayer, &m_nowPlayingPlayer}) {
        if (!*slot)
            continue;
        (*slot)->cleanUp();
        (*slot)->setPlayerDelegate(nullptr);
        // release() empties the slot at once, so forEachPlayer and currentPlayer no longer see the
        // old player while its object waits for deletion.
        slot->release()->deleteLater();
    }

    const auto speaker = selectedSpeaker();
    const auto input = speaker ? speaker->connectionSource() : nullptr;
    const auto item = speaker ? speaker->musicItem() : nullptr;
    // The item's service name matters only in Wi-Fi mode with a null source, where it can still
    // select the My Mac player.
    const QString name = playerClassFor(input ? input->functionMode() : QString(), source, item ? item->cpname() : QString());

    std::unique_ptr<ZQShellComponent> made = createShellComponent(m_classes, name);
    auto *player = dynamic_cast<ZQBasePlayerViewController *>(made.get());
    // The lookup may yield nothing or a component that is not a player. Both cases go on to the
    // default class from the registry and, if that fails as well, to a default player built
    // directly.
    if (!player) {
        qm::log(QStringLiteral("No player class %1 yet: the default player stands in").arg(name));
        made = createShellComponent(m_classes, kPlayersManagerDefaultPlayer);
        player = dynamic_cast<ZQBasePlayerViewController *>(made.get());
        if (!player) {
            made = std::make_unique<ZQDefaultPlayerViewController>();
            // A player built without the registry is given the name here, because later decisions
            // compare className() with the class wanted.
            made->setClassName(kPlayersManagerDefaultPlayer);
            player = static_cast<ZQBasePlayerViewController *>(made.get());
        }
    }
    // Ownership moves from the component pointer to the player slot. Both pointers refer to the
    // same object, so made must let go before it leaves scope, or the player would be deleted
    // twice.
    made.release();
    m_browserPlayer.reset(player);
    // Mode 0 is the value for which playerForMode returns m_browserPlayer, so the player's own
    // mode agrees with the slot it sits in.
    player->setPlayerMode(0);
    player->setClassRegistry(&m_classes);
    player->setup();
    // Must be set before requestPlaylist() below, which reads m_currentSource to decide whom to
    // ask.
    m_currentSource = source;
    player->setCurrentSource(source);

    // The no-music player is left out by name because it has no list to fill. By now the player is
    // in its slot, so the started signal sent by requestPlaylist() reaches it.
    if (playersManagerIsDefaultFamily(player) && player->className() != kPlayersManagerNoMusicPlayer) {
        requestPlaylist();
        if (m_currentSource)
            m_currentSource->currentPlaytime();
    }
    // The slider range comes from the speaker when it reports a volume, otherwise from the general
    // maximum.
    const auto volume = speaker ? speaker->volume() : nullptr;
    player->setVolumeMaximum(volume ? volume->maxLevel() : kZQSpeakerMaximumVolume);
    // The delegate is connected last, so nothing the player does while being set up calls back
    // into this manager through it.
    player->setPlayerDelegate(this);
    return player;
}

ZQBasePlayerViewController *ZQPlayersManager::playerForMode(int mode) const
{
    return mode != 0 ? m_nowPlayingPlayer.get() : m_browserPlayer.get();
}

ZQShellComponent *ZQPlayersManager::currentPlayer()
{
    return playerForMode(m_mode);
}

// Runs the function on the players that exist, browser player first. An empty slot is skipped, so
// callers need no null checks.
void ZQPlayersManager::forEachPlayer(const std::function<void(ZQBasePlayerViewController *)> &run) const
{
    for (ZQBasePlayerViewController *player : {m_browserPlayer.get(), m_nowPlayingPlayer.get()})
        if (player)
            run(player);
}

// Pushes the current state into the browser player and ends its waiting look: the loader on the
// play button and the blocking view are both removed. Handlers call it once an answer has arrived
// from the speaker.
void ZQPlayersManager::updatePlayerInfo()
{
    if (!m_browserPlayer)
        return;
    const auto entry = ZQUICPlaybackMenuManager::speakersManager().selectedSpeakerListItem();
    const auto speaker = selectedSpeaker();
    // The list entry's volume is preferred to the speaker's own, because an entry can stand for a
    // group. With neither an entry nor a speaker the player receives null for both arguments.
    m_browserPlayer->updatePlayerVolume(entry ? entry->volume() : (speaker ? speaker->volume() : nullptr),
                                        speaker ? speaker->musicItem() : nullptr);
    m_browserPlayer->hideLoaderOnPlayPauseBtn();
    m_browserPlayer->removeBlockView();
}

// Announces that the present player no longer fits; this manager does not replace it here. The
// object is the speaker concerned, or null when no speakers were found.
void ZQPlayersManager::postPlayerDidChange(const std::shared_ptr<void> &object)
{
    qm::NotificationCenter::defaultCenter().post(kZQPlayerDidChange, object);
}

// ---- the item changed

void ZQPlayersManager::refresh(const qm::Notification &notification)
{
    // The player keeps its class, so it is updated in place: volume and item first, then a new
    // request for the queue and position.
    updatePlayerInfo();
    requestPlaylistAfterChangingMusicItem(notification);
}

void ZQPlayersManager::noSpeakers()
{
    postPlayerDidChange(nullptr);
}

// Decides whether the present player can show the new item. It looks for the item's service among
// the speaker's service sources, then among the local, media server and USB sources, and compares
// the class for that source with the player's class. Equal classes lead to refresh(), different
// ones to kZQPlayerDidChange.
void ZQPlayersManager::musicItemDidCnahge(const qm::Notification &notification)
{
    if (!concernsSelected(notification))
        return;
    const auto speaker = selectedSpeaker();
    const auto item = speaker->musicItem();
    ZQBasePlayerViewController *player = m_browserPlayer.get();
    // With nothing playing, the no-music player is already right and is only refreshed; for
    // another player, or none, a change is announced.
    if (!item) {
        if (player && player->className() == kPlayersManagerNoMusicPlayer)
            refresh(notification);
        else
            postPlayerDidChange(notification.object);
        return;
    }
    bool matched = false;
    if (const auto sources = speaker->cpmSources()) {
        for (const auto &source : sources->allSources()) {
            // The item's name is rewritten to the service's plain name, because sources are
            // matched by exact name and "Wisp Music Radio" would otherwise not match "Wisp Music".
            // The change stays on the item, so later readers see the new name too.
            if (item->cpname() == QLatin1String("Wisp Music Radio"))
                item->setCpname(QStringLiteral("Wisp Music"));
            if (!source || source->name() != item->cpname())
                continue;
            // The first source with the right name but another player class settles the matter;
            // nothing more is searched.
            if (!player || player->className() != playerClassForSource(source)) {
                postPlayerDidChange(notification.object);
                return;
            }
            matched = true;
        }
    }
    if (matched) {
        refresh(notification);
        return;
    }
    // Reached only when no service source has the item's name. The source may stay null, for which
    // playerClassForSource() gives the no-music class.
    std::shared_ptr<ZQSource> source;
    if (item->cpname() == ZQSourceIDMyMac)
        source = ZQLocalSourceLink::localSource();
    else if (speaker->dmsSources())
        source = speaker->dmsSources()->sourceWithName(item->cpname());
    m_currentSource = source;
    // USB is recognised whatever the case, so "USB" and "usb" both match. It overrides a media
    // server found under the same name above.
    if (item->cpname().toLower() == QLatin1String("usb")) {
        source = ZQUSBSource::sharedUSBSource();
        m_currentSource = source;
    }
    if (player) {
        player->initialRequests();
        player->setCurrentSource(source);
    }
    if (player && player->className() == playerClassForSource(source))
        refresh(notification);
    else
        postPlayerDidChange(notification.object);
}

// Shared by many notifications: playback status, repeat, shuffle, presets and their errors. Errors
// take the same path, so a rejected change is followed by a redraw that also removes the loader.
void ZQPlayersManager::musicItemPropertiesDidChange(const qm::Notification &notification)
{
    if (concernsSelected(notification))
        updatePlayerInfo();
}

// The loader marks the time between sending a command and its answer. updatePlayerInfo() takes it
// off the browser player, and skipCurrentTrackError takes it off both players.
void ZQPlayersManager::playActionDidSend(const qm::Notification &notification)
{
    if (concernsSelected(notification))
        forEachPlayer([](ZQBasePlayerViewController *p) { p->showLoaderOnPlayPauseBtn(); });
}

// ---- queue and position

void ZQPlayersManager::requestPlaylistAfterChangingMusicItem(const qm::Notification &notification)
{
    if (!concernsSelected(notification) || !m_browserPlayer)
        return;
    // The Pandora player is refreshed with the play time only; no queue is asked for.
    if (m_browserPlayer->className() == kPlayersManagerPandoraPlayer) {
        if (m_currentSource)
            m_currentSource->currentPlaytime();
        return;
    }
    if (!playersManagerIsDefaultFamily(m_browserPlayer.get()))
        return;
    // With the speaker on its USB input neither the queue nor the play time is requested.
    const auto speaker = selectedSpeaker();
    if (speaker && std::dynamic_pointer_cast<ZQUsbSpeakerSource>(speaker->connectionSource()))
        return;
    requestPlaylist();
    if (m_currentSource)
        m_currentSource->currentPlaytime();
}

// Library sources are asked through the speaker's own queue, which also signals the start to the
// players, hence the early return. For the others the source fetches its list. In both cases the
// answer comes back later through playListNotification.
void ZQPlayersManager::requestPlaylist()
{
    if (playersManagerIsLibraryKind(m_currentSource)) {
        scheduledRequestUICPlaylist();
        return;
    }
    if (m_currentSource)
        m_currentSource->takePlaylist();
    forEachPlayer([](ZQBasePlayerViewController *p) {
        if (auto *family = playersManagerAsDefault(p))
            family->requestPlaylistStarted();
    });
}

void ZQPlayersManager::scheduledRequestUICPlaylist()
{
    const auto speaker = selectedSpeaker();
    const auto item = speaker ? speaker->musicItem() : nullptr;
    // A missing or non-numeric play index counts as 0, which leads to the minimum request below.
    const long index = item ? item->playIndex().toLong() : 0;
    // Asks for at least 50 entries and for more when the playing item lies further down: an index
    // of 7 requests 50 entries from 0, an index of 120 requests 120.
    requestUICPlaylistFromIndex(0, index >= 50 ? (unsigned long)index : 50ul);
}

void ZQPlayersManager::requestUICPlaylistFromIndex(unsigned long start, unsigned long count)
{
    if (const auto speaker = selectedSpeaker()) {
        // The start index is stored on the speaker before the command that uses the same value is
        // sent.
        speaker->setQ_startindex(start);
        speaker->performActionWithTemplateAndParams(kUICGetCurrentPlaylist, {QString::number(start), QString::number(count)});
    }
    forEachPlayer([](ZQBasePlayerViewController *p) {
        if (auto *family = playersManagerAsDefault(p))
            family->requestPlaylistStarted();
    });
}

// Asks again after kEmptyQueueRetryMs when the speaker reports an empty queue. If that answer is
// empty too, playListNotification schedules the next attempt, so asking goes on at this interval
// while speaker and source stay the same.
void ZQPlayersManager::scheduleEmptyQueueRetry()
{
    // A value other than 0 means a timer is already pending, so several empty answers in a row
    // start only one.
    if (m_retryGeneration != 0)
        return;
    // The serial keeps counting while the generation returns to 0, so a timer can recognise
    // whether the pending retry is still its own.
    const quint64 generation = m_retryGeneration = ++m_retrySerial;
    std::weak_ptr<char> life = m_life;
    // Weak references remember who was asked without keeping a removed speaker or source alive
    // until the timer fires.
    const std::weak_ptr<ZQSpeaker> speaker = selectedSpeaker();
    const std::weak_ptr<ZQSource> source = m_currentSource;
    qm::mainQueue().after(std::chrono::milliseconds(kEmptyQueueRetryMs), [this, life, generation, speaker, source] {
        if (life.expired() || m_retryGeneration != generation)
            return;
        // Cleared before the checks below, so a retry given up because the selection changed does
        // not block later ones.
        m_retryGeneration = 0;
        const auto now = selectedSpeaker();
        // Asked for one speaker and source; another has been chosen meanwhile.
        if (!now || now != speaker.lock() || m_currentSource != source.lock() || !m_currentSource)
            return;
        scheduledRequestUICPlaylist();
    });
}

// Receives both the speaker's queue and the radio play list of a service. An answer is checked for
// an empty queue and for the right service before its items are handed to the players.
void ZQPlayersManager::playListNotification(const qm::Notification &notification)
{
    if (!concernsSelected(notification))
        return;
    const QVariantMap &info = notification.userInfo;
    // Applies to library sources only, and only if the answer carries a count. A count of "0" with
    // an OK status is taken as not ready yet: a retry is scheduled and the players keep the list
    // they show. With another status the answer goes on and the empty list is displayed.
    if (playersManagerIsLibraryKind(m_currentSource) && info.contains(kZQResponseListCountKey)
        && info.value(kZQResponseListCountKey).toString().toLongLong() == 0) {
        if (info.value(kZQResponseDataStatusKey).toString() == kZQResponseDataStatusOk) {
            scheduleEmptyQueueRetry();
            return;
        }
    }
    // An answer naming a service other than the current one is late and is dropped, as is a named
    // answer when there is no current source. An answer without a service name is accepted.
    if (info.contains(kZQResponsePlaylistCpName) && !(m_currentSource && info.value(kZQResponsePlaylistCpName).toString() == m_currentSource->name()))
        return;
    QList<std::shared_ptr<ZQMusicItem>> list;
    const QVariant value = info.value(kZQResponseMusicListIDKey);
    // The queue and play list handlers post the list object; other posters a plain list of items.
    if (value.canConvert<std::shared_ptr<ZQMusicItemsList>>()) {
        // A null list object, like a value of neither type, leaves the list empty; the players are
        // still updated with it.
        if (const auto holder = value.value<std::shared_ptr<ZQMusicItemsList>>())
            list = holder->musicItems();
    } else if (value.canConvert<QList<std::shared_ptr<ZQMusicItem>>>()) {
        list = value.value<QList<std::shared_ptr<ZQMusicItem>>>();
    }
    // Both numbers arrive as text; a missing or unreadable one becomes 0.
    const unsigned start = info.value(kZQResponseListStartIndexKey).toString().toUInt();
    const unsigned total = info.value(kZQResponseListTotalCountKey).toString().toUInt();
    forEachPlayer([&](ZQBasePlayerViewController *p) {
        if (p->respondsToUpdatePlaylist())
            p->updatePlaylist(list, start, total);
    });
    // The radio notification shares this handler, but only the speaker's own queue answer sets the
    // play list name.
    if (notification.name == kUICPlayListNotification)
        forEachPlayer([&](ZQBasePlayerViewController *p) {
            if (p->respondsToSetCurrentPlaylistName())
                p->setCurrentPlaylistName(info.value(kZQResponsePlaylistNameKey).toString());
        });
}

// Copies the play time held by the selected speaker's item to the players. skipCurrentTrackError
// also calls it directly, to put the position back after a refused command.
void ZQPlayersManager::musicPlaytimeDidChange(const qm::Notification &notification)
{
    if (!concernsSelectedByAddress(notification))
        return;
    const auto speaker = selectedSpeaker();
    const auto item = speaker ? speaker->musicItem() : nullptr;
    // The blocking view is removed even if there is no item or the player does not show a
    // position, since an answer of either kind ends the wait.
    forEachPlayer([&](ZQBasePlayerViewController *p) {
        if (p->respondsToUpdatePlaytime() && item)
            p->updatePlaytime(item->playtime());
        p->removeBlockView();
    });
}

// ---- volume and mute

void ZQPlayersManager::volumeLevelDidChange(const qm::Notification &notification)
{
    const auto entry = ZQUICPlaybackMenuManager::speakersManager().selectedSpeakerListItem();
    if (!entry || !notification.object)
        return;
    // A group is a single entry in the list, so a report from one of its members counts as well as
    // one from the entry's own speaker.
    bool accepted = entry->speaker() && speakerObject(entry->speaker()).get() == notification.object.get();
    if (!accepted && entry->group())
        for (const auto &member : entry->group()->allSpeakers())
            if (member && speakerObject(member).get() == notification.object.get())
                accepted = true;
    if (!accepted)
        return;
    // While the user drags a slider in either player, reported levels are not shown in both, or
    // the knob would jump back to an older value under the pointer.
    bool sliding = false;
    forEachPlayer([&](ZQBasePlayerViewController *p) {
        if (p->volumeControl() && p->volumeControl()->isSliding())
            sliding = true;
    });
    if (sliding)
        return;
    // The level shown is the entry's, not the one in the notification, so a member's report leads
    // to the group's volume being displayed. The null item means that only the volume is updated.
    const auto volume = entry->volume();
    forEachPlayer([&](ZQBasePlayerViewController *p) { p->updatePlayerVolume(volume, nullptr); });
}

void ZQPlayersManager::muteStatusDidChange(const qm::Notification &notification)
{
    const auto entry = ZQUICPlaybackMenuManager::speakersManager().selectedSpeakerListItem();
    const auto speaker = entry ? entry->speaker() : nullptr;
    // A notification without an object cannot match the speaker's address and ends here as well.
    if (!speaker || !m_browserPlayer || speakerObject(speaker).get() != notification.object.get())
        return;
    m_browserPlayer->updatePlayerMuteStatus(speaker->isMute() ? QStringLiteral("Yes") : QStringLiteral("NO"), nullptr);
}

void ZQPlayersManager::updateSpeakerVolume(unsigned level)
{
    const auto entry = ZQUICPlaybackMenuManager::speakersManager().selectedSpeakerListItem();
    const auto volume = entry ? entry->volume() : nullptr;
    if (!entry || !volume)
        return;
    // The level is written into the entry's volume first, then the complete volume is passed to
    // setVolume(), so its other fields go along unchanged.
    volume->setCurrentLevel(int32_t(level));
    entry->setVolume(*volume);
}

// Called when the volume was moved in a player. It lifts the mute, announces the change and brings
// the other player into line.
void ZQPlayersManager::updateVolumeFromPlayer(ZQBasePlayerViewController *player)
{
    const auto entry = ZQUICPlaybackMenuManager::speakersManager().selectedSpeakerListItem();
    if (!entry)
        return;
    // In a group only members linked to the group volume are unmuted, because a member set apart
    // is not affected by this slider.
    if (const auto group = entry->group()) {
        for (const auto &member : group->allSpeakers())
            if (member && member->isSpeakerVolumeLinkedToGroupVolume())
                member->setIsMute(false);
    } else if (const auto speaker = entry->speaker()) {
        speaker->setIsMute(false);
    }
    const auto speaker = entry->speaker();
    qm::NotificationCenter::defaultCenter().post(kUICVolumeLevelFromPlayerNotification, speaker ? speakerObject(speaker) : nullptr);
    // The player that made the change already shows the new level, so only the other one is
    // updated.
    ZQBasePlayerViewController *other = player == m_nowPlayingPlayer.get() ? m_browserPlayer.get() : m_nowPlayingPlayer.get();
    if (other && speaker)
        other->updatePlayerVolume(speaker->volume(), speaker->musicItem());
}

// Takes over repeat and shuffle settings from a player and shows them in both players, so their
// buttons agree.
void ZQPlayersManager::player(ZQBasePlayerViewController *, const QVariantMap &properties)
{
    if (properties.isEmpty())
        return;
    // -1 stands for "not in the properties", which keeps a change of only one setting from
    // resetting the other button. Mode 0 is therefore passed on as a real value.
    const int repeat = properties.contains(QLatin1String(kZQPlayerRepeatProperty))
                           ? properties.value(QLatin1String(kZQPlayerRepeatProperty)).toInt() : -1;
    const int shuffle = properties.contains(QLatin1String(kZQPlayerShuffleProperty))
                            ? properties.value(QLatin1String(kZQPlayerShuffleProperty)).toInt() : -1;
    forEachPlayer([&](ZQBasePlayerViewController *p) {
        if (auto *family = playersManagerAsDefault(p)) {
            if (repeat != -1)
                family->updateRepeatButtonForMode(repeat);
            if (shuffle != -1)
                family->updateShuffleButtonForMode(shuffle);
        }
    });
}

// ---- playing from a player

void ZQPlayersManager::playPlaylistItemOnCurrentSource(const std::shared_ptr<ZQMusicItem> &item)
{
    // Only service sources can play an entry of their own list this way; with another source the
    // call has no effect.
    if (const auto service = std::dynamic_pointer_cast<ZQCPMSource>(m_currentSource))
        service->playCpPlaylistSelectedTrack(item);
}

void ZQPlayersManager::playMusicItem(const std::shared_ptr<ZQMusicItem> &item, const std::shared_ptr<ZQSource> &source)
{
    if (!item)
        return;
    // Library items are queued through the playback menu manager as a list of one song, starting
    // at position 0, instead of being played by the source.
    if (std::dynamic_pointer_cast<ZQDMSSource>(source) || playersManagerIsLocal(source) || std::dynamic_pointer_cast<ZQUSBSource>(m_currentSource)) {
        ZQUICPlaybackMenuManager::sharedInstance().playMusicItems({item}, ZQLibraryItemKind::Song, source, 0);
        return;
    }
    const auto service = std::dynamic_pointer_cast<ZQCPMSource>(source);
    if (!service) {
        qm::log(QStringLiteral("Dropped item of \"%1\": no source plays it").arg(item->cpname()));
        return;
    }
    // A preset needs its own call. A TuneIn item that is not a preset leaves this block and is
    // played like an item of other services.
    if (service->identifier() == ZQSourceIDTuneIn) {
        if (const auto tuneIn = std::dynamic_pointer_cast<ZQTuneInCPMSource>(service))
            if (const auto preset = std::dynamic_pointer_cast<ZQTuneInPresetItem>(item)) {
                tuneIn->playPreset(preset);
                return;
            }
    } else if (service->identifier() == ZQSourceIDPandora) {
        if (const auto pandora = std::dynamic_pointer_cast<ZQPandoraCPMSource>(service)) {
            // The same click has two meanings depending on the list shown: with a root element
            // other than 0 the item becomes the seed of a new station, with 0 it is played.
            if (pandora->rootElement() != 0)
                pandora->createNewStationFromItem(item);
            else
                pandora->playMusicItem(item);
            return;
        }
    }
    service->playMusicItem(item);
}

// ---- toasts and alerts

QWidget *ZQPlayersManager::toastHost() const
{
    // The cast is needed because currentPlayer() is not const; nothing is changed through it. The
    // result is the top-level window of the current player's view, or null without a player or
    // view.
    ZQShellComponent *player = const_cast<ZQPlayersManager *>(this)->currentPlayer();
    QWidget *view = player ? player->view() : nullptr;
    return view ? view->window() : nullptr;
}

// Without a window to show it in, the text is dropped silently.
void ZQPlayersManager::toast(const QString &text)
{
    if (QWidget *host = toastHost())
        ZQToastPopup::showToastPopupWithMessage(text, host);
}

// Loads the table on first use and keeps it. The path set by setPandoraErrorCodesPath is used if
// there is one, otherwise the table from the resources.
const QVariantMap &ZQPlayersManager::pandoraErrorList()
{
    if (!m_pandoraLoaded) {
        // Set before reading, so a missing or broken file is tried once and not again at each
        // error.
        m_pandoraLoaded = true;
        m_pandoraErrorList = playersManagerReadErrorTable(
            m_pandoraPath.isEmpty() ? qm::Resources::path(QStringLiteral("tables"), QStringLiteral("PandoraErrorCodes"), QStringLiteral("plist"))
                                    : m_pandoraPath);
    }
    return m_pandoraErrorList;
}

// Forgetting the loaded table is what makes the new path take effect: the next lookup reads again.
void ZQPlayersManager::setPandoraErrorCodesPath(const QString &path)
{
    m_pandoraPath = path;
    m_pandoraLoaded = false;
    m_pandoraErrorList.clear();
}

// A code with an entry gives the table's text; an unknown code, or one with an empty comment,
// gives the fallback. If "1001" is in the table as "Try later", that text replaces the message
// from the notification.
QString ZQPlayersManager::pandoraMessage(const QString &code, const QString &fallback)
{
    const QString comment = pandoraErrorList().value(code).toString();
    return comment.isEmpty() ? fallback : comment;
}

// There is no test for the selected speaker here because the constructor registers this observer
// with a speaker as its object whenever one is selected at that time.
void ZQPlayersManager::didSavePresetError(const qm::Notification &notification)
{
    toast(notification.userInfo.value(kZQErrorMessageKey).toString());
}

// Only this one code leads to a refresh, which removes the loader and the blocking view; other
// codes are ignored here.
void ZQPlayersManager::presetListErrorNotification(const qm::Notification &notification)
{
    if (concernsSelected(notification) && notification.userInfo.value(kZQErrorCodeKey).toString() == QLatin1String("3002"))
        updatePlayerInfo();
}

void ZQPlayersManager::bookmarkAdded(const qm::Notification &notification)
{
    if (concernsSelected(notification))
        toast(qm::localized("Bookmark has been added"));
}

void ZQPlayersManager::bookmarkError(const qm::Notification &notification)
{
    if (concernsSelected(notification))
        toast(qm::localized("Failed to add bookmark"));
}

void ZQPlayersManager::trackExplain(const qm::Notification &notification)
{
    if (!concernsSelected(notification))
        return;
    const QVariantMap &info = notification.userInfo;
    // The service decides both the title and the key under which its text is stored. For a service
    // not listed both stay empty, and the alert is still shown.
    const QString service = info.value(QStringLiteral("SelectedCPName")).toString();
    QString title, text;
    if (service == QLatin1String("Pandora")) {
        title = qm::localized("Why this track?");
        text = info.value(kZQCPMPandoraTrackExplainMessageKey).toString();
    } else if (service == QLatin1String("Qobuz")) {
        title = qm::localized("More Information");
        text = info.value(kZQCPMQobuzTrackExplainMessageKey).toString();
    } else if (service == QLatin1String("8tracks")) {
        title = qm::localized("About this Mix");
        text = info.value(kZQCPM8tracksTrackExplainMessageKey).toString();
    }
    // Without a player window the alert goes to the active window of the application, which can
    // also be null.
    QWidget *window = toastHost() ? toastHost() : QApplication::activeWindow();
    auto *alert = new QMessageBox(window);
    alert->setIcon(QMessageBox::Warning);
    // The speaker's texts are shown as they are, never as markup.
    alert->setTextFormat(Qt::PlainText);
    alert->setText(title);
    alert->setInformativeText(text);
    // The cover replaces the warning icon set above. It is fitted into 64 by 64 with its
    // proportions kept, so a 300 by 150 image becomes 64 by 32.
    if (const auto player = currentPlayer() ? dynamic_cast<ZQBasePlayerViewController *>(currentPlayer()) : nullptr)
        if (const auto item = player->currentMusicItem())
            alert->setIconPixmap(QPixmap::fromImage(item->albumThumbnail()).scaled(64, 64, Qt::KeepAspectRatio));
    TQVSheetManager::addAlertButton(alert, qm::localized("COM_TV_SID_OK"));
    m_lastAlert = alert;
    // The alert has only an OK button, so there is no answer to act on and the callback is empty.
    TQVSheetManager::beginAlertSheet(alert, window, [](qint64) {});
}

void ZQPlayersManager::trackExplainError(const qm::Notification &notification)
{
    if (concernsSelected(notification))
        toast(qm::localized("Failed to get track information"));
}

// Serves failed skips and, through a second row of the table, failed like requests. After the
// toast both players leave their waiting state and get the play time back.
void ZQPlayersManager::skipCurrentTrackError(const qm::Notification &notification)
{
    if (!concernsSelected(notification))
        return;
    const QVariantMap &info = notification.userInfo;
    const QString message = info.value(kZQErrorMessageKey).toString();
    const QString service = info.value(kZQCPNameKey).toString();
    const QString code = info.value(kZQErrorCodeKey).toString();
    // Pandora errors are looked up by code, with the sent message as fallback; without a code
    // nothing is shown. The other services' messages are shown as they come.
    if (service != QLatin1String("Pandora"))
        toast(message);
    else if (!code.isEmpty())
        toast(pandoraMessage(code, message));
    forEachPlayer([](ZQBasePlayerViewController *p) {
        p->hideLoaderOnPlayPauseBtn();
        p->removeBlockView();
    });
    // The same notification is passed on, so the position comes from the item of the selected
    // speaker.
    musicPlaytimeDidChange(notification);
}

// Also runs for failed Pandora bookmarks. Without an error code there is nothing to look up and no
// toast appears.
void ZQPlayersManager::PandoraLikeStatusError(const qm::Notification &notification)
{
    if (!concernsSelected(notification) || !notification.userInfo.contains(kZQErrorCodeKey))
        return;
    toast(pandoraMessage(notification.userInfo.value(kZQErrorCodeKey).toString(),
                         notification.userInfo.value(kZQErrorMessageKey).toString()));
}

void ZQPlayersManager::likeStatusNotification(const qm::Notification &notification)
{
    if (!concernsSelectedByAddress(notification))
        return;
    const QVariantMap &info = notification.userInfo;
    auto *player = dynamic_cast<ZQBasePlayerViewController *>(currentPlayer());
    if (player) {
        // A missing key reads as an empty string, which equals neither "1" nor "0", so only the
        // service that answered can trigger a toast.
        if (info.value(kZQCPMPandoraLikeStatusMessageKey).toString() == QLatin1String("1"))
            player->showToastPopupForLikeButton();
        if (info.value(kZQCPMiHeartRadioLikeStatusMessageKey).toString() == QLatin1String("1"))
            player->showToastPopupForLikeButton();
        // These two services report both directions: "1" means added to the favourites, "0" means
        // removed. The two checks above react to "1" only.
        for (const QLatin1String key : {kZQCPM8TracksLikeStatusMessageKey, kZQCPMMelOnLikeStatusMessageKey}) {
            const QString value = info.value(key).toString();
            if (value == QLatin1String("1"))
                player->showToastPopupForFavouriteButton();
            else if (value == QLatin1String("0"))
                player->showToastPopupForremoveFavouriteButton();
        }
    }
    updatePlayerInfo();
}

// Handles the like of a whole mix, which has its own key. Other than for the track likes above,
// "0" shows a toast for the withdrawn like, and a different value shows none; the player is
// refreshed in each case.
void ZQPlayersManager::mixLikeStatusNotification(const qm::Notification &notification)
{
    if (!concernsSelectedByAddress(notification))
        return;
    const QString value = notification.userInfo.value(kZQCPM8TracksMixLikeStatusMessageKey).toString();
    if (auto *player = dynamic_cast<ZQBasePlayerViewController *>(currentPlayer())) {
        if (value == QLatin1String("1"))
            player->showToastPopupForLikeButton();
        else if (value == QLatin1String("0"))
            player->showToastPopupForremoveLikeButton();
    }
    updatePlayerInfo();
}

// Stores the user's playlists of the two services that send them here, then announces them. An
// answer from another service clears the list, so playlists of the previous service do not remain.
void ZQPlayersManager::userPlayListNotification(const qm::Notification &notification)
{
    if (!concernsSelectedByAddress(notification))
        return;
    const QVariantMap &info = notification.userInfo;
    const QString service = info.value(QStringLiteral("SelectedCPName")).toString();
    if (service == QLatin1String("7digital"))
        m_userPlaylistArray = info.value(kZQCPM7DigitalMyPlaylistMessageKey).toList();
    else if (service == QLatin1String("JUKE"))
        m_userPlaylistArray = info.value(kZQCPMJUKEMyPlaylistMessageKey).toList();
    else
        m_userPlaylistArray.clear();
    // Kept with the list, so a chooser shows only its own service's playlists.
    m_userPlaylistService = m_userPlaylistArray.isEmpty() ? QString() : service;
    // Posted after list and service name are stored, so a receiver that reads them from this
    // manager gets the new values. It is also posted when the list is empty.
    qm::NotificationCenter::defaultCenter().post(kCPMplaylistdisplayNotification, notification.object);
}

void ZQPlayersManager::ModifyStationNotification(const qm::Notification &notification)
{
    if (concernsSelectedByAddress(notification))
        updatePlayerInfo();
}

void ZQPlayersManager::eightTracksFavoriteRemoved(const qm::Notification &notification)
{
    if (concernsSelected(notification))
        toast(qm::localized("COM_TV_SID_REMOVED_FROM_FAVORITES"));
    // The selected service is asked for its main list again from index 0, because the list on
    // display may still contain the removed entry.
    if (const auto speaker = selectedSpeaker())
        if (const auto source = speaker->selectedCPMSource())
            source->browseMainFromIndex(0, 200);
}

void ZQPlayersManager::playlistTracksRemoved(const qm::Notification &notification)
{
    if (concernsSelected(notification))
        toast(qm::localized("HTS_SID_REMOVED_FROM_PLAYLIST"));
    // Same reload as after a removed favourite: the track list has to be read again to lose the
    // entry.
    if (const auto speaker = selectedSpeaker())
        if (const auto source = speaker->selectedCPMSource())
            source->browseMainFromIndex(0, 200);
}

void ZQPlayersManager::favoriteRemoved(const qm::Notification &notification)
{
    if (concernsSelected(notification))
        toast(qm::localized("COM_TV_SID_REMOVED_FROM_FAVORITES"));
}

void ZQPlayersManager::addedToFavoriteNotification(const qm::Notification &notification)
{
    if (!concernsSelectedByAddress(notification))
        return;
    const QVariantMap &info = notification.userInfo;
    if (info.value(kZQCPMTidalFavoriteAddedStatusMessageKey).toString() == QLatin1String("1")
        || info.value(kZQCPMWispMusicFavoriteAddedStatusMessageKey).toString() == QLatin1String("1"))
        toast(qm::localized("HTS_SID_ADDED_YOUR_FAVORITES"));
}

// Handles the end of the queue for the My Mac player only; with another browser player the event
// is ignored.
void ZQPlayersManager::lastMusicEvent(const qm::Notification &notification)
{
    if (!concernsSelected(notification) || !m_browserPlayer || m_browserPlayer->className() != kPlayersManagerMyMacPlayer)
        return;
    const auto speaker = selectedSpeaker();
    auto mixed = speaker->mixedMusicItem();
    if (!mixed)
        return;
    // The item is taken out before the field is cleared, since it has to travel with the
    // notification below. An empty item stands in when there was none, so receivers find an object
    // under that key.
    auto kept = mixed->musicItem();
    if (!kept)
        kept = std::make_shared<ZQMusicItem>();
    mixed->setMusicItem(nullptr);
    // The post comes after the item is cleared, so observers see the new state. This manager
    // observes the same name, so musicItemDidCnahge runs for it as well.
    qm::NotificationCenter::defaultCenter().post(kMusicItemDidChangeNotification, notification.object,
                                                 {{kZQServiceOldMusicItemKey, QVariant::fromValue(kept)}});
    toast(qm::localized("Playlist ended"));
}

void ZQPlayersManager::stopPlaybackNotification(const qm::Notification &notification)
{
    // Only the item's stored time is reset here; the players show it with their next play time
    // update. selectedSpeaker() cannot be null after concernsSelected().
    if (concernsSelected(notification))
        if (const auto item = selectedSpeaker()->musicItem())
            item->setPlaytime(0);
    if (notification.userInfo.value(kZQErrorCodeKey).toString() == QLatin1String("URL_OPEN_FAIL"))
        toast(qm::localized("COM_UNABLE_TO_PLAY_THIS_TRACK"));
}

void ZQPlayersManager::endPlaybackNotification(const qm::Notification &notification)
{
    if (concernsSelected(notification))
        if (const auto item = selectedSpeaker()->musicItem())
            item->setPlaytime(0);
}

void ZQPlayersManager::deviceConnected(const qm::Notification &notification)
{
    // Each connection report about the selected speaker asks for a new player, since the sources
    // and input it was chosen from may have changed with the connection.
    if (concernsSelectedByAddress(notification))
        postPlayerDidChange(notification.object);
}

void ZQPlayersManager::bugsMusicexecMessage(const qm::Notification &notification)
{
    // The text is stored in the user info under the notification's own name, and an empty one
    // shows nothing.
    const QString text = notification.userInfo.value(kBugsMusicExecMessageNotification).toString();
    if (!text.isEmpty())
        toast(text);
}

// Switches the two buttons between their grouped and ungrouped titles. Only a browser player of
// the default family has them, so the call does nothing for other players.
void ZQPlayersManager::setGroupTitles(bool grouped)
{
    auto *player = playersManagerAsDefault(m_browserPlayer.get());
    if (!player)
        return;
    ZQDefaultPlayerViewController::setButtonTitle(player->groupBtn(), grouped ? QStringLiteral("COM_SID_EDIT")
                                                                              : QStringLiteral("COM_SID_GROUP"));
    ZQDefaultPlayerViewController::setButtonTitle(player->surroundBtn(), grouped ? QStringLiteral("COM_POPUP_UNGROUP_KR_BALNK")
                                                                                 : QStringLiteral("HTS_OSD_SURROUND"));
}

void ZQPlayersManager::speakerGroupname(const qm::Notification &)
{
    setGroupTitles(true);
}

void ZQPlayersManager::speakerUnroupname(const qm::Notification &)
{
    setGroupTitles(false);
}

void ZQPlayersManager::speakerListDidUpdate(const qm::Notification &)
{
    // The cast gives null both for an empty slot and for a player of another class, so only a My
    // Mac player in the now-playing slot reloads its menu.
    if (auto *player = dynamic_cast<ZQMyMacPlayerViewController *>(m_nowPlayingPlayer.get()))
        player->reloadMenu();
}
