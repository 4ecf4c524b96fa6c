#pragma once
// The create-playlist dialog: a small window in which the user names a new local playlist. OK
// checks the name (ZQPlaylistNameRule; a refusal shows its toast over the upper part and keeps
// the window open), then stores an empty playlist of the trimmed name in the shared playlists
// store and closes; Cancel closes without storing anything. The library pages and the global
// search make it by class name, run it modally and then add their chosen items to `playlist`.
// Main thread only.

#include "ui/library/ZQDMSItemViewController.h"
#include "ui/shell/ZQShellComponents.h"
#include "ui/widgets/ZQWindow.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QPointer>

#include <memory>
#include <optional>

class ZQPlaylist;

class ZQCreatePlaylistViewController : public ZQShellComponent, public ZQCreatePlaylistRole
{
    Q_OBJECT
public:

    explicit ZQCreatePlaylistViewController(QObject *parent = nullptr);
    ~ZQCreatePlaylistViewController() override;

    ZQWindow *window() const;
    QWidget *mainView() const { return m_mainView; }
    QWidget *upperView() const { return m_upperView; }
    QLabel *titleText() const { return m_titleText; }
    QLabel *enterNameLabel() const { return m_enterNameLabel; }
    QLineEdit *playlistNameTextField() const { return m_playlistNameTextField; }
    QPushButton *okButton() const { return m_okButton; }
    QPushButton *cancelButton() const { return m_cancelButton; }

    // The playlist stored by OK; null until then, and after Cancel.
    std::shared_ptr<ZQPlaylist> playlist() const { return m_playlist; }

    // OK is enabled exactly while the field holds text (blanks count).
    void controlTextDidChange();
    void createPlaylistClicked();
    void cancelClicked();

    // Shows the window and runs it modally until it closes; the position of the new playlist in
    // the store's list, or none.
    std::optional<int> runModalForNewPlaylist() override;

private:
    void refuse(const QString &key, bool clearField);

    QPointer<QWidget> m_mainView;
    QPointer<QWidget> m_upperView;
    QPointer<QLabel> m_titleText;
    QPointer<QLabel> m_enterNameLabel;
    QPointer<QLineEdit> m_playlistNameTextField;
    QPointer<QPushButton> m_okButton;
    QPointer<QPushButton> m_cancelButton;
    std::shared_ptr<ZQPlaylist> m_playlist;
};
