#pragma once
// One diagnostic line of the channel on standard error (the application's log), written whole.

namespace qm::remote {

void channelLog(const char *format, ...) __attribute__((format(printf, 1, 2)));

} // namespace qm::remote
