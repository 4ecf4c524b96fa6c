#pragma once
// The players of the radio-style services: TuneIn, Pandora, iHeartRadio, SiriusXM, 8tracks, Melon
// and Wisp. Each is the service-player base (own source by identifier, the common item update
// and more-action end, checkable more-menu toggles, no send and no block view without the
// source) plus the service's own buttons:
// - Pandora: thumbs up and down on the player's face, bookmark and "why this track" in the more
//   menu; its observers name the speaker selected when it loaded and end with it;
// - TuneIn: play and stop instead of play and pause, following a station through a confirmation
//   sheet that acts on the item it asked about, and a non-modal equaliser;
// - iHeartRadio: thumbs, skip and favourites;
// - SiriusXM: favourites, and its transport and queue through the source the manager set;
// - 8tracks: liked mix, favourite track and "About this Mix";
// - Melon: like, repeat, shuffle, and the device-access pop-up (one per process);
// - Wisp: favourite song, never play and My Stations.
// Work queued on the main queue holds the player weakly. Main thread only.

#include "ui/player/ZQServicePlayerViewController.h"
#include "ui/platform/ModalRunner.h"

#include <QPointer>

#include <memory>
#include <vector>

class QPushButton;
class ZQMiniPopupController;

// Pandora's and iHeartRadio's thumbs: the rating's states (-1 down, 1 up, 0 neither).
struct ZQThumbStates
{
    bool known = false;
    bool up = false;
    bool down = false;
};
ZQThumbStates thumbStatesForRating(int rating);

class ZQPandoraPlayerViewController : public ZQServicePlayerViewController
{
    Q_OBJECT
public:
    ZQPandoraPlayerViewController();
    ~ZQPandoraPlayerViewController() override;

    void setLikeButtonImageForState(int state);
    void setDislikeButtonImageForState(int state);
    void likeBtnAction();
    void dislikeBtnAction();
    bool showToastPopupForLikeButton() override;
    void revertLikeStatusOnError();
    void updateStations(const std::shared_ptr<void> &speakerObject);
    void nextSongBtnAction() override;
    void bookMarkBtnAction();
    void whyThisTrackBtnAction();
    // "You like the song <title> by <artist>".
    static QString likeToastText(const QString &title, const QString &artist);

    QPushButton *likeBtn() const { return m_likeBtn; }
    QPushButton *dislikeBtn() const { return m_dislikeBtn; }
    QPushButton *bookmarkBtn() const { return m_bookmarkBtn; }
    QPushButton *whyThisTrackBtn() const { return m_whyThisTrackBtn; }

protected:
    void buildView(QWidget *root) override;
    void loadView() override;
    void layoutView(const QSize &size) override;
    void showItemFlags(const std::shared_ptr<ZQMusicItem> &item) override;

private:
    void setThumbsFromRating(int rating);

    QPushButton *m_likeBtn = nullptr;
    QPushButton *m_dislikeBtn = nullptr;
    QPushButton *m_bookmarkBtn = nullptr;
    QPushButton *m_whyThisTrackBtn = nullptr;
    std::vector<qm::ObserverToken> m_pandoraTokens;
};

class ZQTuneInPlayerViewController : public ZQServicePlayerViewController
{
    Q_OBJECT
public:
    ZQTuneInPlayerViewController();
    ~ZQTuneInPlayerViewController() override;

    // The preset number as atoi reads it, without overflow: more digits than an int holds read as
    // a large number of their sign.
    static long long presetNumber(const QString &text);
    void setCurrentMusicItem(const std::shared_ptr<ZQMusicItem> &item) override;
    void updatePlayButtonForState(int status) override;
    void playPauseBtnAction() override;
    void addtofollowingBtn();
    // The answer of the follow sheet (1000 Cancel, 1001 Save or Delete) for the item it asked about.
    void followAnswered(int code, bool on, const std::shared_ptr<ZQMusicItem> &asked);
    void Equalizer() override;
    bool concludeDrop(const QByteArray &archive) override;
    // The sheet shown last (tests), owned by its window.
    QWidget *lastSheet() const { return m_lastSheet; }

    QPushButton *addtofollowing() const { return m_addtofollowingBtn; }
    QPushButton *equalizerItem() const { return m_equalizerItem; }
    // The settings window the equaliser item opens, kept between openings.
    ZQShellComponent *tuneInSettingsWindow() const { return m_tuneInSettingsWindow.get(); }

protected:
    void loadView() override;

private:
    QPushButton *m_addtofollowingBtn = nullptr;
    QPushButton *m_equalizerItem = nullptr;
    std::unique_ptr<ZQShellComponent> m_tuneInSettingsWindow;
    QPointer<QWidget> m_lastSheet;
};

class ZQiHeartPlayerViewController : public ZQServicePlayerViewController
{
    Q_OBJECT
public:
    ZQiHeartPlayerViewController();

    void setLikeButtonImageForState(int state);
    void setDislikeButtonImageForState(int state);
    void likeBtnAction();
    void dislikeBtnAction();
    void scanBtnAction();
    void addtofavouritesBtn();
    bool showToastPopupForLikeButton() override;

