#pragma once
// One row of the speaker list for a single speaker, and the base of the group rows, their member
// lines and the group volume panel's rows: the name with its room picture and in-place renaming
// (with the preset drop-down), the now-playing title and artist or the active input, play/pause
// with a busy indicator, volume and mute, collapse, select, and the buttons that open the input
// chooser, the group dialog, the equaliser and the surround set-up.
//
// The row decides nothing about the model: every user action goes to its delegate (the speaker
// list) through ZQSpeakerCellDelegate, and the list fills the row through the setters and the
// operations listed under "filled by the list". Subclasses: ZQSpeakerGroupCell and
// ZQSpeakerMultichannelCell (group rows), ZQSpeakerInGroupCellView (a group's member line),
// ZQSpeakerVolumeCell (a row of the group volume panel).
//
// Main thread only.

#include "ui/speakers/ZQSpeakerNamesController.h"

#include <QLineEdit>
#include <QPointer>
#include <QWidget>

#include <chrono>
#include <memory>
#include <optional>

class QAbstractButton;
class QLabel;
class QPushButton;
class QSlider;
class ZQRemoteDeviceInfo;
class ZQScrollingTextView;
class ZQSpeaker;
class ZQSpeakerGroup;

using ZQDeviceInfo = std::shared_ptr<ZQRemoteDeviceInfo>;

// Every action of a row, handed to the speaker list. Rows name their speaker by its device record
// (the list looks the live speaker up again) or, for volume and mute, by the speaker itself.
class ZQSpeakerCellDelegate
{
public:
    virtual ~ZQSpeakerCellDelegate() = default;
    // A hook after a volume drag ended.
    virtual void update() = 0;
    virtual void changeHeightState(bool collapsed, const ZQDeviceInfo &info) = 0;
    virtual void selectSpeakerAtInfo(const ZQDeviceInfo &info) = 0;
    virtual void changeName(const QString &name, const ZQDeviceInfo &info) = 0;
    virtual void cancelEditNameAtSpeakerInfo(const ZQDeviceInfo &info) = 0;
    virtual void changeMuteState(bool mute, const std::shared_ptr<ZQSpeaker> &speaker) = 0;
    // `level`: the decimal text of the slider's integer position.
    virtual void changeVolume(const QString &level, const std::shared_ptr<ZQSpeaker> &speaker) = 0;
    // The local level and the player pane follow every movement.
    virtual void changeVolumeForPlayer(const QString &level, const std::shared_ptr<ZQSpeaker> &speaker) = 0;
    // NO while the user drags the slider: volume reports leave the row alone.
    virtual void changeVolumeAccess(bool allowed, const std::shared_ptr<ZQSpeaker> &speaker) = 0;
    // `status`: the row's playback status before the click.
    virtual void changePlaybackControl(int status, const ZQDeviceInfo &info) = 0;
    virtual void showSourceListForSpeakerInfo(const ZQDeviceInfo &info) = 0;
    virtual void showCreateGroupPopupForSpeakerInfo(const ZQDeviceInfo &info) = 0;
    virtual void showEqualizer(const ZQDeviceInfo &info) = 0;
    virtual void showSurroundSetup(const ZQDeviceInfo &info) = 0;
};

// What the list answers for every row, the group volume rows' included: a row's actions, and
// ungrouping and editing a group, which a delegate may leave undone.
class ZQSpeakerVolumeCellDelegate : public ZQSpeakerCellDelegate
{
public:
    virtual void ungroupWithGroup(const std::shared_ptr<ZQSpeakerGroup> &group) { Q_UNUSED(group); }
    virtual void editGroup(const std::shared_ptr<ZQSpeakerGroup> &group) { Q_UNUSED(group); }
};

// What the group rows add: ungrouping and editing, both required.
class ZQSpeakerGroupCellDelegate : public ZQSpeakerVolumeCellDelegate
{
public:
    void ungroupWithGroup(const std::shared_ptr<ZQSpeakerGroup> &group) override = 0;
    void editGroup(const std::shared_ptr<ZQSpeakerGroup> &group) override = 0;
};

class ZQSpeakerCell;

// The row's name field: a click into it starts the renaming.
class ZQSpeakerNameTextField : public QLineEdit
{
    Q_OBJECT
public:
    explicit ZQSpeakerNameTextField(ZQSpeakerCell *row, QWidget *parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    // Not being edited, a name wider than the field ends in an ellipsis.
    void paintEvent(QPaintEvent *event) override;

private:
    ZQSpeakerCell *m_row;
};

class ZQSpeakerCell : public QWidget, public ZQSpeakerNamesControllerDelegate
{
    Q_OBJECT
public:
    // How much of a row a kind shows.
    // Volume: the group volume panel's row (name, mute and its own slider).
    enum class Kind { Speaker, Group, Member, MultichannelMember, Volume };
    static constexpr int kHeaderHeight = 36;
    static constexpr int kButtonsMargin = 6;
    static constexpr int kThreeButtonsGap = 3;
    static constexpr int kTwoButtonsGap = 8; // the standard spacing between two neighbours
    static constexpr std::chrono::milliseconds kVolumeThrottle{200};
    static constexpr int kMaximumNameLength = 22;

    explicit ZQSpeakerCell(QWidget *parent = nullptr);
    ~ZQSpeakerCell() override;

    ZQSpeakerCellDelegate *delegate() const { return m_delegate; }
    void setDelegate(ZQSpeakerCellDelegate *delegate) { m_delegate = delegate; }
    std::shared_ptr<ZQSpeaker> speaker() const { return m_speaker; }
    void setSpeaker(const std::shared_ptr<ZQSpeaker> &speaker) { m_speaker = speaker; }
    ZQDeviceInfo speakerInfo() const;

