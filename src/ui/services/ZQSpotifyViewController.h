#pragma once
// The Spotify browser. The speaker plays Spotify on its own, so the browser sends the speaker
// nothing: one tab, a landing page that points to the Spotify desktop application. Each time the
// page shows it starts the application ("spotify" on the search path, through
// qm::ui::launchApplication); started, the page says so and its button reads "Open Spotify App",
// else it invites to download the application and its button opens the download page. Learn more
// opens the guides page. Both addresses are settings (qm::settings). Main thread only.

#include "ui/services/ZQServiceViewController.h"
#include "ui/shell/ZQCPMStackedViewController.h"

class QLabel;
class QPushButton;

class ZQSpotifyStoreViewController : public ZQCPMStackedViewController
{
    Q_OBJECT
public:
    // The program the page starts.
    static constexpr const char *kSpotifyExecutable = "spotify";

    explicit ZQSpotifyStoreViewController(QObject *parent = nullptr);

    QLabel *storeLabel() const { return m_storeLabel; }
    QPushButton *storeButton() const { return m_storeButton; }
    QWidget *spotifyView() const { return m_spotifyView; }
    QLabel *welcomeScreenTextField() const { return m_welcomeScreenTextField; }
    QPushButton *goToAppButton() const { return m_goToAppButton; }
    QPushButton *learnMoreButton() const { return m_learnMoreButton; }

    // Starts the application; when it cannot be started, opens the download page.
    void onClickVisitStore();
    void onClickLearnMore();
    // The check each showing runs: start the application and say whether it started.
    void viewDidAppear();
    // A list that reaches the page changes nothing.
    void didReceiveMusicList(const std::shared_ptr<ZQSpeaker> &speaker) override;

protected:
    void loadView() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QLabel> m_storeLabel;
    QPointer<QPushButton> m_storeButton;
    QPointer<QWidget> m_spotifyView;
    QPointer<QLabel> m_welcomeScreenTextField;
    QPointer<QPushButton> m_goToAppButton;
    QPointer<QPushButton> m_learnMoreButton;
};

class ZQSpotifyViewController : public ZQServiceViewController
{
    Q_OBJECT
public:
    explicit ZQSpotifyViewController(const ZQShellClassRegistry *classes = nullptr, QObject *parent = nullptr);
    ~ZQSpotifyViewController() override;

    QString defaultNibName() const override;
    QList<ZQStackedViewController::Page> viewControllers();
    std::shared_ptr<ZQSpotifyStoreViewController> storeVC();

protected:
    void loadView() override;
    void awakeFromNib() override;
    void viewDidLoad() override;

private:
    std::shared_ptr<ZQSpotifyStoreViewController> m_storeVC;
};
