// Every image the library's pages draw is found among the application's images: the control bar,
// the song table (header, sort arrows, check boxes, rows), the search field and the buttons, and the
// default covers the music items fall back to, the album page's default cover and the folder icon.

#include "model/content/ZQMusicItem.h"
#include "platform/Resources.h"
#include "ui/platform/Images.h"

#include <gtest/gtest.h>

namespace {

TEST(LibraryImagesTest, EveryNamedImageResolves)
{
    const char *names[] = {
        // control bar and its controls
        "content_bg_01", "content_refresh_nor", "button_normal_bg", "button_pressed_bg", "amzon_icon_search_01",
        "btn_x_02_nor", "btn_x_02_sel",
        // song table
        "sorting_bg", "content_sorting_up", "content_sorting_down", "content_check_box_normal",
        "content_check_box_selected", "listItem_bg", "tab_bg_05", "tab_bg_playlist",
        // default covers, the album page's header cover and the folder rows' icon
        "album_default_29x29_01", "album_default_29x29_02", "albumcover_default_310x310_01", "icon_folder_01"};
    for (const char *name : names) {
        const QImage image = qm::ui::imageNamed(QString::fromLatin1(name));
        EXPECT_FALSE(image.isNull()) << name;
    }
}

TEST(LibraryImagesTest, DefaultCoversAreDrawnImagesNotTheGreyStandIn)
{
    // The model reads the covers itself, as PNG: both variants must be there.
    for (const char *name : {"album_default_29x29_01", "album_default_29x29_02"}) {
        const QString path = qm::Resources::path(QStringLiteral("images"), QString::fromLatin1(name), QStringLiteral("png"));
        ASSERT_FALSE(path.isEmpty()) << name;
        EXPECT_EQ(QImage(path).size(), QSize(29, 29)) << name;
    }
    // The stand-in carries the name it missed; a drawn cover does not.
    for (int i = 0; i < 16; ++i) {
        const QImage cover = ZQMusicItem::randomImage();
        EXPECT_EQ(cover.size(), QSize(29, 29));
        EXPECT_TRUE(cover.text(QStringLiteral("name")).isEmpty()) << cover.text(QStringLiteral("name")).toStdString();
    }
}

} // namespace
