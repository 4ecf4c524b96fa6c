/*
 * Builds a window that lists hubs beside band choices and talks to the chosen hub over short-lived
 * socket exchanges. A read goes from the cycle method to the core method, whose decoded band
 * travels back through a completion into the mark, the Save state and a rebuilt list. A save goes
 * out the same way and, once written, schedules a later read. Callbacks may arrive after the
 * choice has changed or the object is gone, so they hold a QPointer and compare a cycle or
 * pending-read number with the current one. The host must be set before the Save state is computed
 * or a read is started.
 */
#include "ui/settings/ZQHUBWirelessBand.h"

#include "model/ZQRequestConstants.h"
#include "model/registry/ZQSpeakersManager.h"
#include "platform/Dispatch.h"
#include "platform/Log.h"
#include "platform/Resources.h"
#include "ui/platform/Color.h"
#include "ui/platform/Fonts.h"
#include "ui/platform/Images.h"
#include "ui/settings/ZQSettingsEqListCell.h"
#include "ui/settings/ZQSettingsWindowDevice.h"
#include "ui/settings/ZQSettingsWindowLook.h"
#include "ui/speakers/ZQSpeakerListDialogController.h"
#include "ui/widgets/ViewCategories.h"
#include "ui/widgets/ZQCommonButton.h"
#include "ui/widgets/ZQScrollingTextView.h"
#include "ui/widgets/ZQToastPopup.h"
#include "ui/widgets/ZQWindow.h"

#include <QEvent>
#include <QIcon>
#include <QPixmap>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtEndian>

#include <algorithm>
#include <utility>

namespace {

constexpr int kBandRows = 3;
constexpr int kBandMarkSize = 18;
const char kHubNoSocketKey[] = QT_TRID_NOOP("Can't initialize tcp socket.");
const char kHubReturnsErrorKey[] = QT_TRID_NOOP("Error, hub returns error.");

// Appends sizeof(T) bytes, most significant first, whatever the machine's own order. The explicit
// template argument at the call fixes the width: quint32 7 becomes 00 00 00 07, qint16 3 becomes
// 00 03.
template <typename T>
void appendBigEndian(QByteArray &packet, T value)
{
    char bytes[sizeof(T)];
    qToBigEndian(value, bytes);
    packet.append(bytes, qsizetype(sizeof(T)));
}

// The header comes to eight bytes: four for the type, two fixed ones, two for extra.
// headerOfPackage reads the same offsets, so a change of layout has to be made in both.
QByteArray hubPacketHeader(quint32 packetType, qint16 extra)
{
    QByteArray packet;
    appendBigEndian<quint32>(packet, packetType);
    packet.append(char(0x00));
    packet.append(char(0x10));
    appendBigEndian<qint16>(packet, extra);
    return packet;
}

QIcon hubBandMark(bool on)
{
    return QIcon(QPixmap::fromImage(qm::ui::imageNamed(on ? QStringLiteral("settings_radio_sel") : QStringLiteral("settings_radio_nor"),
                                                       QSize(kBandMarkSize, kBandMarkSize))));
}

} // namespace

ZQHUBWirelessBand::ZQHUBWirelessBand(QObject *parent) : ZQHUBWirelessBand(Environment(), parent) {}

// The order matters: the band names must exist before windowDidLoad fills the list from them, and
// the widgets must exist before it sets titles and the Save state.
ZQHUBWirelessBand::ZQHUBWirelessBand(Environment environment, QObject *parent)
    : ZQShellComponent(parent), m_environment(std::move(environment))
{
    setClassName(QString::fromLatin1(ZQShellClassNames::kHubWirelessBand));
    initWithWindow();
    buildWindow();
    setView(m_window);
    windowDidLoad();
}

// Ends the cycle, so its timer is cancelled and handed to the main queue for release. Callbacks
// still queued find their QPointer null and do nothing.
ZQHUBWirelessBand::~ZQHUBWirelessBand()
{
    stopAll();
}

// ---- the packets

QByteArray ZQHUBWirelessBand::readRequestPacket()
{
    qm::log(QStringLiteral("sizeof(unsigned int) %1").arg(sizeof(quint32)));
    qm::log(QStringLiteral("sizeof(Byte) %1").arg(sizeof(quint8)));
    qm::log(QStringLiteral("sizeof(char) %1").arg(sizeof(char)));
    qm::log(QStringLiteral("sizeof(int16_t) %1").arg(sizeof(qint16)));
    return hubPacketHeader(7, 0);
}

