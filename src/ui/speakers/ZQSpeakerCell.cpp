/*
 * Builds one row from child widgets placed by hand: build() creates the same set for each kind of
 * row and hides what the kind does not show, and resizeEvent() works out the frames. Values come
 * in through setters that change the widgets without calling the delegate, while user input leaves
 * through the signal handlers, with the speaker or its device record. Renaming has no flag of its
 * own: the name field being writable is the state, so it must be switched through startEditName()
 * and endEditName(). Volume input is told apart from a refill by m_fillingVolume and the slider's
 * held state. Storing a speaker refreshes nothing, so the setters have to follow it.
 */
#include "ui/speakers/ZQSpeakerCell.h"

#include "model/speaker/ZQDefaultSpeakerName.h"
#include "model/speaker/ZQRemoteDeviceInfo.h"
#include "model/speaker/ZQSpeaker.h"
#include "platform/Clock.h"
#include "platform/Resources.h"
#include "ui/platform/Color.h"
#include "ui/platform/Fonts.h"
#include "ui/platform/Images.h"
#include "ui/speakers/ZQSpeakerRowSlider.h"
#include "ui/widgets/ZQLoaderView.h"
#include "ui/widgets/ZQScrollingTextView.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QSlider>

namespace {

// The second picture is registered for the On state, which a checked button uses; the mute button
// is therefore checkable and follows m_mute.
QIcon iconPair(const QString &normal, const QString &pressed)
{
    QIcon icon;
    icon.addPixmap(QPixmap::fromImage(qm::ui::imageNamed(normal)), QIcon::Normal, QIcon::Off);
    icon.addPixmap(QPixmap::fromImage(qm::ui::imageNamed(pressed)), QIcon::Active, QIcon::On);
    return icon;
}

QPushButton *textButton(const QString &name, const QString &text, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setFont(qm::ui::regularGuiFont(11));
    // Without this a click would take the focus from a name being edited. The edit button would
    // then find the renaming already cancelled by the focus loss and start it again instead of
    // ending it.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

// The fixed size also sets the minimum and maximum, so a caller that wants to stretch the button
// has to lift both limits.
QPushButton *imageButton(const QString &name, QWidget *parent, const QSize &size)
{
    auto *button = new QPushButton(parent);
    button->setObjectName(name);
    button->setFlat(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setFixedSize(size);
    button->setIconSize(size);
    button->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; }"));
    return button;
}

ZQScrollingTextView *textLine(const QString &name, qreal size, const QColor &colour, QWidget *parent)
{
    auto *line = new ZQScrollingTextView(parent);
    line->setObjectName(name);
    line->setTextFont(qm::ui::regularGuiFont(size));
    line->setTextColor(colour);
    return line;
}

} // namespace

// ---- name field

ZQSpeakerNameTextField::ZQSpeakerNameTextField(ZQSpeakerCell *row, QWidget *parent) : QLineEdit(parent), m_row(row) {}

void ZQSpeakerNameTextField::mousePressEvent(QMouseEvent *event)
{
    // The base class goes first so that the cursor lands where the user pressed. Later presses
    // during the renaming just move the cursor and do not open the drop-down again.
    QLineEdit::mousePressEvent(event);
    if (m_row && !m_row->isEditingName())
        m_row->startEditName();
}

void ZQSpeakerNameTextField::keyPressEvent(QKeyEvent *event)
{
    // Both keys are consumed while editing and do not reach QLineEdit. Return on an empty name
    // changes nothing: commitEditName() refuses it and the field stays open.
    if (m_row && m_row->isEditingName()) {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            m_row->commitEditName();
            return;
        }
        if (event->key() == Qt::Key_Escape) {
            m_row->cancelOperation();
            return;
        }
    }
    QLineEdit::keyPressEvent(event);
}

