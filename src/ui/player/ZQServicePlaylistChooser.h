#pragma once
// The pop-up in which the user picks one of his playlists of 7digital or JUKE to add the playing
// track (or, for 7digital, songs chosen in its track table) to; 7digital's has a second page that
// creates a playlist by name. The 7digital and JUKE players each own one.
//
// It opens over the dimmed main window as a non-blocking modal session. The rows are the list the
// players manager holds (userPlaylistArray), and only while the manager says it is this service's
// list. Playlists are named to the speaker by their row, as decimal text. A list arriving while it
// is open replaces the rows and clears the choice (OK is disabled again for 7digital), so OK always
// names a row of the list on screen. Closing its window ends the session and lifts the dim; the
// owner's release ends only this chooser's session and pop-up. Main thread only.

#include "platform/NotificationCenter.h"
#include "ui/platform/ModalRunner.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QWidget;
class ZQCPMSource;
class ZQMiniPopupController;
class ZQMusicItem;

class ZQServicePlaylistChooser : public QObject
{
    Q_OBJECT
public:
    enum class Service { SevenDigital, Juke };
    static constexpr int kRowHeight = 40;
    static constexpr int kPageSize = 30;
    // The one row of JUKE's empty list (shown as it stands).
    static constexpr const char *kNoMatchesText = "No Matches Were Found.";
    using Items = QList<std::shared_ptr<ZQMusicItem>>;
    using SourceLookup = std::function<std::shared_ptr<ZQCPMSource>()>;

    // `source` answers the service's source on the selected speaker (null when none).
    ZQServicePlaylistChooser(Service service, SourceLookup source, QObject *parent = nullptr);
    ~ZQServicePlaylistChooser() override;

    // 7digital: add the playing track (from the more menu) or `items` (from the track table).
    void performAddToPlaylist(bool fromMoreMenu, const Items &items);
    // JUKE: add the playing track.
    void addtomyplaylist();

    void drawMiniPopup();
    void playlistdisplay();
    void reloadTable();
    void OkBtn();
    void CancelBtn();
    void CreatePlaylistBtn();
    void playlistDone();
    void refreshplaylist();
    void playListAdded();
    // The pop-up's window closed: the session ends and the dim goes.
    void windowWillClose();

    // The service's name as the speaker reports it with its list.
    QString serviceName() const;
    // The playlists shown: the manager's list when it is this service's.
    Items playlists() const;
    bool isOpen() const { return bool(m_miniPopup); }
    bool onCreatePage() const { return m_onCreatePage; }
    bool isMoreButtonPlaylist() const { return m_isMoreButtonPlaylist; }
    Items selectedItemsArray() const { return m_selectedItemsArray; }
    qm::ui::ModalRunner::Session modalSession() const { return m_modalSession; }
    ZQMiniPopupController *miniPopup() const { return m_miniPopup.get(); }
    QListWidget *tableView() const { return m_tableView; }
    QPushButton *okBtn() const { return m_okBtn; }
    QPushButton *cancelBtn() const { return m_cancelBtn; }
    QPushButton *createplaylistBtn() const { return m_createplaylistBtn; }
    QPushButton *doneBtn() const { return m_doneBtn; }
    QPushButton *createCancelBtn() const { return m_createCancelBtn; }
    QLabel *enterNameLabel() const { return m_enterNameLabel; }
    QLineEdit *newplaylistname() const { return m_newplaylistname; }
    QWidget *miniUpperView() const { return m_miniUpperView; }
    QWidget *miniDownView() const { return m_miniDownView; }
    QWidget *playlistUpperView() const { return m_playlistUpperView; }
    QWidget *playlistDownView() const { return m_playlistDownView; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildViews();
    void showPage(bool create);
    void closeAndRelease();
    void toast(const QString &key);
    bool isSevenDigital() const { return m_service == Service::SevenDigital; }

    Service m_service;
    SourceLookup m_source;
    bool m_isMoreButtonPlaylist = true;
    bool m_onCreatePage = false;
    Items m_selectedItemsArray;
    std::unique_ptr<ZQMiniPopupController> m_miniPopup;
    qm::ui::ModalRunner::Session m_modalSession = 0;
    QPointer<QWidget> m_miniUpperView;
    QPointer<QWidget> m_miniDownView;
    QPointer<QWidget> m_playlistUpperView;
    QPointer<QWidget> m_playlistDownView;
    QListWidget *m_tableView = nullptr;
    QPushButton *m_createplaylistBtn = nullptr;
    QPushButton *m_okBtn = nullptr;
    QPushButton *m_cancelBtn = nullptr;
    QPushButton *m_doneBtn = nullptr;
    QPushButton *m_createCancelBtn = nullptr;
    QLabel *m_enterNameLabel = nullptr;
    QLineEdit *m_newplaylistname = nullptr;
    std::vector<qm::ObserverToken> m_tokens;
};
