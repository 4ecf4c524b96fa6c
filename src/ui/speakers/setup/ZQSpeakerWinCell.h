#pragma once
// The row of one access point a speaker reports: its lock image, its name and its security text.
// Main thread only.

#include <QWidget>

#include <memory>

class QLabel;
class ZQWiFiAp;

class ZQSpeakerWinCell : public QWidget
{
    Q_OBJECT
public:
    explicit ZQSpeakerWinCell(QWidget *parent = nullptr);

    // Fills the three outlets from the record; null empties them.
    void setAccessPoint(const std::shared_ptr<ZQWiFiAp> &ap);

    QLabel *wifiImage() const { return m_wifiImage; }
    QLabel *wifiApsname() const { return m_wifiApsname; }
    QLabel *wifiSecurity() const { return m_wifiSecurity; }

private:
    QLabel *m_wifiImage;
    QLabel *m_wifiApsname;
    QLabel *m_wifiSecurity;
};
