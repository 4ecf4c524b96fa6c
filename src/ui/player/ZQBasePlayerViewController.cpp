/*
 * Builds the now-playing view in code, fills it from one music item at a time and passes the
 * user's volume and mute changes on after a delay. The base setup() must run before anything is
 * shown, since the outlets are null until then. Model data comes in through setCurrentMusicItem()
 * and the two update methods, which also end there when given an item. User input takes the
 * opposite way: a click or slider move starts a timed block, which reads the control's state when
 * it fires. Volume then goes to the delegate, mute straight to the speakers.
 */
#include "ui/player/ZQBasePlayerViewController.h"

#include "ui/library/ZQUICPlaybackMenuManager.h"
#include "model/ZQRequestConstants.h"
#include "model/cache/ZQCache.h"
#include "model/content/ZQMusicItem.h"
#include "model/registry/ZQMixedSpeakerListItem.h"
#include "model/registry/ZQSpeakersManager.h"
#include "model/sources/ZQLocalSourceLink.h"
#include "model/sources/ZQSource.h"
#include "model/speaker/ZQSpeaker.h"
#include "model/speaker/ZQSpeakerGroup.h"
#include "model/speaker/ZQSpeakerVolume.h"
#include "platform/Dispatch.h"
#include "platform/Log.h"
#include "platform/Resources.h"
#include "ui/platform/DragTypes.h"
#include "ui/platform/Fonts.h"
#include "ui/platform/Images.h"
#include "ui/widgets/ZQBlurredView.h"
#include "ui/widgets/ZQCustomColorView.h"
#include "ui/widgets/ZQImageView.h"
#include "ui/widgets/ZQLoaderView.h"
#include "ui/widgets/ZQScrollingTextView.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEvent>
#include <QMimeData>
#include <QLabel>
#include <QPushButton>
#include <QUrl>

// Incremented before use, so the first number handed out is 1 and 0 stays free to mean that
// nothing is pending. Volume and mute sends of all players draw from this one counter, so two
// scheduled blocks do not share a number unless it wraps.
quint64 ZQBasePlayerViewController::s_generation = 0;

namespace {

// Written wherever a named image is put on a label or the play button, read back by imageNameOf(),
// and emptied when downloaded artwork replaces the named image.
const char kImageNameProperty[] = "imageName";

std::shared_ptr<ZQSpeaker> selectedSpeaker()
{
    return ZQUICPlaybackMenuManager::speakersManager().selectedZQSpeaker();
}

QIcon iconNamed(const QString &name)
{
    return QIcon(QPixmap::fromImage(qm::ui::imageNamed(name)));
}

} // namespace

ZQPlayerRootView::ZQPlayerRootView(QWidget *parent) : ZQCustomColorView(parent) {}

void ZQPlayerRootView::setDropHandler(DropHandler handler)
{
    m_dropHandler = std::move(handler);
    // An empty handler turns drops off again, so the root view takes them exactly while it has
    // someone to pass them to.
    setAcceptDrops(bool(m_dropHandler));
}

void ZQPlayerRootView::dragEnterEvent(QDragEnterEvent *event)
{
    // Only music items dragged from inside the process.
    if (m_dropHandler && qm::ui::acceptsDropFromInside(event->source(), event->mimeData(), qm::ui::generalDragMimeType())
        && (event->possibleActions() & Qt::CopyAction)) {
        // The action is set before accepting, so the drag becomes a copy even when the source
        // proposes a move; otherwise the source might remove the item it gave away.
        event->setDropAction(Qt::CopyAction);
        event->accept();
        return;
    }
    event->ignore();
}

void ZQPlayerRootView::dragMoveEvent(QDragMoveEvent *event)
{
    // The copy action is not checked again here: Qt sends moves only to a widget that accepted the
    // enter event, where it was tested.
    if (m_dropHandler && qm::ui::acceptsDropFromInside(event->source(), event->mimeData(), qm::ui::generalDragMimeType())) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
        return;
    }
    event->ignore();
}

