#pragma once
// The 7digital playlists page: the user's own playlists, as the selected speaker reports them, in
// a table of check boxes and titles. Create asks for a name in a pop-up (trimmed, at most 64 bytes
// of UTF-8; a blank name is refused with a toast) and sends it; Delete, enabled while a playlist is
// checked, confirms and deletes the checked playlists in row order. A double-click opens a
// playlist's tracks (the base page). When the speaker that was selected at set-up confirms a
// created or deleted playlist, the page asks for its list again. The Delete state is decided
// when a list arrives and when the checks change. A page that goes closes its pop-up. Main
// thread only.

#include "platform/NotificationCenter.h"
#include "ui/platform/ModalRunner.h"
#include "ui/services/ZQCPMItemViewController.h"

#include <memory>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class ZQMiniPopupController;
class ZQMusicItemsTableView;
class ZQ7digitalCPMSource;

inline constexpr char kZQ7DigitalPlayListsViewControllerNibName[] = "ZQ7DigitalPlayListsViewController";

class ZQ7DigitalPlayListsViewController : public ZQCPMItemViewController
{
    Q_OBJECT
public:
    explicit ZQ7DigitalPlayListsViewController(const QString &nibName = QString(kZQ7DigitalPlayListsViewControllerNibName),
                                               QObject *parent = nullptr);
    ~ZQ7DigitalPlayListsViewController() override;

    ZQMusicItemsTableView *musicTable() const;
    // Opened below Your Music.
    bool hasBackBar() const override { return true; }

    void loadViewConnections() override;
    void didReceiveMusicList(const std::shared_ptr<ZQSpeaker> &speaker) override;
    // Asks for entries 0 to 39 again and reloads the table at once.
    void refreshPlaylists();

    // Opens the name prompt on the next turn.
    void createPlaylistButtonClicked();
    void drawMiniPopup(QWidget *upper, QWidget *lower, const QString &title);
    void createPlaylistOkClicked();
    void createPlaylistCancelClicked();
    void deleteButtonClicked();
    void drawDeleteMiniPopup(QWidget *upper, QWidget *lower, const QString &title);
    void deletePlaylistYesClicked();
    void deletePlaylistNoClicked();

    // The tick of table row `row`, then the Delete state.
    void selectItem(int row);
    void setItemsSelected(bool selected);

    QWidget *tableViewViewForTableColumn(ZQSectionedTableView *table, const ZQTableColumn *column, int index) override;
    std::optional<QVariant> tableViewObjectValue(ZQSectionedTableView *table, const ZQTableColumn *column,
                                                 int index) override;
    void tableViewDidClickTableColumn(ZQSectionedTableView *table, const ZQTableColumn *column) override;

    QPushButton *createPlaylistButton() const { return m_createPlaylistButton; }
    QPushButton *deletePlaylistButton() const { return m_deletePlaylistButton; }
    QLineEdit *playlistNameTextField() const { return m_playlistNameTextField; }
    QWidget *createPlaylistView() const { return m_createPlaylistView; }
    QPushButton *createPlaylistOkButton() const { return m_createPlaylistOkButton; }
    QPushButton *createPlaylistCancelButton() const { return m_createPlaylistCancelButton; }
    QPushButton *deletePlaylistYesButton() const { return m_deletePlaylistYesButton; }
    QPushButton *deletePlaylistNoButton() const { return m_deletePlaylistNoButton; }
    ZQMiniPopupController *miniPopup() const { return m_miniPopup.get(); }

protected:
    void loadView() override;
    ZQCustomMenuTableView *makeContentTable() override;

private:
    std::shared_ptr<ZQ7digitalCPMSource> currentSource();
    void closeMiniPopup();
    void updateDeleteButton(bool enabled);

    QPointer<QPushButton> m_createPlaylistButton;
    QPointer<QPushButton> m_deletePlaylistButton;
    QPointer<QWidget> m_createPlaylistView;
    QPointer<QWidget> m_createPlaylistDownView;
    QPointer<QLineEdit> m_playlistNameTextField;
    QPointer<QLabel> m_playlistEnterTitleText;
    QPointer<QPushButton> m_createPlaylistOkButton;
    QPointer<QPushButton> m_createPlaylistCancelButton;
    QPointer<QWidget> m_deletePlaylistUpperView;
    QPointer<QWidget> m_deletePlaylistDownView;
    QPointer<QLabel> m_deleteConfirmationText;
    QPointer<QPushButton> m_deletePlaylistYesButton;
    QPointer<QPushButton> m_deletePlaylistNoButton;
    std::unique_ptr<ZQMiniPopupController> m_miniPopup;
    qm::ui::ModalRunner::Session m_popupSession = 0;
    std::vector<qm::ObserverToken> m_observers;
    bool m_observing = false;
};
