// The facade without an engine: its defaults, settings of content and identity, the folders it
// makes, the callbacks the host calls, and the helpers nothing else calls yet; and the host
// functions of that kind.

#include "MediaHostFixture.h"

#include "platform/Settings.h"

#include <gtest/gtest.h>

using namespace qm::test;

// Exercises the facade and the host functions without starting an engine, so results come from
// stored settings, files under the scratch home, the recording delegate and a database the last
// test opens itself. Settings are set and read back; folders are made, measured and emptied; files
// in the old places are moved, and the move is run twice. The host callbacks are called directly
// with C strings, as the host would. In the last test the order matters, since several calls
// change what the next one returns.
TEST_F(MediaHostTest, FacadeDefaultsAndContentSettings)
{
    EXPECT_EQ(facade().current_status(), 0);
    EXPECT_EQ(facade().zlt_devName(), QStringLiteral("DMS Engine"));
    EXPECT_EQ(facade().zlt_manufacture(), QStringLiteral("ZELTA"));
    EXPECT_EQ(facade().zlt_modelName(), QStringLiteral("RZLT_Digital Media Server"));
    EXPECT_EQ(facade().zlt_modelDesc(), QStringLiteral("DMS Engine"));
    EXPECT_EQ(facade().zlt_modelNum(), QStringLiteral("1.0"));
    EXPECT_EQ(facade().zlt_SerialNum(), QStringLiteral("000000-00000-000000"));
    EXPECT_EQ(facade().zlt_devUUID(), QStringLiteral("000000-0000-0000-00000000"));
    EXPECT_EQ(facade().zlt_UserDirPath(), QStringLiteral("NOT_CHOICE"));
    EXPECT_EQ(facade().zlt_manufactureURL(), qm::settings::makerWebSite());
    EXPECT_EQ(facade().zlt_modelUrl(), qm::settings::makerWebSite());

    // Type 1 means folders, 2 iTunes and 3 both. Any other value here, 0 and -1 included, is
    // accepted with 0 and turns both off.
    const struct {
        int type, folders, iTunes;
    } types[] = {{1, 1, 0}, {2, 0, 1}, {3, 1, 1}, {4, 0, 0}, {0, 0, 0}, {-1, 0, 0}};
    // The order of the rows matters: going from 1 to 2, and from 3 to 4, shows that a flag is
    // cleared and not only set.
    for (const auto &t : types) {
        EXPECT_EQ(facade().ZLT_DMS_SetRegisterContentType(t.type), 0);
        EXPECT_EQ(facade().usedFolder(), t.folders) << t.type;
        EXPECT_EQ(facade().usedItunes(), t.iTunes) << t.type;
    }
    const QList<QUrl> folders = {QUrl::fromLocalFile(QStringLiteral("/a/")), QUrl::fromLocalFile(QStringLiteral("/b/"))};
    EXPECT_EQ(facade().ZLT_DMS_SetMediaPathList(folders), 0);
    EXPECT_EQ(facade().ZLT_DMS_GetMediaPath(), folders);
    EXPECT_EQ(facade().ZLT_DMS_AddDeviceIcon(QString()), -1);
    EXPECT_EQ(facade().ZLT_DMS_AddDeviceIcon(QStringLiteral("/icons/here")), 0);
    EXPECT_EQ(facade().zlt_iconPath(), QStringLiteral("/icons/here"));
    // Without a start the allow table and the announcements are refused.
    EXPECT_EQ(facade().ZLT_DMS_AddDeviceAllowed(QStringLiteral("1.2.3.4"), QStringLiteral("a"), 1), -1);
    EXPECT_EQ(facade().ZLT_DMS_RemoveAllDeviceAllowed(), -1);
    EXPECT_EQ(facade().ZLT_DMS_SendAlive(), -1);
    EXPECT_TRUE(facade().ZLT_DMS_getUDN().isNull());
    EXPECT_EQ(facade().ZLT_DMS_generateUUID().size() >= 24, true);
    EXPECT_EQ(ZELTA_MAC_DMS_Lib::setCurrentStatus(0), 0);
}

