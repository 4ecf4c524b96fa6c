// On-demand expansion of a shared folder into containers and file rows, for the file browser.

#include "dms/db/ZLT_DBInternal.h"

#include "dms/debug/ZLT_Debug.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

using namespace zltdb;

// The title loses its last byte whatever that is, so "/mnt/music/" is passed on as "/mnt/music".
// An empty title stays empty and a null one stays null.
int ZLT_makeDBWithContainerInfoforFB(const char *browseID, const char *parentID, const char *title, int classType,
                                     int restricted, int searchable, int ignored, const char *regDate,
                                     const char *creDate, const char *modDate)
{
    std::string shortened = title ? title : "";
    if (!shortened.empty())
        shortened.pop_back();
    return ZLT_makeDBWithContainerInfo(ZLT_DB_MAIN, browseID, parentID, title ? shortened.c_str() : nullptr,
                                       classType, restricted, searchable, regDate, creDate, modDate);
}

namespace {

constexpr size_t kFolderPathBytes = 260;

// The folder path with its closing "/", or empty when it does not fit.
std::string folderWithSlash(const char *folderPath)
{
    std::string folder = folderPath ? folderPath : "";
    if (folder.empty())
        return folder;
    if (folder.back() != '/')
        folder += '/';
    // The limit counts the terminator: 259 characters with the slash still pass, 260 give the
    // empty string that callers turn into -1.
    return folder.size() < kFolderPathBytes ? folder : std::string();
}

// Calls each(name, stat) for the folder's entries in alphabetical order, "." and ".." left out.
template <typename Each> int forEachEntry(const std::string &folder, Each each)
{
    // scandir allocates the array and each entry separately, so every entry is freed in the loop,
    // skipped ones included, and the array after it.
    struct dirent **names = nullptr;
    const int n = scandir(folder.c_str(), &names, nullptr, alphasort);
    if (n < 0) {
        perror("scandir");
        return -1;
    }
    for (int i = 0; i < n; ++i) {
        const char *name = names[i]->d_name;
        struct stat info {};
        // stat follows symbolic links, so a link to a directory is reported as a directory. An
        // entry that cannot be read, such as a dangling link, is passed over without failing the
        // scan.
        if (strcmp(name, ".") != 0 && strcmp(name, "..") != 0 && stat((folder + name).c_str(), &info) == 0)
            each(name, info);
        free(names[i]);
    }
    free(names);
    return 0;
}

bool inFileTable(const std::string &id)
{
    Statement st(zelta_db, "SELECT 1 FROM [file_tb] WHERE [browseID] = :id");
    if (!st.ok())
        return false;
    st.text(":id", id.c_str());
    return st.step() == SQLITE_ROW;
}

} // namespace

// Adds the direct subfolders only, without descending. Each id is the MD5 of the full path with
// its closing slash, the same form ZLT_addChildItems hashes for its parent id, so the slash must
// stay for files to land under their container. The result tells whether the folder could be
// scanned, not whether each row was stored.
int ZLT_addChildContainer(const char *folderPath, const char *parentId)
{
    const std::string folder = folderWithSlash(folderPath);
    if (folder.empty())
        return -1;
    return forEachEntry(folder, [&](const char *name, const struct stat &info) {
        if (!S_ISDIR(info.st_mode))
            return;
        const std::string path = folder + name + "/";
        ZLT_makeDBWithContainerInfo(ZLT_DB_MAIN, md5Text(path.c_str()).c_str(), parentId, path.c_str(),
                                    ZLT_CLASS_CONTAINER, 1, 1, "", "", "");
    });
}

int ZLT_addFolderContainer(const char *ignored, const char *folderPath, const char *parentId)
{
    return ZLT_addChildContainer(folderPath, parentId);
}

int ZLT_addFolderContainerforFB(const char *ignored, const char *folderPath, const char *parentId)
{
    return ZLT_addChildContainer(folderPath, parentId);
}

int ZLT_addChildItems(const char *folderPath, int ignored, void *server)
{
    const std::string folder = folderWithSlash(folderPath);
    if (folder.empty())
        return -1;
    // Hashed after the slash is added, so "/a/b" and "/a/b/" give the same parent.
    const std::string parentId = md5Text(folder.c_str());
    return forEachEntry(folder, [&](const char *name, const struct stat &info) {
        char extension[kFolderPathBytes];
        if (!S_ISREG(info.st_mode) || ZLT_getFileExtension(name, extension, sizeof extension) != 0 ||
            strcmp(extension, ".txt") != 0)
            return;
        const std::string path = folder + name;
        const std::string id = md5Text(path.c_str());
        // A file that already has a row is neither inserted nor published again, which lets a
        // folder be expanded repeatedly. A failed prepare also counts as no row.
        if (inFileTable(id))
            return;
        struct tm local {};
        // The modification time in local time; tm_year counts from 1900 and tm_mon from 0, hence
        // the additions below.
        localtime_r(&info.st_mtime, &local);
        char creDate[64];
        snprintf(creDate, sizeof creDate, "%04d-%02d-%02d %02d:%02d:%02d", local.tm_year + 1900, local.tm_mon + 1,
                 local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
        ZLT_insertFileRow(ZLT_DB_MAIN, id.c_str(), parentId.c_str(), ZLT_CLASS_ITEM, path.c_str(), name, "", 3,
                          info.st_size, "", "", creDate, "", "details", 0, 0, 0);
        ZLT_publishItemWithResInfo(ZLT_DB_MAIN, path.c_str(), server, info.st_size, "", "0", 0);
    });
}

// Subfolders go in first, and a failed scan there leaves the files out. Subfolders are filed under
// folderId as given, files under the hash of the resolved path; the two agree when folderId is
// itself that hash.
int ZLT_addChildFilesToDB(const char *folderId, void *server)
{
    char folder[kFolderPathBytes];
    if (ZLT_getContainerRealPath(folderId, folder, sizeof folder) != 0)
        return -1;
    const int rc = ZLT_addChildContainer(folder, folderId);
    return rc != 0 ? rc : ZLT_addChildItems(folder, 0, server);
}
