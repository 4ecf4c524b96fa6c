#pragma once
// The reply dispatch: an answer or event body becomes a handler chosen by name from a closed
// registry ("ZQ" + root element + method, exactly as they stand), falling back to the family base
// (ZQUICBaseHandler when the root upper-cases to "UIC", else ZQCPMBaseHandler), and runs with the
// speaker that owns the channel.

#include "model/requests/ZQBaseHandler.h"

#include <QByteArray>

namespace qm::remote {
class ClientSocketHTTP;
}
class ZQSpeakerDirectory;

// The handler for an answer of `root` and `method`: the registered class or the family base.
std::unique_ptr<ZQBaseHandler> makeHandler(const ZQHandlerRegistry &registry, const QString &root, const QString &method);

// Parses `body` and runs its handler with the speaker of `channel` found in `directory`. Uses the
// registry of that speaker's connection, else `fallbackRegistry`.
void dispatchReply(const QByteArray &body, const qm::remote::ClientSocketHTTP *channel,
                   const ZQSpeakerDirectory *directory, const ZQHandlerRegistry &fallbackRegistry);