void ZQSpeakerNameTextField::paintEvent(QPaintEvent *event)
{
    QStyleOptionFrame panel;
    initStyleOption(&panel);
    // The text margins and the two pixels are taken off so that the shortened text starts where
    // the line edit would draw it.
    const QMargins margins = textMargins();
    // The line edit keeps two pixels on each side of its text.
    const QRect area = style()->subElementRect(QStyle::SE_LineEditContents, &panel, this)
                           .marginsRemoved(margins)
                           .adjusted(2, 0, -2, 0);
    // A name exactly as wide as the area still fits. With 100 pixels free, a 100-pixel name is
    // drawn by QLineEdit and a 101-pixel one is elided below.
    if (!isReadOnly() || fontMetrics().horizontalAdvance(text()) <= area.width()) {
        QLineEdit::paintEvent(event);
        return;
    }
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &panel, &painter, this);
    painter.setFont(font());
    painter.setPen(palette().color(QPalette::Text));
    painter.drawText(area, int(Qt::AlignLeft | Qt::AlignVCenter), fontMetrics().elidedText(text(), Qt::ElideRight, area.width()));
}

void ZQSpeakerNameTextField::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    // endEditName() also clears the focus and so comes through here again; the field is read-only
    // by then, which stops the recursion.
    if (m_row && m_row->isEditingName())
        m_row->lossFocusSpeakerName();
}

// ---- row

ZQSpeakerCell::ZQSpeakerCell(QWidget *parent) : ZQSpeakerCell(Kind::Speaker, parent) {}

ZQSpeakerCell::ZQSpeakerCell(Kind kind, QWidget *parent) : QWidget(parent), m_kind(kind)
{
    setObjectName(QStringLiteral("ZQSpeakerCell"));
    // build() must come first, because the two calls after it write to buttons it creates. The
    // initial playback status is 4, so the play button starts disabled.
    build();
    updateMuteButton();
    refreshPlayButton();
}

ZQSpeakerCell::~ZQSpeakerCell()
{
    // The names controller is made without a parent, so the row deletes it. The QPointer is null
    // if it was never made or is already gone, and deleting null does nothing.
    delete m_speakerNamesController.data();
}

