/*
 * Builds one image button per source the delegate lists, sets them side by side in a clipped strip
 * and scrolls that strip a button at a time. A rebuild runs through update(), whose order matters:
 * the buttons first, then how many fit, then the offset that brings the selected one into view. A
 * click only tells the delegate; the highlight moves when the owner asks for it. The button list,
 * fitting count and content offset together decide the scroll buttons, dividers and loader
 * position.
 */
#include "ui/widgets/ZQSourceTabPanel.h"

#include "model/sources/ZQLocalSourceLink.h"
#include "model/sources/ZQSource.h"
#include "ui/platform/Images.h"
#include "ui/platform/Tag.h"
#include "ui/widgets/ViewCategories.h"
#include "ui/widgets/ZQCustomColorView.h"
#include "ui/widgets/ZQLoaderView.h"

#include <QIcon>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>
#include <QResizeEvent>

#include <algorithm>
#include <cmath>

namespace {

// Source icons are drawn at this size in the middle of a tab.
constexpr int kSourceTabIconSide = 24;

// Tabs and scroll buttons store their images under the same two keys, so the hover handlers can
// look up either kind in one way.
const QString kSourceTabNorImage = QStringLiteral("norImage");
const QString kSourceTabHighlightImage = QStringLiteral("highlightImage");

QImage sourceTabPropertyImage(ZQTrackedButton *button, const QString &key)
{
    return button->additionalProperties().value(key).value<QImage>();
}

} // namespace

// ---- button

ZQSourceTabButton::ZQSourceTabButton(QWidget *parent) : ZQTrackedButton(parent)
{
    setFlat(true);
    setFocusPolicy(Qt::NoFocus);
}

// Hovering swaps this image too, so it can hold the hover image for a while; the normal one stays
// in the additional properties, from which the exit handler restores it.
void ZQSourceTabButton::setImage(const QImage &image)
{
    m_image = image;
    QWidget::update();
}

void ZQSourceTabButton::setAlternateImage(const QImage &image)
{
    m_alternateImage = image;
    QWidget::update();
}

QImage ZQSourceTabButton::shownImage() const
{
    return isChecked() && !m_alternateImage.isNull() ? m_alternateImage : m_image;
}

void ZQSourceTabButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Scaled on both axes to fill; the same whether enabled or not.
    const QImage shown = shownImage();
    if (!shown.isNull())
        painter.drawImage(QRectF(rect()), shown);
}

// ---- bar

ZQSourceTabPanel::ZQSourceTabPanel(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ZQSourceTabPanel"));
    resize(600, kButtonHeight);
    m_scrollLeftButton = new ZQTrackedButton(this);
    m_scrollLeftButton->setObjectName(QStringLiteral("scrollLeftButton"));
    m_scrollRightButton = new ZQTrackedButton(this);
    m_scrollRightButton->setObjectName(QStringLiteral("scrollRightButton"));
    for (ZQTrackedButton *scroller : {m_scrollLeftButton, m_scrollRightButton}) {
        scroller->setFlat(true);
        scroller->setFocusPolicy(Qt::NoFocus);
        scroller->setDelegate(this);
        scroller->setIconSize(QSize(kScrollButtonWidth, kButtonHeight));
        scroller->setStyleSheet(QStringLiteral("QPushButton { border: none; padding: 0; }"));
        connect(scroller, &QPushButton::clicked, this, [this, scroller] { onScrollButton(scroller); });
    }
    m_scrollView = new QWidget(this);
    m_scrollView->setObjectName(QStringLiteral("scrollView"));
    m_contentView = new QWidget(m_scrollView);
    m_contentView->setObjectName(QStringLiteral("contentView"));
    m_contentView->resize(0, kButtonHeight);
    m_disablerView = new ZQUserInteractionDisabledView(this);
    m_disablerView->setObjectName(QStringLiteral("disablerView"));
    m_disablerView->setBackgroundColor(Qt::transparent);
    awakeFromNib();
}

ZQSourceTabPanel::~ZQSourceTabPanel() = default;

