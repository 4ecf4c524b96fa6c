#pragma once
// Names every browsing page, stack and track table shares: interface-file names (also the
// identifiers under which a table registers the cell or view of that name), row-view and
// table-column identifiers, and the tag of the empty-list cover.

#include <QLatin1String>

// Pages and roots.
inline constexpr QLatin1String kZQEmptyView{"ZQEmptyView"};
inline constexpr QLatin1String kZQContentTableView{"ZQContentTableView"};       // a stack's root list page
inline constexpr QLatin1String kZQSubContentTableView{"ZQSubContentTableView"}; // a sub-list page, with back bar
inline constexpr QLatin1String kZQCPMViewController{"ZQCPMViewController"};     // a service root

// Cells.
inline constexpr QLatin1String kZQCategoryCell{"ZQCategoryCell"};
inline constexpr QLatin1String kZQCategoryImageCell{"ZQCategoryImageCell"};
inline constexpr QLatin1String kZQCategoryWithDescriptionCell{"ZQCategoryWithDescriptionCell"};
inline constexpr QLatin1String kZQItemCell{"ZQItemCell"};
inline constexpr QLatin1String kZQItemImageCell{"ZQItemImageCell"};
inline constexpr QLatin1String kZQItemImageNAttributeCell{"ZQItemImageNAttributeCell"};
// The name and the value differ; the value is what the tables use.
inline constexpr QLatin1String kZQItemAttributeCell{"ZQItemWithAttributeCell"};
inline constexpr QLatin1String kZQItemImageWithDescriptionCell{"ZQItemImageWithDescriptionCell"};
inline constexpr QLatin1String kZQItemWithDescriptionCell{"ZQItemWithDescriptionCell"};
inline constexpr QLatin1String kZQItemWithDescriptionWithOptionCell{"ZQItemWithDescriptionWithOptionCell"};
inline constexpr QLatin1String kZQItemWithDescriptionAndBuyCell{"ZQItemWithDescriptionAndBuyCell"};
inline constexpr QLatin1String kZQItemWithDescriptionsCell{"ZQItemWithDescriptionsCell"};
inline constexpr QLatin1String kZQItemWithNumberAndDescriptionsCell{"ZQItemWithNumberAndDescriptionsCell"};
inline constexpr QLatin1String kZQItemImageWithDescriptionsCell{"ZQItemImageWithDescriptionsCell"};
inline constexpr QLatin1String kZQItemImageWithNumberAndDescriptionsCell{"ZQItemImageWithNumberAndDescriptionsCell"};

// Row views.
inline constexpr QLatin1String kZQSongsTableRowView{"ZQSongsTableRowView"};
inline constexpr QLatin1String kSongTableSectionHeader{"kSongTableSectionHeader"};
inline constexpr QLatin1String kSongTableRow{"kSongTableRow"};
inline constexpr QLatin1String kCPMTableRow{"kCPMTableTableRow"}; // rows of content-provider tables

// Table columns.
inline constexpr QLatin1String kSongColumnIdentifier{"Song"};
inline constexpr QLatin1String kArtistColumnIdentifier{"Artist"};
inline constexpr QLatin1String kPlaytimeColumnIdentifier{"Playtime"};
inline constexpr QLatin1String kCheckboxColumnIdentifier{"Checkbox"};
inline constexpr QLatin1String kBuyButtonColumnIdentifier{"Buy"};
inline constexpr QLatin1String kAlbumArtColumnIdentifier{"AlbumArt"};
inline constexpr QLatin1String kAdultArtColumnIdentifier{"AdultMarker"};
inline constexpr QLatin1String kGenreColumnIdentifier{"Genre"};
inline constexpr QLatin1String kAlbumColumnIdentifier{"Album"};
inline constexpr QLatin1String kPlaylistColumnIdentifier{"Playlist"};
inline constexpr QLatin1String kSongNumberIdentifier{"No."};

// The empty-list cover carries this tag; a page finds its cover by it.
inline constexpr long long kCapViewTag = 100501;
