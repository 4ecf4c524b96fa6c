#pragma once
// The one look of every prompt for a new playlist's name (the create-playlist window, the main
// window's add-to-playlist pop-up, the playlists page's pop-ups): the prompt left above the
// field, both as wide as the form, and below them Cancel, then the button that goes on, centred
// and of one width. The caller names the parts (tests and the walk find them by name) and sets
// the texts. Nothing has a parent: the caller places and keeps the two halves. Main thread only.

#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

struct ZQPlaylistNameForm
{
    static constexpr int kFieldWidth = 240;
    static constexpr int kButtonWidth = 80;

    QWidget *upper = nullptr;
    QLabel *prompt = nullptr;
    QLineEdit *field = nullptr;
    QWidget *lower = nullptr;
    QPushButton *cancel = nullptr;
    QPushButton *confirm = nullptr;

    static ZQPlaylistNameForm make(const QString &promptName, const QString &cancelName, const QString &confirmName);
    // A second row of Cancel and a going-on button for the same field (a rename beside a create).
    static QWidget *makeButtonRow(const QString &cancelName, const QString &confirmName, QPushButton **cancel,
                                  QPushButton **confirm);
};