    QPushButton *likeBtn() const { return m_likeBtn; }
    QPushButton *dislikeBtn() const { return m_dislikeBtn; }
    QPushButton *scanBtn() const { return m_scanBtn; }
    QPushButton *addtofavourites() const { return m_addtofavouritesBtn; }

protected:
    void buildView(QWidget *root) override;
    void loadView() override;
    void layoutView(const QSize &size) override;
    void showItemFlags(const std::shared_ptr<ZQMusicItem> &item) override;

private:
    QPushButton *m_likeBtn = nullptr;
    QPushButton *m_dislikeBtn = nullptr;
    QPushButton *m_scanBtn = nullptr;
    QPushButton *m_addtofavouritesBtn = nullptr;
};

class ZQSiriusPlayerViewController : public ZQServicePlayerViewController
{
    Q_OBJECT
public:
    ZQSiriusPlayerViewController();
    void addtofavouritesBtn();
    QPushButton *addtofavourites() const { return m_addtofavourites; }

protected:
    void loadView() override;
    void showItemFlags(const std::shared_ptr<ZQMusicItem> &item) override;

private:
    QPushButton *m_addtofavourites = nullptr;
};

class ZQ8tracksPlayerViewController : public ZQServicePlayerViewController
{
    Q_OBJECT
public:
    ZQ8tracksPlayerViewController();

    // The mix text: name, creation date, plays and likes.
    static QString mixText(const QString &name, const QString &created, const QString &plays, const QString &likes);
    void aboutmixAction();
    void addtolikedAction();
    void addtofavouriteAction();
    bool showToastPopupForLikeButton() override;
    bool showToastPopupForremoveLikeButton() override;
    bool showToastPopupForFavouriteButton() override;
    bool showToastPopupForremoveFavouriteButton() override;

    QPushButton *aboutmix() const { return m_aboutmix; }
    QPushButton *addtoliked() const { return m_addtoliked; }
    QPushButton *addtofavourite() const { return m_addtofavourite; }

protected:
    void loadView() override;
    void showItemFlags(const std::shared_ptr<ZQMusicItem> &item) override;

private:
    QPushButton *m_aboutmix = nullptr;
    QPushButton *m_addtoliked = nullptr;
    QPushButton *m_addtofavourite = nullptr;
};

class ZQMelonPlayerViewController : public ZQServicePlayerViewController
{
    Q_OBJECT
public:
    ZQMelonPlayerViewController();
    ~ZQMelonPlayerViewController() override;

    // Open device-access pop-ups of the process (0 or 1).
    static int popupCounter();
    void addtolikeBtn();
    bool showToastPopupForLikeButton() override { return true; }
    bool showToastPopupForFavouriteButton() override;
    bool showToastPopupForremoveFavouriteButton() override;
    void showPopUp();
    void drawMiniPopUp();
    // "확인" sends "1", "취소" "0"; both close the pop-up.
    void popupCancel();
    void popupOk();
    // The pop-up's window closed by other means: nothing is sent.
    void popupWindowWillClose();

    int songRating() const { return m_songRating; }
    QPushButton *addtolike() const { return m_addtolikeBtn; }
    ZQMiniPopupController *miniPopup() const { return m_miniPopup.get(); }
    QPushButton *popupOkButton() const { return m_popupOk; }
    QPushButton *popupCancelButton() const { return m_popupCancel; }
    qm::ui::ModalRunner::Session modalSession() const { return m_modalSession; }

protected:
    void loadView() override;
    void showItemFlags(const std::shared_ptr<ZQMusicItem> &item) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void answer(bool confirmed);
    void closePopup();

    int m_songRating = 0;
    QPushButton *m_addtolikeBtn = nullptr;
    std::unique_ptr<ZQMiniPopupController> m_miniPopup;
    QPointer<QWidget> m_miniUpperView;
    QPointer<QWidget> m_miniDownView;
    QPushButton *m_popupOk = nullptr;
    QPushButton *m_popupCancel = nullptr;
    qm::ui::ModalRunner::Session m_modalSession = 0;
    // This player holds the process's pop-up.
    bool m_holdsPopup = false;
    std::vector<qm::ObserverToken> m_melonTokens;
};

class ZQWispPlayerViewController : public ZQServicePlayerViewController
{
    Q_OBJECT
public:
    ZQWispPlayerViewController();
    void favoritesongAction();
    void neverplaysongAction();
    void addtomystationsAction();
    // Wisp keeps the default's previous.
    void previousSongBtnAction() override { ZQDefaultPlayerViewController::previousSongBtnAction(); }

    QPushButton *favoritesong() const { return m_favoritesong; }
    QPushButton *neverplaysong() const { return m_neverplaysong; }
    QPushButton *addtomystations() const { return m_addtomystations; }

protected:
    void showItemFlags(const std::shared_ptr<ZQMusicItem> &item) override;
    void loadView() override;

private:
    QPushButton *m_favoritesong = nullptr;
    QPushButton *m_neverplaysong = nullptr;
    QPushButton *m_addtomystations = nullptr;
};
