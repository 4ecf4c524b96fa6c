/*
 * Lays out one playlist row, with a fixed picture on the left and the name above the song count on
 * the right, and keeps an enabled flag of its own.
 */
#include "ui/widgets/ZQAddToPlaylistCell.h"

#include "ui/widgets/ZQScrollingTextView.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

ZQAddToPlaylistCell::ZQAddToPlaylistCell(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ZQAddToPlaylistCell"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(6, 2, 6, 2);
    m_imageView = new QLabel;
    m_imageView->setObjectName(QStringLiteral("imageView"));
    m_imageView->setFixedSize(29, 29);
    m_imageView->setScaledContents(true);
    row->addWidget(m_imageView);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    m_nameLabel = new ZQScrollingTextView;
    m_nameLabel->setObjectName(QStringLiteral("nameLabel"));
    QFont font = QApplication::font();
    font.setPointSize(12);
    m_nameLabel->setFont(font);
    m_nameLabel->setMinimumHeight(16);
    m_songsAmountLabel = new QLabel;
    m_songsAmountLabel->setObjectName(QStringLiteral("songsAmountLabel"));
    texts->addWidget(m_nameLabel);
    texts->addWidget(m_songsAmountLabel);
    // The stretch gives the spare width to the texts; the picture stays at 29 points.
    row->addLayout(texts, 1);
}

// Hides QWidget's non-virtual setEnabled(), so the widget itself stays enabled and still gets
// events. Code handling a choice must ask this class's isEnabled(), not QWidget's.
void ZQAddToPlaylistCell::setEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    m_songsAmountLabel->setEnabled(enabled);
}
