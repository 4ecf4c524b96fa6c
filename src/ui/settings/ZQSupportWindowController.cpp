/*
 * Shows a support window that holds one of two pages: the device ID of the selected speaker, or
 * contact text with a clickable site address. Both pages are built once with the window and stay
 * in it; each request refills the wanted page, then showPage swaps it in, sets the titles and
 * brings the window to the front. The contact text is first set as plain text and then rewritten
 * as rich text, and that order matters each time the page is shown.
 */
#include "ui/settings/ZQSupportWindowController.h"

#include "model/registry/ZQSpeakersManager.h"
#include "model/speaker/ZQSpeaker.h"
#include "platform/Resources.h"
#include "platform/Settings.h"
#include "ui/platform/Fonts.h"
#include "ui/settings/ZQSettingsWindowDevice.h"
#include "ui/speakers/ZQSpeakerListDialogController.h"
#include "ui/widgets/AttributedText.h"
#include "ui/widgets/ViewCategories.h"
#include "ui/widgets/ZQCommonButton.h"
#include "ui/widgets/ZQHyperlinkTextField.h"
#include "ui/widgets/ZQWindow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

constexpr int kSupportWindowWidth = 520;
constexpr int kSupportWindowHeight = 260;
const QColor kSupportTextColor(41, 41, 41);

} // namespace

ZQSupportWindowController::ZQSupportWindowController(QObject *parent) : ZQShellComponent(parent)
{
    m_window = new ZQWindow;
    m_window->setObjectName(QStringLiteral("ZQSupportWindowController"));
    m_window->customize();
    m_window->setBackgroundColor(Qt::white);
    setView(m_window);
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("supportContent"));
    content->setAutoFillBackground(true);
    QPalette palette = content->palette();
    palette.setColor(QPalette::Window, Qt::white);
    content->setPalette(palette);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(24, 16, 24, 16);
    m_windowTitle = new QLabel(content);
    m_windowTitle->setObjectName(QStringLiteral("windowTitle"));
    m_windowTitle->setTextFormat(Qt::PlainText);
    m_windowTitle->setFont(qm::ui::boldGuiFont(16));
    qm::ui::setTextColor(m_windowTitle, kSupportTextColor);
    column->addWidget(m_windowTitle);
    m_contentView = new QWidget(content);
    m_contentView->setObjectName(QStringLiteral("contentView"));
    auto *pages = new QVBoxLayout(m_contentView);
    pages->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_contentView, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *close = new ZQCommonButton(content);
    close->setObjectName(QStringLiteral("closeButton"));
    close->setTitle(qm::localized("COM_SID_CLOSE"));
    close->setMinimumWidth(100);
    m_closeButton = close;
    buttons->addWidget(close);
    column->addLayout(buttons);
    connect(close, &QPushButton::clicked, this, [this] { closeWindow(); });

    // The device-ID page.
    m_deviceID = new QWidget;
    m_deviceID->setObjectName(QStringLiteral("deviceID"));
    auto *idRow = new QHBoxLayout(m_deviceID);
    m_deviceIDTextField = new QLineEdit(m_deviceID);
    m_deviceIDTextField->setObjectName(QStringLiteral("deviceIDTextField"));
    // Read-only but not disabled, so the ID can still be selected and copied.
    m_deviceIDTextField->setReadOnly(true);
    m_deviceIDTextField->setFont(qm::ui::regularGuiFont(14));
    idRow->addWidget(m_deviceIDTextField);
    // The contact page.
    m_contactVelmora = new QWidget;
    m_contactVelmora->setObjectName(QStringLiteral("contactVelmora"));
    auto *contactColumn = new QVBoxLayout(m_contactVelmora);
    m_contactInfoText = new ZQHyperlinkTextField(m_contactVelmora);
    m_contactInfoText->setObjectName(QStringLiteral("contactInfoText"));
    // The contact text is made of whole sentences, so it has to wrap within the window's width.
    m_contactInfoText->setWordWrap(true);
    m_contactInfoText->setFont(qm::ui::regularGuiFont(13));
    qm::ui::setTextColor(m_contactInfoText, kSupportTextColor);
    contactColumn->addWidget(m_contactInfoText);
    contactColumn->addStretch(1);
    // The pages live with the window; the one shown sits in the content view.
    for (QWidget *page : {m_deviceID, m_contactVelmora}) {
        // The content view owns the pages but its layout does not hold them yet; showPage adds
        // each one the first time it is needed.
        page->setParent(m_contentView);
        // An explicit hide keeps a page out of sight when its parent is shown, until showPage
        // calls show() on it.
        page->hide();
    }
    m_window->setContentView(content);
    m_window->resize(kSupportWindowWidth, kSupportWindowHeight + m_window->titleBarHeight());
}