// Widgets a kind does not show are still created, so the setters can write to them without null
// checks. Siblings made later lie above earlier ones.
void ZQSpeakerCell::build()
{
    // Member lines and volume rows show only a name and the volume.
    const bool member = m_kind == Kind::Member || m_kind == Kind::MultichannelMember || m_kind == Kind::Volume;
    m_defaultNameImageView = new QLabel(this);
    m_defaultNameImageView->setObjectName(QStringLiteral("defaultNameImageView"));
    m_defaultNameImageView->setFixedSize(24, 24);
    m_defaultNameImageView->setVisible(!member);
    // Made before the name field and the header buttons, so those stay on top and get their own
    // clicks although this one covers the whole header.
    m_selectSpeakerButton = imageButton(QStringLiteral("selectSpeakerButton"), this, QSize(10, 10));
    // Lifts the fixed 10 by 10 size from imageButton(); otherwise the header-wide geometry set in
    // resizeEvent() would be cut back to it.
    m_selectSpeakerButton->setMinimumSize(0, 0);
    m_selectSpeakerButton->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    connect(m_selectSpeakerButton, &QPushButton::clicked, this, [this] {
        if (m_delegate)
            m_delegate->selectSpeakerAtInfo(speakerInfo());
    });
    m_nameField = new ZQSpeakerNameTextField(this, this);
    m_nameField->setObjectName(QStringLiteral("textField"));
    m_nameField->setReadOnly(true);
    m_nameField->setFrame(false);
    m_nameField->setFont(member ? qm::ui::regularGuiFont(12) : qm::ui::boldGuiFont(13));
    m_nameField->setMaxLength(64);
    m_editButton = textButton(QStringLiteral("editButton"), QStringLiteral("✎"), this);
    // Checked means not editing. A click toggles the button by itself, and startEditName() and
    // endEditName() then set the state explicitly, so it is also right when the renaming starts or
    // ends another way.
    m_editButton->setCheckable(true);
    m_editButton->setChecked(true);
    m_editButton->setVisible(!member);
    connect(m_editButton, &QPushButton::clicked, this, [this] {
        if (isEditingName())
            endEditName();
        else
            startEditName();
    });
    m_closeSectionButton = textButton(QStringLiteral("closeSectionButton"), QStringLiteral("▾"), this);
    m_closeSectionButton->setCheckable(true);
    m_closeSectionButton->setVisible(!member);
    // clicked arrives after the toggle, so isChecked() is already the new state, and checked means
    // collapsed.
    connect(m_closeSectionButton, &QPushButton::clicked, this, [this] {
        m_closeSectionButton->setText(m_closeSectionButton->isChecked() ? QStringLiteral("▸") : QStringLiteral("▾"));
        if (m_delegate)
            m_delegate->changeHeightState(m_closeSectionButton->isChecked(), speakerInfo());
    });

    m_readyArea = new QWidget(this);
    m_readyArea->setObjectName(QStringLiteral("groupReadyControls"));
    m_playButton = imageButton(QStringLiteral("playButton"), m_readyArea, QSize(34, 34));
    connect(m_playButton, &QPushButton::clicked, this, [this] {
        // Read before anything else happens, so the delegate gets the status the user saw when
        // pressing.
        const int before = m_playbackStatus;
        showPlaybackIndicator();
        if (m_delegate)
            m_delegate->changePlaybackControl(before, speakerInfo());
    });
    m_playbackIndicator = new QWidget(m_readyArea);
    m_playbackIndicator->setObjectName(QStringLiteral("playbackIndicator"));
    // The indicator has the same frame as the play button and lies above it, so it must let clicks
    // through.
    m_playbackIndicator->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_titleLabel = textLine(QStringLiteral("titleLabel"), 12, Qt::white, m_readyArea);
    m_artistLabel = textLine(QStringLiteral("artistLabel"), 11, qm::ui::rgb255(255, 255, 255, 0.6), m_readyArea);
    m_connectionSourceImage = new QLabel(m_readyArea);
    m_connectionSourceImage->setObjectName(QStringLiteral("connectionSourceImage"));
    m_connectionSourceTitle = textLine(QStringLiteral("connectionSourceTitle"), 12, Qt::white, m_readyArea);
    // The input's picture and title share their place with the play button and the track texts;
    // showConnectionSource() and hideConnectionSource() swap the two sets.
    m_connectionSourceImage->hide();
    m_connectionSourceTitle->hide();

    // Member kinds hide the ready area further down, and its children would vanish with it, so
    // their volume controls belong to the row itself.
    QWidget *volumeParent = member ? static_cast<QWidget *>(this) : m_readyArea;
    m_muteButton = imageButton(QStringLiteral("muteButton"), volumeParent, QSize(20, 20));
    m_muteButton->setCheckable(true);
    connect(m_muteButton, &QPushButton::clicked, this, [this] {
        // The row flips its own state at once and does not wait for the speaker; a later setMute()
        // overrides it.
        m_mute = !m_mute;
        updateMuteButton();
        if (m_delegate)
            m_delegate->changeMuteState(m_mute, m_speaker);
    });
    m_volumeControl = new ZQSpeakerRowSlider(volumeParent);
    m_volumeControl->setObjectName(QStringLiteral("volumeControl"));
    m_volumeControl->setTracking(true);
    m_volumeControl->setFocusPolicy(Qt::NoFocus);
    connect(m_volumeControl, &QSlider::sliderPressed, this,
            [this] { changeVolume(m_volumeControl->sliderPosition(), SliderEvent::Down); });
    connect(m_volumeControl, &QSlider::sliderMoved, this, [this](int value) { changeVolume(value, SliderEvent::Drag); });
    // The release is reported first and the throttle cleared after it, because reporting sets a
    // new waiting time.
    connect(m_volumeControl, &QSlider::sliderReleased, this, [this] {
        changeVolume(m_volumeControl->sliderPosition(), SliderEvent::Up);
        sliderDidStopTracking();
    });
    // With tracking on, this signal also fires during a drag, which sliderMoved already reports,
    // and during setVolume(). Both are filtered out, leaving changes made without holding the
    // handle.
    connect(m_volumeControl, &QSlider::valueChanged, this, [this](int value) {
        if (!m_fillingVolume && !m_volumeControl->isSliderDown())
            changeVolume(value, SliderEvent::Other);
    });
    m_eqButton = textButton(QStringLiteral("eqButton"), QStringLiteral("EQ"), volumeParent);
    connect(m_eqButton, &QPushButton::clicked, this, [this] {
        if (m_delegate)
            m_delegate->showEqualizer(speakerInfo());
    });

    m_middleArea = new QWidget(this);
    m_middleArea->setObjectName(QStringLiteral("middleArea"));
    m_buttonsBar = new QWidget(this);
    m_buttonsBar->setObjectName(QStringLiteral("buttonsBar"));
    m_sourceButton = textButton(QStringLiteral("sourceButton"), qm::localized("HTS_SID_SOURCE"), m_buttonsBar);
    m_surroundButton = textButton(QStringLiteral("surroundButton"), qm::localized("HTS_SID_SURROUND"), m_buttonsBar);
    m_groupButton = textButton(QStringLiteral("groupButton"), qm::localized("HTS_SID_GROUP"), m_buttonsBar);
    connect(m_sourceButton, &QPushButton::clicked, this, [this] {
        if (m_delegate)
            m_delegate->showSourceListForSpeakerInfo(speakerInfo());
    });
    connect(m_surroundButton, &QPushButton::clicked, this, [this] {
        if (m_delegate)
            m_delegate->showSurroundSetup(speakerInfo());
    });
    connect(m_groupButton, &QPushButton::clicked, this, [this] {
        if (m_delegate)
            m_delegate->showCreateGroupPopupForSpeakerInfo(speakerInfo());
    });
    if (member) {
        m_readyArea->hide();
        m_middleArea->hide();
        m_buttonsBar->hide();
        m_selectSpeakerButton->hide();
    }
}

