/*
 * Runs the two-level browsing shared by the library tabs and turns what is selected there into
 * queue changes. A stack builds its songs page and list page once, in loadView; opening a
 * container gives the songs page a new key and kind, and the page then reads its songs from the
 * library. Play and Add to queue first flatten the selection with songsOf, then pass the songs to
 * a queue function that checks the speaker and the limit, changes the queue and posts a
 * notification. The notification goes out last, so its observers find the queue already changed.
 */
#include "ui/library/ZQMyMacBrowseStackedViewController.h"

#include "model/ZQRequestConstants.h"
#include "model/content/ZQMusicItem.h"
#include "model/content/ZQQueuelist.h"
#include "model/sources/ZQLocalSource.h"
#include "model/speaker/ZQSpeaker.h"
#include "platform/NotificationCenter.h"
#include "platform/Resources.h"
#include "ui/library/ZQLibraryContent.h"
#include "ui/library/ZQQueueLimit.h"
#include "ui/platform/Color.h"
#include "ui/platform/Images.h"
#include "ui/services/ZQBrowsingConstants.h"
#include "ui/widgets/ZQCustomColorView.h"
#include "ui/widgets/ZQCustomImageTextCellView.h"
#include "ui/widgets/ZQToastPopup.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int kMyMacSongsPageCoverSide = 60;

void myMacBrowseToastOver(QWidget *host, const QString &message)
{
    if (host && host->window())
        ZQToastPopup::showToastPopupWithMessage(message, host->window());
}

// The kind of library container an item is, by its type; `fallback` for any other.
ZQLibraryItemKind myMacBrowseKindOf(const ZQMusicItem &item, ZQLibraryItemKind fallback)
{
    const QString type = item.type();
    if (type == kAlbumsMusicItemType)
        return ZQLibraryItemKind::Album;
    if (type == kArtistsMusicItemType)
        return ZQLibraryItemKind::Artist;
    if (type == kGenresMusicItemType)
        return ZQLibraryItemKind::Genre;
    if (type == kFolderMusicItemType)
        return ZQLibraryItemKind::Folder;
    return fallback;
}

} // namespace

// ---- queue roads

ZQMusicItemList ZQMyMacQueueRoads::songsOf(const ZQMusicItemList &items, ZQLibraryItemKind kind)
{
    // The result keeps the order of the items, with each container's songs standing where the
    // container stood. Null items are skipped, and without a library containers add nothing while
    // plain songs still pass.
    ZQMusicItemList songs;
    const auto library = ZQLocalSource::sharedLocalSource();
    for (const auto &item : items) {
        if (!item)
            continue;
        if (!item->isContainerType()) {
            songs.append(item);
            continue;
        }
        // The item's own type wins over `kind`, so a folder in a list opened as albums is still
        // read as a folder. A container that ends up as Song cannot be expanded and is left out.
        const ZQLibraryItemKind containerKind = myMacBrowseKindOf(*item, kind);
        if (library && containerKind != ZQLibraryItemKind::Song)
            songs += ZQLibraryContent::songsOfContainer(*library, containerKind, *item);
    }
    return songs;
}

bool ZQMyMacQueueRoads::replaceQueueAndPlay(const ZQMusicItemList &songs, const std::shared_ptr<void> &object,
                                            QWidget *host)
{
    const auto speaker = ZQItemViewController::selectedSpeaker();
    // This check has to stay ahead of the code below, which uses the speaker without a null test
    // of its own.
    if (const QString why = ZQUICPlaybackMenuManager::whyThisComputerCannotPlay(speaker); !why.isEmpty()) {
        ZQUICPlaybackMenuManager::tellWhy(why);
        return false;
    }
    // Only the new songs are measured against the limit, since they are to replace the queue. An
    // empty list is refused without a message.
    if (songs.isEmpty() || !speaker->queuelist() || !ZQQueueLimit::admits(songs, host))
        return false;
    speaker->queuelist()->addItems(songs);
    qm::NotificationCenter::defaultCenter().post(QString(kZQThisMacQueuelistSongsAddedForPlayNotification), object);
    return true;
}

