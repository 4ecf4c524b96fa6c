#pragma once
// One entry of the speaker bar (a single speaker or a group): a dark tile with the entry's title
// in a scrolling line and, while the entry plays, an equaliser icon at its left. It picks its own
// title, width and looks, passes its clicks on to its delegate (the speaker tab panel), can be
// dragged onto another button to swap the two, and shows a hover pop-over with what the entry
// plays and a play/pause button.
//
// Threads: main thread only. The speaker notifications it observes are delivered on the main
// queue, whichever thread posts them.

#include "platform/NotificationCenter.h"
#include "ui/platform/ArrowlessPopover.h"
#include "ui/widgets/ZQDoubleClickView.h"

#include <QColor>
#include <QImage>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <vector>

class QDrag;
class QLabel;
class QMouseEvent;
class QPushButton;
class ZQMixedSpeakerListItem;
class ZQMusicItem;
class ZQScrollingTextView;
class ZQSpeaker;
class ZQSpeakerSource;

class ZQCustomSpeakerButton;

// What a speaker button tells the panel that holds it.
class ZQCustomSpeakerButtonDelegate
{
public:
    virtual ~ZQCustomSpeakerButtonDelegate() = default;
    // Every accepted press and release (the panel selects on a left release).
    virtual void speakerButtonEvent(QMouseEvent *event, ZQCustomSpeakerButton *button) = 0;
    // A button carrying payload index `dragged` was dropped on the button at `target`; the panel
    // checks both against its row.
    virtual void viewWithIndex(qint64 dragged, qint64 target) = 0;
};

class ZQCustomSpeakerButton : public QWidget, public ZQTrackingPopoverDelegate
{
    Q_OBJECT
public:
    static constexpr int kGroupWidth = 340;
    static constexpr int kSpeakerWidth = 170;
    static constexpr int kHeight = 44;
    static constexpr int kEqualizerWidth = 20;
    // The private drag type of speaker buttons (a reverse-DNS type of our own).
    static inline const QString kPrivateDragableUTI = QStringLiteral("com.quillmesh.speaker-button");
    // The MIME type it travels under.
    static QString dragMimeType();

    explicit ZQCustomSpeakerButton(const QRect &frame = QRect(0, 0, kSpeakerWidth, kHeight), QWidget *parent = nullptr);
    ~ZQCustomSpeakerButton() override;

    // The title an entry shows (plain text): a surround group's "name(NCh)", a group's name, a
    // waiting text for a group that is not complete, else the speaker's name.
    static QString getSpeakerName(const std::shared_ptr<ZQMixedSpeakerListItem> &item);
    // The speaker models of the soundbar family with three front channels (a setting).
    static QStringList threeFrontChannelModels();

    std::shared_ptr<ZQMixedSpeakerListItem> speakerItem() const { return m_speakerItem; }
    // Stores the entry, moves the subscriptions to its speaker, refreshes title, pop-over, width.
    void setSpeakerItem(const std::shared_ptr<ZQMixedSpeakerListItem> &item);
    QString speakerIp() const { return m_speakerIp; }
    void setSpeakerIp(const QString &ip) { m_speakerIp = ip; }
    qint64 position() const { return m_position; }
    void setPosition(qint64 position) { m_position = position; }
    QString title() const { return m_title; }
    void setTitle(const QString &title);
    bool isSelected() const { return m_selected; }
    ZQCustomSpeakerButtonDelegate *delegate() const { return m_delegate; }
    void setDelegate(ZQCustomSpeakerButtonDelegate *delegate) { m_delegate = delegate; }

    void readjustWidthOfButton();

    // ---- looks
    // Selected (black, blue title) or normal (dark, white title).
    void setSelected(bool selected);
    // The direct looks: background only, title colour unchanged.
    void setSelected();
    void setNormal();
    // The hover look.
    void setSelectedButton();
    void showEQImage(bool show);
    QColor backgroundColor() const;
    QColor titleColor() const;
    bool isEQImageShown() const;

