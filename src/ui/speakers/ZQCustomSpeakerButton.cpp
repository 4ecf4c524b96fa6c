/*
 * Draws one tile for a speaker or a group and hangs a small now-playing card below it while the
 * pointer is on it. Setting the item subscribes the tile to that speaker's notifications, and each
 * of them runs one refresh of the title, the fields of both cards and the tile's width. The width
 * in turn tells the hover code which of the two cards, speaker or group, to open. Presses and
 * releases go to the delegate, a pressed tile that moves starts a drag carrying its position, and
 * a drop hands the dragged and the receiving position to the delegate. All tiles share one pointer
 * to the tile whose card is open, so at most one tile is recorded as having a card. Everything
 * here touches widgets and belongs on the main thread.
 */
#include "ui/speakers/ZQCustomSpeakerButton.h"

#include "model/ZQRequestConstants.h"
#include "model/cache/ZQCache.h"
#include "model/content/ZQMusicItem.h"
#include "model/registry/ZQMixedSpeakerListItem.h"
#include "model/speaker/ZQRemoteDeviceInfo.h"
#include "model/speaker/ZQSpeaker.h"
#include "model/speaker/ZQSpeakerGroup.h"
#include "model/speaker/ZQSpeakerSource.h"
#include "model/util/ZQUtils.h"
#include "platform/Archive.h"
#include "platform/Settings.h"
#include "platform/Dispatch.h"
#include "platform/Resources.h"
#include "ui/platform/Anchors.h"
#include "ui/platform/ArrowlessPopover.h"
#include "ui/platform/Color.h"
#include "ui/platform/DragTypes.h"
#include "ui/platform/Fonts.h"
#include "ui/platform/Images.h"
#include "ui/widgets/ZQCustomImageTextCellView.h"
#include "ui/widgets/ZQScrollingTextView.h"
#include "ui/widgets/ZQWindow.h"

#include <QCursor>
#include <QDrag>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace {

const QString kPopoverDefaultThumbnail = QStringLiteral("album_default_29x29_01");
const QString kPlayImage = QStringLiteral("hover_popup_icon_play");
const QString kPauseImage = QStringLiteral("hover_popup_icon_pause");
const QString kStopImage = QStringLiteral("hover_popup_icon_stop");
// The thumbnail label's fixed size and also a term of the width sum in fitPopOverView, so one
// value keeps both in step.
constexpr int kThumbnailSize = 29;
// The card's frame: its height, its side margins and the gaps between thumbnail, texts and button.
constexpr int kPopoverHeight = 52;
constexpr int kPopoverMargin = 8;
constexpr int kPopoverSpacing = 8;
constexpr int kPopoverButtonSize = 28;
// A card is at least this much wider than a speaker's button (a group's is as wide as its
// button) and grows with its texts up to kPopoverMaxWidth; longer texts are cut at the tail.
constexpr int kPopoverExtraWidth = 60;
constexpr int kPopoverMaxWidth = 420;

// The one button whose card is open: opening another card closes it first.
QPointer<ZQCustomSpeakerButton> &buttonWithOpenCard()
{
    // Being a QPointer, it turns null when the button is destroyed with its card open, and the
    // next button to open a card finds nothing to close.
    static QPointer<ZQCustomSpeakerButton> button;
    return button;
}

// Status 0 and 1 count as playing here; playActionButton answers 2 and 3 with the play command. A
// null item is not playing.
bool isPlaying(const std::shared_ptr<ZQMusicItem> &item)
{
    return item && (item->playbackStatus() == 0 || item->playbackStatus() == 1);
}

} // namespace

// Both ends of a drag use this one format: startSpeakerDragAction writes it, dragEnterEvent and
// dropEvent look for it.
QString ZQCustomSpeakerButton::dragMimeType()
{
    return qm::ui::privateMimeType(kPrivateDragableUTI);
}

QStringList ZQCustomSpeakerButton::threeFrontChannelModels()
{
    return qm::settings::threeFrontSoundbarModels();
}

