/*
 * Shows a speaker's network, and that of the TV belonging to it, as texts, signal icons and a
 * weak-signal warning. statusOfSpeaker() gathers the values from a speaker, and
 * fillWithNetworkStatus() writes those that are set, leaving the controls of unset ones as they
 * were. Because of such partial fills, the last step decides which lines to hide from what the
 * labels now hold, not from the status. The names of the icons last shown are kept for the same
 * purpose.
 */
#include "ui/speakers/ZQSettingsNetworkStatusCell.h"

#include "ui_ZQSettingsNetworkStatusCell.h"

#include "model/speaker/ZQSpeaker.h"
#include "platform/Resources.h"
#include "ui/platform/Fonts.h"
#include "ui/platform/Images.h"
#include "ui/widgets/ViewCategories.h"
#include "ui/widgets/ZQDimViewController.h"
#include "ui/widgets/ZQToastPopup.h"

#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>

#include <algorithm>

ZQSettingsNetworkStatusCell::ZQSettingsNetworkStatusCell(QWidget *parent)
    : QWidget(parent), m_ui(std::make_unique<Ui::ZQSettingsNetworkStatusCell>())
{
    m_ui->setupUi(this);
    setObjectName(kIdentifier);
    // Only these four labels get the 12-point font; the two TV labels keep the form's font but
    // share the colour set below.
    for (QLabel *label : {m_ui->apName, m_ui->spkVersion, m_ui->channelInfo, m_ui->micomVersion})
        label->setFont(qm::ui::regularGuiFont(12));
    // Dark texts on the settings window's light page.
    for (QLabel *label : {m_ui->apName, m_ui->spkVersion, m_ui->channelInfo, m_ui->micomVersion, m_ui->tvssid,
                          m_ui->tvChannelInfo})
        qm::ui::setTextColor(label, QColor(41, 41, 41));
    m_ui->warningButton->setIcon(QIcon(QPixmap::fromImage(qm::ui::imageNamed(QStringLiteral("icon_network_warning")))));
    // Rows with and without a warning start their names at one place.
    QSizePolicy keepRoom = m_ui->warningButton->sizePolicy();
    // sizePolicy() returns a copy, so the change takes effect only when it is set back on the
    // button.
    keepRoom.setRetainSizeWhenHidden(true);
    m_ui->warningButton->setSizePolicy(keepRoom);
    // Stays hidden until a fill brings a wireless signal level of 1 or less.
    m_ui->warningButton->hide();
    connect(m_ui->warningButton, &QPushButton::clicked, this, [this] { warningButtonClicked(); });
}

ZQSettingsNetworkStatusCell::~ZQSettingsNetworkStatusCell() = default;

ZQSettingsNetworkStatus ZQSettingsNetworkStatusCell::statusOfSpeaker(const ZQSpeaker &speaker)
{
    ZQSettingsNetworkStatus status;
    // Name, network and channel are set even when empty, so filling from a speaker clears old
    // texts.
    status.name = speaker.name();
    status.ssid = speaker.ssid();
    status.channel = speaker.channel();
    status.connectionType = speaker.connectionType();
    // A speaker that has not reported its network has no level yet (its stored 0 is no reading).
    if (!speaker.connectionType().isEmpty() || !speaker.ssid().isEmpty())
        status.signalLevel = speaker.rssiValue();
    status.tvSsid = speaker.wifissid();
    status.tvChannel = speaker.wifichannel();
    status.tvSignalLevel = speaker.wifirssiValue();
    return status;
}

QString ZQSettingsNetworkStatusCell::signalImageName(qint64 level)
{
    // Levels 1 to 4 have an image each. Anything below 1 gives an empty name, meaning no image,
    // and higher levels use the fourth: 7 gives "initial_setup_ic_wifi_4".
    if (level < 1)
        return {};
    return QStringLiteral("initial_setup_ic_wifi_%1").arg(std::min<qint64>(level, 4));
}