void ZQPlayerRootView::dropEvent(QDropEvent *event)
{
    // The handler comes last in the condition, so it runs only for a drop of the right kind. When
    // it answers false the drop is ignored, and the drag's source learns that nothing was taken.
    if (m_dropHandler && qm::ui::acceptsDropFromInside(event->source(), event->mimeData(), qm::ui::generalDragMimeType())
        && m_dropHandler(event->mimeData(), event->source())) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
        return;
    }
    event->ignore();
}

ZQBasePlayerViewController::ZQBasePlayerViewController() = default;

ZQBasePlayerViewController::~ZQBasePlayerViewController()
{
    // Pending sends are dropped: their blocks find another generation.
    m_volumeGeneration = 0;
    m_muteGeneration = 0;
}

void ZQBasePlayerViewController::setup()
{
    // A second call would build another set of widgets and leave the outlet pointers on the new
    // one, so setup runs only once.
    if (m_setUp)
        return;
    m_setUp = true;
    auto *rootView = new ZQPlayerRootView;
    rootView->setObjectName(className().isEmpty() ? QStringLiteral("ZQBasePlayerViewController") : className());
    rootView->setBackgroundColor(QColor(33, 34, 35));
    // This resize comes before the event filter is installed and so causes no layout by itself;
    // the explicit layoutView() at the end does the first one, once the widgets exist.
    rootView->resize(1200, kPlayerHeight);
    rootView->setMinimumHeight(kPlayerHeight);
    rootView->installEventFilter(this);
    // The root becomes view() before the hooks run, so that overrides of buildView() and
    // loadView() can already use view() and rootView().
    setView(rootView);
    buildView(rootView);
    loadView();
    layoutView(rootView->size());
}

bool ZQBasePlayerViewController::eventFilter(QObject *watched, QEvent *event)
{
    // Qt has already stored the new geometry when it delivers a resize event, so view()->size() is
    // the size to lay out for. The event is still handed to the base and to the root view itself.
    if (watched == view() && event->type() == QEvent::Resize)
        layoutView(view()->size());
    return ZQShellComponent::eventFilter(watched, event);
}

QString ZQBasePlayerViewController::imageNameOf(const QWidget *view)
{
    return view ? view->property(kImageNameProperty).toString() : QString();
}

void ZQBasePlayerViewController::setImageNamed(QLabel *view, const QString &name, bool stretched)
{
    if (!view)
        return;
    view->setProperty(kImageNameProperty, name);
    // Scaling can only be switched on here: with stretched false, a label that already scales its
    // contents goes on doing so.
    view->setScaledContents(stretched || view->hasScaledContents());
    view->setPixmap(QPixmap::fromImage(qm::ui::imageNamed(name)));
}

