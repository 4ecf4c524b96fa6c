#pragma once
// The two faces the main window shows in place of its panes when no speaker is there: the
// controller's own view when the computer is on no network (a hint and Next, which retries once a
// network is reachable), and its noSpeaker view when the network is fine but no speaker was found
// (a hint and Add Speaker, which starts the set-up wizard). Main thread only.

#include "platform/NotificationCenter.h"

#include <QObject>
#include <QPointer>

#include <memory>

class QLabel;
class QPushButton;
class QWidget;

namespace Ui {
class ZQNoSpeakerViewController;
}

class ZQNoSpeakerDelegate
{
public:
    virtual ~ZQNoSpeakerDelegate() = default;
    virtual void runAddSpeakerWizard() = 0;
};

class ZQNoSpeakerViewController : public QObject
{
    Q_OBJECT
public:
    explicit ZQNoSpeakerViewController(QObject *parent = nullptr);
    // Deletes both faces and removes every subscription.
    ~ZQNoSpeakerViewController() override;

    // The not-connected face.
    QWidget *view() const { return m_view; }
    // The no-speakers face.
    QWidget *noSpeaker() const { return m_noSpeaker; }
    QLabel *noSpeakerStringTextField() const;
    QLabel *notConnectedStringTextField() const;
    QPushButton *nextButton() const;
    QPushButton *addSpeakerButton() const;

    ZQNoSpeakerDelegate *delegate() const { return m_delegate; }
    // Not owned.
    void setDelegate(ZQNoSpeakerDelegate *delegate) { m_delegate = delegate; }

    // Next: the busy overlay on the view, then, with a network, the reachability notification as
    // on a real change.
    void refreshAction();
    // Add Speaker: the delegate's wizard.
    void addSpeaker();
    // A network seen enables Next for good.
    void didChangeNetworkState();

private:
    void loadView();

    std::unique_ptr<Ui::ZQNoSpeakerViewController> m_ui;
    QPointer<QWidget> m_view;
    QPointer<QWidget> m_noSpeaker;
    ZQNoSpeakerDelegate *m_delegate = nullptr;
    qm::ObserverToken m_networkToken;
};