    // ---- hover pop-over
    void closeTipPopover(bool animated = false);
    void closedPopover() override;
    void setPopOverViewItems();
    void fillPopUpDetails(const std::shared_ptr<ZQMusicItem> &item);
    static QString getOtherSourcesConnectionStatusString(const std::shared_ptr<ZQSpeakerSource> &source);
    void playActionButton();
    // Opens the pop-over as the pointer's entering does (tests call it with the pointer placed).
    void openTipPopover();
    // Whether one of the button's cards is open.
    bool cardIsShown() const;
    qm::ui::ArrowlessPopover *tipPopover() const { return m_tipPopover; }
    qm::ui::ArrowlessPopover *tipPopoverGroup() const { return m_tipPopoverGroup; }
    // The two content views and their fields.
    ZQTrackingPopover *popOverView() const { return m_popOverView; }
    ZQTrackingPopover *popOverGroupView() const { return m_popOverGroupView; }
    QLabel *songsTitle(bool group = false) const { return group ? m_songsTitleGroup : m_songsTitle; }
    QLabel *artist(bool group = false) const { return group ? m_artistGroup : m_artist; }
    QLabel *albumThumbnail(bool group = false) const { return group ? m_albumThumbnailGroup : m_albumThumbnail; }
    QPushButton *buttonPlayPause(bool group = false) const { return group ? m_buttonPlayPauseGroup : m_buttonPlayPause; }
    // The image name the play/pause buttons show now.
    QString playPauseImageName() const { return m_playPauseImageName; }

    ZQScrollingTextView *titleLabel() const { return m_titleLabel; }
    bool buttonIsDown() const { return m_buttonIsDown; }
    // The button drawn into an image of its size (the drag picture).
    QImage imageRepresentation();
    // The drag payload: the archive of {"Name": "name", "Index": position}.
    QByteArray dragPayload() const;
    // The payload's index; -1 for data that is no such payload.
    static qint64 indexFromPayload(const QByteArray &data);

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

    bool cardContainsPointer() const;
    void startSpeakerDragAction();
    // Runs the drag (a nested loop); tests replace it.
    virtual void execDrag(QDrag *drag);

private:
    void speakerNeedUpdate();
    void setLayerColor(const QColor &color);
    ZQTrackingPopover *makePopOverView(bool group);
    // Widens a card to fit its two lines, within its least and greatest width.
    static void fitPopOverView(ZQTrackingPopover *view, QLabel *title, QLabel *artist, bool group);
    void setPlayPauseImage(const QString &name);
    // The entry is a group whose status is not complete.
    bool groupIsBusy(uint32_t *status = nullptr) const;

    std::shared_ptr<ZQMixedSpeakerListItem> m_speakerItem;
    QString m_speakerIp;
    qint64 m_position = 0;
    QString m_title;
    bool m_selected = false;
    ZQCustomSpeakerButtonDelegate *m_delegate = nullptr;
    QColor m_normalColor;
    QColor m_selectedColor;
    QImage m_leftImage;
    bool m_layerBacked = false;
    QColor m_layerColor;
    QColor m_titleColor;
    quint64 m_lookGeneration = 0;

    QWidget *m_view = nullptr;
    ZQScrollingTextView *m_titleLabel = nullptr;
    QLabel *m_leftImageView = nullptr;
    bool m_buttonIsDown = false;
    QPoint m_mouseDownPoint;

    QPointer<qm::ui::ArrowlessPopover> m_tipPopover;
    QPointer<qm::ui::ArrowlessPopover> m_tipPopoverGroup;
    ZQTrackingPopover *m_popOverView = nullptr;
    ZQTrackingPopover *m_popOverGroupView = nullptr;
    QLabel *m_albumThumbnail = nullptr;
    QLabel *m_albumThumbnailGroup = nullptr;
    QLabel *m_songsTitle = nullptr;
    QLabel *m_songsTitleGroup = nullptr;
    QLabel *m_artist = nullptr;
    QLabel *m_artistGroup = nullptr;
    QPushButton *m_buttonPlayPause = nullptr;
    QPushButton *m_buttonPlayPauseGroup = nullptr;
    QString m_playPauseImageName;

    std::vector<qm::ObserverToken> m_tokens;
};