// Siblings made later lie on top of earlier ones, so the order of creation is the stacking order:
// artwork at the bottom, then the blur, the background and the controls. Moving a widget within
// this method can hide it or let another one take its clicks.
void ZQBasePlayerViewController::buildView(QWidget *rootView)
{
    m_playerImage = new QLabel(rootView);
    m_playerImage->setObjectName(QStringLiteral("playerImage"));
    m_playerImage->setScaledContents(true);
    m_blurview = new ZQBlurredView(rootView);
    m_blurview->setObjectName(QStringLiteral("blurview"));
    m_backgroundImageView = new ZQThreePartImageView(rootView);
    m_backgroundImageView->setObjectName(QStringLiteral("backgroundImageView"));
    m_albumThumbnail = new ZQAlbumArtView(rootView);
    m_albumThumbnail->setObjectName(QStringLiteral("albumThumbnail"));
    m_albumThumbnail->setScaledContents(true);
    m_otherSourceThumbnail = new ZQAlbumArtView(rootView);
    m_otherSourceThumbnail->setObjectName(QStringLiteral("otherSourceThumbnail"));
    m_otherSourceThumbnail->setScaledContents(true);
    m_foveateMiddleView = new ZQThreePartImageView(rootView);
    m_foveateMiddleView->setObjectName(QStringLiteral("foveateMiddleView"));
    m_serviceImage = new QLabel(rootView);
    m_serviceImage->setObjectName(QStringLiteral("serviceImage"));
    m_serviceImage->setScaledContents(true);
    m_serviceTitle = new QLabel(rootView);
    m_serviceTitle->setObjectName(QStringLiteral("serviceTitle"));
    // The text is a service name taken from the item; as plain text, any markup characters in it
    // are shown rather than interpreted.
    m_serviceTitle->setTextFormat(Qt::PlainText);
    m_sourcename = new ZQScrollingTextView(rootView);
    m_sourcename->setObjectName(QStringLiteral("sourcename"));
    m_songsTitle = new ZQScrollingTextView(rootView);
    m_songsTitle->setObjectName(QStringLiteral("songsTitle"));
    m_artist = new ZQScrollingTextView(rootView);
    m_artist->setObjectName(QStringLiteral("artist"));
    m_playPauseBtn = new QPushButton(rootView);
    m_playPauseBtn->setObjectName(QStringLiteral("playPauseBtn"));
    m_playPauseBtn->setFlat(true);
    m_progressPlaceholderView = new ZQCustomColorView(rootView);
    m_progressPlaceholderView->setObjectName(QStringLiteral("progressPlaceholderView"));
    // Under the button it stands in for, so that the button takes the clicks while it shows.
    m_progressPlaceholderView->stackUnder(m_playPauseBtn);
    m_trackedVolumeView = new QWidget(rootView);
    m_trackedVolumeView->setObjectName(QStringLiteral("trackedVolumeView"));
    m_trackedVolumeView->hide();
    // Made before the slider so that it lies behind it; layoutView() gives both the same geometry.
    m_volumeView = new ZQThreePartImageView(rootView);
    m_volumeView->setObjectName(QStringLiteral("volumeView"));
    m_muteBtn = new ZQTrackedButton(rootView);
    m_muteBtn->setObjectName(QStringLiteral("muteBtn"));
    // A checkable button changes its state before it emits clicked, so sendMute() can read the
    // wanted mute state from the button itself.
    m_muteBtn->setCheckable(true);
    m_muteBtn->setFlat(true);
    m_volumeControl = new ZQCustomSlider(rootView);
    m_volumeControl->setObjectName(QStringLiteral("volumeControl"));

    connect(m_muteBtn, &QPushButton::clicked, this, [this] { muteBtnAction(); });
    connect(m_volumeControl, &ZQCustomSlider::action, this, [this] { changeVolumeAction(); });
    // playPauseBtnAction() is virtual and does nothing here, so a click has an effect only in a
    // subclass that overrides it.
    connect(m_playPauseBtn, &QPushButton::clicked, this, [this] { playPauseBtnAction(); });
}

