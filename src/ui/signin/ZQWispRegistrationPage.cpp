/*
 * Passes a registration address to the browser and provides the panel shown meanwhile. The
 * controller and the panel's link both go through open, so the scheme is checked again on each
 * click. The panel keeps the address as plain text in m_address, while the label holds only an
 * escaped copy for display.
 */
#include "ui/signin/ZQWispRegistrationPage.h"

#include "platform/Log.h"
#include "platform/Resources.h"
#include "ui/platform/Fonts.h"
#include "ui/platform/UrlOpener.h"

#include <QLabel>
#include <QPalette>
#include <QUrl>
#include <QVBoxLayout>

namespace ZQWispRegistrationPage {

bool open(const QString &address)
{
    // Strict parsing makes a malformed address an invalid QUrl instead of letting Qt repair it
    // into something the speaker did not send.
    const QUrl url(address, QUrl::StrictMode);
    if (!qm::ui::isOpenableUrl(url)) {
        qm::log(QStringLiteral("Wisp registration page refused: not an http or https address"));
        return false;
    }
    return qm::ui::openUrl(url);
}

} // namespace ZQWispRegistrationPage

ZQWispWaitingScene::ZQWispWaitingScene(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("wispWaitingScene"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(14);
    // clang-format off
    m_text = new QLabel(qm::localized("Sign in with your Velmora account on the page that opened in your web browser. This window follows as soon as the speaker reports the sign-in."));
    // clang-format on
    m_text->setObjectName(QStringLiteral("wispWaitingText"));
    m_text->setTextFormat(Qt::PlainText);
    m_text->setWordWrap(true);
    m_text->setAlignment(Qt::AlignCenter);
    m_text->setFont(qm::ui::regularGuiFont(13));
    QPalette palette = m_text->palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    m_text->setPalette(palette);
    m_link = new QLabel;
    m_link->setObjectName(QStringLiteral("wispRegistrationLink"));
    m_link->setTextFormat(Qt::RichText);
    m_link->setWordWrap(true);
    m_link->setAlignment(Qt::AlignCenter);
    // With true, QLabel would open the link target itself and not emit linkActivated, and the
    // handler below would not run.
    m_link->setOpenExternalLinks(false);
    m_link->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    // The link opens the address kept here, never the markup's.
    connect(m_link, &QLabel::linkActivated, this, [this] { ZQWispRegistrationPage::open(m_address); });
    column->addStretch(1);
    // The labels were made without a parent; adding them to the layout gives them to this widget,
    // which then deletes them. The equal stretches before and after keep the pair vertically
    // centred.
    column->addWidget(m_text);
    column->addWidget(m_link);
    column->addStretch(1);
    setFixedSize(440, 240);
}

void ZQWispWaitingScene::setAddress(const QString &address)
{
    m_address = address;
    // Escaping lets characters such as an ampersand or an angle bracket show as themselves rather
    // than be read as markup.
    const QString shown = address.toHtmlEscaped();
    // The target "page" is only a placeholder that makes the text clickable. The address is the
    // argument and not the pattern, so a percent sequence inside it is not taken for a place
    // marker.
    m_link->setText(QStringLiteral("<a href=\"page\" style=\"color: rgb(90, 170, 255);\">%1</a>").arg(shown));
}
