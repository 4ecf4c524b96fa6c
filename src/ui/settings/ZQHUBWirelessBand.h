#pragma once
// The hub wireless band window: the hubs the speakers manager knows on the left, the three bands
// (Auto, 2.4 GHz, 5 GHz) on the right with the one the chosen hub reported marked, and Save, which
// sets the marked band on that hub. The main window makes it by class name from its hub menu item
// and runs it in a modal session.
//
// The hub speaks a small request-reply protocol of its own on TCP port 60000, one connection per
// request (ZQSocketController):
//   read request  00 00 00 07 00 10 00 00              (8 bytes)
//   set request   00 00 00 08 00 10 00 03 <band>       (9 bytes; band 1 Auto, 2 2.4 GHz, 3 5 GHz)
//   reply         00 00 00 07 xx xx xx xx <band>       (accepted on its first four bytes alone)
// A reply is gathered until its 9 bytes are in and decoded once; one that ends shorter, or with
// another header, is error 310. Nothing is read from the reply to a set request.
//
// Reading runs as a cycle: a request at once, a timer whose first firing is at once too, then one
// every 10 s until a reply is accepted. One cycle runs at a time, for the hub chosen: choosing
// another hub stops the earlier cycle (its late replies are dropped) and reads the new one; Save
// stays disabled until the band shown is that hub's or the user marked one. Save toasts that the
// hub reconnects once the set request was written, or the error's text when it could not be
// sent, and reads again 10 s later. Closing the window stops the cycle and that pending read.
//
// Main thread only: the socket clients are made here, so their events come on the main loop.

#include "model/hub/ZQSocketController.h"
#include "ui/shell/ZQShellComponents.h"

#include <QPointer>
#include <QStringList>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QAbstractButton;
class QLabel;
class QListWidget;
class ZQCommonButton;
class ZQSettingsEqListCell;
class ZQSettingsWindowDeviceCell;
class ZQWindow;

namespace qm {
class DispatchTimer;
}

class ZQHUBWirelessBand : public ZQShellComponent
{
    Q_OBJECT
public:
    static constexpr int kHubPort = 60000;
    static constexpr int kRowHeight = 40;
    static constexpr int kReplySize = 9;
    static constexpr int kWindowWidth = 620;
    static constexpr int kWindowHeight = 360;
    static constexpr int kHubListWidth = 240;
    static constexpr int64_t kErrorNoSocket = 0;
    static constexpr int64_t kErrorHubReturnsError = 310;
    static constexpr char kErrorDomain[] = "org.quillmesh.ZQHUBWirelessBand";
    static constexpr char kCellIdentifier[] = "kCellIdentifier";
    static constexpr char kWirelessBandCellIdentifier[] = "kWirelessBandCellIdentifier";

    struct Environment
    {
        int port = kHubPort;
        std::chrono::milliseconds readInterval{10000};
        // From Save to the next read.
        std::chrono::milliseconds readAfterSave{10000};
        // Makes each request's socket; empty: TCP.
        ZQSocketController::SocketFactory socketFactory;
    };

    // The first eight bytes of a packet, as the hub lays them out (most significant byte first).
    struct PacketHeader
    {
        quint32 packetType = 0;
        quint8 reserved = 0;
        quint8 status = 0;
        qint16 extra = 0;
    };

    // A band value (0 with an error, or while none was read) and the error of the exchange.
    using BandCompletion = std::function<void(quint64 band, const std::optional<ZQSocketError> &error)>;
    // The error of a set request that could not be sent; none once it was written.
    using SetCompletion = std::function<void(const std::optional<ZQSocketError> &error)>;

    explicit ZQHUBWirelessBand(QObject *parent = nullptr);
    explicit ZQHUBWirelessBand(Environment environment, QObject *parent = nullptr);
    ~ZQHUBWirelessBand() override;

