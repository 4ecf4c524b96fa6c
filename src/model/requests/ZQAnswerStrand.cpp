/*
 * Releases each answer's blocks to the main queue in place order, parking those that finish early
 * in a map until the gap before them closes.
 */
#include "model/requests/ZQAnswerStrand.h"

#include <QString>

ZQAnswerStrand::Place ZQAnswerStrand::reserve()
{
    std::lock_guard guard(m_lock);
    return m_next++;
}

void ZQAnswerStrand::complete(Place place, std::vector<qm::Block> blocks)
{
    std::lock_guard guard(m_lock);
    m_done.emplace(place, std::move(blocks));
    // If place 1 completes first it waits while m_head is 0; completing 0 then posts both and
    // leaves m_head at 2.
    for (auto it = m_done.begin(); it != m_done.end() && it->first == m_head; it = m_done.erase(it), ++m_head) {
        if (it->second.empty())
            continue;
        auto answer = std::make_shared<std::vector<qm::Block>>(std::move(it->second));
        qm::mainQueue().async([answer] {
            for (const qm::Block &block : *answer)
                block();
        });
    }
}

qm::DispatchQueue &ZQAnswerStrand::queue()
{
    std::lock_guard guard(m_lock);
    if (!m_queue)
        m_queue = qm::makeSerialQueue(QStringLiteral("speaker.answers"));
    return *m_queue;
}
