/*
 * Tests the virtual file system that serves registered memory and disk files to the web server
 * through a set of callbacks. The fixture puts counting hooks in place of the web server's own
 * registration, so the tests call the VFS functions directly. Files are registered under a path,
 * then queried, opened, read and closed, with the return codes checked at each step. Hooks have to
 * be set before VFS_Init, which installs the callbacks through them. The last test does without
 * the fixture and looks at the real callback table.
 */
#include "dms/vfs/Util_VirtualFileSystem.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

int installed = 0;
// Like the five below, accepts a callback with 0 after counting it and refuses null with -101. The
// comma expression is the middle operand, so the count rises only for a callback that is present.
int countGetInfo(VDCallback_GetInfo f) { return f ? ++installed, 0 : -101; }
int countOpen(VDCallback_Open f) { return f ? ++installed, 0 : -101; }
int countRead(VDCallback_Read f) { return f ? ++installed, 0 : -101; }
int countSeek(VDCallback_Seek f) { return f ? ++installed, 0 : -101; }
int countWrite(VDCallback_Write f) { return f ? ++installed, 0 : -101; }
int countClose(VDCallback_Close f) { return f ? ++installed, 0 : -101; }

class VirtualFileSystem : public ::testing::Test {
protected:
    void SetUp() override
    {
        const VFS_WebHooks hooks = {countGetInfo, countOpen, countRead, countSeek, countWrite, countClose};
        VFS_SetWebHooks(&hooks);
        // Reset before VFS_Init, so the counter holds just what this one start installed.
        installed = 0;
        ASSERT_EQ(VFS_Init(nullptr), 1);
    }
    void TearDown() override
    {
        VFS_Terminate();
        VFS_SetWebHooks(nullptr);
    }
};

} // namespace

TEST_F(VirtualFileSystem, InstallsItsCallbacksAndRefusesDuplicates)
{
    EXPECT_EQ(installed, 6);
    const std::string text(7506, 'd');
    ASSERT_EQ(VFS_RegistFile("/DLNA/cdsdescription.xml", text.c_str(), 7506, VFS_FILE_MEMORY, 5), 0);
    // Each kind of refusal has its own code: 60 for a path already taken, 6 for a null argument, 1
    // for an unknown storage kind.
    EXPECT_EQ(VFS_RegistFile("/DLNA/cdsdescription.xml", "other", 5, VFS_FILE_MEMORY, 5), 60);
    EXPECT_EQ(VFS_RegistFile("/DLNA/x", nullptr, 5, VFS_FILE_MEMORY, 5), 6);
    EXPECT_EQ(VFS_RegistFile(nullptr, "x", 1, VFS_FILE_MEMORY, 5), 6);
    EXPECT_EQ(VFS_RegistFile("/DLNA/y", "x", 1, 4, 5), 1);

    VirtualFileInfo info = {};
    // The query part is ignored in the lookup. The content type is handed over as heap memory, so
    // the caller frees it.
    ASSERT_EQ(VFS_GetInfo("/DLNA/cdsdescription.xml?foo=bar", &info), 0);
    EXPECT_EQ(info.fileLength, 7506);
    EXPECT_STREQ(info.contentType, "text/xml");
    EXPECT_EQ(info.isReadable, 1);
    free(info.contentType);
}

TEST_F(VirtualFileSystem, MemoryFileReadsInChunksAndSeeksWithinItself)
{
    std::string text;
    for (int i = 0; i < 7506; ++i)
        text += static_cast<char>('a' + i % 26);
    ASSERT_EQ(VFS_RegistFile("/DLNA/cdsdescription.xml", text.c_str(), 7506, VFS_FILE_MEMORY, 5), 0);
    UpnpWebFileHandle h = VFS_Open("/DLNA/cdsdescription.xml", 0);
    ASSERT_NE(h, nullptr);
    std::string read;
    char buffer[4096];
    std::vector<int> counts;
    // The 0 that marks the end is recorded too, so counts shows the whole course: 4096, then the
    // remaining 3410 of 7506, then 0.
    for (int n; (n = VFS_Read(h, buffer, sizeof buffer)) > 0 || counts.empty() || counts.back() != 0;) {
        counts.push_back(n);
        read.append(buffer, static_cast<size_t>(n > 0 ? n : 0));
        if (n == 0)
            break;
    }
    EXPECT_EQ(counts, (std::vector<int>{4096, 3410, 0}));
    EXPECT_EQ(read, text);

    // A seek outside the file succeeds but stops at its edge. 100 before the start reads the first
    // byte, 100 past the end reads nothing, and 1 before the end leaves one byte even for a read
    // of 10.
    EXPECT_EQ(VFS_Seek(h, -100, 0), 0);
    EXPECT_EQ(VFS_Read(h, buffer, 1), 1);
    EXPECT_EQ(buffer[0], 'a');
    EXPECT_EQ(VFS_Seek(h, 100, 2), 0);
    EXPECT_EQ(VFS_Read(h, buffer, 1), 0);
    EXPECT_EQ(VFS_Seek(h, -1, 2), 0);
    EXPECT_EQ(VFS_Read(h, buffer, 10), 1);
    EXPECT_EQ(VFS_Write(h, buffer, 1), -1);
    EXPECT_EQ(VFS_Close(h), 0);

    EXPECT_EQ(VFS_Open("/DLNA/cdsdescription.xml", 1), nullptr);
    ASSERT_EQ(VFS_RegistFile("/DLNA/never", "x", 1, VFS_FILE_NEVER_OPENED, 5), 0);
    EXPECT_EQ(VFS_Open("/DLNA/never", 0), nullptr);
    // A registered size beyond the text is not served past its end.
    ASSERT_EQ(VFS_RegistFile("/DLNA/short", "abc", 100, VFS_FILE_MEMORY, 5), 0);
    h = VFS_Open("/DLNA/short", 0);
    EXPECT_EQ(VFS_Read(h, buffer, sizeof buffer), 3);
    VFS_Close(h);
}