// Null while the row has no speaker, and the handlers pass that null on to the delegate.
ZQDeviceInfo ZQSpeakerCell::speakerInfo() const
{
    return m_speaker ? m_speaker->remoteDeviceInfo() : nullptr;
}

// Widths are floored at 20 so that a very narrow row does not produce negative sizes. The member
// kinds return early, as they have no header, ready area or buttons bar to place.
void ZQSpeakerCell::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int w = width();
    if (m_kind == Kind::MultichannelMember) {
        m_nameField->setGeometry(8, 4, 110, 21);
        m_muteButton->move(122, 4);
        m_volumeControl->setGeometry(146, 4, qMax(20, w - 154), 21);
        m_eqButton->hide();
        return;
    }
    if (m_kind == Kind::Volume) {
        m_nameField->setGeometry(8, 6, qMax(20, w - 16), 20);
        m_muteButton->move(8, 32);
        m_volumeControl->setGeometry(34, 32, qMax(20, w - 34 - 40), 21);
        m_eqButton->hide();
        return;
    }
    if (m_kind == Kind::Member) {
        m_nameField->setGeometry(8, 4, qMax(20, w - 16), 24);
        m_muteButton->move(8, 36);
        // At a width of 300 the slider starts at 34 and is 214 wide, ending at 248, six pixels
        // before the equaliser button at 254.
        m_volumeControl->setGeometry(34, 36, qMax(20, w - 34 - 52), 20);
        m_eqButton->setGeometry(w - 46, 34, 38, 24);
        return;
    }
    m_selectSpeakerButton->setGeometry(0, 0, w, kHeaderHeight);
    m_defaultNameImageView->move(8, 6);
    m_nameField->setGeometry(38, 6, qMax(20, w - 38 - 64), 24);
    m_editButton->setGeometry(w - 60, 6, 26, 24);
    m_closeSectionButton->setGeometry(w - 30, 6, 24, 24);
    // Frames inside the ready area count from its own top, so the mute button at 50 sits 86 below
    // the top of the row.
    m_readyArea->setGeometry(0, kHeaderHeight, w, 76);
    m_playButton->move(8, 6);
    m_playbackIndicator->setGeometry(8, 6, 34, 34);
    m_titleLabel->setGeometry(50, 4, qMax(20, w - 58), 20);
    m_artistLabel->setGeometry(50, 24, qMax(20, w - 58), 18);
    m_connectionSourceImage->setGeometry(8, 10, 26, 26);
    m_connectionSourceTitle->setGeometry(42, 12, qMax(20, w - 50), 20);
    m_muteButton->move(8, 50);
    m_volumeControl->setGeometry(34, 50, qMax(20, w - 34 - 52), 20);
    m_eqButton->setGeometry(w - 46, 48, 38, 24);
    // The buttons' frames depend on the width.
    updateButtons();
}