    // ---- the packets
    // Logs the widths of the four header fields.
    static QByteArray readRequestPacket();
    static QByteArray setRequestPacket(quint8 band);
    // Bytes 0-7 of a reply of at least 8 bytes; zeros otherwise.
    static PacketHeader headerOfPackage(const QByteArray &reply);
    // The hub's status flags (byte 5).
    static quint8 packetStatus(const PacketHeader &header) { return header.status; }
    static bool isAcceptedReply(const QByteArray &reply);
    // 3 → row 2, 2 → row 1, anything else → row 0 (Auto); and back.
    static int rowForBand(quint64 band);
    static quint8 bandForRow(int row);
    static ZQSocketError errorWithDescription(const QString &text, int64_t code);

    // ---- the exchange
    // Sends one read request; false (and the completion with error 0) when no socket could be
    // made. The completion runs once.
    bool getVantorWirelessBandModeCore(BandCompletion completion, const QString &host);
    // Sends one set request; the completion runs once: no error once it was written, else the
    // error. False when no socket could be made.
    bool sendVANTORWirelessBandModeCore(quint8 band, const QString &host, SetCompletion completion);
    // The read cycle for `host`, in place of the one running; the completion gets each accepted band.
    void getVantorWirelessBandModeFromHost(const QString &host, BandCompletion completion);
    void stopReadCycle();
    bool isReading() const;
    // The read cycle for vantorHost that marks the band read.
    void getWirelessBand();

    // ---- actions
    // A band row's click area: marks that row (its identifier is the row number).
    void setStringValueForEqListTextField(QAbstractButton *sender);
    void save();
    void columnChangeSelected();
    // A hub row chosen (its row button); an unknown row changes nothing.
    void selectHubRow(int row);
    void tableViewSelectionDidChange();
    void closeWindow();

    // ---- state and outlets
    ZQWindow *window() const { return m_window; }
    QString vantorHost() const { return m_vantorHost; }
    quint64 modeValue() const { return m_modeValue; }
    int selectedRow() const { return m_selectedRow; }
    int hubSelectedRow() const { return m_hubSelectedRow; }
    QStringList wirelessBandArray() const { return m_wirelessBandArray; }
    QStringList hubs() const { return m_hubs; }
    QListWidget *tableView() const { return m_tableView; }
    QListWidget *wirelessBandTable() const { return m_wirelessBandTable; }
    QLabel *windowTitle() const { return m_windowTitle; }
    ZQCommonButton *saveButton() const { return m_save; }
    ZQSettingsEqListCell *bandCell(int row) const;
    ZQSettingsWindowDeviceCell *hubCell(int row) const;
    // Part `field` of a hub entry "address,hardware address,version"; empty when it has none.
    static QString hubField(const QString &entry, int field);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void initWithWindow();
    void buildWindow();
    void windowDidLoad();
    void reloadBandList();
    void reloadHubList();
    void setBandKnown(bool known);
    void toast(const QString &text);
    void stopAll();
    std::shared_ptr<ZQSocketController> makeSocket();

    Environment m_environment;
    QPointer<ZQWindow> m_window;
    QLabel *m_windowTitle = nullptr;
    QListWidget *m_tableView = nullptr;
    QListWidget *m_wirelessBandTable = nullptr;
    ZQCommonButton *m_save = nullptr;
    QWidget *m_content = nullptr;

    QString m_vantorHost;
    quint64 m_modeValue = 0;
    int m_selectedRow = 0;
    int m_hubSelectedRow = -1;
    QStringList m_wirelessBandArray;
    QStringList m_hubs;
    // Whether the band shown is the chosen hub's (read or marked by the user): Save waits for it.
    bool m_bandKnown = true;

    std::unique_ptr<qm::DispatchTimer> m_cycleTimer;
    uint64_t m_cycle = 0;         // the running cycle; replies of another are dropped
    uint64_t m_pendingRead = 0;   // the read Save scheduled; 0: none
    uint64_t m_nextPendingRead = 0;
};
