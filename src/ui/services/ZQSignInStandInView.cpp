/*
 * Draws a grey cover with a service's name and one button, and turns a click on that button into a
 * notification. The controller creates the view and logs which screen class it replaces;
 * setSource() then supplies both the title and the source that signIn() posts. The view holds the
 * source weakly, so the title can outlast it, and a click after that posts nothing.
 */
#include "ui/services/ZQSignInStandInView.h"

#include "model/ZQRequestConstants.h"
#include "model/sources/ZQSource.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "platform/Resources.h"
#include "ui/shell/ZQSourceListViewController.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

ZQSignInStandInView::ZQSignInStandInView(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ZQSignInStandInView"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(18);
    // This stretch and the one after the button share the spare height equally, which keeps the
    // name and the button centred vertically.
    column->addStretch(1);
    m_title = new QLabel;
    m_title->setObjectName(QStringLiteral("serviceName"));
    // The name comes from the speaker: never markup.
    m_title->setTextFormat(Qt::PlainText);
    m_title->setAlignment(Qt::AlignCenter);
    QFont font = m_title->font();
    font.setPointSizeF(18);
    font.setBold(true);
    m_title->setFont(font);
    QPalette palette = m_title->palette();
    palette.setColor(QPalette::WindowText, QColor::fromRgbF(1, 1, 1, 0.8f));
    m_title->setPalette(palette);
    column->addWidget(m_title);
    m_signIn = new QPushButton(qm::localized("COM_IDWS_MOIP_SKYPE_SIGNIN_KR_DO"));
    m_signIn->setObjectName(QStringLiteral("signInButton"));
    m_signIn->setMinimumSize(160, 32);
    column->addWidget(m_signIn, 0, Qt::AlignHCenter);
    column->addStretch(1);
    connect(m_signIn, &QPushButton::clicked, this, [this] { signIn(); });
}

// A null source gives an empty string, so setting no source clears the title.
QString ZQSignInStandInView::titleForSource(const std::shared_ptr<ZQSource> &source)
{
    return source ? ZQSourceListViewController::displayNameForService(source->name()) : QString();
}

void ZQSignInStandInView::setSource(const std::shared_ptr<ZQSource> &source)
{
    m_source = source;
    m_title->setText(titleForSource(source));
}

void ZQSignInStandInView::signIn()
{
    // Locking yields a shared pointer that keeps the source alive for the whole post; it is null
    // when no source was set or its last owner has let go.
    const std::shared_ptr<ZQSource> source = m_source.lock();
    if (!source)
        return;
    qm::NotificationCenter::defaultCenter().post(kZQServicesMenuSettingsNotification, source);
}

void ZQSignInStandInView::paintEvent(QPaintEvent *)
{
    // The roots' content grey, so the cover reads as the browser's own page.
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgbF(0.2f, 0.2f, 0.2f, 1.0f));
}

ZQSignInStandInController::ZQSignInStandInController(const QString &screenClass)
{
    setClassName(QStringLiteral("ZQSignInStandInController"));
    // Held in a QPointer, so standInView() returns null once the view is deleted.
    m_view = new ZQSignInStandInView;
    setView(m_view);
    qm::log(QStringLiteral("Sign-in screen %1 is not registered: the sign-in cover stands in").arg(screenClass));
}
