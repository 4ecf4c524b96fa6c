/*
 * Builds the password sheet's widgets and keeps one typed text that moves between two fields,
 * masked and plain, with the tick box deciding which of them counts. Connect() reads the shown
 * field, hands its text to the block and then ends in removeSheet(), as Cancel() does.
 * removeSheet() empties both fields before it asks TQVSheetManager to take the sheet down; the
 * destructor empties them again for a sheet that goes some other way.
 */
#include "ui/speakers/setup/ZQInputWiFiPwd.h"

#include "platform/Resources.h"
#include "ui/platform/Fonts.h"
#include "ui/widgets/TQVSheetManager.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

ZQInputWiFiPwd::ZQInputWiFiPwd(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ZQInputWiFiPwd"));
    m_password = new QLineEdit;
    m_password->setObjectName(QStringLiteral("password"));
    m_password->setEchoMode(QLineEdit::Password);
    m_nonSecurePassword = new QLineEdit;
    m_nonSecurePassword->setObjectName(QStringLiteral("nonSecurePassword"));
    m_nonSecurePassword->hide();
    m_showPassword = new QCheckBox(qm::localized("COM_SID_SHOW_PASSWORD"));
    m_showPassword->setObjectName(QStringLiteral("showPassword"));
    m_connect = new QPushButton(qm::localized("COM_TV_SID_CONNECT"));
    m_connect->setObjectName(QStringLiteral("Connect"));
    m_cancel = new QPushButton(qm::localized("COM_SID_CANCEL"));
    m_cancel->setObjectName(QStringLiteral("Cancel"));
    // The casts give the braced list a single element type, which the loop needs.
    for (QWidget *w : {static_cast<QWidget *>(m_password), static_cast<QWidget *>(m_nonSecurePassword),
                       static_cast<QWidget *>(m_showPassword), static_cast<QWidget *>(m_connect),
                       static_cast<QWidget *>(m_cancel)})
        w->setFont(qm::ui::regularGuiFont(12));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_connect);
    auto *column = new QVBoxLayout(this);
    column->addWidget(m_password);
    column->addWidget(m_nonSecurePassword);
    column->addWidget(m_showPassword);
    column->addLayout(buttons);
    connect(m_connect, &QPushButton::clicked, this, [this] { Connect(); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { Cancel(); });
    // clicked comes from the user's click and not from setChecked(), so code that ticks the box
    // itself must also move the text and swap the fields.
    connect(m_showPassword, &QCheckBox::clicked, this, [this] { showPasswordToggled(); });
}

ZQInputWiFiPwd::~ZQInputWiFiPwd()
{
    // The typed pass phrase does not outlive the sheet.
    forgetPassword();
}

void ZQInputWiFiPwd::showPasswordToggled()
{
    // The box has already changed when clicked arrives, so isChecked() is the new state.
    if (m_showPassword->isChecked()) {
        m_nonSecurePassword->setText(m_password->text());
        m_password->hide();
        m_nonSecurePassword->show();
        m_nonSecurePassword->setFocus();
    } else {
        m_password->setText(m_nonSecurePassword->text());
        m_nonSecurePassword->hide();
        m_password->show();
        m_password->setFocus();
    }
}

void ZQInputWiFiPwd::Connect()
{
    // The hidden field can still hold an older copy from the last toggle, so the shown one is
    // read. The text is taken before removeSheet() empties both.
    const QString typed = m_showPassword->isChecked() ? m_nonSecurePassword->text() : m_password->text();
    if (m_connectBlock)
        m_connectBlock(typed);
    removeSheet();
}

void ZQInputWiFiPwd::Cancel()
{
    removeSheet();
}

void ZQInputWiFiPwd::forgetPassword()
{
    // setText, unlike clear(), leaves no undo step that would bring the text back.
    m_password->setText(QString());
    m_nonSecurePassword->setText(QString());
}

void ZQInputWiFiPwd::removeSheet()
{
    forgetPassword();
    TQVSheetManager::removeSheet(this, parentWidget());
}