void ZQSpeakerCell::paintEvent(QPaintEvent *)
{
    if (m_kind == Kind::Volume) {
        // A hairline between the volume rows.
        QPainter painter(this);
        painter.fillRect(QRect(0, height() - 1, width(), 1), qm::ui::rgb255(60, 61, 63));
        return;
    }
    if (m_kind == Kind::Member || m_kind == Kind::MultichannelMember)
        return; // member lines draw no background
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF plate = QRectF(rect()).adjusted(2.5, 2.5, -2.5, -2.5); // a crisp one-point edge
    // The selected edge has the same blue as the selected name in nameColor(); change the two
    // together.
    painter.setPen(QPen(m_isSelected ? qm::ui::rgb255(50, 123, 232) : qm::ui::rgb255(60, 61, 63), 1));
    painter.setBrush(m_isSelected ? qm::ui::rgb255(24, 25, 26) : qm::ui::darkListColor());
    painter.drawRoundedRect(plate, 4, 4);
}

QColor ZQSpeakerCell::nameColor() const
{
    // lighter(400) multiplies the brightness by four, so the grey of 41 becomes about 164.
    return m_isSelected ? qm::ui::rgb255(50, 123, 232) : qm::ui::rgb255(41, 41, 41).lighter(400);
}

// Selection affects the name colour, the room picture and the painted plate, so all three are
// refreshed. The transparent base lets the plate show through the name field.
void ZQSpeakerCell::setIsSelected(bool selected)
{
    m_isSelected = selected;
    QPalette palette = m_nameField->palette();
    palette.setColor(QPalette::Text, nameColor());
    palette.setColor(QPalette::Base, Qt::transparent);
    m_nameField->setPalette(palette);
    updateDefaultNameImage();
    update();
}

// Does not tell the delegate, so a mute state reported by the speaker is not sent back as a user
// action.
void ZQSpeakerCell::setMute(bool mute)
{
    m_mute = mute;
    updateMuteButton();
}

void ZQSpeakerCell::setPlaybackStatus(int status)
{
    m_playbackStatus = status;
    refreshPlayButton();
}

void ZQSpeakerCell::setPauseImage(const QString &name)
{
    m_pauseImage = name;
    refreshPlayButton();
}

void ZQSpeakerCell::setPlayImage(const QString &name)
{
    m_playImage = name;
    refreshPlayButton();
}

// With status 0 and the default names the icon uses "btn_pause_speakers_nor" and
// "btn_pause_speakers_touch"; with status 2 it uses the "btn_play_speakers" pair. Image names are
// therefore set without the suffix.
void ZQSpeakerCell::refreshPlayButton()
{
    // The pause picture while playing, the play picture otherwise; nothing to press while disabled.
    const QString base = m_playbackStatus == 0 || m_playbackStatus == 1 ? m_pauseImage : m_playImage;
    m_playButton->setIcon(iconPair(base + QStringLiteral("_nor"), base + QStringLiteral("_touch")));
    m_playButton->setProperty("imageBase", base);
    m_playButton->setEnabled(m_playbackStatus != 4);
}