void ZQSourceTabPanel::awakeFromNib()
{
    // Matches m_disabled starting as false; setDisabled returns early on an unchanged value and so
    // would not set this.
    m_disablerView->setPassMouseEvents(true);
    // The strip draws no background.
    m_scrollView->setAutoFillBackground(false);
    m_contentView->setAutoFillBackground(false);
    auto setImages = [](ZQTrackedButton *scroller, const char *highlight, const char *normal) {
        scroller->additionalProperties().insert(kSourceTabHighlightImage,
                                                qm::ui::imageNamed(QString::fromLatin1(highlight)));
        scroller->additionalProperties().insert(kSourceTabNorImage, qm::ui::imageNamed(QString::fromLatin1(normal)));
        scroller->setIcon(QIcon(QPixmap::fromImage(sourceTabPropertyImage(scroller, kSourceTabNorImage))));
    };
    setImages(m_scrollRightButton, "btn_right_more_01_over", "btn_right_more_01_nor");
    setImages(m_scrollLeftButton, "btn_left_more_01_over", "btn_left_more_01_nor");
    layoutParts();
}

void ZQSourceTabPanel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The bar's frame change.
    updateScrollingPart();
}

// Reads m_scrollViewWidth, so updateScrollingPart must set that first. The strip starts after the
// left scroll button's width even when that button is hidden.
void ZQSourceTabPanel::layoutParts()
{
    const int h = height();
    m_scrollLeftButton->setGeometry(0, 0, kScrollButtonWidth, h);
    m_scrollView->setGeometry(kScrollButtonWidth, 0, m_scrollViewWidth, h);
    m_scrollRightButton->setGeometry(kScrollButtonWidth + m_scrollViewWidth, 0, kScrollButtonWidth, h);
    m_disablerView->setGeometry(rect());
    m_disablerView->raise();
}

// Hides QWidget::update, so calling it on the bar rebuilds the tabs instead of scheduling a
// repaint.
void ZQSourceTabPanel::update()
{
    updateSourceButtons();
    updateDevidersHiddenState();
    updateScrollingPart();
    updateContentOffset();
}

// ---- buttons

ZQSourceTabButton *ZQSourceTabPanel::makeSourceButtonForSource(const std::shared_ptr<ZQSource> &source, int index,
                                                               int count)
{
    auto *button = new ZQSourceTabButton;
    button->setObjectName(QStringLiteral("sourceButton%1").arg(index));
    button->resize(kButtonWidth, kButtonHeight);
    button->setDelegate(this);
    button->setCheckable(true);

    // The first tab takes the left image even when it is also the last: one tab gives l, four give
    // l, m, m, r.
    const char *position = index == 0 ? "l" : (index == count - 1 ? "r" : "m");
    auto background = [position](const char *state) {
        return qm::ui::imageNamed(QStringLiteral("btn_source_%1_%2").arg(QLatin1String(position), QLatin1String(state)));
    };
    QString title = source ? source->name() : QString();
    const auto library = ZQLocalSourceLink::localSource();
    if (source && library && source->name() == library->name())
        title = kLocalSourceTitle;
    const QImage icon = source && !source->iconName().isEmpty()
                            ? qm::ui::imageNamed(source->iconName(), QSize(kSourceTabIconSide, kSourceTabIconSide))
                            : QImage();
    const QImage normal = qm::ui::compositeImageWithBackground(background("nor"), icon, title, Qt::black, false);
    const QImage selected = qm::ui::compositeImageWithBackground(background("selected"), icon, title, Qt::white, true);
    const QImage hover = qm::ui::compositeImageWithBackground(background("over"), icon, title, Qt::black, false);
    button->setImage(normal);
    button->setAlternateImage(selected);
    button->additionalProperties().insert(kSourceTabNorImage, normal);
    button->additionalProperties().insert(kSourceTabHighlightImage, hover);
    button->setAccessibleName(title);

    // The last tab has no right neighbour and so no divider. The others hold theirs as a child in
    // their last pixel column, x 154 of 155.
    if (index != count - 1) {
        const QImage dividerImage = qm::ui::imageNamed(QStringLiteral("btn_source_divider"));
        auto *divider = new QLabel(button);
        divider->setObjectName(QStringLiteral("divider"));
        divider->setScaledContents(true);
        divider->setPixmap(QPixmap::fromImage(dividerImage));
        divider->setGeometry(kButtonWidth - 1, 0, 1, dividerImage.height());
        divider->setAttribute(Qt::WA_TransparentForMouseEvents);
        qm::ui::setTag(divider, kDividerTag);
    }
    button->setIdentifier(source ? source->identifier() : QString());
    connect(button, &QPushButton::clicked, this, [this, button] { onSourceButton(button); });
    return button;
}

