/*
 * Shows the inputs that a provider returns as a grid of tiles and turns a double click on one into
 * a request to the speaker or a notification. loadContent fetches the inputs, compares each with
 * the selected speaker's current one and builds new tiles. A tile passes its double click back to
 * the controller, which compares function modes to decide what to do. The controller's
 * m_sourceArray holds the inputs strongly while the tiles hold them weakly, and the selected
 * speaker is looked up again for each action.
 */
#include "ui/shell/ZQOtherMusicSourcesController.h"

#include "model/ZQRequestConstants.h"
#include "model/ZQSpeakerLink.h"
#include "model/registry/ZQSpeakersManager.h"
#include "model/sources/ZQOtherSourcesListManager.h"
#include "model/speaker/ZQSpeaker.h"
#include "model/speaker/ZQSpeakerSource.h"
#include "platform/NotificationCenter.h"
#include "platform/Resources.h"
#include "ui/platform/Color.h"
#include "ui/platform/Images.h"
#include "ui/widgets/ZQLoaderView.h"
#include "ui/widgets/ZQScrollingTextView.h"

#include <QLabel>
#include <QListWidget>
#include <QPixmap>
#include <QVBoxLayout>

namespace {

// Used both for the tile's fixed size and for its list item's size hint; the two must agree or
// tiles would overlap or leave gaps.
constexpr int kTileWidth = 180;
constexpr int kTileHeight = 200;

template<class T>
bool is(const std::shared_ptr<ZQSpeakerSource> &source)
{
    // Also true for classes derived from T; a null source gives false.
    return std::dynamic_pointer_cast<T>(source) != nullptr;
}

bool sameKind(const std::shared_ptr<ZQSpeakerSource> &a, const std::shared_ptr<ZQSpeakerSource> &b)
{
    // Compares the exact run-time classes, so a derived input does not match its base class,
    // unlike is<T>. Two nulls are not the same kind.
    return a && b && typeid(*a) == typeid(*b);
}

} // namespace

// ---- tile

ZQOtherSourcesCollectionItem::ZQOtherSourcesCollectionItem(ZQOtherMusicSourcesController *owner, QWidget *parent)
    : ZQCustomColorView(parent), m_owner(owner)
{
    setObjectName(QStringLiteral("ZQOtherSourcesCollectionItem"));
    setBackgroundColor(qm::ui::darkListColor());
    setFixedSize(kTileWidth, kTileHeight);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(10, 10, 10, 10);
    column->setSpacing(6);
    m_deviceImage = new QLabel;
    m_deviceImage->setObjectName(QStringLiteral("deviceImageView"));
    m_deviceImage->setFixedSize(120, 120);
    // Stretches the picture to the full 120 by 120 square without keeping its proportions, so a
    // non-square image is distorted.
    m_deviceImage->setScaledContents(true);
    column->addWidget(m_deviceImage, 0, Qt::AlignHCenter);
    m_deviceName = new ZQScrollingTextView;
    m_deviceName->setObjectName(QStringLiteral("deviceNameTextView"));
    m_deviceName->setTextColor(QColor(255, 255, 255));
    m_deviceName->setFixedHeight(20);
    column->addWidget(m_deviceName);
    m_deviceStatus = new ZQScrollingTextView;
    m_deviceStatus->setObjectName(QStringLiteral("deviceStatusTextView"));
    m_deviceStatus->setTextColor(qm::ui::rgb255(255, 255, 255, 0.7));
    m_deviceStatus->setFixedHeight(18);
    column->addWidget(m_deviceStatus);
}

