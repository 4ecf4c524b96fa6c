#pragma once
// The media servers' part of a global search ("UniversalSearchMusicList", handed over by the
// speaker-control base): the rows of one server for one kind, and the songs found per artist and
// per album for the drill-down, filed in the global search store. Only the searched (selected)
// speaker's answers count.

#include "model/requests/ZQUICBaseHandler.h"

#include <QList>

#include <memory>

class ZQSource;

class ZQUICGlobalSearchMusicList : public ZQUICBaseHandler
{
public:
    // Installs the two class operations below as the base's forwards; installUnlessSet leaves
    // forwards someone installed before in place.
    static void install();
    static void installUnlessSet();

    static void positiveResponseDMSWithMethodName(ZQBaseHandler &handler, const QString &method,
                                                  const qm::XmlDocument &document, const Speaker &speaker);
    static void negativeResponseDMSWithMethodName(ZQBaseHandler &handler, const QString &method,
                                                  const qm::XmlDocument &document, const Speaker &speaker);

    // This computer's library first, then the selected speaker's media servers but this computer's.
    static QList<std::shared_ptr<ZQSource>> getSourcesList();
    static QList<std::shared_ptr<ZQSource>> devicesSourceForCurrentSpeaker();
};