// A name arriving during the renaming is dropped, not kept for later, so that it cannot overwrite
// what the user types. The room picture is not refreshed here; updateDefaultNameImage() has to
// follow a changed name.
void ZQSpeakerCell::setNameText(const QString &name)
{
    if (!isEditingName()) {
        m_nameField->setText(name);
        m_nameField->setCursorPosition(0); // the start of a long name shows
    }
}

void ZQSpeakerCell::setTitleText(const QString &title)
{
    // Refilling with the same title leaves the scrolling line untouched.
    if (m_titleLabel->text() != title)
        m_titleLabel->setText(title);
}

void ZQSpeakerCell::setArtistText(const QString &artist)
{
    if (m_artistLabel->text() != artist)
        m_artistLabel->setText(artist);
}

// Fills the widgets without showing them; visibility is up to showConnectionSource().
void ZQSpeakerCell::setConnectionSource(const QImage &icon, const QString &title)
{
    m_connectionSourceImage->setPixmap(QPixmap::fromImage(icon));
    m_connectionSourceTitle->setText(title);
}

void ZQSpeakerCell::setVolume(int level, int maximum)
{
    // The user's drag decides the level until the release.
    if (m_volumeControl->isSliderDown())
        return;
    // Both calls below can emit valueChanged. Without the flag a refill would go to the delegate
    // as a user change and clear the mute state.
    m_fillingVolume = true;
    // The range comes before the level because setValue() clamps to the current range: with an old
    // maximum of 30, a level of 40 would end up as 30.
    m_volumeControl->setRange(0, qMax(0, maximum));
    m_volumeControl->setValue(level);
    m_fillingVolume = false;
}

void ZQSpeakerCell::setCollapsed(bool collapsed)
{
    // setChecked() does not emit clicked, so the delegate is not told about a state set from
    // outside.
    m_closeSectionButton->setChecked(collapsed);
    m_closeSectionButton->setText(collapsed ? QStringLiteral("▸") : QStringLiteral("▾"));
}

void ZQSpeakerCell::updateDefaultNameImage()
{
    // The lookup uses the text now in the field, and the first call creates the names controller
    // even if the user never renames.
    const auto preset = speakerNamesController()->defaultImageNameFromNameIgnoringCase(m_nameField->text());
    const QString name = m_isSelected ? preset->selectedImageName() : preset->normalImageName();
    m_defaultNameImageView->setPixmap(QPixmap::fromImage(qm::ui::imageNamed(name)));
    m_defaultNameImageView->setProperty("imageName", name);
}

// Must be called again after one of the three buttons is shown or hidden, since the frames depend
// on how many take part.
void ZQSpeakerCell::updateButtons()
{
    m_buttonsLayout.clear();
    QList<QAbstractButton *> shown;
    for (QPushButton *button : {m_sourceButton, m_surroundButton, m_groupButton})
        if (!button->isHidden())
            shown.append(button);
    const int n = int(shown.size());
    if (n == 0)
        return;
    const int gap = n == 3 ? kThreeButtonsGap : kTwoButtonsGap;
    const int available = width() - 2 * kButtonsMargin - (n - 1) * gap;
    // At a width of 301 with three buttons, 301 - 12 - 6 leaves 283, so two buttons get 94 and
    // start at 6 and 103; the last starts at 200 and takes 95.
    const int each = qMax(0, available / n);
    int x = kButtonsMargin;
    for (int i = 0; i < n; ++i) {
        // The last one takes the rounding, so that both margins stay 6.
        const int w = i == n - 1 ? width() - kButtonsMargin - x : each;
        m_buttonsLayout.append({shown.at(i), QRect(x, 0, w, 26)});
        x += w + gap;
    }
    applyButtonsLayout();
}