bool ZQMyMacQueueRoads::addToQueue(const ZQMusicItemList &songs, const std::shared_ptr<void> &object, QWidget *host)
{
    // Tested before the speaker, so that adding nothing never brings up a message about the
    // speaker.
    if (songs.isEmpty())
        return false;
    const auto speaker = ZQItemViewController::selectedSpeaker();
    if (const QString why = ZQUICPlaybackMenuManager::whyThisComputerCannotPlay(speaker); !why.isEmpty()) {
        ZQUICPlaybackMenuManager::tellWhy(why);
        return false;
    }
    // Here the limit is asked about the present queue grown by the new songs, not about the new
    // songs alone.
    if (!speaker->queuelist() || !ZQQueueLimit::admits(ZQQueueLimit::grown(speaker->queuelist()->items(), songs), host))
        return false;
    speaker->queuelist()->addItemsFromArray(songs);
    qm::NotificationCenter::defaultCenter().post(QString(kZQThisMacQueuelistSongsAddedToQueueNotification), object);
    myMacBrowseToastOver(host, qm::localized("HTS_SID_ADDED_TO_YOUR_QUEUE"));
    return true;
}

// The limit counts UTF-16 units and leaves out the dots: with a limit of 3, "abcd" becomes
// "abc...", while "abc" is returned unchanged. If the third unit is the first half of a surrogate
// pair, the cut moves back to two units, so the result can be one unit shorter.
QString ZQMyMacQueueRoads::cutName(const QString &name, int limit)
{
    if (name.size() <= limit)
        return name;
    int end = limit;
    // Never between the two halves of one character.
    if (end > 0 && name.at(end - 1).isHighSurrogate())
        --end;
    return QStringLiteral("%1...").arg(name.left(end));
}

// ---- the songs page

ZQMyMacAlbumSongsListViewController::ZQMyMacAlbumSongsListViewController(QObject *parent)
    : ZQDMSBaseSongsViewController(parent)
{
}

ZQMyMacAlbumSongsListViewController::~ZQMyMacAlbumSongsListViewController() = default;

QList<ZQDMSBaseSongsViewController::Column> ZQMyMacAlbumSongsListViewController::tableColumns() const
{
    return {{QString(kCheckboxColumnIdentifier), 24}, {QString(kAlbumArtColumnIdentifier), 36},
            {QString(kSongColumnIdentifier), 240},    {QString(kArtistColumnIdentifier), 180},
            {QString(kPlaytimeColumnIdentifier), 70}, {QString(kAlbumColumnIdentifier), 180},
            {QString(kGenreColumnIdentifier), 120}};
}

