#pragma once
// The support window: the contact page (the support site's address as a link, opened in the
// browser) or a device-ID page (the selected speaker's hardware address). The window type picks
// the page: 1 contact, 0 device ID; the main window keeps one open window per type and runs it in
// its modal session. The menus open the contact page only.
//
// Main thread only.

#include "ui/shell/ZQShellComponents.h"

#include <QPointer>

class QLabel;
class QLineEdit;
class QPushButton;
class ZQHyperlinkTextField;
class ZQWindow;

class ZQSupportWindowController : public ZQShellComponent, public ZQTypedWindowRole
{
    Q_OBJECT
public:
    static constexpr qint64 kDeviceIDType = 0;
    static constexpr qint64 kContactType = 1;

    explicit ZQSupportWindowController(QObject *parent = nullptr);

    int windowType() const override { return int(m_windowType); }
    void showWindowWithType(int type) override { showSupportWindowWithType(type); }
    void showSupportWindowWithType(qint64 type);
    void showSupportDeviceID();
    void showSupportContactVelmora();
    // The support site's address in the contact text becomes a link to "http://" and the address;
    // a text without it stays plain.
    void makeContactLinkClickable();
    void closeWindow();

    ZQWindow *window() const { return m_window; }
    QLabel *windowTitle() const { return m_windowTitle; }
    QWidget *contentView() const { return m_contentView; }
    QWidget *deviceID() const { return m_deviceID; }
    QWidget *contactVelmora() const { return m_contactVelmora; }
    QLineEdit *deviceIDTextField() const { return m_deviceIDTextField; }
    ZQHyperlinkTextField *contactInfoText() const { return m_contactInfoText; }
    QPushButton *closeButton() const { return m_closeButton; }

private:
    void showPage(QWidget *page, const char *titleKey);

    QPointer<ZQWindow> m_window;
    qint64 m_windowType = -1;
    QLabel *m_windowTitle = nullptr;
    QWidget *m_contentView = nullptr;
    QWidget *m_deviceID = nullptr;
    QWidget *m_contactVelmora = nullptr;
    QLineEdit *m_deviceIDTextField = nullptr;
    ZQHyperlinkTextField *m_contactInfoText = nullptr;
    QPushButton *m_closeButton = nullptr;
};