// One payload byte follows the header. Band 2 gives 00 00 00 08 00 10 00 03 02, nine bytes.
QByteArray ZQHUBWirelessBand::setRequestPacket(quint8 band)
{
    QByteArray packet = hubPacketHeader(8, 3);
    packet.append(char(band));
    return packet;
}

ZQHUBWirelessBand::PacketHeader ZQHUBWirelessBand::headerOfPackage(const QByteArray &reply)
{
    PacketHeader header;
    // Guards the reads at offsets 4 to 7 below. A shorter reply yields packetType 0, which can't
    // pass the test for 7 in isAcceptedReply.
    if (reply.size() < 8)
        return header;
    const char *bytes = reply.constData();
    header.packetType = qFromBigEndian<quint32>(bytes);
    header.reserved = quint8(bytes[4]);
    header.status = quint8(bytes[5]);
    header.extra = qFromBigEndian<qint16>(bytes + 6);
    return header;
}

// The size test also guarantees that index 8, where the decoder takes the band, exists.
bool ZQHUBWirelessBand::isAcceptedReply(const QByteArray &reply)
{
    return reply.size() >= kReplySize && headerOfPackage(reply).packetType == 7;
}

int ZQHUBWirelessBand::rowForBand(quint64 band)
{
    if (band == 3)
        return 2;
    if (band == 2)
        return 1;
    return 0;
}

// Inverse of rowForBand for rows 0 to 2. Other rows are clamped first, so -1 gives band 1 and 5
// gives band 3; the hub is never sent a value outside 1 to 3 from here.
quint8 ZQHUBWirelessBand::bandForRow(int row)
{
    return quint8(std::clamp(row, 0, kBandRows - 1) + 1);
}

ZQSocketError ZQHUBWirelessBand::errorWithDescription(const QString &text, int64_t code)
{
    return {QString::fromLatin1(kErrorDomain), code, text};
}

// value() returns an empty string for an index past the last part, so a short or empty entry needs
// no check by the caller.
QString ZQHUBWirelessBand::hubField(const QString &entry, int field)
{
    return entry.split(kDelimiter).value(field);
}

// ---- the exchange

std::shared_ptr<ZQSocketController> ZQHUBWirelessBand::makeSocket()
{
    return ZQSocketController::init(m_environment.socketFactory);
}

bool ZQHUBWirelessBand::getVantorWirelessBandModeCore(BandCompletion completion, const QString &host)
{
    const QByteArray request = readRequestPacket();
    const auto controller = makeSocket();
    // Without a socket the completion runs here, before the method returns false. Callers must
    // therefore be ready for it to run inside their own call.
    if (controller->currentStatus() == ZQSocketController::kStatusNoSocket) {
        if (completion)
            completion(0, errorWithDescription(qm::localized(kHubNoSocketKey), kErrorNoSocket));
        return false;
    }
    // The reply may come in pieces: it is gathered until its nine bytes are in, then decoded once.
    struct Reply
    {
        QByteArray bytes;
        bool done = false;
        BandCompletion completion;
        // The data callback and the end handler share this object, and whichever finishes first
        // wins. The flag is set and the completion moved out before the call, so a completion that
        // leads back here finds nothing left to run, and what it captured is released afterwards.
        void finish(quint64 band, const std::optional<ZQSocketError> &error)
        {
            if (done)
                return;
            done = true;
            if (const BandCompletion block = std::move(completion))
                block(band, error);
        }
        void decode()
        {
            // Reached with nine bytes or more, or from the end handler with fewer. Five bytes
            // followed by the end of the connection fail the size test and are reported as error
            // 310.
            if (isAcceptedReply(bytes)) {
                finish(quint8(bytes.at(8)), std::nullopt);
                return;
            }
            const QString text = qm::localized(kHubReturnsErrorKey);
            qm::log(text);
            finish(0, errorWithDescription(text, kErrorHubReturnsError));
        }
    };
    // Held by shared_ptr because both handlers outlive this method's frame and must see the same
    // bytes and the same done flag.
    auto reply = std::make_shared<Reply>();
    reply->completion = std::move(completion);
    // A reply that ended short of nine bytes, or silent after its first piece.
    controller->setDidEndHandler([reply] {
        if (!reply->done)
            reply->decode();
    });
    // The named QByteArray keeps the pointer from constData() valid for the whole sendData call.
    const QByteArray hostBytes = host.toUtf8();
    controller->sendData(request, hostBytes.constData(), m_environment.port,
                         [reply](const QByteArray &data, const std::optional<ZQSocketError> &error) {
                             // Data that comes after the result was delivered is ignored, so it
                             // can't change a band already reported.
                             if (reply->done)
                                 return;
                             if (error || data.isEmpty()) {
                                 reply->finish(0, error);
                                 return;
                             }
                             reply->bytes.append(data);
                             if (reply->bytes.size() >= kReplySize)
                                 reply->decode();
                         });
    return true;
}