TEST_F(MediaHostTest, FoldersLiveInTheApplicationsXdgFolders)
{
    // A fresh home has no caches or data folder: they are made with the parents.
    EXPECT_EQ(facade().generateiTunesThumbnailPath(), artworkFolder() + QStringLiteral("/itl"));
    EXPECT_EQ(facade().generateUsersThumbnailPath(), artworkFolder() + QStringLiteral("/Users"));
    EXPECT_EQ(facade().generateDBfilePath(), dbFolder());
    // The calls above return a path and also make the folder, so the paths being right is not
    // enough.
    for (const QString &f : {artworkFolder() + QStringLiteral("/itl"), artworkFolder() + QStringLiteral("/Users"), dbFolder()})
        EXPECT_TRUE(QFileInfo(f).isDir()) << f.toStdString();

    scratch.write(QStringLiteral("home/.cache/Quillmesh/artwork/Users/old.jpg"), QByteArray(100, 'j'));
    scratch.write(QStringLiteral("home/.cache/Quillmesh/artwork/itl/sub/old.jpg"), QByteArray(50, 'j'));
    scratch.write(QStringLiteral("home/.cache/Quillmesh/images/speaker"), QByteArray(30, 'i'));
    // The path given lies inside Users, yet the size covers the whole artwork folder: 100 bytes in
    // Users and 50 in itl/sub make 150. The 30 bytes under images lie beside it and are not
    // counted.
    EXPECT_EQ(facade().tempFolderSize(artworkFolder() + QStringLiteral("/Users/x")), 150);
    facade().resetTmpUserFuction();
    EXPECT_TRUE(QDir(artworkFolder() + QStringLiteral("/Users")).isEmpty());
    // The subfolder sub has to go as well, since isEmpty counts folders as entries.
    EXPECT_TRUE(QDir(artworkFolder() + QStringLiteral("/itl")).isEmpty());
    // Neither x nor y exists yet, so the call has to make the parents as well as z.
    EXPECT_EQ(facade().makeFolderPath(scratch.path() + QStringLiteral("/x/y"), QStringLiteral("z")),
              scratch.path() + QStringLiteral("/x/y/z"));
    EXPECT_TRUE(QFileInfo(scratch.path() + QStringLiteral("/x/y/z")).isDir());

    EXPECT_EQ(facade().ZLT_DMS_MakeMD5(QStringLiteral("abc")), QStringLiteral("900150983CD24FB0D6963F7D28E17F72"));
    // A null text gives a null result, not the MD5 of an empty text.
    EXPECT_TRUE(facade().ZLT_DMS_MakeMD5(QString()).isNull());
    EXPECT_TRUE(facade().getApplicationName().endsWith(QStringLiteral(".app")));
    EXPECT_EQ(facade().DLNAServerSetDeviceName(QString()), -1);
    EXPECT_EQ(facade().DLNAServerSetDeviceName(QStringLiteral("Den")), 0);
    EXPECT_EQ(facade().DLNAServerGetDeviceName(), QStringLiteral("Den"));
}