TEST_F(VirtualFileSystem, DiskFilesAndUnregisteredPaths)
{
    char pattern[] = "/tmp/qm_vfs_XXXXXX";
    const int fd = mkstemp(pattern);
    ASSERT_GE(fd, 0);
    close(fd);
    std::ofstream(pattern, std::ios::binary) << std::string(5000, 'z');

    ASSERT_EQ(VFS_RegistFile("/DLNA/DMS_ICON_0.png", pattern, 5000, VFS_FILE_DISK, 10), 0);
    UpnpWebFileHandle h = VFS_Open("/DLNA/DMS_ICON_0.png", 0);
    ASSERT_NE(h, nullptr);
    char buffer[8192];
    // Of 5000 bytes 1000 remain after this seek, so a larger buffer gets a short read.
    EXPECT_EQ(VFS_Seek(h, 4000, 0), 0);
    EXPECT_EQ(VFS_Read(h, buffer, sizeof buffer), 1000);
    EXPECT_EQ(VFS_Seek(h, 0, 7), -1);
    EXPECT_EQ(VFS_Close(h), 0);
    EXPECT_EQ(VFS_Open("/DLNA/DMS_ICON_0.png", 1), nullptr); // never opened for writing
    std::ifstream check(pattern, std::ios::binary | std::ios::ate);
    // The size is unchanged, so the refused open for writing did not truncate the file on disk.
    EXPECT_EQ(check.tellg(), 5000);

    VirtualFileInfo info = {};
    // A path that was never registered can still be queried if it exists on disk, but the VFS does
    // not open it.
    ASSERT_EQ(VFS_GetInfo(pattern, &info), 0);
    EXPECT_STREQ(info.contentType, "application/octet-stream");
    EXPECT_EQ(info.fileLength, 5000);
    free(info.contentType);
    EXPECT_EQ(VFS_Open(pattern, 0), nullptr);
    EXPECT_EQ(VFS_GetInfo("/DLNA/missing.mp3", &info), -1);
    EXPECT_STREQ(VFS_GetLocalPath("/DLNA/DMS_ICON_0.png?x"), pattern);
    EXPECT_EQ(VFS_UnRegistFile("/DLNA/DMS_ICON_0.png"), 0);
    EXPECT_EQ(VFS_UnRegistFile("/DLNA/DMS_ICON_0.png"), 61);

    ASSERT_EQ(VFS_RegistFile("/DLNA/again.png", pattern, 5000, VFS_FILE_DISK, 10), 0);
    h = VFS_Open("/DLNA/again.png", 0);
    ASSERT_NE(h, nullptr);
    // Terminated with a handle still open. Reads and seeks on it must fail, yet the handle stays
    // valid for its one close. TearDown terminates again, so a second call has to be harmless.
    VFS_Terminate();
    EXPECT_EQ(VFS_Read(h, buffer, 10), -1);
    EXPECT_EQ(VFS_Seek(h, 0, 0), -1);
    EXPECT_EQ(VFS_Close(h), 0);
    EXPECT_EQ(VFS_Open("/DLNA/again.png", 0), nullptr);
    EXPECT_EQ(VFS_GetInfo("/DLNA/again.png", &info), -1);
    EXPECT_EQ(VFS_RegistFile("/DLNA/x", "x", 1, VFS_FILE_MEMORY, 5), 6);
    unlink(pattern);
}

TEST(VirtualFileSystemStack, InitInstallsItsCallbacksInTheStacksTable)
{
    // Without hooks VFS_Init writes to the web server's own table, which is read below.
    VFS_SetWebHooks(nullptr);
    ASSERT_EQ(VFS_Init(nullptr), 1);
    EXPECT_NE(virtualDirCallback.get_info, nullptr);
    EXPECT_NE(virtualDirCallback.open, nullptr);
    EXPECT_NE(virtualDirCallback.read, nullptr);
    EXPECT_NE(virtualDirCallback.seek, nullptr);
    EXPECT_NE(virtualDirCallback.close, nullptr);
    VFS_Terminate();
}
