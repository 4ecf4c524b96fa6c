/*
 * Passes records between threads through two queues picked by number. A sender goes through
 * lmsgsnd to putMsg, which appends a private copy; a receiver goes through lmsgrcv to getMsg,
 * which takes the oldest one out. upnp_msg_q_init must run first, and upnp_msg_q_final only when
 * no thread is still inside a queue, because the calls use the queue pointer without holding on to
 * it.
 */
#include "remote/discovery/UpnpMessageQueue.h"

#include "remote/discovery/UpnpTask.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace qm::discovery {

std::atomic<upnp_message_queue *> p_cp_queue{nullptr};
std::atomic<upnp_message_queue *> p_cd_queue{nullptr};

upnp_message_queue::~upnp_message_queue()
{
    // Only the copies: what the records point to was never ours.
    while (m_first) {
        upnp_message_queue_item *item = m_first;
        m_first = item->next;
        std::free(item->data);
        std::free(item);
    }
}

bool upnp_message_queue::putMsg(const void *data, int32_t length)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    bool queued = false;
    if (data && length >= 0) {
        auto *item = static_cast<upnp_message_queue_item *>(std::malloc(sizeof(upnp_message_queue_item)));
        // One byte is requested for an empty record, so null means only that memory ran out.
        void *copy = std::malloc(length > 0 ? size_t(length) : 1);
        if (item && copy) {
            std::memcpy(copy, data, size_t(length));
            item->data = copy;
            item->length = length;
            item->next = nullptr;
            if (m_last)
                m_last->next = item;
            else
                m_first = item;
            m_last = item;
            queued = true;
        } else {
            std::free(item);
            std::free(copy);
        }
    }
    // Sent even when nothing was queued; the condition in getMsg puts the woken receiver back to
    // sleep.
    m_cond.notify_one();
    return queued;
}

bool upnp_message_queue::getMsg(void *buffer, int32_t length, int32_t *fullLength, bool wait)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (!wait && !m_first) {
        if (fullLength)
            *fullLength = -1;
        return false;
    }
    m_cond.wait(lock, [this] { return m_first != nullptr; });
    upnp_message_queue_item *item = m_first;
    m_first = item->next;
    // Otherwise the next putMsg would link its item to one already freed.
    if (!m_first)
        m_last = nullptr;
    // Once unlinked, the item belongs to this thread alone, so copying and freeing need no lock.
    lock.unlock();

    int32_t copied = 0;
    if (buffer && length > 0) {
        // A 40-byte record read into 16 bytes yields 16; the rest is lost with the item, though
        // `fullLength` still says 40.
        copied = length < item->length ? length : item->length;
        std::memcpy(buffer, item->data, size_t(copied));
    }
    if (fullLength)
        *fullLength = item->length;
    std::free(item->data);
    std::free(item);
    return copied > 0;
}

namespace {

upnp_message_queue *queueFor(int32_t qid)
{
    if (qid == cp_qid)
        return p_cp_queue.load();
    if (qid == cd_qid)
        return p_cd_queue.load();
    return nullptr;
}

} // namespace

void upnp_msg_q_init()
{
    p_cd_queue = new (std::nothrow) upnp_message_queue;
    p_cp_queue = new (std::nothrow) upnp_message_queue;
}

void upnp_msg_q_final()
{
    // The pointer is cleared before the delete, so later lookups find no queue and return -1.
    delete p_cd_queue.exchange(nullptr);
    delete p_cp_queue.exchange(nullptr);
}

int32_t lmsgsnd(int32_t qid, const void *data, int32_t length, int32_t flags)
{
    upnp_message_queue *q = queueFor(qid);
    if (!q || !data)
        return -1;
    return q->putMsg(data, length) ? length : -1;
}

int32_t lmsgrcv(int32_t qid, void *buffer, int32_t length, int32_t type, int32_t flags)
{
    upnp_message_queue *q = queueFor(qid);
    if (!q)
        return -1;
    int32_t full = 0;
    // An empty record, or a call without a buffer, also ends here with -1, although the record has
    // been taken off the queue.
    if (!q->getMsg(buffer, length, &full, (flags & IPC_NOWAIT) == 0))
        return -1;
    return length < full ? length : full;
}

int32_t SendMessageToStack(int32_t qid, const upnp_msg_t *msg)
{
    if (lmsgsnd(qid, msg, int32_t(sizeof(upnp_msg_t)), 0) < 0) {
        noPrintEffect("lmsgsnd error in API");
        return -1;
    }
    return 1;
}

} // namespace qm::discovery