bool ZQHUBWirelessBand::sendVANTORWirelessBandModeCore(quint8 band, const QString &host, SetCompletion completion)
{
    const QByteArray request = setRequestPacket(band);
    const auto controller = makeSocket();
    if (controller->currentStatus() == ZQSocketController::kStatusNoSocket) {
        const ZQSocketError error = errorWithDescription(qm::localized(kHubNoSocketKey), kErrorNoSocket);
        qm::log(error.localizedDescription);
        if (completion)
            completion(error);
        return false;
    }
    // Told once: written, or the error that kept it from being written. The hub's answer (often
    // none: it goes off to reconnect) is not looked at.
    auto pending = std::make_shared<SetCompletion>(std::move(completion));
    // The write handler and the error callback share one completion. std::exchange empties it
    // before it runs, so a write followed by an error reports only the write. An empty completion
    // is simply skipped.
    auto tell = [pending](const std::optional<ZQSocketError> &error) {
        if (const SetCompletion block = std::exchange(*pending, nullptr))
            block(error);
    };
    // Set before sendData so that the write can't happen ahead of its handler.
    controller->setDidWriteHandler([tell] { tell(std::nullopt); });
    const QByteArray hostBytes = host.toUtf8();
    controller->sendData(request, hostBytes.constData(), m_environment.port,
                         [tell](const QByteArray &, const std::optional<ZQSocketError> &error) {
                             if (error)
                                 tell(error);
                         });
    return true;
}

void ZQHUBWirelessBand::getVantorWirelessBandModeFromHost(const QString &host, BandCompletion completion)
{
    stopReadCycle();
    // stopReadCycle has already raised the counter, so with m_cycle at 4 the stopped state is 5
    // and this cycle is 6. Replies to requests made under 4 no longer match.
    const uint64_t cycle = ++m_cycle;
    QPointer<ZQHUBWirelessBand> self(this);
    // A reply reaches the completion only while its cycle is the running one.
    auto accept = [self, cycle, completion](quint64 band, const std::optional<ZQSocketError> &error) {
        // An error is dropped without telling the completion; the timer stays active and asks
        // again at its next firing.
        if (error || !self || self->m_cycle != cycle)
            return;
        // Cancelling leaves m_cycle as it is, so another request of this cycle already under way
        // can still deliver its band.
        if (self->m_cycleTimer)
            self->m_cycleTimer->cancel();
        if (completion)
            completion(band, std::nullopt);
    };
    m_cycleTimer = std::make_unique<qm::DispatchTimer>(qm::mainQueue());
    // The handler holds the object through QPointer and checks the cycle before each request, so a
    // firing left over from an earlier cycle sends nothing.
    m_cycleTimer->setHandler([self, cycle, host, accept] {
        if (self && self->m_cycle == cycle)
            self->getVantorWirelessBandModeCore(accept, host);
    });
    m_cycleTimer->start(m_environment.readInterval, std::chrono::milliseconds(0));
    // The cycle's own request, besides the timer's first firing.
    getVantorWirelessBandModeCore(
        [accept](quint64 band, const std::optional<ZQSocketError> &error) {
            // Posted rather than called, because the core method may run its completion before
            // returning. The band is thus applied on a later turn of the main loop, and accept
            // checks the cycle again at that moment.
            if (!error)
                qm::mainQueue().async([accept, band] { accept(band, std::nullopt); });
        },
        host);
}

