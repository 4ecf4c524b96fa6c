#pragma once
// The order in which one speaker's answers take effect, and the serial strand on which its long
// answers are parsed. Every speaker link owns one; the handler base is its only user (see
// ZQBaseHandler.h for the rule handlers follow).
//
// An answer reserves its place when it arrives, on the receive thread; when its parse is done
// (there or on the strand) it hands in the main-queue blocks it produced. Blocks go to the main
// queue strictly by place: an answer parsed quickly waits for the earlier ones still parsing, so
// whatever road each answer took, the main thread applies them in arrival order.

#include "platform/Dispatch.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

class ZQAnswerStrand
{
public:
    using Place = uint64_t;

    ZQAnswerStrand() = default;
    ZQAnswerStrand(const ZQAnswerStrand &) = delete;
    ZQAnswerStrand &operator=(const ZQAnswerStrand &) = delete;

    // The next place, in arrival order.
    Place reserve();
    // The answer at `place` is done; its blocks (none is fine) run on the main queue, as one
    // block, once every earlier place is done. Each place is completed exactly once.
    void complete(Place place, std::vector<qm::Block> blocks);

    // The speaker's serial queue for parsing off the receive thread, made on first use.
    qm::DispatchQueue &queue();

private:
    std::mutex m_lock; // guards everything below; main-queue posts are made under it, in place order
    Place m_next = 0;  // the next place to hand out
    Place m_head = 0;  // the first place not yet handed to the main queue
    std::map<Place, std::vector<qm::Block>> m_done; // completed places behind m_head
    std::shared_ptr<qm::DispatchQueue> m_queue;
};