// Replaces all tabs with new ones at x 0, 155, 310 and so on; without a delegate none remain. The
// content offset is not touched here, which is why update() goes on to check it.
void ZQSourceTabPanel::updateSourceButtons()
{
    const QList<std::shared_ptr<ZQSource>> sources = m_delegate ? m_delegate->visibleSources() : QList<std::shared_ptr<ZQSource>>();
    // The old buttons leave at once; deleted later, as a click on one may be what asked for this.
    for (ZQSourceTabButton *old : m_sourceButtons) {
        old->hide();
        old->setParent(nullptr);
        old->deleteLater();
    }
    m_sourceButtons.clear();
    // Cleared before the highlight is worked out, so setSelectedButton neither touches an old tab
    // nor takes it for the current one.
    m_selectedButton = nullptr;
    const int count = int(sources.size());
    for (int i = 0; i < count; ++i) {
        ZQSourceTabButton *button = makeSourceButtonForSource(sources.at(i), i, count);
        button->setParent(m_contentView);
        button->move(i * kButtonWidth, 0);
        // setParent leaves a widget hidden, so this is needed when the bar is already on screen.
        button->show();
        m_sourceButtons.append(button);
    }
    m_contentView->resize(count * kButtonWidth, kButtonHeight);
    updateHighlightedButton();
}

int ZQSourceTabPanel::indexOfButton(const QWidget *button) const
{
    for (int i = 0; i < m_sourceButtons.size(); ++i)
        if (m_sourceButtons.at(i) == button)
            return i;
    return -1;
}

// Matches by shared pointer, so the delegate must return the very object it lists, not an equal
// copy. No selection, or one that is not listed, clears the highlight.
void ZQSourceTabPanel::updateHighlightedButton()
{
    int index = -1;
    if (m_delegate) {
        const auto selected = m_delegate->selectedSource();
        const QList<std::shared_ptr<ZQSource>> sources = m_delegate->visibleSources();
        for (int i = 0; selected && i < sources.size() && index < 0; ++i)
            if (sources.at(i) == selected)
                index = i;
    }
    setSelectedButton(index >= 0 && index < m_sourceButtons.size() ? m_sourceButtons.at(index) : nullptr);
    updateDevidersHiddenState();
}

// The old tab is unchecked and enabled again before the new one is taken, or it would stay dead to
// clicks. Null only releases the old one.
void ZQSourceTabPanel::setSelectedButton(ZQSourceTabButton *button)
{
    if (button == m_selectedButton)
        return;
    if (m_selectedButton) {
        m_selectedButton->setChecked(false);
        m_selectedButton->setEnabled(true);
    }
    m_selectedButton = button;
    if (button) {
        button->setChecked(true);
        // The selected tab cannot be clicked.
        button->setEnabled(false);
    }
}

QString ZQSourceTabPanel::selectedSourceID() const
{
    return m_selectedButton ? m_selectedButton->identifier() : QString();
}

void ZQSourceTabPanel::onSourceButton(ZQSourceTabButton *button)
{
    const int index = indexOfButton(button);
    if (index < 0 || !m_delegate)
        return;
    // Called last, since the delegate may rebuild the bar and retire this button during the call.
    m_delegate->sourceTabPanel(this, index);
}

QWidget *ZQSourceTabPanel::dividerOfButton(QWidget *button)
{
    return button ? qm::ui::viewWithTag(button, kDividerTag) : nullptr;
}

// ---- scrolling

double ZQSourceTabPanel::contentMaxX() const
{
    if (m_sourceButtons.isEmpty())
        return 0;
    const QWidget *last = m_sourceButtons.last();
    return last->x() + last->width();
}

double ZQSourceTabPanel::contentOffset() const
{
    return m_contentOffset;
}

