#pragma once
// The sign-in screen of the maker's own service (Wisp) inside its browser area. Sign In asks the
// selected speaker to register itself ("CPMRegisterDevice"); the speaker's device information for
// "Wisp Music" brings the address of a registration page on the maker's account site, which opens
// once per Sign In press in the user's browser (ZQWispRegistrationPage: http and https only),
// while the screen shows a waiting panel with the address as a link. The speaker then reports the
// sign-in: device information with the status "1" (the screen asks for the service's CP
// information and tells its delegate) or the sign-in status (a refusal is an alert).
//
// Answers are taken from the selected speaker only; a failed device-information answer (which
// names no service) only while this screen's request is out. The user-name and password fields
// belong to the panel's look: their text is never sent. Sign Up opens the service's sign-up page
// (the setting "ServicePageWispSignUp"). Main thread only.

#include "ui/signin/ZQRegisterSpeakerController.h"
#include "ui/signin/ZQWispRegistrationPage.h"

#include <QPointer>
#include <QPushButton>

class ZQWispMusicRegisterSpeakerController : public ZQRegisterSpeakerController
{
    Q_OBJECT
public:
    explicit ZQWispMusicRegisterSpeakerController(QObject *parent = nullptr);
    ~ZQWispMusicRegisterSpeakerController() override;

    QPushButton *signUpButton() const;
    ZQWispWaitingScene *waitingScene() const { return m_waitingScene; }
    bool pageWanted() const { return m_pageWanted; }

    void requestCPSignIn() override;
    void deviceInfoRecieved(const qm::Notification &notification);
    void signStatusChanged(const qm::Notification &notification) override;

    static const Member &wispMember();

protected:
    void subscribe() override;

private:
    QPointer<ZQWispWaitingScene> m_waitingScene;
    bool m_pageWanted = false;
};
