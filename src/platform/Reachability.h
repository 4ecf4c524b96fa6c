#pragma once
// Whether any network is reachable: from Qt's network-information backend when one is available
// and knows, else from the interfaces (any non-loopback interface that is up and running with an
// address).

namespace qm {

class Reachability
{
public:
    static bool anyNetworkIsReachable();
    // The interface rule alone.
    static bool anyInterfaceIsUp();
};

} // namespace qm
