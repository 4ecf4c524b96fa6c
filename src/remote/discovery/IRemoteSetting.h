#pragma once
// The library's settings object: the found-device list that discovery fills and the liveness
// thread walks, and for the legacy remote session the current and saved server records, the
// device's public key, a mobile UUID and the names of three files.
//
// m_mutex guards the found-device list and the file operations; the server records and the key
// are written by the legacy session only.

#include "remote/discovery/TVInfo.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

namespace qm::discovery {

class IRemoteSetting {
public:
    static constexpr int kMaxRSAPublicKey = 256;
    static constexpr int kMaxUUID = 64;

    static IRemoteSetting &GetInstance();
    IRemoteSetting();

    // ---- found-device list
    void AddFindTV(const TVInfo &info);
    // Removes the first record with the same ip and uuid.
    void DeleteFindTV(const TVInfo &info);
    // A copy of the list, taken under the lock: callers on other threads each get their own.
    std::vector<TVInfo> GetFindTv();
    void ClearFindTV();

    // ---- files, server records
    void InitSetting(const char *savedServerPath, const char *modelInfoFileName);
    void InitSetting(const char *savedServerPath, const char *modelInfoFileName, const char *uuidPath);
    void LoadSavedServer();
    void SaveServer(const TVInfo &info);
    void SaveServerEmpty();
    void SetServer(const TVInfo &info);
    TVInfo &GetServer() { return m_server; }
    TVInfo &GetSavedServer() { return m_savedServer; }
    void SetServerProductTYPE(int32_t type) { m_serverProductType = type; }
    int32_t GetServerProductTYPE() const { return m_serverProductType; }
    const char *GetModelInfoFileName() const { return m_modelInfoFileName; }
    bool IsSupportedAES128() const { return m_server.modelYear >= 2; }

    // ---- key, UUID
    // False (nothing stored) when the key is absent or longer than its 256-byte slot.
    bool SetRSAPublicKey(const void *bytes, int length);
    // -1 without a destination or a stored key; else a new[] copy through `out` and its length.
    int GetRSAPublicKey(unsigned char **out);
    bool GetUUID(char *destination, int length);
    bool SetUUID(const char *bytes, int length);
    bool GenerateAndSaveUUID(char *destination, int length);
    static double GetVersion() { return 4.014; }

    uint8_t PacketMode() const { return m_packetMode.load(); }
    void SetPacketMode(uint8_t mode) { m_packetMode = mode; }
    bool IsAuthenticated() const { return m_authenticated.load(); }
    void SetAuthenticated(bool on) { m_authenticated = on; }
    // Set by key presses that wait for the device's kind-10 report, cleared by it.
    bool KeyFlag() const { return m_keyFlag.load(); }
    void SetKeyFlag(bool on) { m_keyFlag = on; }

private:
    std::vector<TVInfo> m_foundList;
    std::mutex m_mutex;
    TVInfo m_server{};
    TVInfo m_savedServer{};
    int32_t m_serverProductType = 0;
    char m_savedServerPath[256] = {};
    char m_modelInfoFileName[256] = {};
    char m_uuidPath[256] = {};
    char m_uuid[kMaxUUID + 1] = {}; // one more for the terminator
    unsigned char m_rsaPublicKey[kMaxRSAPublicKey] = {};
    int32_t m_rsaPublicKeyLength = 0;
    std::atomic<uint8_t> m_packetMode{0};
    std::atomic<bool> m_authenticated{false};
    std::atomic<bool> m_keyFlag{false};
};

} // namespace qm::discovery