ZQCustomSpeakerButton::ZQCustomSpeakerButton(const QRect &frame, QWidget *parent)
    : QWidget(parent), m_normalColor(qm::ui::darkListColor()), m_selectedColor(Qt::black),
      m_leftImage(qm::ui::imageNamed(QStringLiteral("icon_equalizer"))), m_titleColor(Qt::white)
{
    setGeometry(frame);
    setAttribute(Qt::WA_Hover);
    // With tracking on, moves arrive without a pressed button too, which is why mouseMoveEvent
    // checks m_buttonIsDown before it measures a distance.
    setMouseTracking(true);
    setAcceptDrops(true);
    m_view = new QWidget(this);
    m_view->setObjectName(QStringLiteral("view"));
    m_view->setGeometry(rect());
    // The content view covers the whole tile. Letting mouse events pass through it and its labels
    // makes presses, moves and drags land on the button itself.
    m_view->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *row = new QHBoxLayout(m_view);
    row->setContentsMargins(10, 0, 10, 0);
    row->setSpacing(4);
    m_leftImageView = new QLabel(m_view);
    m_leftImageView->setObjectName(QStringLiteral("leftImageView"));
    // Zero width takes the icon's space away while the label stays in the layout. showEQImage
    // widens it, and isEQImageShown reads the width back.
    m_leftImageView->setFixedWidth(0);
    m_leftImageView->setAlignment(Qt::AlignCenter);
    m_titleLabel = new ZQScrollingTextView(m_view);
    m_titleLabel->setObjectName(QStringLiteral("titleLabel"));
    m_titleLabel->setTextFont(qm::ui::boldGuiFont(14));
    m_titleLabel->setTextColor(m_titleColor);
    // A name longer than the tile ends in an ellipsis; it runs as a marquee while the pointer rests
    // on the tile, so that the whole of it can be read.
    m_titleLabel->setAnimationRequired(false);
    row->addWidget(m_leftImageView);
    row->addWidget(m_titleLabel, 1);
}

ZQCustomSpeakerButton::~ZQCustomSpeakerButton()
{
    m_tokens.clear();
    // A card's view belongs to its pop-over once one shows it; the views no pop-over has taken
    // yet (the card of the other width, or both before the first hover) are the button's own.
    for (ZQTrackingPopover *view : {m_popOverView, m_popOverGroupView})
        if (view && !view->parent())
            delete view;
    // Deleting null does nothing, so a card that was never opened needs no check. The QPointers
    // also cover a pop-over that is already gone.
    delete m_tipPopover.data();
    delete m_tipPopoverGroup.data();
}

// A group's status decides before the speaker's own name is considered; the speaker's name is used
// for an item without a group. A null item, or one with neither, gives an empty string.
QString ZQCustomSpeakerButton::getSpeakerName(const std::shared_ptr<ZQMixedSpeakerListItem> &item)
{
    if (!item)
        return QString();
    const auto speaker = item->speaker();
    if (const auto group = item->group()) {
        const uint32_t status = group->status();
        const auto main = group->mainSpeaker();
        if (status == ZQSpeakerGroup::Complete && main && main->surroundInfo()) {
            // The main speaker counts as one channel, so two sub speakers give "(3Ch)". A main
            // speaker of type 2 counts as two, or as three if its model is in
            // threeFrontChannelModels(): the same two sub speakers then give 4 or 5.
            qsizetype channels = group->subSpeakers().size() + 1;
            const auto info = main->remoteDeviceInfo();
            if (info && info->speakerType().value_or(0) == 2)
                channels = group->subSpeakers().size()
                           + (threeFrontChannelModels().contains(info->modelName()) ? 3 : 2);
            // One pass: a "%" in the name stays as it is.
            return QStringLiteral("%1(%2Ch)").arg(main->name(), QString::number(channels));
        }
        // Complete groups that get here have no main speaker or no surround info, so they show
        // their plain group name without a channel count.
        if (status == ZQSpeakerGroup::Complete)
            return group->groupName();
        if (status == ZQSpeakerGroup::BeingCreated || status == ZQSpeakerGroup::WithoutMain)
            return qm::localized("HTS_SID_GOUPING_WAIT");
        if (status == ZQSpeakerGroup::BeingDissolved)
            return qm::localized("HTS_SID_UNGROUPING_WAIT");
        // The statuses not handled above end here, StillWithoutMain among them, for which
        // mousePressEvent dissolves the group.
        return qm::localized("HTS_SID_NOT_ABLE_GROUP_SPEAKER_TAP_UNGROUP");
    }
    return speaker ? speaker->name() : QString();
}

// The old tokens go before the new item is stored, or the tile would go on refreshing for a
// speaker it no longer shows. A null item, or one without a speaker, subscribes to nothing but
// still refreshes the tile.
void ZQCustomSpeakerButton::setSpeakerItem(const std::shared_ptr<ZQMixedSpeakerListItem> &item)
{
    m_tokens.clear();
    m_speakerItem = item;
    const auto speaker = item ? item->speaker() : nullptr;
    if (speaker) {
        auto &center = qm::NotificationCenter::defaultCenter();
        QPointer<ZQCustomSpeakerButton> self(this);
        // The bare address serves for filtering and comparing and is not dereferenced in the
        // callback, so an observer does not keep the speaker alive.
        const void *object = speaker.get();
        for (const QLatin1String name :
             {kUICSpkNameNotification, kMusicItemDidChangeNotification, kCPMPlaybackStatusNotification,
              kUICPlaybackStatusNotification, kUICMuteStatusNotification, kUICHtsMuteStatusNotification,
              kZQPlayActionDidSend, kZQPlaybackErrorNotification}) {
            m_tokens.push_back(center.addObserver(QString(name), object, &qm::mainQueue(),
                                                  [self, object](const qm::Notification &notification) {
                                                      // The callback runs from the main queue, possibly
                                                      // after the button has gone, hence the check of self
                                                      // before anything else.
                                                      if (self && notification.object.get() == object)
                                                          self->speakerNeedUpdate();
                                                  }));
        }
    }
    speakerNeedUpdate();
}