void ZQBasePlayerViewController::loadView()
{
    using namespace qm::ui;
    m_otherSourceThumbnail->hide();
    m_albumThumbnail->setIsMiniPlayerImage(true);
    m_progressPlaceholderView->setBackgroundColor(Qt::transparent);

    // These are the images of the horizontal slider. They are set for every mode first, and the
    // vertical modes below replace them.
    m_volumeControl->setSliderImageSelected(imageNamed(QStringLiteral("progressbar_sel_02_m")));
    m_volumeControl->setSliderImageLeft(imageNamed(QStringLiteral("progressbar_sel_02_l")));
    m_volumeControl->setSliderImage(imageNamed(QStringLiteral("progressbar_bg_02_m")));
    m_volumeControl->setSliderImageRight(imageNamed(QStringLiteral("progressbar_bg_02_r")));
    m_volumeControl->setKnobImage(imageNamed(QStringLiteral("volume_progress_wheel")));
    m_volumeControl->setIsvolumeslider(true);
    m_volumeControl->setTipEnabled(false);

    const QColor white(Qt::white);
    // Mode 0 gets the bar background and white text lines, modes 1 and 3 the vertical volume bar.
    // Any other mode keeps the horizontal slider and the text colour the lines were made with.
    if (m_playerMode == 0) {
        const QImage bar = imageNamed(QStringLiteral("status_bg"));
        m_backgroundImageView->setStartCap(bar);
        m_backgroundImageView->setCenterFill(bar);
        m_backgroundImageView->setEndCap(bar);
        for (ZQScrollingTextView *line : {m_artist, m_songsTitle, m_sourcename})
            line->setTextColor(white);
        m_foveateMiddleView->setStartCap(imageNamed(QStringLiteral("player_bg_song_l")));
        m_foveateMiddleView->setCenterFill(imageNamed(QStringLiteral("player_bg_song_m")));
        m_foveateMiddleView->setEndCap(imageNamed(QStringLiteral("player_bg_song_r")));
        m_foveateMiddleView->setVertical(false);
    } else if (m_playerMode == 1 || m_playerMode == 3) {
        m_volumeView->setStartCap(imageNamed(QStringLiteral("volume_bg_t")));
        m_volumeView->setCenterFill(imageNamed(QStringLiteral("volume_bg_c")));
        m_volumeView->setEndCap(imageNamed(QStringLiteral("volume_bg_b")));
        m_volumeView->setVertical(true);
        m_volumeControl->setOrientation(Qt::Vertical);
        m_volumeControl->setSliderImageSelected(imageNamed(QStringLiteral("progressbar_sel_03_c")));
        m_volumeControl->setSliderImageBottom(imageNamed(QStringLiteral("progressbar_sel_03_b")));
        m_volumeControl->setSliderImage(imageNamed(QStringLiteral("progressbar_bg_03_c")));
        m_volumeControl->setSliderImageTop(imageNamed(QStringLiteral("progressbar_bg_03_t")));
        // The horizontal end images set above are cleared, because the vertical bar has a top and
        // a bottom piece instead.
        m_volumeControl->setSliderImageLeft(QImage());
        m_volumeControl->setSliderImageRight(QImage());
        m_volumeControl->setKnobImage(imageNamed(QStringLiteral("bar_control_04_nor")));
    }
    const QFont font = regularGuiFont(12);
    for (ZQScrollingTextView *line : {m_sourcename, m_songsTitle, m_artist}) {
        line->setTextFont(font);
        line->setContentHorizontalAlignment(0);
        line->setContentVerticalAlignment(2);
    }
    m_serviceTitle->setFont(font);
    QPalette palette = m_serviceTitle->palette();
    palette.setColor(QPalette::WindowText, white);
    m_serviceTitle->setPalette(palette);
    // Both pictures live in one icon, keyed by the checked state, so setChecked() alone switches
    // between the volume and the mute image.
    QIcon mute;
    mute.addPixmap(QPixmap::fromImage(imageNamed(QStringLiteral("status_ic_volume"))), QIcon::Normal, QIcon::Off);
    mute.addPixmap(QPixmap::fromImage(imageNamed(QStringLiteral("status_ic_mute"))), QIcon::Normal, QIcon::On);
    m_muteBtn->setIcon(mute);
    // This is a virtual call, so an override runs already during loading and must not rely on an
    // item having been set.
    setPlayPauseBtnImageForState(PlayImage);
    // Filters are drawn here on every platform, so the backdrop is always set up.
    m_blurview->setBlurRadius(8);
    m_blurview->setSaturationFactor(2);
}

