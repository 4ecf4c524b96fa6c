#pragma once
// The registry of the streaming services this system implements: which source class stands for a
// service identifier, and which services a speaker may offer in the region it was sold for.

#include "model/sources/ZQCPMSource.h"
#include "model/sources/ZQDMSSource.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>

class ZQSpeakerLink;

struct ZQRegionalServices
{
    QString buyerCode;
    QStringList serviceIDs;
};

class ZQSourceFactory
{
public:
    static ZQSourceFactory &sharedInstance();

    // Built once and kept.
    const QSet<QString> &implementedServicesIDs();
    // The regional table in its order; the first row whose code equals the buyer code applies.
    static const QList<ZQRegionalServices> &regionalServiceTable();
    static QSet<QString> servicesForBuyerCode(const QString &buyerCode);

    QSet<QString> availableCPMSourcesIDsForSpeaker(const std::shared_ptr<ZQSpeakerLink> &speaker) const;
    QList<std::shared_ptr<ZQCPMSource>> availableCPMSourcesForSpeaker(const std::shared_ptr<ZQSpeakerLink> &speaker) const;
    // As the available ones, except that a buyer code of no row lets every source through.
    QList<std::shared_ptr<ZQCPMSource>> supportedCPMSourcesForSpeaker(const std::shared_ptr<ZQSpeakerLink> &speaker) const;

    // Never null: an identifier without a class of its own gives a plain ZQCPMSource (and, with
    // `logUnknown`, a log line).
    std::shared_ptr<ZQCPMSource> generateCPMSourceForID(const QString &identifier, const QString &name,
                                                        bool logUnknown = true) const;

    // Null for an empty identifier.
    std::shared_ptr<ZQDMSSource> generateDMSSourceForID(const QString &udn, const QString &name) const;

    // The player view class for a source, by name (the views map names to classes).
    static QString playerClassNameForSource(const std::shared_ptr<ZQSource> &source);

private:
    ZQSourceFactory() = default;
    QList<std::shared_ptr<ZQCPMSource>> filtered(const std::shared_ptr<ZQSpeakerLink> &speaker, bool allWhenNoRow) const;
};
