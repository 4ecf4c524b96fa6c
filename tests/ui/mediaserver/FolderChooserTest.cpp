/*
 * Runs the folder picker of the media-server settings against a real directory tree inside the
 * fixture's scratch folder. SetUp builds that tree and an item for its top. The tests either walk
 * the items directly or give that item to a chooser window, whose data source translates between
 * items and the model indexes the outline selects. Calling done() turns the outline's selection
 * into shared folders, which are read back from the manager, while failures to create a folder
 * show up in the alerts recorded by the base fixture.
 */
#include "MediaServerSettingsFixture.h"

#include "support/ui/RenderToPng.h"
#include "ui/mediaserver/QJDMSSelectFolderWindowController.h"

#include <QLineEdit>
#include <QIcon>

#include <cerrno>
#include <cstring>
#include <QTreeView>

namespace qm::test {
namespace {

class FolderChooserTest : public MediaServerSettingsTest
{
protected:
    void SetUp() override
    {
        MediaServerSettingsTest::SetUp();
        manager = QJDMSManager::create(environment());
        // The item is made before its folders exist on disk. Its children are first asked for in
        // the test bodies, when the folders, the file and both links are in place.
        root = std::make_unique<QJDMSFileSystemItem>(scratch.path() + QStringLiteral("/tree"), nullptr);
        QDir().mkpath(scratch.path() + QStringLiteral("/tree/Music/Rock"));
        QDir().mkpath(scratch.path() + QStringLiteral("/tree/Podcasts"));
        scratch.write(QStringLiteral("tree/notes.txt"), "x");
        // One link leads to a folder and the other to a file, so a listing has to judge a link by
        // its target: Linked is expected among the children, LinkedFile is not.
        QFile::link(scratch.path() + QStringLiteral("/tree/Podcasts"), scratch.path() + QStringLiteral("/tree/Linked"));
        QFile::link(scratch.path() + QStringLiteral("/tree/notes.txt"), scratch.path() + QStringLiteral("/tree/LinkedFile"));
    }
    QStringList childNames(QJDMSFileSystemItem *item)
    {
        QStringList names;
        for (int i = 0; i < item->numberOfChildren(); ++i)
            names << item->childAtIndex(i)->relativePath();
        // Sorting keeps the comparison independent of the order in which the directory is read.
        names.sort();
        return names;
    }
    // Gives null when no child has that name. The item passed in is dereferenced at once, so in a
    // nested lookup the outer name has to exist.
    QJDMSFileSystemItem *child(QJDMSFileSystemItem *item, const QString &name)
    {
        for (int i = 0; i < item->numberOfChildren(); ++i)
            if (item->childAtIndex(i)->relativePath() == name)
                return item->childAtIndex(i);
        return nullptr;
    }
    // The chooser receives this item as a bare pointer. It is a local of the test body and so is
    // gone before the fixture frees the tree.
    std::unique_ptr<QJDMSFileSystemItem> root;
};

TEST_F(FolderChooserTest, TheTreeListsFoldersAndLinksToFoldersNeverFiles)
{
    EXPECT_EQ(childNames(root.get()), (QStringList{QStringLiteral("Linked"), QStringLiteral("Music"), QStringLiteral("Podcasts")}));
    QJDMSFileSystemItem *rock = child(child(root.get(), QStringLiteral("Music")), QStringLiteral("Rock"));
    ASSERT_NE(rock, nullptr);
    EXPECT_EQ(rock->fullPath(), scratch.path() + QStringLiteral("/tree/Music/Rock"));

    // A folder deleted on disk has no children after a reload; a file has none at all.
    QJDMSFileSystemItem *music = child(root.get(), QStringLiteral("Music"));
    EXPECT_EQ(music->numberOfChildren(), 1);
    QDir(scratch.path() + QStringLiteral("/tree/Music")).removeRecursively();
    // Counting the children above has already made the item read its folder, so the deletion has
    // to be picked up through reload().
    music->reload();
    EXPECT_EQ(music->numberOfChildren(), 0);
    EXPECT_EQ(music->children(), nullptr);
    QJDMSFileSystemItem file(scratch.path() + QStringLiteral("/tree/notes.txt"), root.get());
    EXPECT_EQ(file.children(), nullptr);
}

TEST_F(FolderChooserTest, TheRootCannotBeSelectedSoAddingAddsNothing)
{
    QJDMSSelectFolderWindowController chooser(manager);
    QJDMSSharedFolderDataSource *source = chooser.dataSource();
    // The only top row is the root item itself, with the folders below it, so the row labelled "/"
    // is what a user could try to pick.
    const QModelIndex top = source->index(0, 0);
    EXPECT_EQ(top.data().toString(), QStringLiteral("/"));
    EXPECT_FALSE(source->flags(top) & Qt::ItemIsSelectable);
    EXPECT_FALSE(source->shouldSelectItem(QJDMSFileSystemItem::rootItem()));
    // The selection is asked for in code and not by a click, so the refusal cannot rest on the
    // view's mouse handling alone.
    chooser.outlineView()->selectionModel()->select(top, QItemSelectionModel::Select);
    chooser.done();
    EXPECT_TRUE(manager->getMusicLibraryPathList().isEmpty());
    EXPECT_FALSE(top.data(Qt::DecorationRole).value<QIcon>().isNull());
}

TEST_F(FolderChooserTest, ANewFolderIsSelectedAloneUnderItsExpandedParentAndAClashIsReported)
{
    QJDMSSelectFolderWindowController chooser(manager, root.get());
    QTreeView *outline = chooser.outlineView();
    QJDMSSharedFolderDataSource *source = chooser.dataSource();
    QJDMSFileSystemItem *podcasts = child(root.get(), QStringLiteral("Podcasts"));
    outline->selectionModel()->select(source->indexOfItem(podcasts), QItemSelectionModel::ClearAndSelect);

    QJDMSAddNewFolderWindowController create;
    create.setCurrentItem(podcasts);
    // As the delegate, the chooser hears of a folder that was created. That is how aCreate() comes
    // to open Podcasts in the outline and to replace it with New as the only selected row.
    create.setDelegate(&chooser);
    create.folderNameTextField()->setText(QStringLiteral("New"));
    create.aCreate();
    EXPECT_TRUE(QFileInfo(scratch.path() + QStringLiteral("/tree/Podcasts/New")).isDir());
    EXPECT_TRUE(outline->isExpanded(source->indexOfItem(podcasts)));
    const QModelIndexList selected = outline->selectionModel()->selectedRows();
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(QJDMSSharedFolderDataSource::itemAt(selected[0])->relativePath(), QStringLiteral("New"));
    EXPECT_EQ(source->selectedTitle(), scratch.path() + QStringLiteral("/tree/Podcasts/New"));
    EXPECT_TRUE(alerts.empty());
    chooser.window()->resize(420, 360);
    renderToPng(chooser.window(), "dms_folder_chooser");

    // The same name again, and a name whose first part does not exist: the system's reason.
    struct Case
    {
        QString name;
        QString reason;
    };
    // The expected reason is taken from strerror at run time because its wording depends on the
    // platform and locale. New exists by now, which gives EEXIST; Missing does not, and since
    // parents are not created on the way, Missing/Deeper gives ENOENT.
    for (const Case &c : {Case{QStringLiteral("New"), QString::fromLocal8Bit(std::strerror(EEXIST))},
                          Case{QStringLiteral("Missing/Deeper"), QString::fromLocal8Bit(std::strerror(ENOENT))}}) {
        alerts.clear();
        create.folderNameTextField()->setText(c.name);
        create.aCreate();
        ASSERT_EQ(alerts.size(), 1u);
        EXPECT_EQ(alerts[0].icon, QMessageBox::Critical);
        EXPECT_EQ(alerts[0].text, QStringLiteral("Notification!"));
        // Passing both values to one arg() call fills the markers in a single pass, so a percent
        // sign in the path cannot be mistaken for a marker.
        EXPECT_EQ(alerts[0].informative, QStringLiteral("Can't create folder: %1\n\nReason: %2")
                                             .arg(scratch.path() + QStringLiteral("/tree/Podcasts/") + c.name, c.reason));
    }
    EXPECT_EQ(childNames(podcasts), QStringList{QStringLiteral("New")});

    // Sharing the selected folder goes through the manager.
    chooser.done();
    // The selection made by the first, successful creation outlives both failed ones, so New is
    // what gets shared.
    EXPECT_EQ(manager->getMusicLibraryPathList(), QStringList{scratch.path() + QStringLiteral("/tree/Podcasts/New")});
}

TEST_F(FolderChooserTest, TheCellLeavesRoomForItsIcon)
{
    // For a cell 200 wide and an icon of 16, the title starts at 21, which is the icon plus 5, and
    // keeps the remaining 200 - 21 = 181. Its height of 16 is centred in 20, leaving 2 above and 2
    // below.
    EXPECT_EQ(ImageAndTextCell::titleRectForBounds(QRect(0, 0, 200, 20), 16), QRect(21, 2, 181, 16));
}

} // namespace
} // namespace qm::test