void ZQSpeakerCell::applyButtonsLayout()
{
    if (m_kind == Kind::Member || m_kind == Kind::MultichannelMember || m_kind == Kind::Volume)
        return;
    // The bar hangs from the bottom edge and leaves 8 pixels below it, so a row that grows for its
    // middle area keeps the buttons at its foot.
    m_buttonsBar->setGeometry(0, height() - 34, width(), 26);
    for (const auto &[button, frame] : m_buttonsLayout)
        button->setGeometry(frame);
}

void ZQSpeakerCell::showPlaybackIndicator()
{
    m_playButton->hide();
    // The loader may call back after the row has been deleted, so the callback holds a guarded
    // pointer instead of a bare this.
    QPointer<ZQSpeakerCell> self(this);
    ZQLoaderView::showLoaderOnView(m_playbackIndicator, QSize(m_playButton->width() / 2, m_playButton->height() / 2),
                                   [self] {
                                       if (self)
                                           self->m_playButton->show();
                                   });
}

void ZQSpeakerCell::hidePlaybackIndicator()
{
    m_playButton->show();
    ZQLoaderView::removeLoaderFromView(m_playbackIndicator);
}

void ZQSpeakerCell::showConnectionSource()
{
    m_playButton->hide();
    m_titleLabel->hide();
    m_artistLabel->hide();
    m_connectionSourceTitle->show();
    m_connectionSourceImage->show();
}

void ZQSpeakerCell::hideConnectionSource()
{
    m_playButton->show();
    m_titleLabel->show();
    m_artistLabel->show();
    m_connectionSourceTitle->hide();
    m_connectionSourceImage->hide();
}

void ZQSpeakerCell::updateMuteButton()
{
    // The link is read at the time of the call, so this has to run again when the speaker or its
    // volume link changes.
    const bool linked = m_speaker && m_speaker->isSpeakerVolumeLinkedToGroupVolume();
    QString normal;
    QString pressed;
    if (linked) {
        // Linked rows use one picture for both states, so being checked makes no visible
        // difference; unlinked rows get an "off" and an "on" variant.
        normal = pressed = m_mute ? QStringLiteral("volume_ic_on_mute") : QStringLiteral("volume_ic_on_volume");
    } else {
        normal = m_mute ? QStringLiteral("volume_ic_off_mute") : QStringLiteral("volume_ic_off_volume");
        pressed = m_mute ? QStringLiteral("volume_ic_on_mute") : QStringLiteral("volume_ic_on_volume");
    }
    m_muteImages = {normal, pressed};
    m_muteButton->setIcon(iconPair(normal, pressed));
    m_muteButton->setChecked(m_mute);
}

// ---- renaming

bool ZQSpeakerCell::isEditingName() const
{
    return !m_nameField->isReadOnly();
}

ZQSpeakerNamesController *ZQSpeakerCell::speakerNamesController()
{
    // The pointer also turns null if the controller was deleted elsewhere, and a new one is then
    // made.
    if (!m_speakerNamesController)
        m_speakerNamesController = new ZQSpeakerNamesController;
    return m_speakerNamesController;
}

void ZQSpeakerCell::startEditName()
{
    // The header-wide select button goes away while editing, so a press beside the field does not
    // select the row.
    m_selectSpeakerButton->hide();
    m_nameField->setReadOnly(false);
    m_nameField->setFocus(Qt::OtherFocusReason);
    m_editButton->setChecked(false);
    // Under the name field, as wide as it, in the row's grand-parent (above the rows below).
    QWidget *host = parentWidget() && parentWidget()->parentWidget() ? parentWidget()->parentWidget() : window();
    // In a speaker row 300 wide the field is at (38, 6) and 198 by 24, so the drop-down starts at
    // (38, 30) with the same width, before mapping to the host.
    const QRect field = m_nameField->geometry();
    const QRect inRow(field.x(), field.y() + field.height(), field.width(), ZQSpeakerNamesController::kDropDownHeight);
    const QRect inHost(mapTo(host, inRow.topLeft()), inRow.size());
    speakerNamesController()->showInView(host, inHost, this);
}