// Works in stages where a later one overrides an earlier one: the default is ready, then the
// current input may change it, then the tile's own kind has the last word. For example, with a
// named Bluetooth device as current, the Bluetooth tile reads connected and a TV tile stays ready,
// while an HDMI tile is blank in either case.
QString ZQOtherSourcesCollectionItem::statusFor(const std::shared_ptr<ZQSpeakerSource> &source,
                                                const std::shared_ptr<ZQSpeakerSource> &current)
{
    const QString ready = qm::localized("COM_SNDFILEDLG_READY");
    const QString connected = qm::localized("COM_SID_CONNECTED");
    QString status = ready;
    // Only the tile of the same kind as the current input is affected. A current Wi-Fi input is
    // left out, so the Wi-Fi tile keeps the ready text even while it is in use.
    if (current && !is<ZQWifiSpeakerSource>(current) && sameKind(current, source)) {
        const bool hasDevice = !current->deviceName().isEmpty();
        if (hasDevice)
            status = connected; // connected or not, a known device reads as connected
        else if (current->connectionStatus() != 1)
            status = is<ZQTvSpeakerSource>(source) || is<ZQBluetoothSpeakerSource>(source) || is<ZQAVSpeakerSource>(source)
                         ? ready
                         : QString();
    }
    // These inputs show no status, whatever the stage above chose.
    if (is<ZQHdmiSpeakerSource>(source) || is<ZQDinSpeakerSource>(source) || is<ZQAuxSpeakerSource>(source)
        || is<ZQUsbSpeakerSource>(source) || is<ZQCoaxialSpeakerSource>(source))
        status.clear();
    // Being last, this makes an AV tile read connected even when another input is current or there
    // is none.
    if (is<ZQAVSpeakerSource>(source))
        status = connected;
    return status;
}

void ZQOtherSourcesCollectionItem::setRepresentedObject(const std::shared_ptr<ZQSpeakerSource> &source,
                                                        const std::shared_ptr<ZQSpeakerSource> &current)
{
    // Held weakly, so speakerSource() can return null once the controller has replaced its list;
    // callers must check it.
    m_speakerSource = source;
    if (!source) {
        m_nameText = QStringLiteral("no Device Name");
        m_statusText = QStringLiteral("no Device Status");
        m_imageName.clear();
    } else {
        m_nameText = source->title();
        m_statusText = statusFor(source, current);
        m_imageName = source->bigImageName().isEmpty() ? QStringLiteral("icon_s_devices_tv") : source->bigImageName();
    }
    m_deviceName->setText(m_nameText);
    m_deviceStatus->setText(m_statusText);
    // With no image name an empty pixmap is set, which clears a picture left from an earlier
    // input.
    m_deviceImage->setPixmap(m_imageName.isEmpty() ? QPixmap() : QPixmap::fromImage(qm::ui::imageNamed(m_imageName)));
}

void ZQOtherSourcesCollectionItem::doubleClick()
{
    if (m_owner)
        m_owner->didDoubleClickOtherSourceItem(this);
}

void ZQOtherSourcesCollectionItem::mouseDoubleClickEvent(QMouseEvent *event)
{
    ZQCustomColorView::mouseDoubleClickEvent(event);
    doubleClick();
}

// ---- grid

ZQOtherMusicSourcesController::ZQOtherMusicSourcesController(SourcesProvider provider, QObject *parent)
    : ZQShellComponent(parent), m_provider(std::move(provider))
{
    if (!m_provider)
        m_provider = [] { return ZQOtherSourcesListManager::sharedInstance().getSpeakerOtherSources(); };
    auto *view = new ZQCustomColorView;
    view->setObjectName(QStringLiteral("ZQOtherMusicSourcesController"));
    view->setBackgroundColor(qm::ui::rgb255(33, 34, 35));
    auto *layout = new QVBoxLayout(view);
    layout->setContentsMargins(20, 20, 20, 20);
    m_collectionView = new QListWidget;
    m_collectionView->setObjectName(QStringLiteral("collectionView"));
    m_collectionView->setViewMode(QListView::IconMode);
    m_collectionView->setResizeMode(QListView::Adjust);
    m_collectionView->setMovement(QListView::Static);
    m_collectionView->setSpacing(10);
    m_collectionView->setFrameShape(QFrame::NoFrame);
    // The list itself selects nothing; double clicks are caught by the tile widgets, not by the
    // list's own signals.
    m_collectionView->setSelectionMode(QAbstractItemView::NoSelection);
    m_collectionView->setStyleSheet(QStringLiteral("QListWidget { background: rgb(33, 34, 35); }"));
    layout->addWidget(m_collectionView);
    setView(view);
}

std::shared_ptr<ZQSpeaker> ZQOtherMusicSourcesController::selectedSpeaker() const
{
    // Prefers the installed directory when it is a ZQSpeakersManager. If none is installed, or it
    // is of another class, the cast gives null and the process-wide manager is used.
    if (auto *installed = dynamic_cast<ZQSpeakersManager *>(ZQSpeakerDirectory::shared()))
        return installed->selectedZQSpeaker();
    return ZQSpeakersManager::sharedInstance().selectedZQSpeaker();
}

