/*
 * Declares one handler class for each kind of station or preset answer, all overriding the same
 * pair of methods: one for an accepted request and one for a refused one. None of them has a field
 * of its own, so what an answer brings ends up in a source of the speaker, in the playing item or
 * in the posted notification. ZQCPMGenreStations is the one class here that also chooses where its
 * answers are parsed.
 */
#pragma once
// Presets, station details, Pandora's genre stations, and creating and deleting stations. The
// preset lists land in the TuneIn source (Rdio's answers are announced, but its plain source keeps
// no presets), the genre stations in the Pandora source; a saved preset clears the playing item's
// feedback (only while one plays). A failed station creation first announces the item change.

#include "model/requests/ZQCPMBaseHandler.h"

// A refused list resets the source's root element and posts an error, but the presets from an
// earlier answer stay.
class ZQCPMPresetList : public ZQCPMBaseHandler
{
public:
    void positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                        const Speaker &speaker) override;
    void negativeResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                        const Speaker &speaker) override;
};

// Takes the same path as ZQCPMPresetList with Rdio's identifier and Rdio's own marker for speaker
// presets.
class ZQCPMRdioPresetList : public ZQCPMBaseHandler
{
public:
    void positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                        const Speaker &speaker) override;
    void negativeResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                        const Speaker &speaker) override;
};

// Does not add the saved preset to a source's list. A refusal posts the error message and leaves
// the playing item's feedback alone.
class ZQCPMSavePreset : public ZQCPMBaseHandler
{
public:
    void positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                        const Speaker &speaker) override;
    void negativeResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                        const Speaker &speaker) override;
};

// Both outcomes arrive under one notification, so observers must read the status entry first; a
// station is attached to the accepted answer only.
class ZQCPMStationData : public ZQCPMBaseHandler
{
public:
    void positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                        const Speaker &speaker) override;
    void negativeResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                        const Speaker &speaker) override;
};

// A refusal is reported only if it names its category; without one it changes nothing and stays
// silent.
class ZQCPMGenreStations : public ZQCPMBaseHandler
{
public:
    // Parsed off the receive thread, in the speaker's order.
    ParseQueue parseQueue() const override { return ParseQueue::SpeakerStrand; }
    void positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                        const Speaker &speaker) override;
    void negativeResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                        const Speaker &speaker) override;
};

// A refusal posts twice, the second time with the message alone.
class ZQCPMTidalCreateStation : public ZQCPMBaseHandler
{
public:
    void positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                        const Speaker &speaker) override;
    void negativeResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                        const Speaker &speaker) override;
};

// Uses the same error notification as ZQCPMTidalCreateStation, with the error code added to the
// message.
class ZQCPMCreateStationStatus : public ZQCPMBaseHandler
{
public:
    void positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                        const Speaker &speaker) override;
    void negativeResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                        const Speaker &speaker) override;
};

// Changes no source: an accepted deletion is merely announced, and the handler itself takes no
// station out of a list.
class ZQCPMDeleteStationStatus : public ZQCPMBaseHandler
{
public:
    void positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                        const Speaker &speaker) override;
    void negativeResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                        const Speaker &speaker) override;
};