void ZQHUBWirelessBand::stopReadCycle()
{
    // Raised even when no timer exists, since a request may still be out and its reply has to be
    // turned away.
    ++m_cycle;
    if (m_cycleTimer) {
        m_cycleTimer->cancel();
        // Dropped on the next turn: this may run inside the timer's own handler.
        qm::mainQueue().async([timer = std::shared_ptr<qm::DispatchTimer>(std::move(m_cycleTimer))] {});
    }
}

// False once a band was accepted, although the cancelled timer object is still held until the next
// stopReadCycle.
bool ZQHUBWirelessBand::isReading() const
{
    return m_cycleTimer && !m_cycleTimer->isCancelled();
}

void ZQHUBWirelessBand::getWirelessBand()
{
    // With no host there is nothing to ask, and a running cycle is left untouched.
    if (m_vantorHost.isEmpty())
        return;
    QPointer<ZQHUBWirelessBand> self(this);
    getVantorWirelessBandModeFromHost(m_vantorHost, [self](quint64 band, const std::optional<ZQSocketError> &) {
        if (!self)
            return;
        // The raw value is kept as reported, while the row folds unknown values to 0: a reported 7
        // leaves m_modeValue at 7 and marks Auto.
        self->m_modeValue = band;
        self->m_selectedRow = rowForBand(band);
        self->setBandKnown(true);
        self->reloadBandList();
    });
}

void ZQHUBWirelessBand::stopAll()
{
    stopReadCycle();
    // Scheduled reads carry numbers from 1 up, so 0 matches none of them and the queued one does
    // nothing when it fires.
    m_pendingRead = 0;
}

// ---- window

void ZQHUBWirelessBand::initWithWindow()
{
    // The order is tied to rowForBand and bandForRow: the index here is the row, and the row plus
    // one is the band sent.
    m_wirelessBandArray = {qm::localized("COM_SID_AUTO"), qm::localized("2.4 GHZ"), qm::localized("5 GHZ")};
}

void ZQHUBWirelessBand::buildWindow()
{
    m_window = new ZQWindow;
    m_window->setObjectName(QStringLiteral("ZQHUBWirelessBand"));
    m_window->customize();
    // The toast laid over the content covers its body.
    const ZQSettingsWindowLook::DarkContent dark = ZQSettingsWindowLook::makeDarkContent();
    // Kept because toast() lays its popup over this widget.
    m_content = dark.content;
    QWidget *body = dark.body;
    QVBoxLayout *column = dark.column;
    column->setContentsMargins(0, 0, 0, 12);
    m_windowTitle = dark.title;
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_tableView = ZQSettingsWindowLook::makeRowList(body, QStringLiteral("tableView"));
    m_tableView->setFixedWidth(kHubListWidth);
    row->addWidget(m_tableView);
    m_wirelessBandTable = ZQSettingsWindowLook::makeRowList(body, QStringLiteral("wirelessBands"));
    row->addWidget(m_wirelessBandTable, 1);
    column->addLayout(row, 1);
    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(16, 12, 16, 0);
    buttons->addStretch(1);
    m_save = new ZQCommonButton(body);
    m_save->setObjectName(QStringLiteral("save"));
    m_save->setMinimumWidth(100);
    connect(m_save, &QPushButton::clicked, this, &ZQHUBWirelessBand::save);
    buttons->addWidget(m_save);
    column->addLayout(buttons);
    m_window->setContentView(m_content);
    // The title bar's height is added on top, so it does not come out of the height meant for the
    // content.
    m_window->resize(kWindowWidth, kWindowHeight + m_window->titleBarHeight());
    // Routes the window's close event to eventFilter, which is where reading is stopped.
    m_window->installEventFilter(this);
}

void ZQHUBWirelessBand::windowDidLoad()
{
    m_hubs = ZQSpeakerListDialogController::speakers().vantors();
    // With no hubs, value(0) is an empty string and so is the host. The read below then returns at
    // once and Save stays disabled.
    m_vantorHost = hubField(m_hubs.value(0), 0);
    m_hubSelectedRow = m_hubs.isEmpty() ? -1 : 0;
    getWirelessBand();
    m_windowTitle->setText(qm::localized("HTS_SID_HUB_WIRELESS_BAND"));
    m_window->setWindowTitle(m_windowTitle->text());
    m_save->setTitle(qm::localized("COM_SID_SAVE"));
    m_selectedRow = rowForBand(m_modeValue);
    setBandKnown(true);
    reloadHubList();
    reloadBandList();
}