    // ---- filled by the list
    bool isSelected() const { return m_isSelected; }
    void setIsSelected(bool selected);
    bool isMute() const { return m_mute; }
    void setMute(bool mute);
    int playbackStatus() const { return m_playbackStatus; }
    void setPlaybackStatus(int status);
    QString pauseImage() const { return m_pauseImage; }
    void setPauseImage(const QString &name);
    QString playImage() const { return m_playImage; }
    void setPlayImage(const QString &name);
    void setNameText(const QString &name);
    void setTitleText(const QString &title);
    void setArtistText(const QString &artist);
    void setConnectionSource(const QImage &icon, const QString &title);
    void setVolume(int level, int maximum);
    void setCollapsed(bool collapsed);
    void updateDefaultNameImage();
    // Lays out the visible ones of the source, surround and group buttons.
    void updateButtons();
    void showPlaybackIndicator();
    void hidePlaybackIndicator();
    void showConnectionSource();
    void hideConnectionSource();
    void updateMuteButton();

    // ---- renaming
    void startEditName();
    void endEditName();
    bool isEditingName() const;
    // Return in the name field.
    void commitEditName();
    // Escape in the name field.
    void cancelOperation();
    void lossFocusSpeakerName();
    void speakerNameDidSelect(const QString &name) override;
    ZQSpeakerNamesController *speakerNamesController();

    // ---- volume
    enum class SliderEvent { Down, Drag, Up, Other };
    void changeVolume(int value, SliderEvent event);
    void sliderDidStopTracking();

    // ---- outlets
    ZQSpeakerNameTextField *textField() const { return m_nameField; }
    QLabel *defaultNameImageView() const { return m_defaultNameImageView; }
    ZQScrollingTextView *titleLabel() const { return m_titleLabel; }
    ZQScrollingTextView *artistLabel() const { return m_artistLabel; }
    ZQScrollingTextView *connectionSourceTitle() const { return m_connectionSourceTitle; }
    QLabel *connectionSourceImage() const { return m_connectionSourceImage; }
    QSlider *volumeControl() const { return m_volumeControl; }
    QPushButton *muteButton() const { return m_muteButton; }
    QPushButton *playButton() const { return m_playButton; }
    QPushButton *eqButton() const { return m_eqButton; }
    QPushButton *groupButton() const { return m_groupButton; }
    QPushButton *surroundButton() const { return m_surroundButton; }
    QPushButton *sourceButton() const { return m_sourceButton; }
    QPushButton *editButton() const { return m_editButton; }
    QPushButton *selectSpeakerButton() const { return m_selectSpeakerButton; }
    QPushButton *closeSectionButton() const { return m_closeSectionButton; }
    QWidget *playbackIndicator() const { return m_playbackIndicator; }
    QWidget *buttonsBar() const { return m_buttonsBar; }
    // The image name the mute button shows (normal, pressed).
    QPair<QString, QString> muteImages() const { return m_muteImages; }
    // The laid-out dialog buttons, left to right, with their frames in the buttons bar.
    QList<QPair<QAbstractButton *, QRect>> buttonsHorizontalConstraints() const { return m_buttonsLayout; }
    // The name drawn: blue for the selected row, grey otherwise.
    QColor nameColor() const;

protected:
    // Subclasses build their kind of row.
    ZQSpeakerCell(Kind kind, QWidget *parent);
    Kind kind() const { return m_kind; }
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    // Where the member lines, waiting controls and the like of a subclass go.
    QWidget *middleArea() const { return m_middleArea; }
    QWidget *readyArea() const { return m_readyArea; }

private:
    void build();
    void applyButtonsLayout();
    void refreshPlayButton();

    Kind m_kind;
    ZQSpeakerCellDelegate *m_delegate = nullptr;
    std::shared_ptr<ZQSpeaker> m_speaker;
    bool m_isSelected = false;
    bool m_mute = false;
    int m_playbackStatus = 4;
    QString m_pauseImage = QStringLiteral("btn_pause_speakers");
    QString m_playImage = QStringLiteral("btn_play_speakers");
    bool m_fillingVolume = false;
    std::optional<std::chrono::steady_clock::time_point> m_volumeAccessTimer;
    QPair<QString, QString> m_muteImages;
    QList<QPair<QAbstractButton *, QRect>> m_buttonsLayout;
    QPointer<ZQSpeakerNamesController> m_speakerNamesController;

    QLabel *m_defaultNameImageView = nullptr;
    ZQSpeakerNameTextField *m_nameField = nullptr;
    QPushButton *m_editButton = nullptr;
    QPushButton *m_closeSectionButton = nullptr;
    QPushButton *m_selectSpeakerButton = nullptr;
    QWidget *m_readyArea = nullptr;
    QWidget *m_middleArea = nullptr;
    QPushButton *m_playButton = nullptr;
    QWidget *m_playbackIndicator = nullptr;
    ZQScrollingTextView *m_titleLabel = nullptr;
    ZQScrollingTextView *m_artistLabel = nullptr;
    QLabel *m_connectionSourceImage = nullptr;
    ZQScrollingTextView *m_connectionSourceTitle = nullptr;
    QPushButton *m_muteButton = nullptr;
    QSlider *m_volumeControl = nullptr;
    QPushButton *m_eqButton = nullptr;
    QWidget *m_buttonsBar = nullptr;
    QPushButton *m_sourceButton = nullptr;
    QPushButton *m_surroundButton = nullptr;
    QPushButton *m_groupButton = nullptr;
};
