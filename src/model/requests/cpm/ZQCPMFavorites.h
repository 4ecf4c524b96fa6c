/*
 * Declares one handler class per kind of answer about favourites and library entries, each derived
 * directly from ZQCPMBaseHandler and holding no state of its own. Each has one path for an
 * accepted answer and one for a refused one. Classes that also override shouldHandleResponse
 * decide there, by the identifier, whether the answer is theirs; the others declare no such
 * filter.
 */
#pragma once
// A service's favourites and the maker's own service's library: marking the playing track, a
// station or chosen items as favourite or taking them off again. Most only pass the service's status
// text on under its own key; the two like answers also raise the playing item's rating (only while
// one plays). The answers about the favourites and library of this client's own requests are
// filtered by their request identifier.

#include "model/requests/ZQCPMBaseHandler.h"

// The identifier is checked only on a refusal, so an accepted like can change the rating whichever
// client asked for it.
class ZQCPMAddToFavorite : public ZQCPMBaseHandler
{
public:
    void positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                        const Speaker &speaker) override;
    // Posts "CPMLikeStatusErrorNotification"-style info only when the identifier belongs to this
    // client's own request.
    void negativeResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                        const Speaker &speaker) override;
};

// Shares both paths with ZQCPMAddToFavorite. What differs is the notification name and the request
// name checked on a refusal.
class ZQCPMRemoveFromFavorite : public ZQCPMBaseHandler
{
public:
    void positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                        const Speaker &speaker) override;
    void negativeResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                        const Speaker &speaker) override;
};

// The service named in the answer selects the key for the status. A service without a key is
// announced without its status.
class ZQCPMFavoriteAdded : public ZQCPMBaseHandler
{
public:
    bool shouldHandleResponse(const QString &identifier, const Speaker &speaker) override;
    void positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                        const Speaker &speaker) override;
    void negativeResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                        const Speaker &speaker) override;
};

// Here the service selects the notification name as well as the key, so observers may need to
// listen under two names.
class ZQCPMFavoriteRemoved : public ZQCPMBaseHandler
{
public:
    bool shouldHandleResponse(const QString &identifier, const Speaker &speaker) override;
    void positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                        const Speaker &speaker) override;
    // Announced under the same error name as a refused addition, with the speaker's message.
    void negativeResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                        const Speaker &speaker) override;
};

// Reports acceptance without any info and a refusal with its message; there is no identifier
// filter at this level.
class ZQCPMJukeAddToFavorite : public ZQCPMBaseHandler
{
public:
    void positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                        const Speaker &speaker) override;
    void negativeResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                        const Speaker &speaker) override;
};

// Works like ZQCPMJukeAddToFavorite, down to the error name both use for a refusal.
class ZQCPM8TracksRemoveFromFavorite : public ZQCPMBaseHandler
{
public:
    void positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                        const Speaker &speaker) override;
    void negativeResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                        const Speaker &speaker) override;
};

// Passes the status on for accepted answers only.
class ZQCPMAddToLibrary : public ZQCPMBaseHandler
{
public:
    bool shouldHandleResponse(const QString &identifier, const Speaker &speaker) override;
    void positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                        const Speaker &speaker) override;
    // Does nothing, so an observer must not wait for an error notification.
    void negativeResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                        const Speaker &speaker) override;
};

// Being accepted is not enough here: the answer must also carry the exact deletion text before
// anything is posted.
class ZQCPMRemovedFromLibrary : public ZQCPMBaseHandler
{
public:
    bool shouldHandleResponse(const QString &identifier, const Speaker &speaker) override;
    // For WispMusic the info holds a station status of "0"; for other services it is empty.
    void positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                        const Speaker &speaker) override;
    void negativeResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                        const Speaker &speaker) override;
};

// Neither path reads the answer's content. Acceptance is announced by name alone and a refusal is
// dropped.
class ZQCPMRemoveFromLibraryCurrentPlaying : public ZQCPMBaseHandler
{
public:
    bool shouldHandleResponse(const QString &identifier, const Speaker &speaker) override;
    void positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                        const Speaker &speaker) override;
    void negativeResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                        const Speaker &speaker) override;
};