// The limit takes off one scroll button because the strip starts 20 in even without scrolling. In
// a bar 600 wide, three tabs need 465 and fit within 580. Four need 620, so scrolling starts: the
// room is 600 - 20 - 20 = 560, and 560 / 155 gives 3 whole tabs in a strip 465 wide.
void ZQSourceTabPanel::updateScrollingPart()
{
    const int count = int(m_sourceButtons.size());
    m_scrollEnabled = contentMaxX() > width() - m_scrollLeftButton->width();
    if (m_scrollEnabled) {
        const int room = width() - m_scrollLeftButton->width() - m_scrollRightButton->width();
        m_fittingButtonsCount = std::max(room, 0) / kButtonWidth;
    } else {
        m_fittingButtonsCount = count;
    }
    m_scrollViewWidth = m_fittingButtonsCount * kButtonWidth;
    layoutParts();
    updateScrollersHidden();
    // The visible range follows the number of buttons that fit.
    updateDevidersHiddenState();
}

// With five tabs and three fitting, the limit is 775 - 465 = 310, so a request for 620 stops at
// 310 and shows tabs 2 to 4.
void ZQSourceTabPanel::scrollToX(double x)
{
    // Never before the first button nor past the last one, also when the buttons are narrower
    // than the strip.
    const double limit = std::max(0.0, contentMaxX() - m_scrollViewWidth);
    const double clamped = std::clamp(x, 0.0, limit);
    if (clamped == m_contentOffset)
        return;
    m_contentOffset = clamped;
    m_contentView->move(int(std::lround(-clamped)), 0);
    // What a change of the strip's bounds brings.
    updateScrollersHidden();
    updateDevidersHiddenState();
}

// A tab cut off at the left does not count: at offset 100 the tab at 155 is the first, index 1.
// With no tab at or after the offset the result is the number of tabs.
int ZQSourceTabPanel::firstVisibleButtonIndex() const
{
    if (m_sourceButtons.isEmpty())
        return 0;
    const double offset = contentOffset();
    for (int i = 0; i < m_sourceButtons.size(); ++i)
        if (m_sourceButtons.at(i)->x() >= offset)
            return i;
    return int(m_sourceButtons.size());
}

// Counts on from the first index without a check, so it can lie past the last tab; use it for
// comparing, not for indexing.
int ZQSourceTabPanel::lastVisibleButtonIndex() const
{
    return m_fittingButtonsCount + firstVisibleButtonIndex() - 1;
}

// Acts only on a change, so a relayout leaves a hover icon alone. A button hidden under the
// pointer would otherwise come back with its hover icon, hence the normal one is set.
void ZQSourceTabPanel::makeScroller(ZQTrackedButton *scroller, bool hidden)
{
    if (scroller->isHidden() == hidden)
        return;
    scroller->setHidden(hidden);
    scroller->setIcon(QIcon(QPixmap::fromImage(sourceTabPropertyImage(scroller, kSourceTabNorImage))));
}

void ZQSourceTabPanel::updateScrollersHidden()
{
    const int count = int(m_sourceButtons.size());
    if (m_fittingButtonsCount == count) {
        makeScroller(m_scrollLeftButton, true);
        makeScroller(m_scrollRightButton, true);
        // scrollToX comes back here with the offset already 0, so the two methods stop calling
        // each other after one round.
        if (contentOffset() != 0)
            scrollToX(0);
        return;
    }
    makeScroller(m_scrollLeftButton, contentOffset() == 0);
    makeScroller(m_scrollRightButton, firstVisibleButtonIndex() + m_fittingButtonsCount >= count);
}

// The comparisons are strict, so from a tab's edge the step goes to its neighbour: at 155, right
// gives the tab at 310 and left the one at 0. With no tab further on, the end tab is returned.
ZQSourceTabButton *ZQSourceTabPanel::nearestButtonForScroller(ZQTrackedButton *scroller) const
{
    if (m_sourceButtons.isEmpty())
        return nullptr;
    const double offset = contentOffset();
    if (scroller == m_scrollRightButton) {
        for (ZQSourceTabButton *button : m_sourceButtons)
            if (button->x() > offset)
                return button;
        return m_sourceButtons.last();
    }
    for (auto it = m_sourceButtons.crbegin(); it != m_sourceButtons.crend(); ++it)
        if ((*it)->x() < offset)
            return *it;
    return m_sourceButtons.first();
}

void ZQSourceTabPanel::onScrollButton(ZQTrackedButton *scroller)
{
    ZQSourceTabButton *target = nearestButtonForScroller(scroller);
    scrollToX(target ? target->x() : 0);
}

