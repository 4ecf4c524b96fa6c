#pragma once
// A sheet that asks for a Wi-Fi password: a masked field, a plain field shown instead while
// "show password" is ticked, Connect (hands the shown field's text to connectBlock) and Cancel.
// Main thread only.

#include <QDialog>

#include <functional>

class QCheckBox;
class QLineEdit;
class QPushButton;

class ZQInputWiFiPwd : public QDialog
{
    Q_OBJECT
public:
    using ConnectBlock = std::function<void(const QString &password)>;

    explicit ZQInputWiFiPwd(QWidget *parent = nullptr);
    ~ZQInputWiFiPwd() override;

    ConnectBlock connectBlock() const { return m_connectBlock; }
    void setConnectBlock(ConnectBlock block) { m_connectBlock = std::move(block); }

    // The actions.
    void Connect();
    void Cancel();
    void showPasswordToggled();

    QLineEdit *password() const { return m_password; }
    QLineEdit *nonSecurePassword() const { return m_nonSecurePassword; }
    QCheckBox *showPassword() const { return m_showPassword; }
    QPushButton *connectButton() const { return m_connect; }
    QPushButton *cancelButton() const { return m_cancel; }

private:
    void removeSheet();
    void forgetPassword();

    QLineEdit *m_password;
    QLineEdit *m_nonSecurePassword;
    QCheckBox *m_showPassword;
    QPushButton *m_connect;
    QPushButton *m_cancel;
    ConnectBlock m_connectBlock;
};