void ZQCustomSpeakerButton::speakerNeedUpdate()
{
    // The name is computed again on each refresh, because a group's status can change it while the
    // item stays the same.
    m_titleLabel->setText(getSpeakerName(m_speakerItem));
    setPopOverViewItems();
    readjustWidthOfButton();
}

// The width doubles as the tile's kind: openTipPopover compares it with kGroupWidth to choose the
// card. Code that resizes the tile must keep to these two widths. Position and height stay as they
// are.
void ZQCustomSpeakerButton::readjustWidthOfButton()
{
    const int width = m_speakerItem && m_speakerItem->group() ? kGroupWidth : kSpeakerWidth;
    setGeometry(x(), y(), width, height());
}

// The text lasts until the next speakerNeedUpdate or card opening, both of which write the item's
// name over it.
void ZQCustomSpeakerButton::setTitle(const QString &title)
{
    m_title = title;
    m_titleLabel->setText(title);
}

// ---- looks

void ZQCustomSpeakerButton::setLayerColor(const QColor &color)
{
    // From here on the layer colour is painted over the base colour, until the timer in
    // setSelected(bool) switches the layer off again.
    m_layerBacked = true;
    m_layerColor = color;
    update();
}

// This overload changes the lasting state m_selected; the overload without arguments, setNormal
// and setSelectedButton change just the layer. That is how the hover code can restore the right
// look afterwards by asking m_selected.
void ZQCustomSpeakerButton::setSelected(bool selected)
{
    m_selected = selected;
    setLayerColor(selected ? m_selectedColor : m_normalColor);
    m_titleColor = selected ? qm::ui::rgb255(40, 157, 243) : QColor(Qt::white);
    m_titleLabel->setTextColor(m_titleColor);
    m_titleLabel->update();
    // A moment later the button's own drawing takes over from the layer.
    const quint64 generation = ++m_lookGeneration;
    QPointer<ZQCustomSpeakerButton> self(this);
    // Each look change raises the generation, so a late timer cannot undo a newer look. If this
    // call made it 5 and a hover makes it 6 within the 10 ms, the timer finds 6, not 5, and leaves
    // the hover layer in place.
    QTimer::singleShot(10, this, [self, generation] {
        if (self && self->m_lookGeneration == generation) {
            self->m_layerBacked = false;
            self->update();
        }
    });
}

// Paints the selected look without selecting: m_selected and the title colour keep their values.
void ZQCustomSpeakerButton::setSelected()
{
    ++m_lookGeneration;
    setLayerColor(Qt::black);
}

void ZQCustomSpeakerButton::setNormal()
{
    ++m_lookGeneration;
    setLayerColor(m_normalColor);
}

// The hover look. With an opacity of 0.2 the colour below shows through, so a selected tile and a
// normal one still differ while hovered.
void ZQCustomSpeakerButton::setSelectedButton()
{
    ++m_lookGeneration;
    setLayerColor(qm::ui::rgb255(40, 157, 253, 0.2));
}

// Gives the layer's own colour while the layer is on, not the mix that a translucent layer
// produces on screen.
QColor ZQCustomSpeakerButton::backgroundColor() const
{
    if (m_layerBacked)
        return m_layerColor;
    return m_selected ? m_selectedColor : m_normalColor;
}

QColor ZQCustomSpeakerButton::titleColor() const
{
    return m_titleColor;
}

void ZQCustomSpeakerButton::showEQImage(bool show)
{
    if (show) {
        m_leftImageView->setPixmap(QPixmap::fromImage(m_leftImage));
        m_leftImageView->setFixedWidth(kEqualizerWidth);
    } else {
        m_leftImageView->clear();
        m_leftImageView->setFixedWidth(0);
    }
}

bool ZQCustomSpeakerButton::isEQImageShown() const
{
    // Both conditions count: if the equalizer image failed to load, the label is widened but its
    // pixmap is null, and the answer is false.
    return m_leftImageView->width() == kEqualizerWidth && !m_leftImageView->pixmap().isNull();
}

void ZQCustomSpeakerButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The hover colour is translucent over the tile's own dark colour.
    painter.fillRect(rect(), m_selected ? m_selectedColor : m_normalColor);
    if (m_layerBacked)
        painter.fillRect(rect(), m_layerColor);
}

void ZQCustomSpeakerButton::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The content view is in no layout of the button, so it has to follow each resize by hand; its
    // own layout then places the icon and the title.
    m_view->setGeometry(rect());
}

// ---- mouse

