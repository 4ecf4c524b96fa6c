#include "ui/widgets/ZQToastPopup.h"

#include "platform/Dispatch.h"
#include "ui/platform/Anchors.h"
#include "ui/platform/Tag.h"
#include "ui/widgets/ZQCustomColorView.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <QPaintEvent>
#include <QPropertyAnimation>
#include <QPushButton>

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
    // Plate filling the toast, the label and the close button on it.
    m_backgroundView = new RoundedPlate;
    m_backgroundView->setObjectName("backgroundView");
    qm::ui::fill(this, m_backgroundView);
    auto *row = new QHBoxLayout(m_backgroundView);
    m_label = new QLabel;
    m_label->setObjectName("label");
    // Messages include the speaker's own error texts: shown as they are, never as markup.
    m_label->setTextFormat(Qt::PlainText);
    m_label->setAlignment(Qt::AlignCenter);
    m_label->setWordWrap(true);
    m_closeButton = new QPushButton(QStringLiteral("\u00d7"));
    m_closeButton->setObjectName("closeButton");
    m_closeButton->setFlat(true);
    row->addWidget(m_label, 1, Qt::AlignCenter);
    row->addWidget(m_closeButton, 0, Qt::AlignRight | Qt::AlignTop);
    qm::ui::setTag(this, kToastTag);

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
    qm::ui::fill(host, toast);
    toast->setGeometry(host->rect());
    host->layout()->activate();

    // Long messages wrap inside the plate.
    // The text's own width on one line (a wrapping label's size hint is already wrapped).
    const int labelWidth = QFontMetrics(toast->m_label->font()).horizontalAdvance(message);
    if (labelWidth > toast->width() - 22)
        toast->m_label->setFixedWidth(toast->width() - 50);
    // A host that lays its children out in a column gives the toast a bar of its own: the bar
    // grows to the wrapped text's lines.
    host->layout()->activate();
    if (QLayout *row = toast->m_backgroundView->layout()) {
        const QMargins margins = row->contentsMargins();
        const int lines = toast->m_label->heightForWidth(toast->m_label->width());
        const int button = toast->m_closeButton->sizeHint().height();
        toast->setMinimumHeight(std::max(lines, button) + margins.top() + margins.bottom());
        host->layout()->activate();
    }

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
