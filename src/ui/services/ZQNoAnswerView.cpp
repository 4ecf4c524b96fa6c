/*
 * Covers a host widget with a message and a retry button, and runs the caller's action when the
 * button is pressed. The static functions find the view among the host's direct children, so a
 * host keeps one view that is hidden and reused rather than rebuilt. An event filter on the host
 * keeps the cover at the host's size.
 */
#include "ui/services/ZQNoAnswerView.h"

#include "platform/Resources.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

ZQNoAnswerView::ZQNoAnswerView(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ZQNoAnswerView"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(18);
    // This stretch and the equal one after the button share the spare height and keep the pair
    // centred vertically.
    column->addStretch(1);
    m_message = new QLabel(qm::localized("No answer from the speaker"));
    m_message->setObjectName(QStringLiteral("noAnswerMessage"));
    m_message->setTextFormat(Qt::PlainText);
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setWordWrap(true);
    QFont font = m_message->font();
    font.setPointSizeF(14);
    m_message->setFont(font);
    QPalette palette = m_message->palette();
    // White at 0.8 over the 0.2 grey from paintEvent comes out at about 0.84.
    palette.setColor(QPalette::WindowText, QColor::fromRgbF(1, 1, 1, 0.8f));
    m_message->setPalette(palette);
    column->addWidget(m_message);
    m_retryButton = new QPushButton(qm::localized("COM_SID_RETRY"));
    m_retryButton->setObjectName(QStringLiteral("retryButton"));
    m_retryButton->setMinimumSize(120, 32);
    column->addWidget(m_retryButton, 0, Qt::AlignHCenter);
    column->addStretch(1);
    connect(m_retryButton, &QPushButton::clicked, this, [this] { retry(); });
}

ZQNoAnswerView *ZQNoAnswerView::showOnView(QWidget *host, std::function<void()> retry)
{
    if (!host)
        return nullptr;
    // Finds a hidden view too, and ignores one lying on a nested page.
    auto *shown = host->findChild<ZQNoAnswerView *>(QString(), Qt::FindDirectChildrenOnly);
    if (!shown) {
        // Placed by hand, not by the host's layout: a form's own layout would take it in as a row.
        shown = new ZQNoAnswerView(host);
        shown->setGeometry(host->rect());
        host->installEventFilter(shown);
    }
    // Replaces the action on a reused view as well, so the latest caller's retry is the one that
    // runs.
    shown->setRetry(std::move(retry));
    shown->show();
    shown->raise();
    return shown;
}

ZQNoAnswerView *ZQNoAnswerView::shownOnView(QWidget *host)
{
    auto *shown = host ? host->findChild<ZQNoAnswerView *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
    // Tests isHidden, not isVisible, so a view counts as shown even while its host is not on
    // screen.
    return shown && !shown->isHidden() ? shown : nullptr;
}

void ZQNoAnswerView::removeFromView(QWidget *host)
{
    if (auto *shown = shownOnView(host))
        shown->hide();
}

void ZQNoAnswerView::retry()
{
    // Hidden before the action runs, so an action that calls showOnView again leaves the view
    // showing.
    hide();
    // Retry may replace this view's action while it runs.
    if (const std::function<void()> again = m_retry)
        again();
}

bool ZQNoAnswerView::eventFilter(QObject *watched, QEvent *event)
{
    // The event is only observed and still reaches the host.
    if (watched == parent() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

void ZQNoAnswerView::paintEvent(QPaintEvent *)
{
    // The roots' content grey: the message reads as the page itself.
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgbF(0.2f, 0.2f, 0.2f, 1.0f));
}
