#pragma once
// One installed implementation of an interface for the whole process: how a lower layer reaches a
// part that is built above it or later (the shell, discovery, the media server) without knowing
// its class. The implementation installs itself (or the start-up installs it); until then the
// slot is empty and callers go on without it.
//
//   class ZQThingLink { public: virtual void doIt() = 0; };
//   qm::Installed<ZQThingLink>::set(&thing);   // not owned; set nullptr before it goes
//   if (auto *thing = qm::Installed<ZQThingLink>::get()) thing->doIt();

#include <atomic>

namespace qm {

template <class Interface>
class Installed
{
public:
    // Null while nothing is installed. Any thread.
    static Interface *get() { return slot().load(); }
    // Not owned; nullptr empties the slot.
    static void set(Interface *implementation) { slot().store(implementation); }

private:
    static std::atomic<Interface *> &slot()
    {
        static std::atomic<Interface *> installed{nullptr};
        return installed;
    }
};

} // namespace qm