bool ZQCustomSpeakerButton::groupIsBusy(uint32_t *status) const
{
    // Busy means a group in any status but Complete. Without a group the answer is false and
    // *status is left untouched, so a caller that reads it must initialise it, as mousePressEvent
    // does.
    const auto group = m_speakerItem ? m_speakerItem->group() : nullptr;
    if (!group)
        return false;
    const uint32_t s = group->status();
    if (status)
        *status = s;
    return s != ZQSpeakerGroup::Complete;
}

void ZQCustomSpeakerButton::mousePressEvent(QMouseEvent *event)
{
    uint32_t status = 0;
    if (groupIsBusy(&status)) {
        // Presses on a group in another unfinished status are swallowed: the delegate hears
        // nothing and no drag can begin from them. For StillWithoutMain the group is dissolved and
        // the press then goes on as a normal one.
        if (status != ZQSpeakerGroup::StillWithoutMain)
            return;
        m_speakerItem->group()->ungroup();
    }
    if (m_delegate)
        m_delegate->speakerButtonEvent(event, this);
    // Kept for two uses: the distance test in mouseMoveEvent and the hot spot of the drag picture.
    m_mouseDownPoint = event->position().toPoint();
    m_buttonIsDown = true;
    QWidget::mousePressEvent(event);
}

void ZQCustomSpeakerButton::mouseReleaseEvent(QMouseEvent *event)
{
    if (groupIsBusy())
        return;
    if (m_delegate)
        m_delegate->speakerButtonEvent(event, this);
    m_mouseDownPoint = QPoint();
    m_buttonIsDown = false;
    QWidget::mouseReleaseEvent(event);
}

void ZQCustomSpeakerButton::mouseMoveEvent(QMouseEvent *event)
{
    const QPointF delta = event->position() - QPointF(m_mouseDownPoint);
    // The pointer has to leave the press point by more than one pixel in a straight line. A move
    // of (1, 0) has length 1.0 and starts nothing; (1, 1) has about 1.41 and starts the drag.
    if (m_buttonIsDown && std::hypot(delta.x(), delta.y()) > 1.0)
        startSpeakerDragAction();
    QWidget::mouseMoveEvent(event);
}

// ---- drag and drop

QByteArray ZQCustomSpeakerButton::dragPayload() const
{
    // indexFromPayload reads back just "Index", the tile's position; "Name" holds a fixed word and
    // not the speaker's name.
    qm::ArchiveMap payload;
    payload.insert(QStringLiteral("Name"), qm::ArchiveValue(QStringLiteral("name")));
    payload.insert(QStringLiteral("Index"), qm::ArchiveValue(qint64(m_position)));
    return qm::Archive::archivedData(qm::ArchiveValue(payload));
}

// Returns -1 for data that does not decode to a map or whose "Index" is not an integer. dropEvent
// passes on no negative index, so such data never reaches the delegate.
qint64 ZQCustomSpeakerButton::indexFromPayload(const QByteArray &data)
{
    std::optional<QString> error;
    const qm::ArchiveValue root = qm::Archive::unarchive(data, error);
    if (root.type() != qm::ArchiveValue::Type::Map)
        return -1;
    const qm::ArchiveValue index = root.toMap().value(QStringLiteral("Index"));
    if (index.type() != qm::ArchiveValue::Type::Int)
        return -1;
    return index.toInt();
}

QImage ZQCustomSpeakerButton::imageRepresentation()
{
    // Grabbing renders the child widgets too, so the picture contains the title and the equalizer
    // icon as they look at that moment.
    return grab().toImage();
}

void ZQCustomSpeakerButton::startSpeakerDragAction()
{
    if (!m_buttonIsDown)
        return;
    // One drag per press.
    m_buttonIsDown = false;
    auto *drag = new QDrag(this);
    auto *data = new QMimeData;
    const QImage picture = imageRepresentation();
    // The snapshot is used twice: as image data in the payload and as the picture that follows the
    // pointer.
    data->setImageData(picture);
    data->setData(dragMimeType(), dragPayload());
    drag->setMimeData(data);
    drag->setPixmap(QPixmap::fromImage(picture));
    // With the press point as hot spot, the picture stays under the pointer at the place where the
    // tile was grabbed.
    drag->setHotSpot(m_mouseDownPoint);
    execDrag(drag);
}

void ZQCustomSpeakerButton::execDrag(QDrag *drag)
{
    // Copy inside the application; the drop targets refuse drags from elsewhere.
    drag->exec(Qt::CopyAction);
}

