#include "remote/discovery/UpnpGena.h"

#include "remote/discovery/UpnpDeviceList.h"
#include "remote/discovery/UpnpTask.h"
#include "remote/discovery/UpnpTimer.h"

#include <cstring>

namespace qm::discovery {

void cpUnsubscribe_all_with_handle(int32_t handle)
{
    CPDEVICELIST_LOCK();
    for (int32_t i = 0; i < CP_MAX_DEVICES; ++i) {
        Device_tag_t &d = CpDeviceList[i];
        if (!d.Valid || !d.services)
            continue;
        for (int32_t s = 0; s < d.numservice; ++s) {
            for (cp_subscription_t &sub : d.services[s].subscriptions) {
                if (sub.state != 1 || sub.owner != handle)
                    continue;
                tm_delete_renew_type_timers(handle, i, s);
                std::memset(&sub, 0, sizeof sub);
            }
        }
    }
    CPDEVICELIST_UNLOCK();
}

} // namespace qm::discovery
