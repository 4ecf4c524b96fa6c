// Announcements and search answers come from anyone on the network: a datagram is classified as
// the listener or a collector would, and its headers processed into jobs and removals. Jobs are
// recorded, nothing is fetched; the device list and the process must stay intact.
#include "remote/discovery/UpnpCpInfo.h"
#include "remote/discovery/UpnpCpTask.h"
#include "remote/discovery/UpnpDeviceList.h"
#include "remote/discovery/UpnpHttpUtil.h"
#include "remote/discovery/UpnpMSearch.h"
#include "remote/discovery/UpnpMessageQueue.h"
#include "remote/discovery/UpnpNotifyListener.h"
#include "remote/discovery/UpnpTimer.h"

#include <arpa/inet.h>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace qm::discovery;

namespace {

int32_t recordAdd(int32_t, const char *usn, const char *location, int32_t, int32_t, cp_callback_info_t *)
{
    // Touch what a job gets, as the device list would.
    volatile size_t n = std::strlen(usn) + std::strlen(location);
    (void)n;
    return 1;
}

void oneInterface(upnp_ip_addrs_t *list)
{
    list->count = 1;
    inet_pton(AF_INET, "192.0.2.1", &list->ip[0]);
    const uint8_t mac[6] = {0x02, 0, 0, 0, 0, 1};
    std::memcpy(list->mac[0], mac, 6);
}

bool setUp()
{
    upnp_msg_q_init();
    tm_initialize_timer();
    cpInfoInitialize();
    cpDescInitialize();
    upnp_ip_addrs_source = oneInterface;
    cp_add_device_call = recordAdd;
    CPINFO_LOCK();
    CpInfo[0].cp_usage = 1;
    CpInfo[1].cp_usage = 1;
    CpInfo[1].interestingTarget = UPnP_strdup("MediaServer");
    CPINFO_UNLOCK();
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool ready = setUp();
    (void)ready;
    if (size == 0 || size > MT1900_RECV_SIZE)
        return 0;
    std::vector<char> text(data, data + size);
    text.push_back('\0');
    const int length = int(size);
    int index = 0;
    if (GetOperationFromPacket(text.data(), length, &index) == SSDP_OP_NOTIFY) {
        if (std::strstr(text.data(), "* HTTP/1."))
            cp_process_notify_message(text.data() + index, length - index);
    } else {
        std::vector<char> again(data, data + size);
        again.push_back('\0');
        int offset = 0;
        static msearchtable_t table{};
        if (table.count >= MSEARCH_TABLE_MAX)
            std::memset(&table, 0, sizeof table);
        if (CheckResponseMessageFormat(again.data(), length, &offset) == 1)
            cp_process_response_message(again.data() + offset, length - offset, &table, int32_t(size % 2));
    }
    for (int32_t h = 0; h < 2; ++h)
        ts_cp_task_join(h, CP_TASK_ADD_DEVICE, 5000000);
    return 0;
}
