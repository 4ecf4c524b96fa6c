#pragma once
// The maker's own service (Wisp) signs a speaker in on a registration page of the maker's account
// site, whose address the speaker sends. The application opens that page in the user's browser
// and never reads it: no embedded browser, no redirect back. While the user signs in there, the
// sign-in screen or window shows a waiting scene with the address as a link (to open it again).
// The speaker then reports the sign-in itself. Main thread only.

#include <QString>
#include <QWidget>

class QLabel;

namespace ZQWispRegistrationPage {
// Opens `address` in the browser when it is http or https; anything else is refused with a log
// line. True when the page went to the browser.
bool open(const QString &address);
} // namespace ZQWispRegistrationPage

class ZQWispWaitingScene : public QWidget
{
    Q_OBJECT
public:
    explicit ZQWispWaitingScene(QWidget *parent = nullptr);

    // The page the link opens again.
    void setAddress(const QString &address);
    QString address() const { return m_address; }
    QLabel *textLabel() const { return m_text; }
    QLabel *addressLink() const { return m_link; }

private:
    QString m_address;
    QLabel *m_text = nullptr;
    QLabel *m_link = nullptr;
};