// The left part is placed from the height and the volume part from the right edge. For 1200 by 96
// the artwork is 80 by 80 at (8, 8), the song panel spans x 96 to 386, the play button starts at
// 96 + 300 + 44 = 440, the mute button at 994 and the slider at 1028. A change of width therefore
// moves only the volume part and stretches the backgrounds.
void ZQBasePlayerViewController::layoutView(const QSize &size)
{
    const int w = size.width();
    const int h = size.height();
    m_playerImage->setGeometry(0, 0, w, h);
    m_blurview->setGeometry(0, 0, w, h);
    m_backgroundImageView->setGeometry(0, 0, w, h);
    m_albumThumbnail->setGeometry(8, 8, h - 16, h - 16);
    m_otherSourceThumbnail->setGeometry(8, 8, h - 16, h - 16);
    m_foveateMiddleView->setGeometry(h, 6, 290, h - 12);
    m_serviceImage->setGeometry(h + 8, 10, 18, 18);
    m_serviceTitle->setGeometry(h + 30, 10, 250, 18);
    m_sourcename->setGeometry(h + 8, 30, 270, 18);
    m_songsTitle->setGeometry(h + 8, 50, 270, 18);
    m_artist->setGeometry(h + 8, 70, 270, 18);
    const int playX = h + 300;
    m_playPauseBtn->setGeometry(playX + 44, 40, 44, 44);
    m_progressPlaceholderView->setGeometry(m_playPauseBtn->geometry());
    m_playPauseBtn->setIconSize(QSize(40, 40));
    m_muteBtn->setGeometry(w - 206, 48, 28, 28);
    m_muteBtn->setIconSize(QSize(24, 24));
    m_volumeControl->setGeometry(w - 172, 52, 160, 21);
    m_trackedVolumeView->setGeometry(w - 214, 40, 210, 44);
    m_volumeView->setGeometry(m_volumeControl->geometry());
    // A hidden block view is skipped, since resizeBlockViewAndAddItAsSubview() computes its frame
    // anew each time it is shown.
    if (m_blockView && m_blockView->isVisible())
        m_blockView->setGeometry(blockViewFrame());
}

// ---- items

void ZQBasePlayerViewController::setCurrentMusicItem(const std::shared_ptr<ZQMusicItem> &item)
{
    // A null item leaves everything as it is; it does not clear the player. Before setup() the
    // outlets used below do not exist.
    if (!item || !m_setUp)
        return;
    const QString service = item->cpname();
    const auto speaker = selectedSpeaker();
    if (m_serviceImage) {
        // The generic icon is set first and replaced only if the selected speaker lists a source
        // of exactly this name, so an unlisted service, or no selected speaker, shows the generic
        // one.
        setImageNamed(m_serviceImage, imageNameForService(QStringLiteral("pc")), true);
        if (speaker && speaker->cpmSources()) {
            for (const auto &source : speaker->cpmSources()->allSources()) {
                if (source && source->name() == service) {
                    setImageNamed(m_serviceImage, imageNameForService(service), true);
                    break;
                }
            }
        }
    }
    const QString localName = qm::localized("PC_APP_PENDING_STRING12");
    if (service == ZQSourceIDMyMac) {
        m_sourcename->setText(localName);
        m_serviceTitle->setText(localName);
    } else if (!service.isEmpty()) {
        // The title line takes the raw name while the source line may take a friendlier one:
        // "Amazon" gives "Amazon" above and "Amazon Music" below. The local source shows the
        // localized name in both, and an empty service name changes neither.
        m_serviceTitle->setText(service);
        if (m_sourcename->text() != service) {
            const auto local = ZQLocalSourceLink::localSource();
            if (local && local->name() == service) {
                m_sourcename->setText(localName);
                m_serviceTitle->setText(localName);
            } else if (service == QLatin1String("Tidal HiFi")) {
                m_sourcename->setText(QStringLiteral("TIDAL"));
            } else if (service == QLatin1String("Amazon")) {
                m_sourcename->setText(QStringLiteral("Amazon Music"));
            } else {
                m_sourcename->setText(service);
            }
        }
    }
    // An empty title or artist keeps the text already shown, and an unchanged one is not set
    // again.
    if (!item->title().isEmpty() && item->title() != m_songsTitle->text())
        m_songsTitle->setText(item->title());
    if (!item->artist().isEmpty() && item->artist() != m_artist->text())
        m_artist->setText(item->artist());

    if (!item->albumThumbnailResource().isEmpty()) {
        // The download finishes later, so the previous picture stays until the new one arrives.
        requestArtwork(item);
    } else {
        setImageNamed(m_albumThumbnail, QStringLiteral("albumcover_default_310x310_01"), true);
        setImageNamed(m_playerImage, QStringLiteral("albumcover_default_310x310_01"), true);
    }

    // Status 5 replaces the button with the busy indicator. For any other status the button is
    // brought back first and then given its image.
    if (item->playbackStatus() == 5) {
        showLoaderOnPlayPauseBtn();
    } else {
        hideLoaderOnPlayPauseBtn();
        updatePlayButtonForState(item->playbackStatus());
    }
    // Stored last: the virtual methods called above still get the previous item from
    // currentMusicItem().
    m_currentMusicItem = item;
}