QWidget *ZQMyMacAlbumSongsListViewController::loadTopBarView()
{
    auto *bar = new ZQCustomColorView;
    bar->setObjectName(QStringLiteral("topBarView"));
    bar->setBackgroundColor(Qt::transparent);
    auto *column = new QVBoxLayout(bar);
    column->setContentsMargins(10, 6, 10, 6);
    column->setSpacing(6);

    m_back = new QPushButton(bar);
    m_back->setObjectName(QStringLiteral("backButtonTitle"));
    m_back->setFlat(true);
    m_back->setCursor(Qt::PointingHandCursor);
    m_back->setStyleSheet(QStringLiteral("QPushButton { color: white; text-align: left; border: none; }"));
    QPointer<ZQMyMacAlbumSongsListViewController> self(this);
    connect(m_back, &QPushButton::clicked, this, [self] {
        if (self)
            self->back();
    });
    column->addWidget(m_back, 0, Qt::AlignLeft);

    // Cover, title and artist share this one parent so that setHeaderShown can hide them together.
    // The back button sits outside it and stays visible for every kind of container.
    m_header = new QWidget(bar);
    auto *row = new QHBoxLayout(m_header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    m_albumArt = new QLabel(m_header);
    m_albumArt->setObjectName(QStringLiteral("albumArt"));
    m_albumArt->setFixedSize(kMyMacSongsPageCoverSide, kMyMacSongsPageCoverSide);
    m_albumArt->setScaledContents(true);
    row->addWidget(m_albumArt);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_albumTitle = new QLabel(m_header);
    m_albumTitle->setObjectName(QStringLiteral("albumTitle"));
    m_artistName = new QLabel(m_header);
    m_artistName->setObjectName(QStringLiteral("artistName"));
    // Titles and names come from the music's own data; as plain text, a title such as "<b>" is
    // shown literally and not read as markup.
    for (QLabel *label : {m_albumTitle.data(), m_artistName.data()})
        label->setTextFormat(Qt::PlainText);
    texts->addStretch(1);
    texts->addWidget(m_albumTitle);
    texts->addWidget(m_artistName);
    texts->addStretch(1);
    row->addLayout(texts, 1);
    column->addWidget(m_header);
    m_topBar = bar;
    return bar;
}

void ZQMyMacAlbumSongsListViewController::connectViews()
{
    // The base runs first, so the background, fonts and colours set below are the ones that
    // remain.
    ZQDMSBaseSongsViewController::connectViews();
    if (m_topBar)
        m_topBar->setBackgroundColor(Qt::transparent);
    // White at 60 percent opacity: 0.6 * 255 gives an alpha of 153.
    const QColor dim(255, 255, 255, qRound(0.6 * 255));
    const auto style = [&dim](QLabel *label, qreal points) {
        if (!label)
            return;
        label->setFont(zqRegularGuiFont(points));
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, dim);
        label->setPalette(palette);
    };
    style(m_albumTitle, 14);
    style(m_artistName, 12);
}

void ZQMyMacAlbumSongsListViewController::setHeaderShown(bool shown)
{
    if (m_header)
        m_header->setVisible(shown);
}

void ZQMyMacAlbumSongsListViewController::setBackTitle(const QString &title)
{
    // A button takes a single ampersand as a shortcut mark, so each one is doubled: "Rock & Pop"
    // is set as "< Rock && Pop" and reads "< Rock & Pop".
    if (m_back)
        m_back->setText(QStringLiteral("< ") + QString(title).replace(QLatin1Char('&'), QLatin1String("&&")));
}

void ZQMyMacAlbumSongsListViewController::didSelectItemViewController()
{
    const auto library = ZQLocalSource::sharedLocalSource();
    ZQMusicItemList songs;
    // The lookup needs only the container's content identifier, so a temporary item carrying
    // contentKey is enough. With no library or no key the list stays empty, and reloadContent then
    // clears the songs of the previous container.
    if (library && !contentKey().isEmpty()) {
        ZQMusicItem container;
        container.setContentId(contentKey());
        songs = ZQLibraryContent::songsOfContainer(*library, m_containerKind, container);
    }
    reloadContent(zqValuesFromMusicItems(songs));
}

void ZQMyMacAlbumSongsListViewController::loadMenu()
{
    QMenu *menu = ensureMenu();
    // The menu object is reused, so it is emptied first; otherwise a second call would repeat
    // every entry.
    menu->clear();
    QPointer<ZQMyMacAlbumSongsListViewController> self(this);
    connect(menu->addAction(qm::localized("Play Song")), &QAction::triggered, this, [self] {
        if (self)
            self->menuPlay();
    });
    menu->addMenu(qm::localized("HTS_SID_PLAYON_DIFFERENT_SPEAKER"));
    QMenu *playlists = menu->addMenu(qm::localized("COM_SID_ADD_TO_PLAYLIST"));
    connect(playlists, &QMenu::aboutToShow, this, [self, playlists] {
        if (self)
            self->menuNeedsUpdate(playlists);
    });
    refreshSpeakerSubmenu();
}

void ZQMyMacAlbumSongsListViewController::back()
{
    if (m_delegate)
        m_delegate->backToUpperList();
    // Runs even without a delegate. The page lives on in its stack after being popped, so ticks
    // left on it would still be there later.
    setItemsSelected(false);
}

