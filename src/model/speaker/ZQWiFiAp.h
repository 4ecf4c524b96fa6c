#pragma once
// One access point that a speaker in set-up mode sees, as the access-point list answer gives it,
// with the texts and image the set-up wizard shows for it.

#include <QList>
#include <QString>

#include <memory>

class ZQWiFiAp
{
public:
    QString name() const { return m_name; }
    void setName(const QString &value) { m_name = value; }
    // "Security enabled network" or "Unsecured network".
    QString lockstatus() const { return m_lockstatus; }
    void setLockstatus(const QString &value) { m_lockstatus = value; }
    // Image resource name: "settings_ic_wifi_lock.png" or "settings_ic_wifi.png".
    QString lockimage() const { return m_lockimage; }
    void setLockimage(const QString &value) { m_lockimage = value; }

private:
    QString m_name;
    QString m_lockstatus;
    QString m_lockimage;
};

using ZQWiFiApList = QList<std::shared_ptr<ZQWiFiAp>>;
