/*
 * Filters the library's songs by two pickers shown above the song list, such as artist and year.
 * Each picker is given a content key that decides what it lists, and reports an empty id when it
 * sets no restriction. Any change in either picker leads to updateMultiContent, which reads both
 * ids again and reloads the songs page. The two classes at the end only supply the pair of keys
 * and the title.
 */
#include "ui/library/ZQMyMacMultiContentViewControllers.h"

#include "model/content/ZQMusicItem.h"
#include "model/sources/ZQDMSSource.h"
#include "model/sources/ZQLocalSource.h"
#include "platform/Resources.h"
#include "ui/library/ZQLibraryContent.h"

#include <QHBoxLayout>
#include <QWidget>

// ---- a picker

ZQMyMacMultiContentItemViewController::ZQMyMacMultiContentItemViewController(QObject *parent)
    : ZQSpinnerPickerController(parent)
{
}

void ZQMyMacMultiContentItemViewController::didSelectItemViewController()
{
    const auto library = ZQLocalSource::sharedLocalSource();
    if (!library)
        return;
    ZQMusicItemList entries;
    // The content key must be set before this runs. An unknown key returns early and leaves the
    // picker's present entries in place.
    if (m_contentKey == kMusicListFilterArtist)
        entries = ZQLibraryContent::allArtists(*library);
    else if (m_contentKey == kMusicListFilterGenre)
        entries = ZQLibraryContent::allGenres(*library);
    else if (m_contentKey == kMusicListFilterYear)
        entries = ZQLibraryContent::allYears(*library);
    else
        return;
    setContentArray(std::vector<std::shared_ptr<ZQMusicItem>>(entries.begin(), entries.end()));
    reloadData();
}

QString ZQMyMacMultiContentItemViewController::multiContentID() const
{
    const auto item = selectedItem();
    // No selection and the "all" entry both give an empty id, which the callers take as no
    // restriction.
    if (!item || item->contentId() == QLatin1String(kSpinnerPickerAllItemContentId))
        return {};
    return item->contentId();
}

ZQMusicItemList ZQMyMacMultiContentItemViewController::multiContentSongs() const
{
    const auto library = ZQLocalSource::sharedLocalSource();
    const QString id = multiContentID();
    // An empty id yields no songs here, not all of them; updateMultiContent handles the
    // unrestricted case itself.
    if (!library || id.isEmpty())
        return {};
    return ZQLibraryContent::songsOfCategory(*library, m_contentKey, id);
}

// ---- the songs page

ZQMyMacMultiContentSongsViewController::ZQMyMacMultiContentSongsViewController(QObject *parent)
    : ZQMyMacSongsItemViewController(parent)
{
}

void ZQMyMacMultiContentSongsViewController::setPickerViews(QWidget *first, QWidget *second)
{
    // To appear in the top bar the pickers must be set before loadTopBarView runs, which is why
    // the stack calls this before loading the page's view.
    m_first = first;
    m_second = second;
}

QWidget *ZQMyMacMultiContentSongsViewController::loadTopBarView()
{
    if (!m_first && !m_second)
        return nullptr;
    // Created without a parent, so the caller has to place it in the widget tree or own it.
    auto *bar = new QWidget;
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    for (QWidget *picker : {m_first.data(), m_second.data()})
        if (picker) {
            // The bar becomes the Qt parent of the picker and deletes it along with itself if it
            // is still there. Each picker is 7 * 31 = 217 pixels high, and equal stretch gives two
            // pickers the same share of the width.
            picker->setParent(bar);
            picker->setFixedHeight(7 * 31);
            row->addWidget(picker, 1);
        }
    return bar;
}

// ---- the stack

ZQMyMacMultiContentStackedViewController::ZQMyMacMultiContentStackedViewController(const QString &firstKey,
                                                                                   const QString &secondKey,
                                                                                   const QString &title, QObject *parent)
    : ZQLocalSourceStackedViewController(parent), m_firstKey(firstKey), m_secondKey(secondKey)
{
    setTitle(title);
}

