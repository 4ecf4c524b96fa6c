/*
 * Builds a one-tab browser whose only page tries to start the Spotify application and words itself
 * by the result. The root creates the page on first use, hands its view to the tab bar in
 * awakeFromNib() and selects it in viewDidLoad(). The page watches its own view for show events,
 * and each one runs the start attempt again. Clicks on the go-to and store buttons share one
 * handler, which falls back to the download address.
 */
#include "ui/services/ZQSpotifyViewController.h"

#include "platform/Resources.h"
#include "platform/Settings.h"
#include "ui/platform/Anchors.h"
#include "ui/platform/ApplicationLauncher.h"
#include "ui/platform/UrlOpener.h"
#include "ui/services/ZQBrowsingConstants.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {
QColor spotifyPageGrey()
{
    return QColor::fromRgbF(0.2f, 0.2f, 0.2f, 1.0f);
}

QLabel *spotifyPageLabel(const QString &objectName)
{
    // Created without a parent; the layout it is added to gives it one, and with that an owner.
    auto *label = new QLabel;
    label->setObjectName(objectName);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

QPushButton *spotifyPageButton(const QString &objectName, const QString &title)
{
    auto *button = new QPushButton(title);
    button->setObjectName(objectName);
    button->setMinimumWidth(160);
    return button;
}
} // namespace

// ---- landing page

ZQSpotifyStoreViewController::ZQSpotifyStoreViewController(QObject *parent) : ZQCPMStackedViewController(parent)
{
    setClassName(QStringLiteral("ZQSpotifyStoreViewController"));
    setTitle(qm::localized("Spotify"));
}

void ZQSpotifyStoreViewController::loadView()
{
    // The base load has to come first, since the view it sets up is what everything below is built
    // on.
    ZQCPMStackedViewController::loadView();
    QWidget *page = view();
    // Without this flag a plain child widget does not paint its palette's Window colour, and the
    // grey set below would not show.
    page->setAutoFillBackground(true);
    QPalette palette = page->palette();
    palette.setColor(QPalette::Window, spotifyPageGrey());
    palette.setColor(QPalette::WindowText, Qt::white);
    page->setPalette(palette);

    m_spotifyView = new QWidget;
    m_spotifyView->setObjectName(QStringLiteral("spotifyView"));
    auto *column = new QVBoxLayout(m_spotifyView);
    column->setContentsMargins(40, 40, 40, 40);
    column->setSpacing(16);
    column->addStretch(1);
    m_welcomeScreenTextField = spotifyPageLabel(QStringLiteral("welcomeScreenTextField"));
    column->addWidget(m_welcomeScreenTextField);
    auto *links = new QHBoxLayout;
    links->setSpacing(12);
    links->addStretch(1);
    // Both link buttons start without text and get their titles at the end of this function.
    m_goToAppButton = spotifyPageButton(QStringLiteral("goToAppButton"), QString());
    m_learnMoreButton = spotifyPageButton(QStringLiteral("learnMoreButton"), QString());
    links->addWidget(m_goToAppButton);
    links->addWidget(m_learnMoreButton);
    links->addStretch(1);
    column->addLayout(links);
    column->addSpacing(24);
    m_storeLabel = spotifyPageLabel(QStringLiteral("storeLabel"));
    column->addWidget(m_storeLabel);
    m_storeButton = spotifyPageButton(QStringLiteral("storeButton"), qm::localized("Download Spotify"));
    column->addWidget(m_storeButton, 0, Qt::AlignHCenter);
    column->addStretch(1);
    qm::ui::fill(page, m_spotifyView);

    connect(m_goToAppButton, &QPushButton::clicked, this, [this] { onClickVisitStore(); });
    connect(m_storeButton, &QPushButton::clicked, this, [this] { onClickVisitStore(); });
    connect(m_learnMoreButton, &QPushButton::clicked, this, [this] { onClickLearnMore(); });
    // The filter lets this object see the page's show events without subclassing the page widget.
    page->installEventFilter(this);

    // What viewDidLoad sets once the view exists.
    setTitle(QStringLiteral("Spotify Store"));
    m_welcomeScreenTextField->setText(qm::localized("HTS_SID_SPORTY_ACCENT_SONGS_OLD_LATER_AMENDED"));
    m_goToAppButton->setText(qm::localized("HTS_SID_GO_TO_SPOTIFY"));
    m_learnMoreButton->setText(qm::localized("COM_SID_LEARN_MORE"));
}

