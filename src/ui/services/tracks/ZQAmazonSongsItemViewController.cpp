/*
 * Regroups and foots the Amazon song table after each received list. The generic track table
 * installs its rows first; when the page sits in an artists or genres stack, albumSections is then
 * handed to the table's sectioned controller, which rebuilds its sections with it. The footer is
 * chosen and the table reloaded last, so both changes show together. Songs without an album are
 * filed under kNoSectionsKey, and the section header callbacks recognise them by that same key.
 */
#include "ui/services/tracks/ZQAmazonSongsItemViewController.h"

#include "model/content/ZQMusicItem.h"
#include "model/sources/ZQCPMSource.h"
#include "ui/services/ZQAmazonViewController.h"
#include "ui/services/ZQAmazonRows.h"
#include "ui/widgets/ZQSongsTableRowView.h"
#include "ui/widgets/tables/ZQCustomMenuTableView.h"
#include "ui/widgets/tables/ZQTableSectionView.h"

#include <QCollator>
#include <QLocale>

#include <algorithm>

ZQAmazonSongsItemViewController::ZQAmazonSongsItemViewController(const QString &nibName, QObject *parent)
    : ZQCPMTracksItemViewController(nibName, parent)
{
    setClassName(QStringLiteral("ZQAmazonSongsItemViewController"));
}

bool ZQAmazonSongsItemViewController::sectionsByAlbum() const
{
    // By kind, so a stack derived from either sections too.
    ZQItemViewControllerParent *stack = parentViewController();
    // A page without a stack answers false, since dynamic_cast of a null pointer gives null.
    return dynamic_cast<ZQAmazonArtistsStackedViewController *>(stack)
           || dynamic_cast<ZQAmazonGenresStackedViewController *>(stack);
}

ZQSectionDictionary ZQAmazonSongsItemViewController::albumSections(const QVariantList &items)
{
    QList<std::shared_ptr<ZQMusicItem>> songs;
    // Values that hold no music item are dropped here, so the sort below can dereference each
    // entry.
    for (const QVariant &value : items)
        if (auto song = zqMusicItemFromValue(value))
            songs.append(song);
    QCollator collator(QLocale::system());
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(songs.begin(), songs.end(), [&collator](const auto &a, const auto &b) {
        // Songs without album first.
        if (a->album().isEmpty() != b->album().isEmpty())
            return a->album().isEmpty();
        if (const int byAlbum = collator.compare(a->album(), b->album()); byAlbum != 0)
            return byAlbum < 0;
        return collator.compare(a->title(), b->title()) < 0;
    });
    ZQSectionDictionary sections;
    for (const auto &song : songs) {
        // The key is the exact text although the sort ignores case: "Blue" and "blue" sort as
        // equals but get a section each.
        const QString key = song->album().isEmpty() ? QString::fromLatin1(kNoSectionsKey) : song->album();
        sections[key].append(zqValueFromMusicItem(song));
    }
    return sections;
}

void ZQAmazonSongsItemViewController::didReceiveMusicList(const std::shared_ptr<ZQSpeaker> &speaker)
{
    ZQCPMTracksItemViewController::didReceiveMusicList(speaker);
    ZQCustomMenuTableView *table = contentTable();
    if (!table)
        return;
    if (sectionsByAlbum()) {
        if (auto controller = table->sectionedTableViewController()) {
            controller->setSectioningBlock(&ZQAmazonSongsItemViewController::albumSections);
            controller->createSections();
        }
    }
    auto cpm = cpmSource();
    // With 50 of 200 songs loaded the More row is shown; at 200 of 200, or without a source, null
    // takes away the footer of the previous list.
    table->setTableViewFooter(cpm && cpm->currentItemsCount() < cpm->totalItemsCount() ? amazonMoreRow() : nullptr);
    table->reloadData();
}

std::shared_ptr<qm::ui::TableRowView> ZQAmazonSongsItemViewController::tableViewHeaderViewForSection(
    ZQSectionedTableView *, const QString &key, const QVariantList &)
{
    return amazonSectionHeaderRow(key == QLatin1String(kNoSectionsKey) ? QString() : key);
}

std::optional<double> ZQAmazonSongsItemViewController::tableViewSectionHeightForSection(ZQSectionedTableView *,
                                                                                        const QString &key)
{
    if (key == QLatin1String(kNoSectionsKey))
        return 0.1;
    return std::nullopt;
}

// The base class is deliberately not called, so its own search handling does not run for this
// page.
void ZQAmazonSongsItemViewController::didSearchWithText(const QString &)
{
}

void ZQAmazonSongsItemViewController::didCancelSearch()
{
}