TEST_F(MediaHostTest, FilesOfEarlierStartsMoveIntoTheXdgFolders)
{
    const QString bundle = ZELTA_MAC_DMS_Lib::bundleIdentifier();
    // Relative to the scratch folder, with "home/" in front; the checks below cut that off.
    const QString pictures = QStringLiteral("home/Pictures/") + bundle;
    const QString documents = QStringLiteral("home/.cache/") + bundle + QStringLiteral("/Documents");
    scratch.write(pictures + QStringLiteral("/itl/a.jpg"), "itl-a");
    scratch.write(pictures + QStringLiteral("/Users/sub/b.jpg"), "users-b");
    scratch.write(documents + QStringLiteral("/zelta.db"), "database");
    scratch.write(documents + QStringLiteral("/replace.db"), "old replace");
    // Already in place from a later start: it is kept, the older copy stays where it was.
    scratch.write(QStringLiteral("home/.local/share/Quillmesh/database/replace.db"), "new replace");
    // Lies beside the application's own folder in Pictures, not in it, so the move must leave it
    // alone.
    scratch.write(QStringLiteral("home/Pictures/holiday.jpg"), "the user's own");

    ZELTA_MAC_DMS_Lib::moveFilesOfEarlierStarts();

    // What each path must hold after the move. replace.db exists in both places, and only the
    // content tells which copy is where.
    const struct {
        QString path;
        QByteArray content;
    } moved[] = {
        {artworkFolder() + QStringLiteral("/itl/a.jpg"), "itl-a"},
        {artworkFolder() + QStringLiteral("/Users/sub/b.jpg"), "users-b"},
        {dbFolder() + QStringLiteral("/zelta.db"), "database"},
        {dbFolder() + QStringLiteral("/replace.db"), "new replace"},
        {home + QStringLiteral("/Pictures/holiday.jpg"), "the user's own"},
        {home + QStringLiteral("/.cache/") + bundle + QStringLiteral("/Documents/replace.db"), "old replace"},
    };
    for (const auto &m : moved) {
        QFile file(m.path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << m.path.toStdString();
        EXPECT_EQ(file.readAll(), m.content) << m.path.toStdString();
    }
    // mid(5) cuts "home/" off the front, so that the rest can be put behind the full path of the
    // home folder.
    EXPECT_FALSE(QFileInfo::exists(home + QStringLiteral("/") + pictures.mid(5))) << "the emptied folder goes";
    // The database was moved and not copied. Its Documents folder remains, because the older
    // replace.db is still in it.
    EXPECT_FALSE(QFileInfo::exists(home + QStringLiteral("/") + documents.mid(5) + QStringLiteral("/zelta.db")));

    // A second start finds nothing more to move and changes nothing.
    ZELTA_MAC_DMS_Lib::moveFilesOfEarlierStarts();
    // The second run finds no zelta.db in the old place and must not empty or replace the one
    // already moved.
    QFile file(dbFolder() + QStringLiteral("/zelta.db"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("database"));
}

TEST_F(MediaHostTest, HostCallbacksReachTheDelegate)
{
    ZELTA_MAC_DMS_Lib::DeviceCB(0, 0, "10.0.0.7", "Renderer/2");
    ZELTA_MAC_DMS_Lib::DeviceCB(0, 0, nullptr, nullptr);
    // Null texts from the host still reach the delegate, as empty strings, and the calls arrive in
    // order.
    EXPECT_EQ(delegate->asked(), (std::vector<std::pair<QString, QString>>{
                                     {QStringLiteral("10.0.0.7"), QStringLiteral("Renderer/2")}, {"", ""}}));
    // Without a delegate the callback does nothing.
    facade().setDelegate({});
    ZELTA_MAC_DMS_Lib::DeviceCB(0, 0, "10.0.0.8", "R");
    // The test still holds the delegate after it is detached, so it can see that the third call
    // added nothing to the two before.
    EXPECT_EQ(delegate->asked().size(), 2u);
    // The answer is 0 for each of these pairs, also for the value -1.
    for (const auto &[event, value] : {std::pair{16, 100}, {16, -1}, {16, 999}, {17, 0}, {200, 0}})
        EXPECT_EQ(ZELTA_MAC_DMS_Lib::NotifyCB(event, value, 0), 0);
    EXPECT_FALSE(facade().ZLT_LMC_Browse(QStringLiteral("0"), {}, 0, 10, {}, {}));
}

TEST_F(MediaHostTest, HostFunctionsWithoutCallers)
{
    const QByteArray folder = facade().generateDBfilePath().toUtf8();
    // generateDBfilePath has made the folder, so the database can be created in it. The folder is
    // kept as a QByteArray because the C functions take a pointer into it.
    ASSERT_EQ(ZLT_Check_DBOpen(folder.constData()), 0);
    skipDiskSyncs();
    EXPECT_EQ(ZLT_HTTP_dbVersionCheck(ZLT_DB_MAIN), 0) << "a fresh file records no version: rebuilt";
    // The first call returned 0 and recorded the version while rebuilding, so the same call now
    // finds one and returns 4. Swapping the two would fail.
    EXPECT_EQ(ZLT_HTTP_dbVersionCheck(ZLT_DB_MAIN), 4);
    EXPECT_EQ(ZLT_HTTP_CheckDBValidity(ZLT_DB_MAIN), 0);
    // The mark is stored, and the check returns it as set. It goes back to 0 afterwards, the value
    // a fresh database has.
    ZLT_HTTP_SetDBValidity(ZLT_DB_MAIN, 1);
    EXPECT_EQ(ZLT_HTTP_CheckDBValidity(ZLT_DB_MAIN), 1);
    ZLT_HTTP_SetDBValidity(ZLT_DB_MAIN, 0);
    EXPECT_EQ(ZLT_HTTP_CheckDBValidity(ZLT_DB_MAIN), 0);
    EXPECT_EQ(ZLT_HTTP_UpdateMediaSize(5, nullptr), -1);
    EXPECT_EQ(ZLT_updateDBforKX(ZLT_DB_MAIN), 0);
    EXPECT_EQ(ZLT_HTTP_getMaxChildCount("songs"), 0u);
    EXPECT_EQ(ZLT_HTTP_GetContainerChildCount("songs"), 0);
    EXPECT_EQ(ZLT_makeiTunesTempTable(), 0);
    EXPECT_EQ(ZLT_tableExceptCheckDBCount(), 0);
    EXPECT_EQ(ZLT_dropiTunesTempTable(), 0);
    EXPECT_EQ(ZLT_HTTP_SetAllowTableFilePath(""), -1);
    EXPECT_EQ(ZLT_HTTP_SetAllowTableFilePath("/tmp/allow.txt"), 0);
    // A path of 255 characters is refused, while the one of 14 above is taken. An empty path is
    // refused too.
    EXPECT_EQ(ZLT_HTTP_SetAllowTableFilePath(std::string(255, 'p').c_str()), -1);
    // Closing returns the folder the database was opened from, with a slash added at the end.
    EXPECT_STREQ(ZLT_HTTP_CloseDB(ZLT_DB_MAIN), (folder + "/").constData());
    EXPECT_NE(ZLT_isDBExist(ZLT_DB_MAIN), 0);

    void *block = ZLT_HTTP_InitMediaInfo();
    EXPECT_NE(block, nullptr);
    // A second call hands back the block of the first and makes no new one, so the single Fini
    // below is enough.
    EXPECT_EQ(ZLT_HTTP_InitMediaInfo(), block);
    ZLT_HTTP_FiniMediaInfo();
    ZLT_HTTP_setDeviceCB(nullptr);
    ZLT_HTTP_Setting("a", "b", "c", "d", "Kitchen", "f", "g", "h", 49200, 0, 1);
    ZLT_HTTP_ResetUserConfig();
    // The reset empties the name "Kitchen" set above, but the port goes to 5280 and neither to 0
    // nor back to 49200.
    EXPECT_STREQ(ZLT_HTTP_GetState()->dev_name, "");
    EXPECT_EQ(ZLT_HTTP_GetState()->listen_port, 5280);
}
