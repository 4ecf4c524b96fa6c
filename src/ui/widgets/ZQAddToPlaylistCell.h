#pragma once
// A playlist row of the add-to-playlist choosers: the album picture, the playlist's name (scrolls
// when it is too long; system font at 12 points) and its song count. A disabled row greys its
// count and cannot be chosen. The owner fills the texts and the picture.

#include <QWidget>

class QLabel;
class ZQScrollingTextView;

class ZQAddToPlaylistCell : public QWidget
{
    Q_OBJECT
public:
    explicit ZQAddToPlaylistCell(QWidget *parent = nullptr);

    ZQScrollingTextView *nameLabel() const { return m_nameLabel; }
    QLabel *songsAmountLabel() const { return m_songsAmountLabel; }
    QLabel *imageView() const { return m_imageView; }
    bool isEnabled() const { return m_enabled; }
    // Enables or disables the count with the row; nothing when the state does not change.
    void setEnabled(bool enabled);

private:
    ZQScrollingTextView *m_nameLabel = nullptr;
    QLabel *m_songsAmountLabel = nullptr;
    QLabel *m_imageView = nullptr;
    bool m_enabled = true;
};