// Rebuilds all rows from m_wirelessBandArray and m_selectedRow, so callers change m_selectedRow
// first and then call this.
void ZQHUBWirelessBand::reloadBandList()
{
    m_wirelessBandTable->clear();
    for (int k = 0; k < m_wirelessBandArray.size(); ++k) {
        auto *item = new QListWidgetItem(m_wirelessBandTable);
        item->setSizeHint(QSize(0, kRowHeight));
        auto *cell = new ZQSettingsEqListCell;
        cell->setObjectName(QString::fromLatin1(kWirelessBandCellIdentifier));
        cell->eqName()->setText(m_wirelessBandArray.at(k));
        // The margin of 18 + 12 = 30 starts the name where the mark ends, since the mark sits at x
        // 12 and is 18 wide.
        cell->eqName()->setContentsMargins(kBandMarkSize + 12, 0, 0, 0);
        QPushButton *mark = cell->eqButton();
        mark->setCheckable(true);
        mark->setChecked(k == m_selectedRow);
        mark->setFlat(true);
        mark->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
        mark->setIconSize(QSize(kBandMarkSize, kBandMarkSize));
        mark->setIcon(hubBandMark(k == m_selectedRow));
        // Centres the mark in the row: (40 - 18) / 2 = 11 from the top.
        mark->setGeometry(12, (kRowHeight - kBandMarkSize) / 2, kBandMarkSize, kBandMarkSize);
        // The mark only displays state. Mouse events pass it by, leaving clicks to the row's click
        // area.
        mark->setAttribute(Qt::WA_TransparentForMouseEvents);
        mark->show();
        cell->eqDeleteButton()->hide();
        QPushButton *click = cell->eqFakeButton();
        // The row number travels as text in a property and is parsed again in
        // setStringValueForEqListTextField.
        click->setProperty(ZQSettingsEqListCell::kIdentifierProperty, QString::number(k));
        connect(click, &QPushButton::clicked, this, [this, click] { setStringValueForEqListTextField(click); });
        m_wirelessBandTable->setItemWidget(item, cell);
    }
}

// Rebuilds the rows from m_hubs and m_hubSelectedRow. It changes neither the host nor the read
// cycle; tableViewSelectionDidChange does that.
void ZQHUBWirelessBand::reloadHubList()
{
    m_tableView->clear();
    for (int k = 0; k < m_hubs.size(); ++k) {
        auto *item = new QListWidgetItem(m_tableView);
        item->setSizeHint(QSize(0, kRowHeight));
        auto *cell = new ZQSettingsWindowDeviceCell;
        cell->setObjectName(QString::fromLatin1(kCellIdentifier));
        // Black with the blue name when chosen, (82, 82, 82) at 0.7 with a white name otherwise.
        cell->setSelected(k == m_hubSelectedRow);
        cell->speakerName()->setText(QStringLiteral("Hub: %1").arg(hubField(m_hubs.at(k), 1)));
        QPushButton *button = cell->speakerListFakeButton();
        button->setProperty(ZQSettingsWindowDeviceCell::kIdentifierProperty, QString::number(k));
        connect(button, &QPushButton::clicked, this, [this, button] {
            bool ok = false;
            const int row = button->property(ZQSettingsWindowDeviceCell::kIdentifierProperty).toString().toInt(&ok);
            if (ok)
                selectHubRow(row);
        });
        m_tableView->setItemWidget(item, cell);
        cell->speakerName()->startAnimation();
    }
}

// Null for a row the list doesn't have. The next reloadBandList clears the list, so the pointer
// must not be kept across it.
ZQSettingsEqListCell *ZQHUBWirelessBand::bandCell(int row) const
{
    QListWidgetItem *item = m_wirelessBandTable->item(row);
    return item ? qobject_cast<ZQSettingsEqListCell *>(m_wirelessBandTable->itemWidget(item)) : nullptr;
}

ZQSettingsWindowDeviceCell *ZQHUBWirelessBand::hubCell(int row) const
{
    QListWidgetItem *item = m_tableView->item(row);
    return item ? qobject_cast<ZQSettingsWindowDeviceCell *>(m_tableView->itemWidget(item)) : nullptr;
}