// With all tabs fitting the target is tab 0. With scrolling and no selected tab it is -1, and the
// offset stays. A selected tab already in view does not move the strip.
void ZQSourceTabPanel::updateContentOffset()
{
    const int count = int(m_sourceButtons.size());
    const int target = count > m_fittingButtonsCount ? indexOfButton(m_selectedButton) : 0;
    if (target < 0 || target >= count)
        return;
    if (target < firstVisibleButtonIndex() || target > lastVisibleButtonIndex())
        scrollToX(m_sourceButtons.at(target)->x());
}

// ---- dividers and hover

void ZQSourceTabPanel::updateDevidersHiddenState()
{
    // Divider i lies between tabs i and i + 1, so tab i has dividers i - 1 and i beside it. With
    // tabs 1 to 4 in view, tab 2 selected and none hovered, dividers 0, 1, 2 and 4 hide and 3
    // stays.
    const int s = indexOfButton(m_selectedButton);
    int h = -1;
    for (int i = 0; i < m_sourceButtons.size() && h < 0; ++i)
        if (m_sourceButtons.at(i)->isMouseOver())
            h = i;
    const int f = firstVisibleButtonIndex();
    const int l = lastVisibleButtonIndex();
    for (int i = 0; i < m_sourceButtons.size(); ++i) {
        QWidget *divider = dividerOfButton(m_sourceButtons.at(i));
        if (!divider)
            continue;
        const bool hidden = (s >= 0 && (i == s || i + 1 == s)) || (h >= 0 && (i == h || i + 1 == h)) || i + 1 == f
                            || i == l;
        divider->setHidden(hidden);
    }
}

// Tabs paint their own image while scroll buttons show an icon, so the cast decides where the
// hover image goes.
void ZQSourceTabPanel::trackedButtonMouseEntered(ZQTrackedButton *button)
{
    const QImage image = sourceTabPropertyImage(button, kSourceTabHighlightImage);
    if (auto *tab = qobject_cast<ZQSourceTabButton *>(button))
        tab->setImage(image);
    else
        button->setIcon(QIcon(QPixmap::fromImage(image)));
    updateDevidersHiddenState();
}

void ZQSourceTabPanel::trackedButtonMouseExited(ZQTrackedButton *button)
{
    const QImage image = sourceTabPropertyImage(button, kSourceTabNorImage);
    if (auto *tab = qobject_cast<ZQSourceTabButton *>(button))
        tab->setImage(image);
    else
        button->setIcon(QIcon(QPixmap::fromImage(image)));
    updateDevidersHiddenState();
}

// ---- disabling and the loader

void ZQSourceTabPanel::setDisabled(bool disabled)
{
    if (disabled == m_disabled)
        return;
    m_disabled = disabled;
    // The cover takes the pointer events while disabled; the tabs' own enabled state, which marks
    // the selection, is left alone.
    m_disablerView->setPassMouseEvents(!disabled);
    m_disablerView->raise();
    if (!disabled)
        removeLoader();
}

// Centres the loader on the tab's place in the strip. Tab 2 with tab 1 first in view gives x = 155
// + 20 + 62.5 = 237.5, and a bar 51 high gives y = 10.5.
QPointF ZQSourceTabPanel::loaderOriginForIndex(int index) const
{
    const double x = (index - firstVisibleButtonIndex()) * double(kButtonWidth) + m_scrollView->x()
                     + (kButtonWidth - kLoaderSide) / 2.0;
    const double y = (height() - kLoaderSide) / 2.0;
    return {x, y};
}

void ZQSourceTabPanel::placeLoaderAtIndex(int index)
{
    if (index < 0 || index >= m_sourceButtons.size())
        return;
    const QPointF origin = loaderOriginForIndex(index);
    // The overlay's offset counts its y up from the bottom edge.
    const QPoint offset(int(std::floor(origin.x())), int(std::floor(height() - origin.y() - kLoaderSide)));
    ZQLoaderView::showLoaderOnView(this, QSize(kLoaderSide, kLoaderSide), offset);
}

void ZQSourceTabPanel::removeLoader()
{
    ZQLoaderView::removeLoaderFromView(this);
}