void ZQBasePlayerViewController::requestArtwork(const std::shared_ptr<ZQMusicItem> &item)
{
    const QUrl url(item->albumThumbnailResource());
    const QString scheme = url.scheme().toLower();
    // Only web addresses are requested; for anything else the method returns and the shown artwork
    // stays.
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return;
    // Two guards are held because members are destroyed before the QObject part clears its
    // QPointers: the weak token expires together with the player's own members. The item is held
    // weakly too, so a waiting download does not keep it alive.
    std::weak_ptr<char> life = m_life;
    QPointer<ZQBasePlayerViewController> self(this);
    std::weak_ptr<ZQMusicItem> weakItem = item;
    ZQCache::defaultCache().requestImageResourceAtURL(url, [life, self, weakItem](const std::shared_ptr<ZQCacheImageItem> &cached) {
        const QImage image = cached ? cached->image() : QImage();
        if (image.isNull())
            return;
        // The result crosses to the main queue as a QImage and becomes a pixmap only there,
        // because pixmaps and widgets belong to the GUI thread.
        qm::mainQueue().async([life, self, weakItem, image] {
            if (life.expired() || !self)
                return;
            if (const auto shown = weakItem.lock())
                shown->setAlbumThumbnail(image);
            // The picture no longer comes from a named image, so the name is emptied and
            // imageNameOf() does not report the old one.
            self->m_albumThumbnail->setProperty(kImageNameProperty, QString());
            self->m_albumThumbnail->setPixmap(QPixmap::fromImage(image));
            self->m_playerImage->setProperty(kImageNameProperty, QString());
            self->m_playerImage->setPixmap(QPixmap::fromImage(image));
        });
    });
}

void ZQBasePlayerViewController::updatePlayerVolume(const std::shared_ptr<ZQSpeakerVolume> &volume,
                                                    const std::shared_ptr<ZQMusicItem> &item)
{
    if (volume && m_volumeControl) {
        // The maximum goes first, so that the level is set against the new speaker's range and not
        // the previous one's.
        setVolumeMaximum(volume->maxLevel());
        m_volumeControl->setFloatValue(float(volume->currentLevel()));
    }
    if (item)
        setCurrentMusicItem(item);
}

void ZQBasePlayerViewController::setVolumeMaximum(int maximum)
{
    // A maximum of zero or less is ignored and the earlier range stays in force.
    if (!m_volumeControl || maximum <= 0)
        return;
    m_volumeControl->setRange(0, maximum);
    m_volumeControl->setSingleStep(1);
    m_volumeControl->setPageStep(1);
}

void ZQBasePlayerViewController::updatePlayerMuteStatus(const QString &mute, const std::shared_ptr<ZQMusicItem> &item)
{
    if (!mute.isEmpty() && m_muteBtn) {
        const QString lower = mute.trimmed().toLower();
        // Text starting with y or t and any non-zero number mean muted: "Yes", "true" and "1"
        // check the button, while "NO", "off" and "0" uncheck it, since text that is no number
        // converts to 0. setChecked() does not emit clicked, so a state reported from outside is
        // not sent back.
        m_muteBtn->setChecked(lower.startsWith(QLatin1Char('y')) || lower.startsWith(QLatin1Char('t')) || lower.toInt() != 0);
    }
    if (item)
        setCurrentMusicItem(item);
}

// ---- play/pause button