// Reads m_vantorHost as well as the flag, so a new host has to be stored before this is called.
void ZQHUBWirelessBand::setBandKnown(bool known)
{
    m_bandKnown = known;
    m_save->setEnabled(known && !m_vantorHost.isEmpty());
}

void ZQHUBWirelessBand::toast(const QString &text)
{
    ZQToastPopup::showToastPopupWithMessage(text, m_content);
}

// ---- actions

void ZQHUBWirelessBand::setStringValueForEqListTextField(QAbstractButton *sender)
{
    if (!sender)
        return;
    bool ok = false;
    const int row = sender->property(ZQSettingsEqListCell::kIdentifierProperty).toString().toInt(&ok);
    // A missing or non-numeric property leaves ok false, and the mark stays where it was.
    if (!ok || row < 0 || row >= m_wirelessBandArray.size())
        return;
    m_selectedRow = row;
    setBandKnown(true);
    reloadBandList();
}

void ZQHUBWirelessBand::save()
{
    // Repeats the conditions that enable the button, because save() is public and can be called
    // without it.
    if (m_vantorHost.isEmpty() || !m_bandKnown)
        return;
    QPointer<ZQHUBWirelessBand> self(this);
    sendVANTORWirelessBandModeCore(bandForRow(m_selectedRow), m_vantorHost, [self](const std::optional<ZQSocketError> &error) {
        if (!self)
            return;
        if (error) {
            self->toast(error->localizedDescription);
            return;
        }
        self->toast(qm::localized("HTS_SID_RECONNECTING_TO_HUB"));
        // Each save takes a new number, which replaces the earlier one. After two quick saves
        // numbered 1 and 2, the callback for 1 sees 2 and does nothing, so one read follows, timed
        // from the later save.
        const uint64_t pending = self->m_pendingRead = ++self->m_nextPendingRead;
        qm::mainQueue().after(self->m_environment.readAfterSave, [self, pending] {
            if (self && self->m_pendingRead == pending) {
                self->m_pendingRead = 0;
                self->getWirelessBand();
            }
        });
    });
}

void ZQHUBWirelessBand::columnChangeSelected()
{
    m_hubs = ZQSpeakerListDialogController::speakers().vantors();
    // Keeps the chosen index while it still fits. If row 3 was chosen and two hubs remain, the
    // choice falls back to row 0, and to -1 when none remain.
    if (m_hubSelectedRow >= m_hubs.size())
        m_hubSelectedRow = m_hubs.isEmpty() ? -1 : 0;
    reloadHubList();
}

void ZQHUBWirelessBand::selectHubRow(int row)
{
    if (row < 0 || row >= m_hubs.size())
        return;
    m_hubSelectedRow = row;
    reloadHubList();
    // Called after the index is stored, because it looks up the host through m_hubSelectedRow.
    tableViewSelectionDidChange();
}

void ZQHUBWirelessBand::tableViewSelectionDidChange()
{
    if (m_hubSelectedRow < 0 || m_hubSelectedRow >= m_hubs.size())
        return;
    const QString host = hubField(m_hubs.at(m_hubSelectedRow), 0);
    // Clicking the hub already chosen neither restarts its cycle nor disables Save.
    if (host == m_vantorHost)
        return;
    // Another hub: its own band is read, and Save waits for it (or for the user's mark).
    m_vantorHost = host;
    // Cancels the read scheduled by a save to the former hub; the new hub gets its own read below.
    m_pendingRead = 0;
    m_modeValue = 0;
    setBandKnown(false);
    getWirelessBand();
}

void ZQHUBWirelessBand::closeWindow()
{
    // m_window is a QPointer, so it turns null if the window was destroyed elsewhere. Closing
    // sends the event that makes eventFilter stop the reading.
    if (m_window)
        m_window->close();
}

bool ZQHUBWirelessBand::eventFilter(QObject *watched, QEvent *event)
{
    // The shell asks nothing before this window closes: reading ends with it.
    if (watched == m_window && event->type() == QEvent::Close)
        stopAll();
    // The event is only observed: it goes on to the base class, so the window still closes as
    // usual.
    return ZQShellComponent::eventFilter(watched, event);
}