QWidget *ZQOtherMusicSourcesController::responderView() const
{
    return m_collectionView;
}

void ZQOtherMusicSourcesController::loadContent()
{
    // Takes down the overlay that a double click puts on this same view while the speaker is asked
    // to switch.
    ZQLoaderView::removeLoaderFromView(view());
    m_sourceArray.clear();
    m_sourceArray = m_provider();
    const auto speaker = selectedSpeaker();
    // With no speaker selected the current input is null; the tiles are still built, with the
    // statuses they have when nothing is current.
    const auto current = speaker ? speaker->connectionSource() : nullptr;
    // Also disposes of the old tile widgets, so pointers obtained earlier from tiles() must not be
    // kept across a reload.
    m_collectionView->clear();
    for (const auto &source : m_sourceArray) {
        // Constructing the item with the list as parent appends it, so the tiles follow the
        // provider's order. setItemWidget below then hands the tile to the list.
        auto *item = new QListWidgetItem(m_collectionView);
        item->setSizeHint(QSize(kTileWidth, kTileHeight));
        auto *tile = new ZQOtherSourcesCollectionItem(this);
        tile->setRepresentedObject(source, current);
        m_collectionView->setItemWidget(item, tile);
    }
}

QList<ZQOtherSourcesCollectionItem *> ZQOtherMusicSourcesController::tiles() const
{
    QList<ZQOtherSourcesCollectionItem *> out;
    for (int i = 0; i < m_collectionView->count(); ++i)
        if (auto *tile = qobject_cast<ZQOtherSourcesCollectionItem *>(m_collectionView->itemWidget(m_collectionView->item(i))))
            out.append(tile);
    return out;
}

void ZQOtherMusicSourcesController::didDoubleClickOtherSourceItem(ZQOtherSourcesCollectionItem *item)
{
    const auto speaker = selectedSpeaker();
    const auto source = item ? item->speakerSource() : nullptr;
    if (!speaker || !source)
        return;
    const auto current = speaker->connectionSource();
    const QString currentMode = current ? current->functionMode() : QString();
    auto &center = qm::NotificationCenter::defaultCenter();
    // A speaker without a current input has an empty mode, so a tile with any non-empty mode
    // counts as a switch. For equal modes the code goes on to check whether the input is an AV
    // device.
    if (currentMode != source->functionMode()) {
        ZQLoaderView::showLoaderOnView(view(), ZQLoaderViewController::kDefaultRequestTimeout);
        changeSpeakerOtherSource(source);
        return;
    }
    // An equal mode does not tell which AV device is playing, so AV inputs are also compared by
    // device IP. For other kinds the mode is enough: the input's screen is announced and no
    // request is sent.
    const auto currentAV = std::dynamic_pointer_cast<ZQAVSpeakerSource>(current);
    if (!currentAV) {
        center.post(kShowOtherMusicInnerScreenForSelectedSource, speakerObject(speaker));
        return;
    }
    const auto tileAV = std::dynamic_pointer_cast<ZQAVSpeakerSource>(source);
    if (tileAV && currentAV->deviceIP() == tileAV->deviceIP())
        center.post(kShowOtherMusicInnerScreenForSelectedSource, speakerObject(speaker));
    ZQLoaderView::showLoaderOnView(view(), ZQLoaderViewController::kDefaultRequestTimeout);
    changeSpeakerOtherSource(source);
}

void ZQOtherMusicSourcesController::changeSpeakerOtherSource(const std::shared_ptr<ZQSpeakerSource> &source)
{
    // Checked here as well because this method is public and can be called without a double click.
    const auto speaker = selectedSpeaker();
    if (!speaker || !source)
        return;
    // An AV input is handed over as an object, since its mode alone does not name the device.
    // Other inputs are sent as a set-function action with the mode as its single parameter.
    if (source->functionMode() == QLatin1String(kZQAVFunctionMode))
        speaker->setAVSource(std::dynamic_pointer_cast<ZQAVSpeakerSource>(source));
    else
        speaker->performActionWithTemplateAndParams(kUICSetFunc, {source->functionMode()});
}