// Common end of every renaming, whether confirmed or cancelled. It neither restores the old text
// nor calls the delegate; the callers do the reporting.
void ZQSpeakerCell::endEditName()
{
    // Other kinds had this button hidden by build() and must not get it back here.
    if (m_kind == Kind::Speaker || m_kind == Kind::Group)
        m_selectSpeakerButton->show();
    // Read-only first: the focus leaving an editing field cancels the renaming.
    m_nameField->setReadOnly(true);
    m_nameField->clearFocus();
    m_editButton->setChecked(true);
    if (m_speakerNamesController)
        m_speakerNamesController->hide();
}

void ZQSpeakerCell::commitEditName()
{
    const QString text = m_nameField->text();
    // The editing goes on in this case, so the user can still type a name or press Escape.
    if (!m_delegate || text.isEmpty())
        return;
    // Text and record are taken before the editing ends, so what is sent does not depend on
    // anything that ending it sets off.
    const ZQDeviceInfo info = speakerInfo();
    endEditName();
    m_delegate->changeName(text, info);
}

// The field still holds the typed text after this; the delegate learns of the cancel but the row
// does not put the old name back.
void ZQSpeakerCell::cancelOperation()
{
    endEditName();
    if (m_delegate)
        m_delegate->cancelEditNameAtSpeakerInfo(speakerInfo());
}

void ZQSpeakerCell::lossFocusSpeakerName()
{
    // A press on the drop-down can take the focus before the choice arrives. Cancelling now would
    // hide the list and lose the choice, so the editing stays open for speakerNameDidSelect().
    if (m_speakerNamesController && m_speakerNamesController->isMouseOver())
        return;
    endEditName();
    if (m_delegate)
        m_delegate->cancelEditNameAtSpeakerInfo(speakerInfo());
}

// The chosen name goes straight to the delegate and is not written into the field here.
void ZQSpeakerCell::speakerNameDidSelect(const QString &name)
{
    const ZQDeviceInfo info = speakerInfo();
    endEditName();
    if (m_delegate)
        m_delegate->changeName(name, info);
}

// ---- volume

void ZQSpeakerCell::changeVolume(int value, SliderEvent event)
{
    // Moving or just pressing the slider unmutes the row. This is local: changeMuteState() is not
    // called.
    m_mute = false;
    updateMuteButton();
    if (!m_delegate)
        return;
    // Reports are shut out before the first level of a drag is sent and let in again before the
    // last one, so each Down needs its Up.
    if (event == SliderEvent::Down)
        m_delegate->changeVolumeAccess(false, m_speaker);
    if (event == SliderEvent::Up) {
        m_delegate->changeVolumeAccess(true, m_speaker);
        m_delegate->update();
    }
    const QString level = QString::number(value);
    const auto now = qm::Clock::currentTime();
    // With a press at 0 ms, moves at 50 and 150 ms are held back and one at 210 ms is sent, which
    // sets the next limit to 410. A release at 300 ms is still sent, so the final level is not
    // lost.
    if (!m_volumeAccessTimer || now >= *m_volumeAccessTimer || event == SliderEvent::Down || event == SliderEvent::Up) {
        m_delegate->changeVolume(level, m_speaker);
        m_volumeAccessTimer = now + kVolumeThrottle;
    }
    // Outside the throttle, so the local display follows moves that were not sent as a volume
    // change.
    m_delegate->changeVolumeForPlayer(level, m_speaker);
}

// Clears the limit the release has just set, so the next change is sent without waiting out the
// 200 ms.
void ZQSpeakerCell::sliderDidStopTracking()
{
    m_volumeAccessTimer.reset();
}
