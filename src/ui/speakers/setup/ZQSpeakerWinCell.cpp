/*
 * Lays out one row, an image beside two stacked lines of text, and fills it from an access point's
 * record. The constructor leaves the three labels empty; setAccessPoint() overwrites all three on
 * each call, so a reused row keeps nothing of its former record. The image name goes through
 * ZQPathToImageTransformer, which can answer with a null image.
 */
#include "ui/speakers/setup/ZQSpeakerWinCell.h"

#include "model/speaker/ZQWiFiAp.h"
#include "ui/platform/Fonts.h"
#include "ui/speakers/setup/ZQPathToImageTransformer.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

namespace {
constexpr int kSpeakerWinCellImageSize = 24;
}

ZQSpeakerWinCell::ZQSpeakerWinCell(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ZQSpeakerWinCell"));
    m_wifiImage = new QLabel;
    m_wifiImage->setObjectName(QStringLiteral("wifiImage"));
    // The fixed size keeps the texts in the same place in rows that have no image.
    m_wifiImage->setFixedSize(kSpeakerWinCellImageSize, kSpeakerWinCellImageSize);
    m_wifiApsname = new QLabel;
    m_wifiApsname->setObjectName(QStringLiteral("wifiApsname"));
    m_wifiApsname->setTextFormat(Qt::PlainText); // names come from the speaker
    m_wifiApsname->setFont(qm::ui::regularGuiFont(12));
    m_wifiSecurity = new QLabel;
    m_wifiSecurity->setObjectName(QStringLiteral("wifiSecurity"));
    m_wifiSecurity->setTextFormat(Qt::PlainText);
    m_wifiSecurity->setFont(qm::ui::regularGuiFont(10));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    texts->addWidget(m_wifiApsname);
    texts->addWidget(m_wifiSecurity);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(6, 2, 6, 2);
    row->addWidget(m_wifiImage);
    row->addLayout(texts, 1);
}

void ZQSpeakerWinCell::setAccessPoint(const std::shared_ptr<ZQWiFiAp> &ap)
{
    m_wifiApsname->setText(ap ? ap->name() : QString());
    m_wifiSecurity->setText(ap ? ap->lockstatus() : QString());
    // A null image clears the old pixmap instead of being scaled. Otherwise the image is fitted
    // into the square with its proportions kept: 48 by 24 becomes 24 by 12.
    const QImage image = ap ? ZQPathToImageTransformer::transformedValue(ap->lockimage()) : QImage();
    m_wifiImage->setPixmap(image.isNull() ? QPixmap()
                                          : QPixmap::fromImage(image.scaled(kSpeakerWinCellImageSize, kSpeakerWinCellImageSize,
                                                                            Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}
