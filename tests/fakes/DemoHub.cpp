/*
 * Plays a hub on one address: the constructor gives m_upnp the callback that runs serve for a
 * connection on port 60000. serve reads an eight-byte header, reads or changes m_band, and hands
 * the observer a line about it. m_band is atomic because band() can be called from another thread.
 */
#include "fakes/DemoHub.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <utility>

namespace qm::test {

namespace {

// Reads up to `size` bytes, giving up after a second without any (a liveness probe sends none).
std::string readSome(int fd, size_t size)
{
    std::string bytes;
    while (bytes.size() < size) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 1000) <= 0)
            break;
        char buffer[16];
        // Takes no more than is still wanted, so a band byte sent right behind the header stays
        // for the next call.
        const ssize_t got = ::recv(fd, buffer, std::min(sizeof buffer, size - bytes.size()), 0);
        if (got <= 0)
            break;
        bytes.append(buffer, size_t(got));
    }
    return bytes;
}

} // namespace

DemoHub::DemoHub(Options options)
    : m_options(std::move(options)), m_band(m_options.band),
      m_upnp({m_options.address, m_options.uuid, "urn:schemas-example-com:device:RemoteControlReceiver:1",
              m_options.name, "QMHUB0-H", 60000, [this](int fd) { serve(fd); }})
{
}

bool DemoHub::start(std::string &error)
{
    if (!m_upnp.start()) {
        error = "cannot start the hub on " + m_options.address + " (inside scripts/netns-run --veth?)";
        return false;
    }
    return true;
}

void DemoHub::serve(int fd)
{
    // The header: packet type (4 bytes, big-endian), reserved, status, extra (2 bytes).
    const std::string head = readSome(fd, 8);
    if (head.size() < 8)
        return;
    // The type is big-endian, so its low byte is the last of the first four.
    const auto type = uint8_t(head[3]);
    std::string said;
    if (type == 7) {
        // The explicit length keeps the zero bytes; with the band the reply has nine.
        const std::string reply = std::string("\0\0\0\x07\0\x5A\0\0", 8) + char(m_band.load());
        ::send(fd, reply.data(), reply.size(), MSG_NOSIGNAL);
        said = "band read: " + std::to_string(m_band.load());
    } else if (type == 8) {
        const std::string band = readSome(fd, 1);
        // Without the band byte the old band stays.
        if (band.size() == 1)
            m_band = uint8_t(band[0]);
        said = "band set: " + std::to_string(m_band.load());
    } else {
        said = "band port: unknown packet type " + std::to_string(type);
    }
    if (m_observer)
        m_observer(said);
}

} // namespace qm::test
