#pragma once
// Keeps the computer from idle sleep while something runs: logind's Inhibit("idle") on the system
// bus, which holds for as long as the returned descriptor stays open. Without logind (no bus, no
// service, a refusal) begin() logs a line and gives a token that ends nothing.

#include <QString>

#include <memory>

class QDBusConnection;

namespace qm {

class SleepInhibitor
{
public:
    // One activity; ending it (or destroying the token) lets the computer sleep again.
    class Token
    {
    public:
        virtual ~Token() = default;
    };

    virtual ~SleepInhibitor() = default;
    // logind on the system bus.
    static std::shared_ptr<SleepInhibitor> standard();
    // logind as reached over `bus` (tests give a private bus).
    static std::shared_ptr<SleepInhibitor> logind(const QDBusConnection &bus);

    virtual std::shared_ptr<Token> begin(const QString &reason) = 0;
    virtual void end(const std::shared_ptr<Token> &token) = 0;
};

} // namespace qm
