/*
 * Holds what discovery and the legacy session remember: the found devices, the current and the
 * saved server, the public key and this program's identity. InitSetting supplies the file paths
 * and comes first, since with an empty path the server and identity files are neither read nor
 * written. The found list is shared between the control point's threads and the liveness thread,
 * so it is changed under m_mutex and handed out as a copy. The saved server is the raw bytes of a
 * TVInfo, so a change to that layout also changes the meaning of existing files.
 */
#include "remote/discovery/IRemoteSetting.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace qm::discovery {

// Keeps at most 127 characters and leaves the rest zero, so the field is terminated; null empties
// it. The text must not lie in the same field, which is cleared first.
void copyField(char (&field)[128], const char *text)
{
    std::memset(field, 0, sizeof field);
    if (text)
        std::strncpy(field, text, sizeof field - 1);
}

namespace {

void copyPath(char (&field)[256], const char *text)
{
    // Unlike copyField, null keeps the path set before.
    if (!text)
        return;
    std::memset(field, 0, sizeof field);
    std::strncpy(field, text, sizeof field - 1);
}

bool sameDevice(const TVInfo &a, const TVInfo &b)
{
    return std::strncmp(a.ip, b.ip, sizeof a.ip) == 0 && std::strncmp(a.uuid, b.uuid, sizeof a.uuid) == 0;
}

} // namespace

IRemoteSetting &IRemoteSetting::GetInstance()
{
    static IRemoteSetting instance;
    return instance;
}

IRemoteSetting::IRemoteSetting() = default;

void IRemoteSetting::AddFindTV(const TVInfo &info)
{
    std::lock_guard lock(m_mutex);
    bool known = false;
    for (TVInfo &entry : m_foundList) {
        // The identity alone decides whether a device is known. A repeat at the same address
        // changes nothing, not even a new name.
        if (std::strncmp(entry.uuid, info.uuid, sizeof entry.uuid) != 0)
            continue;
        known = true;
        if (std::strncmp(entry.ip, info.ip, sizeof entry.ip) == 0)
            continue;
        // The device moved: new texts and flags, the numbers stay.
        copyField(entry.name, info.name);
        copyField(entry.modelName, info.modelName);
        copyField(entry.ip, info.ip);
        copyField(entry.upnpDeviceType, info.upnpDeviceType);
        entry.ttx = info.ttx;
        entry.mhp = info.mhp;
    }
    if (!known)
        m_foundList.push_back(info);
}

void IRemoteSetting::DeleteFindTV(const TVInfo &info)
{
    std::lock_guard lock(m_mutex);
    // Address and identity must both match, so a late removal that names the old address does not
    // erase a device that has since moved.
    const auto it = std::find_if(m_foundList.begin(), m_foundList.end(),
                                 [&](const TVInfo &entry) { return sameDevice(entry, info); });
    if (it != m_foundList.end())
        m_foundList.erase(it);
}

std::vector<TVInfo> IRemoteSetting::GetFindTv()
{
    std::lock_guard lock(m_mutex);
    return m_foundList;
}

void IRemoteSetting::ClearFindTV()
{
    std::lock_guard lock(m_mutex);
    m_foundList.clear();
}

void IRemoteSetting::InitSetting(const char *savedServerPath, const char *modelInfoFileName)
{
    m_packetMode = 0;
    copyPath(m_savedServerPath, savedServerPath);
    // Both paths must be in place before the load, which uses the first of them.
    copyPath(m_modelInfoFileName, modelInfoFileName);
    LoadSavedServer();
}

void IRemoteSetting::InitSetting(const char *savedServerPath, const char *modelInfoFileName, const char *uuidPath)
{
    InitSetting(savedServerPath, modelInfoFileName);
    copyPath(m_uuidPath, uuidPath);
}