void ZQSettingsNetworkStatusCell::setIcon(QLabel *icon, QString &shown, const QString &name)
{
    // The reference is to the member that belongs to this icon, so one helper serves both icons
    // and records what each shows.
    shown = name;
    icon->setPixmap(QPixmap::fromImage(qm::ui::imageNamed(name)));
}

void ZQSettingsNetworkStatusCell::fillWithNetworkStatus(const ZQSettingsNetworkStatus &status)
{
    if (status.name)
        m_ui->apName->setText(*status.name);
    if (status.channel)
        m_ui->channelInfo->setText(*status.channel);
    if (status.tvSsid)
        m_ui->tvssid->setText(*status.tvSsid);
    if (status.tvChannel)
        m_ui->tvChannelInfo->setText(*status.tvChannel);

    // A wired speaker shows a fixed caption in place of the network name, and its signal level is
    // ignored. The warning is hidden explicitly because an earlier wireless fill may have left it
    // showing. A status with no connection type goes to the other branch.
    if (status.connectionType && *status.connectionType == kWiredConnectionType) {
        m_ui->spkVersion->setText(qm::localized("COM_SID_WIRED"));
        setIcon(m_ui->networkIcon, m_networkIconName, QStringLiteral("initial_setup_ic_Ethernet connection"));
        m_ui->warningButton->hide();
    } else {
        if (status.ssid)
            m_ui->spkVersion->setText(*status.ssid);
        if (status.signalLevel) {
            const QString image = signalImageName(*status.signalLevel);
            // Level 0 has no image, so the previous icon stays while the warning appears. Level 1
            // shows its own image and the warning; level 2 shows its image and hides the warning.
            if (!image.isEmpty())
                setIcon(m_ui->networkIcon, m_networkIconName, image);
            m_ui->warningButton->setVisible(*status.signalLevel <= 1);
        }
    }
    // Handled outside the branch above, so the TV's icon is updated for wired speakers too. It has
    // no warning.
    if (status.tvSignalLevel) {
        const QString image = signalImageName(*status.tvSignalLevel);
        if (!image.isEmpty())
            setIcon(m_ui->tvNetworkIcon, m_tvNetworkIconName, image);
    }
    // An empty line takes no room: a name alone stands beside its icon, not above it.
    for (QLabel *line : {m_ui->spkVersion, m_ui->micomVersion, m_ui->tvssid, m_ui->tvChannelInfo})
        line->setHidden(line->text().isEmpty());
    // The TV icon goes only when it has never been given an image and there is no TV network name
    // either.
    m_ui->tvNetworkIcon->setHidden(m_tvNetworkIconName.isEmpty() && m_ui->tvssid->text().isEmpty());
}

void ZQSettingsNetworkStatusCell::warningButtonClicked()
{
    // Placed over the main content view, not inside the row.
    ZQToastPopup::showToastPopupWithMessage(qm::localized("HTS_SID_CURRENT_NETWORK_SIGNAL_WEEK"),
                                            ZQMiniPopupController::mainContentView());
}

QLabel *ZQSettingsNetworkStatusCell::apName() const { return m_ui->apName; }
QLabel *ZQSettingsNetworkStatusCell::spkVersion() const { return m_ui->spkVersion; }
QLabel *ZQSettingsNetworkStatusCell::channelInfo() const { return m_ui->channelInfo; }
QLabel *ZQSettingsNetworkStatusCell::micomVersion() const { return m_ui->micomVersion; }
QLabel *ZQSettingsNetworkStatusCell::networkIcon() const { return m_ui->networkIcon; }
QPushButton *ZQSettingsNetworkStatusCell::warningButton() const { return m_ui->warningButton; }
QLabel *ZQSettingsNetworkStatusCell::tvssid() const { return m_ui->tvssid; }
QLabel *ZQSettingsNetworkStatusCell::tvChannelInfo() const { return m_ui->tvChannelInfo; }
QLabel *ZQSettingsNetworkStatusCell::tvNetworkIcon() const { return m_ui->tvNetworkIcon; }