void ZQBasePlayerViewController::setPlayPauseBtnImageForState(int state)
{
    if (!m_playPauseBtn)
        return;
    // Play is the starting point, so an unknown state shows an enabled play button, and
    // PlayDisabled keeps the play image but greys it. Every state except PlayDisabled enables the
    // button again.
    QString image = QStringLiteral("status_ic_play");
    QString pressed = QStringLiteral("status_ic_play_s");
    bool enabled = true;
    if (state == PauseImage) {
        image = QStringLiteral("status_ic_pause");
        pressed = QStringLiteral("status_ic_pause_s");
    } else if (state == StopImage) {
        image = QStringLiteral("status_ic_stop");
        pressed = QStringLiteral("btn_stop_touch");
    } else if (state == PlayDisabled) {
        enabled = false;
    }
    m_playPauseBtn->setIcon(iconNamed(image));
    m_playPauseBtn->setProperty(kImageNameProperty, image);
    m_playPauseBtn->setProperty("alternateImageName", pressed);
    m_playPauseBtn->setEnabled(enabled);
}

void ZQBasePlayerViewController::updatePlayButtonForState(int status)
{
    // Item statuses are numbered differently from the image states: 0 and 1 show pause, 2 shows
    // play and 4 disables the button. Others leave it untouched; setCurrentMusicItem() handles 5
    // with the busy indicator before coming here.
    switch (status) {
    case 0:
    case 1: setPlayPauseBtnImageForState(PauseImage); break;
    case 2: setPlayPauseBtnImageForState(PlayImage); break;
    case 4: setPlayPauseBtnImageForState(PlayDisabled); break;
    default: break;
    }
}

QString ZQBasePlayerViewController::imageNameForService(const QString &serviceName) const
{
    const QString format = m_playerMode == 0 ? QStringLiteral("icon_play_%1") : QStringLiteral("icon_player_%1");
    // Only the case changes, so spaces stay: "Tidal HiFi" in mode 0 gives "icon_play_tidal hifi",
    // and the image resources must be named to match.
    return format.arg(serviceName.toLower());
}

void ZQBasePlayerViewController::showLoaderOnPlayPauseBtn()
{
    if (!m_playPauseBtn)
        return;
    m_playPauseBtn->hide();
    // The loader's callback may run after the player is gone, so it holds the button weakly and
    // captures nothing else of the player.
    QPointer<QPushButton> button(m_playPauseBtn);
    ZQLoaderView::showLoaderOnViewColor(Qt::transparent, m_progressPlaceholderView, m_progressPlaceholderView->size(), [button] {
        if (button)
            button->show();
        // Whoever sent the play may say so and offer it again.
        qm::NotificationCenter::defaultCenter().post(kZQPlayActionDidTimeOut);
    });
}

void ZQBasePlayerViewController::hideLoaderOnPlayPauseBtn()
{
    if (!m_playPauseBtn)
        return;
    m_playPauseBtn->show();
    ZQLoaderView::removeLoaderFromView(m_progressPlaceholderView);
}

// ---- block view

ZQUserInteractionDisabledView *ZQBasePlayerViewController::blockViewOnPlayer()
{
    // Before setup() there is no view to lay it on and the result is null, which callers must
    // check. The root view owns the widget; the guarded pointer becomes null if it is deleted.
    if (!m_blockView && view()) {
        m_blockView = new ZQUserInteractionDisabledView(view());
        m_blockView->setObjectName(QStringLiteral("blockViewOnPlayer"));
        m_blockView->setBackgroundColor(Qt::transparent);
        m_blockView->setGeometry(QRect());
        m_blockView->hide();
    }
    return m_blockView;
}

QRect ZQBasePlayerViewController::blockViewFrame() const
{
    if (!view())
        return {};
    // The strip at the right edge stays uncovered so that volume remains usable while a request
    // waits. In mode 0 a 1200 wide player is blocked up to x 980, and the mute button starts at
    // 994. A view narrower than the strip gives an empty block, never a negative width.
    const int less = m_playerMode == 0 ? 220 : 90;
    return QRect(0, 0, qMax(0, view()->width() - less), view()->height());
}