void ZQSupportWindowController::showSupportWindowWithType(qint64 type)
{
    // The type is stored even when it matches neither page; in that case no page changes and the
    // window is not shown.
    m_windowType = type;
    if (type == kContactType)
        showSupportContactVelmora();
    else if (type == kDeviceIDType)
        showSupportDeviceID();
}

void ZQSupportWindowController::showPage(QWidget *page, const char *titleKey)
{
    m_windowTitle->setText(qm::localized(titleKey));
    m_window->setWindowTitle(m_windowTitle->text());
    // The other page is hidden but stays in the layout, where a hidden widget takes up no room.
    for (QWidget *other : {m_deviceID, m_contactVelmora})
        if (other != page)
            other->hide();
    // indexOf gives -1 for a page not yet in the layout, so each page is added once however often
    // it is shown.
    if (m_contentView->layout()->indexOf(page) < 0)
        m_contentView->layout()->addWidget(page);
    page->show();
    m_window->show();
    // The window may already be open behind others, where show() alone would not bring it forward.
    m_window->raise();
    m_window->activateWindow();
}

void ZQSupportWindowController::showSupportDeviceID()
{
    // The selection is read at each call. With no speaker selected the field is emptied, so an ID
    // from an earlier call does not linger.
    const auto speaker = ZQSpeakerListDialogController::speakers().selectedZQSpeaker();
    m_deviceIDTextField->setText(speaker ? ZQSettingsWindowDevice::deviceIDOf(*speaker) : QString());
    showPage(m_deviceID, "COM_TABLE_DEVICE_ID_P");
}

void ZQSupportWindowController::showSupportContactVelmora()
{
    // An earlier call has left the label in rich text. Going back to plain text first means the
    // new text is taken literally, and makeContactLinkClickable then reads back words and not
    // markup.
    m_contactInfoText->setTextFormat(Qt::PlainText);
    m_contactInfoText->setText(QStringLiteral("%1\n\n%2").arg(qm::localized("HTS_SID_WEBSITE_VISIT_URL_COUNTRY"),
                                                              qm::localized("HTS_SID_FIND_PHONE_SUPPORT_TEAM_WEBSITE")));
    makeContactLinkClickable();
    showPage(m_contactVelmora, "COM_SID_WPRO_DEPTH2_CONTACT_VELMORA_TEXT_KR_SERVICE");
}

void ZQSupportWindowController::makeContactLinkClickable()
{
    const QString text = m_contactInfoText->text();
    const QString address = qm::settings::supportSiteAddress();
    // An empty address is ruled out first because indexOf would find it at position 0. Only the
    // first occurrence becomes a link: an address of 11 characters found at 6 covers positions 6
    // to 16. If it does not occur, the whole text is styled without a link.
    const int at = address.isEmpty() ? -1 : int(text.indexOf(address));
    qm::ui::TextAttributes attributes;
    // Font and colour are taken from the label, so the rich text looks like the plain text it
    // replaces; the link gets the same colour.
    attributes.font = m_contactInfoText->font();
    attributes.color = m_contactInfoText->palette().color(QPalette::WindowText);
    const QString styled = at >= 0 ? qm::ui::attributedStringWithLink(text, attributes, at, int(address.size()),
                                                                       QStringLiteral("http://%1").arg(address), attributes.color)
                                   : qm::ui::attributedString(text, attributes);
    // Changing the format makes a label process its current text again, so the plain text is
    // removed before the switch to rich text.
    m_contactInfoText->clear();
    m_contactInfoText->setTextFormat(Qt::RichText);
    m_contactInfoText->setText(styled);
    m_contactInfoText->update();
}

void ZQSupportWindowController::closeWindow()
{
    // The main window ends its session when the window closes.
    if (m_window)
        m_window->close();
}
