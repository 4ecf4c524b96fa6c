#pragma once
// The control point's in-process message queues: fixed-size records copied into first-in,
// first-out lists named by a number, in the manner of the System V message calls.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <atomic>
#include <mutex>

#include <sys/ipc.h>

namespace qm::discovery {

inline constexpr int32_t cp_qid = 2000; // read by the control-point message loop
inline constexpr int32_t cd_qid = 3000; // nobody reads it

// Message types on cp_qid.
enum : int32_t {
    UPNP_SUBSCRIBE_TYPE = 11,
    UPNP_RENEW_TYPE = 12,
    UPNP_ACTION_TYPE = 13,
    UPNP_QUERY_TYPE = 14,
    UPNP_WAKEUP_TYPE = 15,
    M_SEARCH = 31,
    RESEARCHDEVICE_TIMEOUT_TYPE = 32,
    CD_EXPIRATION_TIMEOUT_TYPE = 33,
    UPNP_UNSUBSCRIBE_TYPE = 34,
    M_SEARCH_CONTINUE = 35,
};

// One message, copied byte for byte. What the pointers point to belongs to the receiver and is
// allocated with malloc (the receiver, or whoever drops the record, frees it).
struct upnp_msg_t {
    int32_t type;
    int32_t arg1; // handle, MX or device index
    int32_t arg2; // device index
    union {
        struct {
            int32_t arg3; // service index
            int32_t arg4; // flag
        };
        char *pdata1; // search target text
    };
    void *pdata2; // address list or action record
    void *pdata3; // search record
};
static_assert(sizeof(upnp_msg_t) == 40, "records are sent and received with the stack's 40-byte length");

class upnp_message_queue {
public:
    upnp_message_queue() = default;
    ~upnp_message_queue();
    upnp_message_queue(const upnp_message_queue &) = delete;
    upnp_message_queue &operator=(const upnp_message_queue &) = delete;

    // Copies and appends; false for a null source or no memory. Wakes a waiting receiver.
    bool putMsg(const void *data, int32_t length);
    // Blocks until an item is there (or, without `wait`, gives up at once on an empty queue with
    // `fullLength` -1), copies at most `length` bytes of the oldest and drops it; `fullLength`
    // gets the item's own length. True when something was copied.
    bool getMsg(void *buffer, int32_t length, int32_t *fullLength, bool wait = true);

private:
    struct upnp_message_queue_item {
        void *data;
        int32_t length;
        upnp_message_queue_item *next;
    };
    std::mutex m_mutex;
    std::condition_variable m_cond;
    upnp_message_queue_item *m_first = nullptr;
    upnp_message_queue_item *m_last = nullptr;
};

extern std::atomic<upnp_message_queue *> p_cp_queue;
extern std::atomic<upnp_message_queue *> p_cd_queue;

void upnp_msg_q_init();
void upnp_msg_q_final();

// Length, or -1 (no such queue, null data, no memory). Flags are ignored.
int32_t lmsgsnd(int32_t qid, const void *data, int32_t length, int32_t flags);
// Blocks for a record; bytes copied, or -1 (no such queue, nothing copied). With IPC_NOWAIT in
// `flags` an empty queue gives -1 at once. The type is ignored.
int32_t lmsgrcv(int32_t qid, void *buffer, int32_t length, int32_t type, int32_t flags);
// One whole record; 1, or -1.
int32_t SendMessageToStack(int32_t qid, const upnp_msg_t *msg);

} // namespace qm::discovery
