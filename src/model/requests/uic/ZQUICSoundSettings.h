#pragma once
// Answers about the speaker's sound: the seven-band equaliser (current preset and bands, the preset
// list, custom presets), the simple tone controls, the audio connection mode, the surround and
// test-tone channel levels and the sound-feedback switch. Values are stored as reported; nothing
// is clamped.
//
// A refused equaliser change posts the same notification as an accepted one, with
// { kZQResponseDataStatusKey: kZQResponseDataStatusFail, kZQErrorMessageKey: message } as user
// info, so observers can tell a refusal from a change (accepted answers post no user info).

#include "model/requests/ZQUICBaseHandler.h"

#define QM_SOUND_HANDLER(Class)                                                                                        \
    class Class : public ZQUICBaseHandler                                                                              \
    {                                                                                                                  \
    public:                                                                                                            \
        void positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &document,                   \
                                            const Speaker &speaker) override;                                          \
        void negativeResponseWithMethodName(const QString &method, const qm::XmlDocument &document,                   \
                                            const Speaker &speaker) override;                                          \
    };

// Current preset with its name and bands.
QM_SOUND_HANDLER(ZQUIC7bandEQMode)
QM_SOUND_HANDLER(ZQUICCurrentEQMode)
// Current preset and bands, without the name.
QM_SOUND_HANDLER(ZQUIC7bandEQValue)
QM_SOUND_HANDLER(ZQUICReset7bandEQValue)
QM_SOUND_HANDLER(ZQUIC7BandEQList)
QM_SOUND_HANDLER(ZQUICAddCustomEQMode)
// "ok" posts; "ng" only logs.
QM_SOUND_HANDLER(ZQUICDelCustomEQMode)
// "ok" does nothing; "ng" posts.
QM_SOUND_HANDLER(ZQUICCancel7bandEQMode)
QM_SOUND_HANDLER(ZQUICEQBass)
QM_SOUND_HANDLER(ZQUICEQTreble)
QM_SOUND_HANDLER(ZQUICEQBalance)
QM_SOUND_HANDLER(ZQUICEQDrc)
QM_SOUND_HANDLER(ZQUICEQMode)
// The first AV source with the answer's hardware address becomes the connection source.
QM_SOUND_HANDLER(ZQUICAcmMode)
QM_SOUND_HANDLER(ZQUICAudioUI)

#undef QM_SOUND_HANDLER

// Surround channel level; posts only for a speaker in a surround arrangement. "ng" is ignored.
class ZQUICChVolMultich : public ZQUICBaseHandler
{
public:
    void positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                        const Speaker &speaker) override;
};

class ZQUICTesttoneChVolMultich : public ZQUICBaseHandler
{
public:
    void positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                        const Speaker &speaker) override;
};
