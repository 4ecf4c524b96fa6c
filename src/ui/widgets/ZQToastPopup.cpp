#include "ui/widgets/ZQToastPopup.h"

#include "platform/Dispatch.h"
#include "ui/platform/Tag.h"
#include "ui/widgets/ZQCustomColorView.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <QPaintEvent>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QRegion>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>

namespace {

// The plate: its colour in a rounded rectangle, the corners left clear.
class RoundedPlate : public ZQCustomColorView
{
public:
    static constexpr qreal kCornerRadius = 3;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(backgroundColor());
        painter.drawRoundedRect(QRectF(rect()), kCornerRadius, kCornerRadius);
    }
};

} // namespace

ZQToastPopup::ZQToastPopup()
{
    // The toast covers its host; the plate with the label and the close button stands in its
    // middle, as wide as the text needs.
    m_backgroundView = new RoundedPlate;
    m_backgroundView->setObjectName("backgroundView");
    auto *cover = new QVBoxLayout(this);
    cover->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    cover->addWidget(m_backgroundView, 0, Qt::AlignCenter);
    auto *row = new QHBoxLayout(m_backgroundView);
    row->setContentsMargins(14, 8, 6, 8);
    m_label = new QLabel;
    m_label->setObjectName("label");
    // Messages include the speaker's own error texts: shown as they are, never as markup.
    m_label->setTextFormat(Qt::PlainText);
    m_label->setAlignment(Qt::AlignCenter);
    m_label->setWordWrap(true);
    m_closeButton = new QPushButton(QStringLiteral("\u00d7"));
    m_closeButton->setObjectName("closeButton");
    m_closeButton->setFlat(true);
    m_closeButton->setFixedSize(22, 22);
    row->addWidget(m_label, 1, Qt::AlignCenter);
    row->addWidget(m_closeButton, 0, Qt::AlignRight | Qt::AlignTop);
    qm::ui::setTag(this, kToastTag);
    // Only the plate takes the pointer: the rest of the host stays usable while the toast shows.
    m_backgroundView->installEventFilter(this);

    m_backgroundView->setBackgroundColor(QColor::fromRgbF(0, 0, 0, 0.8));
    m_backgroundView->setProperty("cornerRadius", RoundedPlate::kCornerRadius);
    m_plateOpacity = new QGraphicsOpacityEffect(m_backgroundView);
    m_backgroundView->setGraphicsEffect(m_plateOpacity);
    QPalette palette = m_label->palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    m_label->setPalette(palette);
    QFont font = m_label->font();
    font.setPointSize(13);
    m_label->setFont(font);
    connect(m_closeButton, &QPushButton::clicked, this, &ZQToastPopup::closeToast);
}

bool ZQToastPopup::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parent() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    else if (watched == m_backgroundView && (event->type() == QEvent::Resize || event->type() == QEvent::Move))
        setMask(QRegion(m_backgroundView->geometry()));
    return QWidget::eventFilter(watched, event);
}

double ZQToastPopup::plateOpacity() const
{
    return m_plateOpacity->opacity();
}

void ZQToastPopup::showToastPopupWithMessage(const QString &message, QWidget *host)
{
    show(message, host, false, false);
}

void ZQToastPopup::showToastPopupWithMessage(const QString &message, QWidget *host, bool fromModel)
{
    show(message, host, true, fromModel);
}

void ZQToastPopup::show(const QString &message, QWidget *host, bool fromModelForm, bool fromModel)
{
    if (!host)
        return;
    auto *toast = new ZQToastPopup;
    toast->m_label->setText(message);
    toast->m_plateOpacity->setOpacity(0);
    if (fromModelForm)
        toast->m_isFromModel = fromModel;
    // Placed by hand over the host, never as an item of the host's own layout, which would
    // give it a row of its own and push the host's content aside while it shows.
    toast->setParent(host);
    toast->setGeometry(host->rect());
    host->installEventFilter(toast);

    // Long messages wrap inside the plate; a message that fits stays on one line (a wrapping
    // label would pick a narrow width of its own and break even an address).
    const int labelWidth = QFontMetrics(toast->m_label->font()).horizontalAdvance(message);
    if (labelWidth > toast->width() - 22)
        toast->m_label->setFixedWidth(std::max(0, toast->width() - 50));
    else
        toast->m_label->setWordWrap(false);
    toast->QWidget::show();
    toast->raise();
    toast->layout()->activate();
    toast->setMask(QRegion(toast->m_backgroundView->geometry()));

    auto *fadeIn = new QPropertyAnimation(toast->m_plateOpacity, "opacity", toast);
    fadeIn->setDuration(kFadeInMs);
    fadeIn->setEndValue(1.0);
    fadeIn->start(QAbstractAnimation::DeleteWhenStopped);

    // The pending close holds only a guarded pointer: a toast closed early is not touched again.
    QPointer<ZQToastPopup> guarded(toast);
    const int life = fromModelForm ? kFromModelLifeMs : kPlainLifeMs;
    qm::mainQueue().after(std::chrono::milliseconds(life), [guarded] {
        if (guarded)
            guarded->closeToastPopupAnimated(true);
    });
}

bool ZQToastPopup::isToastPresentedOnView(QWidget *view)
{
    return view && qm::ui::viewWithTag(view, kToastTag) != nullptr;
}

void ZQToastPopup::closeToast()
{
    if (m_isFromModel) {
        closeToastPopupAnimated(false);
        return;
    }
    QPointer<ZQToastPopup> guarded(this);
    qm::mainQueue().async([guarded] {
        if (guarded)
            guarded->closeToastPopupAnimated(false);
    });
}

void ZQToastPopup::closeToastPopupAnimated(bool animated)
{
    // The fade is drawn by a Qt animation; the removal waits on the dispatch clock so that it
    // follows the same time as the auto-close.
    if (!animated) {
        m_plateOpacity->setOpacity(0);
        hide();
        setParent(nullptr);
        deleteLater();
        return;
    }
    auto *fadeOut = new QPropertyAnimation(m_plateOpacity, "opacity", this);
    fadeOut->setDuration(kFadeOutMs);
    fadeOut->setEndValue(0.0);
    fadeOut->start(QAbstractAnimation::DeleteWhenStopped);
    QPointer<ZQToastPopup> guarded(this);
    qm::mainQueue().after(std::chrono::milliseconds(kFadeOutMs), [guarded] {
        if (guarded)
            guarded->closeToastPopupAnimated(false);
    });
}