bool ZQSpotifyStoreViewController::eventFilter(QObject *watched, QEvent *event)
{
    // The event is only observed: it goes on to the base filter afterwards, so the page still
    // handles its own showing.
    if (watched == view() && event->type() == QEvent::Show)
        viewDidAppear();
    return ZQCPMStackedViewController::eventFilter(watched, event);
}

void ZQSpotifyStoreViewController::viewDidAppear()
{
    // Both are QPointers, so they are null before loadView() has built the page and again once the
    // widgets are deleted.
    if (!m_storeLabel || !m_storeButton)
        return;
    // The test is itself the start attempt, not a lookup: a true result means the application was
    // launched just now.
    if (qm::ui::launchApplication(QString::fromLatin1(kSpotifyExecutable))) {
        m_storeLabel->setText(qm::localized("You have Spotify app in your Mac,Please click to open Application."));
        m_storeButton->setText(QStringLiteral("Open Spotify App"));
    } else {
        m_storeLabel->setText(qm::localized("Download Spotify,Please click to download Application."));
    }
}

void ZQSpotifyStoreViewController::onClickVisitStore()
{
    // Tries the launch afresh instead of relying on what the label says, so an application
    // installed since the page was shown is started and the download address stays unopened.
    if (!qm::ui::launchApplication(QString::fromLatin1(kSpotifyExecutable)))
        qm::ui::openUrl(QUrl(qm::settings::spotifyDownloadAddress()));
}

void ZQSpotifyStoreViewController::onClickLearnMore()
{
    qm::ui::openUrl(QUrl(qm::settings::spotifyGuidesAddress()));
}

void ZQSpotifyStoreViewController::didReceiveMusicList(const std::shared_ptr<ZQSpeaker> &) {}

// ---- root

ZQSpotifyViewController::ZQSpotifyViewController(const ZQShellClassRegistry *classes, QObject *parent)
    : ZQServiceViewController(classes, parent)
{
    setClassName(QStringLiteral("ZQSpotifyViewController"));
}

ZQSpotifyViewController::~ZQSpotifyViewController()
{
    unSubscribeNotifications();
    // The tab bar keeps the page's view; it goes with its page.
    if (m_storeVC && m_storeVC->view())
        m_storeVC->view()->setParent(nullptr);
}

QString ZQSpotifyViewController::defaultNibName() const
{
    return kZQCPMViewController;
}

// Makes the page on the first call and returns the same one afterwards. Parent and class registry
// are set before the view loads, so loading can use them, and callers get a page whose load has
// already been requested.
std::shared_ptr<ZQSpotifyStoreViewController> ZQSpotifyViewController::storeVC()
{
    if (!m_storeVC) {
        m_storeVC = std::make_shared<ZQSpotifyStoreViewController>();
        m_storeVC->setParentViewController(this);
        m_storeVC->setClassRegistry(&m_classes);
        m_storeVC->loadViewIfNeeded();
    }
    return m_storeVC;
}

QList<ZQStackedViewController::Page> ZQSpotifyViewController::viewControllers()
{
    return {storeVC()};
}

void ZQSpotifyViewController::loadView()
{
    // The base load runs first because the lines below already use the tab bar controller and its
    // content view.
    ZQServiceViewController::loadView();
    QWidget *content = tabBarController()->contentView();
    content->setAutoFillBackground(true);
    QPalette palette = content->palette();
    palette.setColor(QPalette::Window, spotifyPageGrey());
    content->setPalette(palette);
}

void ZQSpotifyViewController::awakeFromNib()
{
    QList<QWidget *> views;
    // A page without a view is left out, so tab indexes count views, not pages. With the single
    // landing page, its view becomes index 0.
    for (const auto &page : viewControllers())
        if (page && page->view())
            views.append(page->view());
    tabBarController()->setViewControllers(views);
}

void ZQSpotifyViewController::viewDidLoad()
{
    // A raw pointer is enough here because m_storeVC keeps the page alive. The index selected next
    // refers to the list awakeFromNib() handed over, so that has to have run before.
    setSelectedViewController(storeVC().get());
    tabBarController()->selectViewControllerWithIndex(0);
    // Focus moves only when the page names a responder and its window is already on screen; a load
    // in a hidden window leaves the focus alone.
    if (QWidget *responder = storeVC()->responderView(); responder && responder->window()->isVisible())
        responder->setFocus(Qt::OtherFocusReason);
}