// ---- the stack

ZQMyMacBrowseStackedViewController::ZQMyMacBrowseStackedViewController(ZQLibraryItemKind kind, QObject *parent)
    : ZQLocalSourceStackedViewController(parent), m_kind(kind)
{
}

ZQMyMacBrowseStackedViewController::~ZQMyMacBrowseStackedViewController() = default;

void ZQMyMacBrowseStackedViewController::loadView()
{
    ZQLocalSourceStackedViewController::loadView();
    // The songs page is made before the list page is pushed, so it is ready when the first
    // container is opened.
    m_songsPage = std::make_shared<ZQMyMacAlbumSongsListViewController>();
    m_songsPage->setParentViewController(this);
    m_songsPage->setDelegate(this);
    m_songsPage->loadViewIfNeeded();
    // The virtual call is made here and not in the constructor, where the subclass's override
    // could not be reached yet.
    m_listPage = makeListPage();
    if (!m_listPage)
        return;
    m_listPage->setParentViewController(this);
    m_listPage->loadViewIfNeeded();
    // The push also makes the list read its content, so its view has to be loaded before this.
    pushItemViewController(m_listPage);
}

void ZQMyMacBrowseStackedViewController::showSubControllerWithItem(ZQItemViewController *,
                                                                   const std::shared_ptr<ZQMusicItem> &item)
{
    if (!item || !m_songsPage)
        return;
    // Key and kind have to be set before the push, because pushing makes the page read its songs
    // at once; set later, it would list the previous container. An item without a content
    // identifier is looked up by its media identifier.
    m_songsPage->setContentKey(item->contentId().isEmpty() ? item->mediaId() : item->contentId());
    m_songsPage->setContainerKind(m_kind);
    m_songsPage->setItemsSelected(false);
    // The one songs page must not be put on the stack twice, so when it is already on top it is
    // only told to read the new container.
    if (topViewController() != m_songsPage)
        pushItemViewController(m_songsPage);
    else
        m_songsPage->didSelectItemViewController();
    // After the push, so that a cover already at hand finds its page shown.
    prepareSongsPage(*m_songsPage, item);
}

void ZQMyMacBrowseStackedViewController::prepareSongsPage(ZQMyMacAlbumSongsListViewController &page,
                                                          const std::shared_ptr<ZQMusicItem> &container)
{
    // By default there is no album header, and the back control carries the name of the open
    // container. The Albums stack overrides this to show the header.
    page.setHeaderShown(false);
    page.setBackTitle(container->title());
}

bool ZQMyMacBrowseStackedViewController::shouldShowSearchControls()
{
    // The test for a top page matters before loadView, when the top and m_listPage can both be
    // null and would compare equal.
    return listTakesSearch() && topViewController() && topViewController() == m_listPage;
}

void ZQMyMacBrowseStackedViewController::didClickPlay()
{
    const ZQMusicItemList chosen = selectedItems();
    if (chosen.isEmpty())
        return;
    // The shared pointer is built on an empty owner: it carries this stack's address as the
    // notification's object but neither owns nor deletes the stack. Observers may compare it, but
    // must not rely on it to keep the stack alive.
    ZQMyMacQueueRoads::replaceQueueAndPlay(ZQMyMacQueueRoads::songsOf(chosen, m_kind),
                                           std::shared_ptr<void>(std::shared_ptr<void>(), this), view());
}

void ZQMyMacBrowseStackedViewController::didClickAddToQueue()
{
    // The selection is copied before it is expanded, and an empty one ends here without a toast or
    // a notification.
    const ZQMusicItemList chosen = selectedItems();
    if (chosen.isEmpty())
        return;
    ZQMyMacQueueRoads::addToQueue(ZQMyMacQueueRoads::songsOf(chosen, m_kind),
                                  std::shared_ptr<void>(std::shared_ptr<void>(), this), view());
}