ZQMyMacMultiContentStackedViewController::~ZQMyMacMultiContentStackedViewController()
{
    // Runs before the members are destroyed, so a picker cannot call back into a stack that is
    // being torn down. Both pointers are still null if loadView never ran.
    for (auto *picker : {m_first.get(), m_second.get()})
        if (picker)
            picker->setDelegate(nullptr);
}

void ZQMyMacMultiContentStackedViewController::loadView()
{
    ZQLocalSourceStackedViewController::loadView();
    m_first = std::make_unique<ZQMyMacMultiContentItemViewController>();
    m_second = std::make_unique<ZQMyMacMultiContentItemViewController>();
    // Keys and delegates are in place before the picker views are requested, and the views are
    // handed to the songs page before its own view loads.
    m_first->setContentKey(m_firstKey);
    m_second->setContentKey(m_secondKey);
    m_first->setDelegate(this);
    m_second->setDelegate(this);
    m_songs = std::make_shared<ZQMyMacMultiContentSongsViewController>();
    m_songs->setPickerViews(m_first->view(), m_second->view());
    m_songs->setParentViewController(this);
    m_songs->loadViewIfNeeded();
    pushItemViewController(m_songs);
}

QVariantList ZQMyMacMultiContentStackedViewController::contentItems() const
{
    // The songs page exists only after loadView; until then the stack reports an empty list.
    return m_songs ? m_songs->contentItems() : QVariantList();
}

QWidget *ZQMyMacMultiContentStackedViewController::responderView() const
{
    return m_songs ? m_songs->responderView() : nullptr;
}

void ZQMyMacMultiContentStackedViewController::didSelectItemViewController()
{
    // The pickers are refilled first, so that updateMultiContent reads ids from the fresh entries.
    // It comes last because the list it loads, filtered by both pickers, has to replace whatever
    // the songs page loaded for itself.
    if (m_first)
        m_first->didSelectItemViewController();
    if (m_second)
        m_second->didSelectItemViewController();
    if (m_songs)
        m_songs->didSelectItemViewController();
    updateMultiContent();
}

void ZQMyMacMultiContentStackedViewController::spinnerPickerController(ZQSpinnerPickerController *,
                                                                       const std::shared_ptr<ZQMusicItem> &)
{
    // Which picker changed does not matter, since the result depends on both and both are read
    // again.
    updateMultiContent();
}

void ZQMyMacMultiContentStackedViewController::spinnerPickerControllerDidSelectAll(ZQSpinnerPickerController *)
{
    updateMultiContent();
}

void ZQMyMacMultiContentStackedViewController::updateMultiContent()
{
    const auto library = ZQLocalSource::sharedLocalSource();
    if (!m_songs || !m_first || !m_second || !library)
        return;
    const QString a = m_first->multiContentID();
    const QString b = m_second->multiContentID();
    ZQMusicItemList songs;
    // With both ids set, a song list for the pair is requested; with both empty, all songs are
    // shown. With an artist chosen and the year on "all", b is empty and the first picker alone
    // supplies the songs.
    if (!a.isEmpty() && !b.isEmpty())
        songs = ZQLibraryContent::songsOfCategories(*library, a, b);
    else if (a.isEmpty() && b.isEmpty())
        songs = ZQLibraryContent::allSongs(*library);
    else if (!a.isEmpty())
        songs = m_first->multiContentSongs();
    else
        songs = m_second->multiContentSongs();
    m_songs->reloadContent(zqValuesFromMusicItems(songs));
}

// The first key goes to the first picker added to the bar, so swapping the keys would also swap
// the pickers' places.
ZQMyMacArtistYearsStackedViewController::ZQMyMacArtistYearsStackedViewController(QObject *parent)
    : ZQMyMacMultiContentStackedViewController(QString(kMusicListFilterArtist), QString(kMusicListFilterYear),
                                               qm::localized("Artist+Y"), parent)
{
}

ZQMyMacGenreYearsStackedViewController::ZQMyMacGenreYearsStackedViewController(QObject *parent)
    : ZQMyMacMultiContentStackedViewController(QString(kMusicListFilterGenre), QString(kMusicListFilterYear),
                                               qm::localized("Genre+Y"), parent)
{
}
