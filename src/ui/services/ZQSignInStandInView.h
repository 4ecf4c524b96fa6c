#pragma once
// What covers a service root while the speaker is signed out of the service and the service's own
// sign-in screen is not built yet (its class is not registered): the service's name and a
// "Sign in" button that opens the sign-in window of the services menu for that service, as the
// menu's entry does (kZQServicesMenuSettingsNotification with the source as object).
//
// ZQSignInStandInController is the screen the skeleton uses in its place; it plays the
// sign-in screen's role (its delegate is never called back: the window signs in, and the
// speaker's sign-in answer reaches the root through the source). Main thread only.

#include "ui/services/ZQServiceViewController.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class QLabel;
class QPushButton;
class ZQSource;

class ZQSignInStandInView : public QWidget
{
    Q_OBJECT
public:
    explicit ZQSignInStandInView(QWidget *parent = nullptr);

    // Shows the source's name as plain text; the button asks for its sign-in window.
    void setSource(const std::shared_ptr<ZQSource> &source);
    std::shared_ptr<ZQSource> source() const { return m_source.lock(); }

    QLabel *titleLabel() const { return m_title; }
    QPushButton *signInButton() const { return m_signIn; }

    // The name shown for a source (the source list's name for the service).
    static QString titleForSource(const std::shared_ptr<ZQSource> &source);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void signIn();

    std::weak_ptr<ZQSource> m_source;
    QLabel *m_title = nullptr;
    QPushButton *m_signIn = nullptr;
};

class ZQSignInStandInController : public ZQShellComponent, public ZQRegisterSpeakerRole
{
    Q_OBJECT
public:
    // `screenClass` is the class it stands in for (logged).
    explicit ZQSignInStandInController(const QString &screenClass);

    ZQSignInStandInView *standInView() const { return m_view; }
    void setDelegate(ZQRegisterSpeakerControllerDelegate *delegate) override { m_delegate = delegate; }
    ZQRegisterSpeakerControllerDelegate *delegate() const { return m_delegate; }

private:
    QPointer<ZQSignInStandInView> m_view;
    ZQRegisterSpeakerControllerDelegate *m_delegate = nullptr;
};
