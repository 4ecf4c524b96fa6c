#pragma once
// The network-status row of the per-speaker settings window (identifier
// "networkStatusCellIdentifier" in its table "networkStatusTable"): the speaker's name, the access
// point it uses (or the wired text), the Wi-Fi channel, a signal icon with a weak-signal warning
// button, and the network name, channel and signal of the TV it is connected to.
//
// fillWithNetworkStatus() is the one place of the rules for what the row shows; statusOfSpeaker()
// reads the status from a speaker (filled by its "ApInfo" answer):
// - a field without a value (std::nullopt) keeps what the row shows;
// - connection type "ethernet": "COM_SID_WIRED" in spkVersion, the icon
//   "initial_setup_ic_Ethernet connection", no warning button, whatever the level;
// - otherwise level 1, 2, 3 and 4 or more pick "initial_setup_ic_wifi_1" to "_4" (the TV's level
//   likewise for tvNetworkIcon); a level below 1 keeps the icon; the warning button shows at
//   level 1 or below. A speaker that has reported neither a connection type nor a network has
//   no level: no icon and no warning.
// A row made new shows no icon and no warning. Texts are plain text (SSIDs come from the network).
// The warning button toasts "HTS_SID_CURRENT_NETWORK_SIGNAL_WEEK" on the main window's content.
//
// Main thread only.

#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

class QLabel;
class QPushButton;
class ZQSpeaker;

namespace Ui {
class ZQSettingsNetworkStatusCell;
}

struct ZQSettingsNetworkStatus
{
    std::optional<QString> name;
    std::optional<QString> ssid;
    std::optional<QString> channel;
    std::optional<QString> connectionType;
    std::optional<qint64> signalLevel;
    std::optional<QString> tvSsid;
    std::optional<QString> tvChannel;
    std::optional<qint64> tvSignalLevel;
};

class ZQSettingsNetworkStatusCell : public QWidget
{
    Q_OBJECT
public:
    static inline const QString kIdentifier = QStringLiteral("networkStatusCellIdentifier");
    static inline const QString kWiredConnectionType = QStringLiteral("ethernet");

    explicit ZQSettingsNetworkStatusCell(QWidget *parent = nullptr);
    ~ZQSettingsNetworkStatusCell() override;

    // Every field from that one speaker: name, access point, channel, connection type and level,
    // and its Wi-Fi Direct link as the TV's network.
    static ZQSettingsNetworkStatus statusOfSpeaker(const ZQSpeaker &speaker);
    void fillWithNetworkStatus(const ZQSettingsNetworkStatus &status);
    // The signal icon for a level: "initial_setup_ic_wifi_1" to "_4", empty below 1.
    static QString signalImageName(qint64 level);

    // The warning button's action.
    void warningButtonClicked();

    QLabel *apName() const;
    QLabel *spkVersion() const;
    QLabel *channelInfo() const;
    QLabel *micomVersion() const;
    QLabel *networkIcon() const;
    QPushButton *warningButton() const;
    QLabel *tvssid() const;
    QLabel *tvChannelInfo() const;
    QLabel *tvNetworkIcon() const;
    // The image names the two icons show (empty for none).
    QString networkIconName() const { return m_networkIconName; }
    QString tvNetworkIconName() const { return m_tvNetworkIconName; }

private:
    void setIcon(QLabel *icon, QString &shown, const QString &name);

    std::unique_ptr<Ui::ZQSettingsNetworkStatusCell> m_ui;
    QString m_networkIconName;
    QString m_tvNetworkIconName;
};