void ZQCustomSpeakerButton::dragEnterEvent(QDragEnterEvent *event)
{
    if (qm::ui::acceptsDropFromInside(event->source(), event->mimeData(), dragMimeType()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void ZQCustomSpeakerButton::dropEvent(QDropEvent *event)
{
    if (!qm::ui::acceptsDropFromInside(event->source(), event->mimeData(), dragMimeType())) {
        event->ignore();
        return;
    }
    const qint64 index = indexFromPayload(event->mimeData()->data(dragMimeType()));
    event->acceptProposedAction();
    // The first argument is the dragged tile's position, the second this tile's. A tile dropped on
    // itself is reported too, with equal numbers, so the delegate has to expect that.
    if (index >= 0 && m_delegate)
        m_delegate->viewWithIndex(index, m_position);
    closeTipPopover(false);
}

// ---- hover pop-over

ZQTrackingPopover *ZQCustomSpeakerButton::makePopOverView(bool group)
{
    // Created without a parent, because the view may be filled long before a pop-over takes it.
    // Until then the button owns it, and the destructor tells the two cases apart by the parent.
    auto *view = new ZQTrackingPopover;
    view->setObjectName(group ? QStringLiteral("popOverGroupView") : QStringLiteral("popOverView"));
    view->setDelegate(this);
    view->setAutoFillBackground(true);
    QPalette palette = view->palette();
    palette.setColor(QPalette::Window, qm::ui::darkListColor());
    view->setPalette(palette);
    view->setFixedSize(group ? kGroupWidth : kSpeakerWidth + kPopoverExtraWidth, kPopoverHeight);
    auto *row = new QHBoxLayout(view);
    row->setContentsMargins(kPopoverMargin, 6, kPopoverMargin, 6);
    row->setSpacing(kPopoverSpacing);
    auto *thumbnail = new QLabel;
    thumbnail->setObjectName(QStringLiteral("albumThumbnail"));
    thumbnail->setFixedSize(kThumbnailSize, kThumbnailSize);
    // Artwork of any size is scaled to the fixed square, so a large cover cannot stretch the card.
    thumbnail->setScaledContents(true);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    auto *title = new ZQTailTruncatingLabel;
    title->setObjectName(QStringLiteral("songsTitle"));
    auto *artist = new ZQTailTruncatingLabel;
    artist->setObjectName(QStringLiteral("artist"));
    for (QLabel *label : {title, artist}) {
        // Titles and names come from the network: never read as markup.
        label->setTextFormat(Qt::PlainText);
        label->setFont(qm::ui::regularGuiFont(12));
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    }
    QPalette white = title->palette();
    white.setColor(QPalette::WindowText, Qt::white);
    title->setPalette(white);
    QPalette dim = artist->palette();
    dim.setColor(QPalette::WindowText, qm::ui::rgb255(255, 255, 255, 0.6));
    artist->setPalette(dim);
    texts->addWidget(title);
    texts->addWidget(artist);
    auto *play = new QPushButton;
    play->setObjectName(QStringLiteral("buttonPlayPause"));
    play->setFlat(true);
    play->setFixedSize(kPopoverButtonSize, kPopoverButtonSize);
    play->setIconSize(QSize(24, 24));
    connect(play, &QPushButton::clicked, this, &ZQCustomSpeakerButton::playActionButton);
    row->addWidget(thumbnail);
    // The two text labels have no parent until this call, which puts their layout under the card's
    // and makes them children of the card.
    row->addLayout(texts, 1);
    row->addWidget(play);
    // The play button's handler is the same for both cards; the fields are kept separately so that
    // fillPopUpDetails can write to both.
    if (group) {
        m_albumThumbnailGroup = thumbnail;
        m_songsTitleGroup = title;
        m_artistGroup = artist;
        m_buttonPlayPauseGroup = play;
    } else {
        m_albumThumbnail = thumbnail;
        m_songsTitle = title;
        m_artist = artist;
        m_buttonPlayPause = play;
    }
    return view;
}

void ZQCustomSpeakerButton::fitPopOverView(ZQTrackingPopover *view, QLabel *title, QLabel *artist, bool group)
{
    // The wider of the two texts sets the width. With texts of 200 the sum is 2 * 8 + 29 + 2 * 8 +
    // 200 + 28 = 289, which is then raised to the card's least width if it falls short. Texts of
    // 400 would need 489 and are held at 420.
    if (!view || !title || !artist)
        return;
    auto textWidth = [](const QLabel *label) {
        const QMargins margins = label->contentsMargins();
        return label->fontMetrics().horizontalAdvance(label->text()) + margins.left() + margins.right() + 2;
    };
    const int texts = qMax(textWidth(title), textWidth(artist));
    const int needed = 2 * kPopoverMargin + kThumbnailSize + 2 * kPopoverSpacing + texts + kPopoverButtonSize;
    const int least = group ? kGroupWidth : kSpeakerWidth + kPopoverExtraWidth;
    // The inner qMax keeps the upper bound from falling below the lower one, which qBound
    // requires, should a card's least width exceed kPopoverMaxWidth.
    view->setFixedSize(qBound(least, needed, qMax(least, kPopoverMaxWidth)), kPopoverHeight);
}

void ZQCustomSpeakerButton::openTipPopover()
{
    // While a group is being formed or dissolved, or has no main speaker, its tile opens no card.
    if (groupIsBusy())
        return;
    const bool group = width() == kGroupWidth;
    // A reference to the member, so the assignment at the end of the block stores the new pop-over
    // in the button. The pop-over is built on the first hover and reused for later ones.
    QPointer<qm::ui::ArrowlessPopover> &slot = group ? m_tipPopoverGroup : m_tipPopover;
    if (!slot) {
        // fillPopUpDetails has normally made this view already; it is made here if the item has no
        // speaker and so was never filled in.
        ZQTrackingPopover *&content = group ? m_popOverGroupView : m_popOverView;
        if (!content)
            content = makePopOverView(group);
        auto *popover = new qm::ui::ArrowlessPopover(content, this);
        popover->setObjectName(group ? QStringLiteral("tipPopoverGroup") : QStringLiteral("tipPopover"));
        popover->setPosition(qm::ui::ArrowlessPopover::BelowPoint);
        popover->setBorderWidth(0);
        popover->setCornerRadius(0);
        popover->setViewMargin(0);
        popover->setBorderColor(Qt::transparent);
        popover->setBackgroundColor(Qt::transparent);
        popover->setKeepsInsideWindow(true);
        // A click anywhere but on the card closes it; whatever closed it, the button's look
        // goes back.
        popover->setClosesWhenResignsKey(true);
        // Serves both cards. If the other card is still open, the tile keeps its hover look and
        // its entry as the open one.
        connect(popover, &qm::ui::ArrowlessPopover::popoverDidClose, this, [this] {
            if (cardIsShown())
                return;
            if (buttonWithOpenCard() == this)
                buttonWithOpenCard() = nullptr;
            if (m_selected)
                setSelected();
            else
                setNormal();
        });
        slot = popover;
    }
    m_titleLabel->setText(getSpeakerName(m_speakerItem));
    setPopOverViewItems();

    // The enter event can be handled after the pointer has moved on, so its present position is
    // checked first. Only the horizontal position counts, in the parent's coordinates, and both
    // edges are included: a tile at 100 with width 200 accepts 100 to 300.
    QWidget *parent = parentWidget();
    const QRect frame = geometry();
    const int pointerX = parent ? parent->mapFromGlobal(QCursor::pos()).x() : mapFromGlobal(QCursor::pos()).x() + x();
    if (pointerX < frame.x() || pointerX > frame.x() + frame.width())
        return;
    // Hanging from the middle of the button's lower edge: the button's frame in the window's
    // bottom-left coordinates gives that edge wherever the bar sits, in and out of full screen.
    // The card stays wholly inside the window.
    QWidget *host = window();
    // closedPopover and not a bare close, so that the other tile gets its normal or selected look
    // back as well.
    if (ZQCustomSpeakerButton *other = buttonWithOpenCard(); other && other != this)
        other->closedPopover();
    // A button's card of the other width (its entry became a group or a speaker) goes too.
    if (QPointer<qm::ui::ArrowlessPopover> &otherCard = group ? m_tipPopover : m_tipPopoverGroup; otherCard && otherCard->isShown())
        otherCard->close();
    const qm::ui::BottomLeft space(host);
    const QRectF button = space.frameOf(this);
    slot->showAtPoint(space.toQt({button.x() + button.width() / 2, button.y()}), host);
    // Recorded after the closings above, since closing this button's card of the other width
    // clears the entry and resets the look through popoverDidClose.
    buttonWithOpenCard() = this;
    setSelectedButton();
    // In a host that is not a ZQWindow the card is closed again at once and the tile's look
    // restored.
    if (!qobject_cast<ZQWindow *>(host))
        closedPopover();
}

void ZQCustomSpeakerButton::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    // Starts the marquee before trying the card, so a long title scrolls even where openTipPopover
    // returns early.
    m_titleLabel->setAnimationRequired(true);
    openTipPopover();
}

void ZQCustomSpeakerButton::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    m_titleLabel->setAnimationRequired(false);
    // The pointer may go on into the card below; anywhere else the card closes.
    if (cardIsShown() && !cardContainsPointer()) {
        closedPopover();
        return;
    }
    // Also reached when the pointer went on into the card: the card stays open, but the tile gives
    // up its hover colour.
    if (m_selected)
        setSelected();
    else
        setNormal();
}

bool ZQCustomSpeakerButton::cardIsShown() const
{
    return (m_tipPopover && m_tipPopover->isShown()) || (m_tipPopoverGroup && m_tipPopoverGroup->isShown());
}

bool ZQCustomSpeakerButton::cardContainsPointer() const
{
    const QPoint pointer = QCursor::pos();
    for (const auto &popover : {m_tipPopover, m_tipPopoverGroup})
        if (popover && popover->isShown() && popover->frameGeometry().contains(pointer))
            return true;
    return false;
}

void ZQCustomSpeakerButton::closeTipPopover(bool)
{
    for (const auto &popover : {m_tipPopover, m_tipPopoverGroup})
        if (popover && popover->isShown())
            popover->close();
}

// Unlike closeTipPopover, this resets the tile's look itself, even if no card was open.
void ZQCustomSpeakerButton::closedPopover()
{
    closeTipPopover(false);
    if (m_selected)
        setSelected();
    else
        setNormal();
}

// A group shows the speaker's own music item if there is one; otherwise, as for a single speaker,
// the item comes from the mixed music item and may be null. Without a speaker the cards keep what
// they last showed.
void ZQCustomSpeakerButton::setPopOverViewItems()
{
    if (!m_speakerItem)
        return;
    const auto speaker = m_speakerItem->speaker();
    if (!speaker)
        return;
    if (m_speakerItem->group()) {
        if (const auto item = speaker->musicItem()) {
            fillPopUpDetails(item);
            return;
        }
    }
    // Without an item the card says so rather than showing empty texts.
    const auto mixed = speaker->mixedMusicItem();
    fillPopUpDetails(mixed ? mixed->musicItem() : nullptr);
}

void ZQCustomSpeakerButton::setPlayPauseImage(const QString &name)
{
    // The name is stored even while neither card exists yet; the icon goes to whichever of the two
    // buttons has been made.
    m_playPauseImageName = name;
    const QIcon icon(QPixmap::fromImage(qm::ui::imageNamed(name)));
    for (QPushButton *button : {m_buttonPlayPause, m_buttonPlayPauseGroup})
        if (button)
            button->setIcon(icon);
}

// Three outcomes: an item fills in its title, artist and artwork; no item but an input without
// transport control shows the input's name and connection status; anything else shows the "no
// music" texts. The equalizer icon on the tile is set here too, so it follows playback without any
// hover.
void ZQCustomSpeakerButton::fillPopUpDetails(const std::shared_ptr<ZQMusicItem> &item)
{
    // Both views are there from the start, so that their fields follow the speaker while hidden.
    if (!m_popOverView)
        m_popOverView = makePopOverView(false);
    if (!m_popOverGroupView)
        m_popOverGroupView = makePopOverView(true);
    const auto speaker = m_speakerItem ? m_speakerItem->speaker() : nullptr;
    const auto input = speaker ? speaker->connectionSource() : nullptr;
    const bool usb = std::dynamic_pointer_cast<ZQUsbSpeakerSource>(input) != nullptr;
    auto setTexts = [this](const QString &title, const QString &artist) {
        m_songsTitle->setText(title);
        m_songsTitleGroup->setText(title);
        m_artist->setText(artist);
        m_artistGroup->setText(artist);
        // Refitted whenever the texts change, because the card's width depends on them.
        fitPopOverView(m_popOverView, m_songsTitle, m_artist, false);
        fitPopOverView(m_popOverGroupView, m_songsTitleGroup, m_artistGroup, true);
    };
    auto setThumbnails = [this](const QImage &image, bool both) {
        const QPixmap pixmap = QPixmap::fromImage(image);
        m_albumThumbnail->setPixmap(pixmap);
        if (both)
            m_albumThumbnailGroup->setPixmap(pixmap);
    };
    if (item) {
        setTexts(item->title(), item->artist());
        if (usb) {
            setThumbnails(qm::ui::imageNamed(input->bigImageName()), true);
        } else {
            setThumbnails(qm::ui::imageNamed(kPopoverDefaultThumbnail), false);
            const QString address = item->albumThumbnailResource();
            // The artwork is requested only if the item has both a thumbnail and a non-empty
            // address for it.
            if (!item->albumThumbnail().isNull() && !address.isEmpty()) {
                QPointer<ZQCustomSpeakerButton> self(this);
                ZQCache::defaultCache().requestImageResourceAtURL(
                    QUrl(address), [self](const std::shared_ptr<ZQCacheImageItem> &answer) {
                        const QImage image = answer ? answer->image() : QImage();
                        // An answer without a usable image changes nothing, so the default picture
                        // stays. A good one is handed to the main queue, as the labels may be
                        // touched only there, and self is checked there because the button may
                        // have gone in the meantime.
                        if (!image.isNull())
                            qm::mainQueue().async([self, image] {
                                if (self)
                                    for (QLabel *label : {self->m_albumThumbnail, self->m_albumThumbnailGroup})
                                        label->setPixmap(QPixmap::fromImage(image));
                            });
                    });
            }
        }
        if (isPlaying(item)) {
            showEQImage(true);
            // For TuneIn the button offers stop instead of pause, matching the command
            // playActionButton sends for it.
            setPlayPauseImage(item->cpname() == ZQSourceNameTuneIn ? kStopImage : kPauseImage);
        } else {
            showEQImage(false);
            setPlayPauseImage(kPlayImage);
        }
        m_buttonPlayPause->setEnabled(true);
        m_buttonPlayPause->setVisible(true);
        return;
    }
    // A null input fails every one of these casts, so the block below has a source to ask for its
    // title and image.
    const bool transportless = std::dynamic_pointer_cast<ZQAuxSpeakerSource>(input)
                               || std::dynamic_pointer_cast<ZQTvSpeakerSource>(input)
                               || std::dynamic_pointer_cast<ZQAVSpeakerSource>(input)
                               || std::dynamic_pointer_cast<ZQBluetoothSpeakerSource>(input)
                               || std::dynamic_pointer_cast<ZQHdmiSpeakerSource>(input)
                               || std::dynamic_pointer_cast<ZQDinSpeakerSource>(input)
                               || std::dynamic_pointer_cast<ZQCoaxialSpeakerSource>(input);
    if (transportless) {
        setTexts(input->title(), getOtherSourcesConnectionStatusString(input));
        setThumbnails(qm::ui::imageNamed(input->bigImageName()), true);
        showEQImage(false);
        m_buttonPlayPause->setVisible(false);
        return;
    }
    // usb is true only for an existing source, so a null input takes the default picture. The play
    // button stays visible in this state but is disabled.
    setThumbnails(usb ? qm::ui::imageNamed(input->bigImageName()) : qm::ui::imageNamed(kPopoverDefaultThumbnail), true);
    setTexts(qm::localized("HTS_SID_NO_MUSIC_LOWER"), qm::localized("PC_APP_PENDING_STRING70"));
    m_buttonPlayPause->setEnabled(false);
    m_buttonPlayPause->setVisible(true);
    showEQImage(false);
}

// Auxiliary inputs tell connected from not connected, an AV source reads as connected, and TV and
// Bluetooth give the device's name or a "ready" text when it is empty. HDMI, DIN and coaxial
// inputs yield a single space; a null or other source yields an empty string.
QString ZQCustomSpeakerButton::getOtherSourcesConnectionStatusString(const std::shared_ptr<ZQSpeakerSource> &source)
{
    if (std::dynamic_pointer_cast<ZQAuxSpeakerSource>(source))
        return qm::localized(source->connectionStatus() == 1 ? "COM_SID_CONNECTED" : "COM_SID_NOT_CONNECTED_KR_NOT");
    if (std::dynamic_pointer_cast<ZQAVSpeakerSource>(source))
        return qm::localized("COM_SID_CONNECTED");
    if (std::dynamic_pointer_cast<ZQTvSpeakerSource>(source) || std::dynamic_pointer_cast<ZQBluetoothSpeakerSource>(source))
        return source->deviceName().isEmpty() ? qm::localized("COM_SNDFILEDLG_READY") : source->deviceName();
    if (std::dynamic_pointer_cast<ZQHdmiSpeakerSource>(source) || std::dynamic_pointer_cast<ZQDinSpeakerSource>(source)
        || std::dynamic_pointer_cast<ZQCoaxialSpeakerSource>(source))
        return QStringLiteral(" ");
    return QString();
}

void ZQCustomSpeakerButton::playActionButton()
{
    const auto speaker = m_speakerItem ? m_speakerItem->speaker() : nullptr;
    if (!speaker)
        return;
    QString templateName = QString(kUICSetPlaybackControl);
    QString play = QStringLiteral("resume");
    QString pause = QStringLiteral("pause");
    const bool cpm = speaker->selectedCPMSource() != nullptr;
    // The USB input is tested first and wins over a selected CPM source. "resume" belongs to the
    // default template alone; the other two use "play".
    if (std::dynamic_pointer_cast<ZQUsbSpeakerSource>(speaker->connectionSource())) {
        templateName = QString(kUICSetUsbPlaybackControl);
        play = QStringLiteral("play");
    } else if (cpm) {
        templateName = QString(kCPMSetPlaybackControl);
        play = QStringLiteral("play");
    }
    const auto item = speaker->musicItem();
    if (item && cpm && item->cpname() == ZQSourceNameTuneIn)
        pause = QStringLiteral("stop");
    // Pause is the default, sent also when there is no item. For status 2 or 3 the play word
    // replaces it: a TuneIn item in status 3 on a CPM source, without USB input, sends "play" and
    // the icon turns to stop.
    QString argument = pause;
    if (item && (item->playbackStatus() == 2 || item->playbackStatus() == 3)) {
        argument = play;
        // The icon is switched at once to the action that comes next, without waiting for the
        // speaker; the next refresh sets it again from the item's real status.
        setPlayPauseImage(item->playbackStatus() == 3 ? kStopImage : kPauseImage);
    } else {
        setPlayPauseImage(kPlayImage);
    }
    speaker->sendPlayPauseAction();
    speaker->performActionWithTemplateAndParams(templateName, {argument});
}