void IRemoteSetting::LoadSavedServer()
{
    // Fills m_savedServer and leaves the current server alone; a file that cannot be opened leaves
    // the record as it was.
    std::lock_guard lock(m_mutex);
    if (!m_savedServerPath[0])
        return;
    FILE *file = std::fopen(m_savedServerPath, "rb");
    if (!file)
        return;
    // A shorter file fills only the beginning of the record.
    const size_t n = std::fread(&m_savedServer, 1, sizeof m_savedServer, file);
    (void)n;
    std::fclose(file);
}

void IRemoteSetting::SaveServer(const TVInfo &info)
{
    std::lock_guard lock(m_mutex);
    if (!m_savedServerPath[0])
        return;
    // Replaces the file but not m_savedServer, which changes at the next LoadSavedServer.
    FILE *file = std::fopen(m_savedServerPath, "wb");
    if (!file)
        return;
    std::fwrite(&info, sizeof info, 1, file);
    std::fclose(file);
}

void IRemoteSetting::SaveServerEmpty()
{
    // The file is overwritten with an empty record, not deleted, so a later load clears the saved
    // server.
    const TVInfo empty{};
    SaveServer(empty);
}

void IRemoteSetting::SetServer(const TVInfo &info)
{
    m_server = info;
}

bool IRemoteSetting::SetRSAPublicKey(const void *bytes, int length)
{
    // A refused key leaves the earlier one in force. Length 0 is accepted and clears it, after
    // which GetRSAPublicKey returns -1.
    if (!bytes || length < 0 || length > kMaxRSAPublicKey)
        return false;
    std::memset(m_rsaPublicKey, 0, sizeof m_rsaPublicKey);
    std::memcpy(m_rsaPublicKey, bytes, size_t(length));
    m_rsaPublicKeyLength = length;
    return true;
}

int IRemoteSetting::GetRSAPublicKey(unsigned char **out)
{
    // On -1 *out is left untouched; otherwise the caller owns the new array and frees it with
    // delete[].
    if (!out || m_rsaPublicKeyLength <= 0)
        return -1;
    *out = new unsigned char[size_t(m_rsaPublicKeyLength)];
    std::memcpy(*out, m_rsaPublicKey, size_t(m_rsaPublicKeyLength));
    return m_rsaPublicKeyLength;
}

bool IRemoteSetting::GetUUID(char *destination, int length)
{
    // The file is read only while no identity is in memory; later calls answer from m_uuid.
    if (!m_uuid[0]) {
        std::lock_guard lock(m_mutex);
        FILE *file = m_uuidPath[0] ? std::fopen(m_uuidPath, "r") : nullptr;
        if (file) {
            const size_t limit = size_t(std::clamp(length, 0, kMaxUUID));
            const size_t n = std::fread(m_uuid, 1, limit, file);
            m_uuid[n] = '\0';
            std::fclose(file);
        } else {
            GenerateAndSaveUUID(destination, length);
        }
    }
    if (destination && length > 0)
        std::strncpy(destination, m_uuid, size_t(std::min(length, kMaxUUID)));
    return true;
}

bool IRemoteSetting::SetUUID(const char *bytes, int length)
{
    std::lock_guard lock(m_mutex);
    if (!bytes || length < 0 || !m_uuidPath[0])
        return false;
    // The file is opened first, so if that fails the identity in memory stays as it was.
    FILE *file = std::fopen(m_uuidPath, "w");
    if (!file)
        return false;
    std::fwrite(bytes, 1, size_t(length), file);
    std::fclose(file);
    // The file gets all the bytes, memory at most kMaxUUID of them plus a terminator, so m_uuid
    // needs room for kMaxUUID + 1.
    const size_t kept = size_t(std::min(length, kMaxUUID));
    std::memcpy(m_uuid, bytes, kept);
    m_uuid[kept] = '\0';
    return true;
}

bool IRemoteSetting::GenerateAndSaveUUID(char *, int)
{
    return true;
}

} // namespace qm::discovery
