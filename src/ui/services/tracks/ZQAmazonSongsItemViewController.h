#pragma once
// The Amazon song table: the generic track table (every item a row) with Amazon's rows. Under the
// Artists and Genres tabs the songs are sorted by album, then title (case-insensitive, in the
// user's locale; a stable sort) and shown in one section per exact album text, songs without an
// album first, in an untitled section whose header is not seen; elsewhere they keep the order
// received. The sections go through the sectioned table's mapping, so every row shows, checks and
// plays its own song. The footer is Amazon's More row. A search handed to the page itself does
// nothing. Main thread only.

#include "ui/services/tracks/ZQCPMTracksItemViewController.h"
#include "ui/widgets/tables/ZQSectionedTableViewController.h"

inline constexpr char kAmazonSongsTabTracksItemViewControllerNibName[] = "ZQAmazonSongsTabTracksItemViewController";
inline constexpr char kAmazonArtistsTracksItemViewControllerNibName[] = "ZQAmazonArtistsTracksItemViewController";
inline constexpr char kPlaylistTracksItemViewControllerNibName[] = "ZQPlaylistTracksItemViewController";

class ZQAmazonSongsItemViewController : public ZQCPMTracksItemViewController
{
    Q_OBJECT
public:
    explicit ZQAmazonSongsItemViewController(const QString &nibName = QString(), QObject *parent = nullptr);

    // Whether the page's stack is an Artists or a Genres tab stack (or one derived from them).
    bool sectionsByAlbum() const;
    // The album sections of `items`: sorted by album then title, untitled songs first.
    static ZQSectionDictionary albumSections(const QVariantList &items);

    void didReceiveMusicList(const std::shared_ptr<ZQSpeaker> &speaker) override;
    std::shared_ptr<qm::ui::TableRowView> tableViewHeaderViewForSection(ZQSectionedTableView *table, const QString &key,
                                                                        const QVariantList &content) override;
    // The untitled section's header is not seen (0.1 points), as the unheaded sections of the
    // other sectioned pages; album headers have the table's 22.
    std::optional<double> tableViewSectionHeightForSection(ZQSectionedTableView *table, const QString &key) override;
    void didSearchWithText(const QString &text) override;
    void didCancelSearch() override;
};