void ZQBasePlayerViewController::resizeBlockViewAndAddItAsSubview()
{
    ZQUserInteractionDisabledView *block = blockViewOnPlayer();
    if (!block)
        return;
    block->setGeometry(blockViewFrame());
    block->show();
    // Widgets made after the block view would otherwise lie above it and still receive clicks.
    block->raise();
}

void ZQBasePlayerViewController::removeBlockView()
{
    if (m_blockView)
        m_blockView->hide();
}

// ---- volume and mute sends

void ZQBasePlayerViewController::changeVolumeAction()
{
    // Moving the slider unchecks the mute button. This emits no clicked signal and so schedules no
    // mute send of its own.
    if (m_muteBtn && m_muteBtn->isChecked())
        m_muteBtn->setChecked(false);
    // The first move starts the delay and later ones join it without restarting it. Moves at 0,
    // 200 and 400 ms give a single send at 500 ms, with the value the slider has by then; a steady
    // drag thus still sends regularly.
    if (m_volumeGeneration != 0)
        return;
    const quint64 generation = m_volumeGeneration = ++s_generation;
    QPointer<ZQBasePlayerViewController> self(this);
    qm::mainQueue().after(std::chrono::milliseconds(kSendDelayMs), [self, generation] {
        if (self && self->m_volumeGeneration == generation)
            self->sendVolume();
    });
}

void ZQBasePlayerViewController::sendVolume()
{
    // Cleared first, so that a new change can schedule the next send and a block still queued for
    // this one finds another number and does nothing.
    m_volumeGeneration = 0;
    // Rounds to the nearest whole level: 12.4 gives 12 and 12.5 gives 13. The slider is then set
    // to that level, so it shows what was sent. The range starts at 0, which the conversion to
    // unsigned relies on.
    const unsigned level = unsigned(m_volumeControl->doubleValue() + 0.5);
    m_volumeControl->setFloatValue(float(level));
    if (m_delegate) {
        m_delegate->updateSpeakerVolume(level);
        m_delegate->updateVolumeFromPlayer(this);
    }
    qm::log(QStringLiteral("Sending Volume %1").arg(level));
}

void ZQBasePlayerViewController::muteBtnAction()
{
    // Clicks within the delay collapse into the state at its end: clicks at 0 and 300 ms send the
    // original state once, at 500 ms.
    if (m_muteGeneration != 0)
        return;
    const quint64 generation = m_muteGeneration = ++s_generation;
    QPointer<ZQBasePlayerViewController> self(this);
    qm::mainQueue().after(std::chrono::milliseconds(kSendDelayMs), [self, generation] {
        if (self && self->m_muteGeneration == generation)
            self->sendMute();
    });
}

void ZQBasePlayerViewController::sendMute()
{
    m_muteGeneration = 0;
    const bool mute = m_muteBtn->isChecked();
    const auto entry = ZQUICPlaybackMenuManager::speakersManager().selectedSpeakerListItem();
    const auto group = entry ? entry->group() : nullptr;
    const auto main = group ? group->mainSpeaker() : nullptr;
    // When the main speaker follows the group volume, the mute goes to every member that follows
    // it too; members with a volume of their own are left alone.
    if (group && main && main->isSpeakerVolumeLinkedToGroupVolume()) {
        for (const auto &member : group->allSpeakers())
            if (member && member->isSpeakerVolumeLinkedToGroupVolume())
                member->setMuteStatus(mute);
    } else if (const auto speaker = entry ? entry->speaker() : selectedSpeaker()) {
        // Reached without a group, or when its main speaker is missing or has its own volume. The
        // list entry's speaker is used; the selected speaker stands in only when there is no entry
        // at all.
        speaker->setMuteStatus(mute);
    }
    qm::log(QStringLiteral("Sending Mute %1").arg(mute ? 1 : 0));
}

// Must run while the delegate and the widgets still exist, because destruction alone drops pending
// sends. Each send clears its number, so the block still waiting in the queue does not send a
// second time.
void ZQBasePlayerViewController::cleanUp()
{
    // What the user set just before the player goes is still sent.
    if (m_volumeGeneration != 0)
        sendVolume();
    if (m_muteGeneration != 0)
        sendMute();
}
