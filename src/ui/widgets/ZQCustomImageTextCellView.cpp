/*
 * Builds list cells from their interface forms and keeps their text colours in step with the row's
 * selection and the playing flag. Each constructor stores its outlets first and recolours last,
 * because changeTextColor works on the stored views. Later recolouring runs from the shared base
 * class, which calls the virtual changeTextColor; that asks isSelected, which looks up the
 * enclosing row each time instead of caching the answer. The light-list text cell is not a widget:
 * it picks its colour while it is drawn. The alarm cell only stores its outlets and chains its day
 * labels.
 */
#include "ui/widgets/ZQCustomImageTextCellView.h"

#include "ui/platform/Color.h"
#include "ui/platform/Fonts.h"
#include "ui/widgets/ZQScrollingTextView.h"
#include "ui/widgets/ZQSongsTableRowView.h"
#include "ui_ZQAlarmCellView.h"
#include "ui_ZQCustomImageTextCellView.h"
#include "ui_ZQCustomImageWithDescriptionsTextCellView.h"
#include "ui_ZQUniversalSearchCellView.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QLabel>
#include <QPainter>

using qm::ui::rgb255;

namespace {

// One blue at two strengths: 1.0 for the playing item and search matches, 0.6 for the selected
// row.
QColor listBlue(qreal alpha)
{
    return rgb255(40, 157, 253, alpha);
}

// Does nothing for a null label or an unchanged colour. The second test matters because
// changeTextColor also runs inside paintEvent: setting the palette on every pass would ask for
// another repaint each time.
void setLabelColor(QLabel *label, const QColor &color)
{
    if (!label)
        return;
    QPalette palette = label->palette();
    if (palette.color(QPalette::WindowText) == color)
        return;
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

// The view must not be null. Animation starts off and is switched on through setTextAnimation.
void configureTextView(ZQScrollingTextView *view)
{
    view->setTextFont(zqRegularGuiFont(13));
    view->setAnimationRequired(false);
}

} // namespace

QFont zqRegularGuiFont(qreal points)
{
    return qm::ui::regularGuiFont(points);
}

// ---- ZQColorStateCellView ----

QColor ZQColorStateCellView::defaultNormalTextColor() { return rgb255(255, 255, 255, 0.6); }
QColor ZQColorStateCellView::defaultSelectedTextColor() { return listBlue(1.0); }
QColor ZQColorStateCellView::defaultHoverTextColor() { return listBlue(0.6); }
QColor ZQColorStateCellView::defaultAttributedSearchTextColor() { return listBlue(1.0); }

ZQColorStateCellView::ZQColorStateCellView(QWidget *parent) : TableCellView(parent) {}

void ZQColorStateCellView::setPlaying(bool playing)
{
    if (m_playing == playing)
        return;
    m_playing = playing;
    changeTextColor();
}

void ZQColorStateCellView::setBackgroundStyle(BackgroundStyle style)
{
    TableCellView::setBackgroundStyle(style);
    // After the base class has taken the style, so that the recolouring sees the cell in its new
    // state.
    changeTextColor();
}

// The cells do not handle entering and leaving themselves: their row view does.
void ZQColorStateCellView::createTrackingArea()
{
    // A cell outside a row has no row view, and then nothing is tracked.
    if (auto row = rowView())
        row->updateTrackingAreas();
}

void ZQColorStateCellView::updateTrackingAreas()
{
    createTrackingArea();
}

void ZQColorStateCellView::paintEvent(QPaintEvent *event)
{
    changeTextColor();
    TableCellView::paintEvent(event);
}

// ---- ZQCustomImageTextCellView ----

ZQCustomImageTextCellView::ZQCustomImageTextCellView(QWidget *parent) : ZQColorStateCellView(parent)
{
    // The form object is only a set of pointers and may go out of scope: the widgets it creates
    // are children of this cell and live as long as it does.
    Ui::ZQCustomImageTextCellView form;
    form.setupUi(this);
    setOutlets(form.imageView, form.textView, form.attributedImageView);
}

ZQCustomImageTextCellView::ZQCustomImageTextCellView(WithoutForm, QWidget *parent) : ZQColorStateCellView(parent) {}

// Text view first, colour last: changeTextColor returns at once while m_textView is null. The text
// view is used without a check and must exist; the image views are only stored here.
void ZQCustomImageTextCellView::setOutlets(QLabel *imageView, ZQScrollingTextView *textView, QLabel *attributedImageView)
{
    setImageView(imageView);
    m_textView = textView;
    m_attributedImageView = attributedImageView;
    configureTextView(textView);
    changeTextColor();
}

ZQCustomImageTextCellView::~ZQCustomImageTextCellView() = default;

bool ZQCustomImageTextCellView::isSelected() const
{
    // The cast gives null for no row and for a row of another class, so in both cases the cell
    // reads as not selected.
    auto row = std::dynamic_pointer_cast<ZQSongsTableRowView>(rowView());
    return row && row->isSelected();
}

void ZQCustomImageTextCellView::changeTextColor()
{
    if (!m_textView)
        return;
    // Selection is tested before playing, so a row that is both takes the selected colours. The
    // search-match colour is used only when neither holds; in the two blue states a match stands
    // out in the normal colour instead.
    if (isSelected()) {
        m_textView->setTextColor(hoverTextColor());
        m_textView->setSubStringTextColor(normalTextColor());
    } else if (isPlaying()) {
        m_textView->setTextColor(selectedTextColor());
        m_textView->setSubStringTextColor(normalTextColor());
    } else {
        m_textView->setTextColor(normalTextColor());
        m_textView->setSubStringTextColor(attributedSearchTextColor());
    }
}

void ZQCustomImageTextCellView::setTextAnimation(bool animate)
{
    if (m_textView)
        m_textView->setAnimationRequired(animate);
}

// ---- ZQCustomImageWithDescriptionsTextCellView ----

ZQCustomImageWithDescriptionsTextCellView::ZQCustomImageWithDescriptionsTextCellView(QWidget *parent)
    : ZQCustomImageTextCellView(WithoutForm{}, parent)
{
    Ui::ZQCustomImageWithDescriptionsTextCellView form;
    form.setupUi(this);
    m_centerTextView = form.centerTextView;
    m_rightTextView = form.rightTextView;
    m_optionsButton = form.optionsButton;
    m_actionButton = form.actionButton;
    configureTextView(form.centerTextView);
    configureTextView(form.rightTextView);
    // Called last because it ends in changeTextColor, which inside this constructor already
    // reaches this class's override; the centre and right views must be stored by then to get
    // their first colour.
    setOutlets(form.imageView, form.textView, form.attributedImageView);
}

void ZQCustomImageWithDescriptionsTextCellView::changeTextColor()
{
    ZQCustomImageTextCellView::changeTextColor();
    // The side texts use the fixed blues, so replacing the hover or selected colour affects the
    // title alone, while a new normal colour reaches all three texts.
    const QColor color = isSelected() ? listBlue(0.6) : isPlaying() ? listBlue(1.0) : normalTextColor();
    for (ZQScrollingTextView *view : {m_rightTextView.data(), m_centerTextView.data()})
        if (view)
            view->setTextColor(color);
    // A numbered row's title stands in the centre view; its search highlight follows the main one's.
    if (m_centerTextView)
        m_centerTextView->setSubStringTextColor(isSelected() || isPlaying() ? normalTextColor()
                                                                            : attributedSearchTextColor());
}

void ZQCustomImageWithDescriptionsTextCellView::setTextAnimation(bool animate)
{
    ZQCustomImageTextCellView::setTextAnimation(animate);
    for (ZQScrollingTextView *view : {m_rightTextView.data(), m_centerTextView.data()})
        if (view)
            view->setAnimationRequired(animate);
}

// ---- ZQTailTruncatingLabel ----

ZQTailTruncatingLabel::ZQTailTruncatingLabel(QWidget *parent) : QLabel(parent)
{
    // Markup in a title is shown as typed, and the text that is measured is the text that is
    // drawn.
    setTextFormat(Qt::PlainText);
}

QString ZQTailTruncatingLabel::shownText() const
{
    // Measured anew on each call, so a resized label is cut to its new width without any stored
    // state.
    return fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width());
}

void ZQTailTruncatingLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The colour comes from the palette, which is where setLabelColor puts it; a custom paint that
    // ignored the palette would miss the colour states.
    painter.setPen(palette().color(foregroundRole()));
    painter.drawText(contentsRect(), int(alignment() | Qt::TextSingleLine), shownText());
}

// ---- ZQUniversalSearchCellView ----

ZQUniversalSearchCellView::ZQUniversalSearchCellView(QWidget *parent) : ZQColorStateCellView(parent)
{
    Ui::ZQUniversalSearchCellView form;
    form.setupUi(this);
    m_sourceImageView = form.sourceImageView;
    m_songTitle = form.songTitle;
    m_songArtist = form.songArtist;
    m_backButton = form.backButton;
    // The form lets long titles be cut rather than push the back button out.
    for (QLabel *label : {form.songTitle, form.songArtist})
        label->setFont(zqRegularGuiFont(12));
    connect(form.backButton, &QToolButton::clicked, this, &ZQUniversalSearchCellView::backButtonClicked);
    changeTextColor();
}

bool ZQUniversalSearchCellView::isSelected() const
{
    // A section header never reads as selected, whatever its row says.
    if (m_sectionHeaderCell)
        return false;
    auto row = std::dynamic_pointer_cast<ZQRegularTableRowView>(rowView());
    return row && row->isSelected();
}

void ZQUniversalSearchCellView::changeTextColor()
{
    QColor color = normalTextColor();
    if (!m_sectionHeaderCell) {
        if (isSelected())
            color = hoverTextColor();
        else if (isPlaying())
            color = selectedTextColor();
    }
    setLabelColor(m_songTitle, color);
    setLabelColor(m_songArtist, color);
}

void ZQUniversalSearchCellView::backButtonClicked()
{
    // The delegate is not owned; without one the click has no effect.
    if (m_delegate)
        m_delegate->backActionClicked();
}

// ---- ZQMusicItemTextCell ----

ZQMusicItemTextCell::ZQMusicItemTextCell(const QString &title)
    : m_title(title), m_font(zqRegularGuiFont(13)), m_textColor(rgb255(41, 41, 41))
{
}

bool ZQMusicItemTextCell::isSelected() const
{
    // The row is held weakly, so a cell does not keep it alive, and a cell whose row is gone reads
    // as not selected.
    auto row = m_rowView.lock();
    return row && row->isSelected();
}

QColor ZQMusicItemTextCell::highlightColorWithFrame(const QRectF &) const
{
    return QColor();
}

// Centres one line of text by shrinking the rectangle to the font's height and moving it down by
// half the rest. With bounds 30 high and a font height of 18, d is 12, so the text box is 18 high
// and starts 6 lower. If the font is taller than the bounds, the top stays where it was.
QRectF ZQMusicItemTextCell::drawingRectForBounds(const QRectF &bounds) const
{
    QRectF r = bounds;
    const float needed = float(QFontMetricsF(m_font).height());
    const float d = float(r.height()) - needed;
    if (d > 0) {
        r.setHeight(r.height() - d);
        r.moveTop(r.y() + d * 0.5);
    }
    // setX moves the left edge only, so the width shrinks by 5 and the elided text still ends at
    // the right edge of the bounds.
    r.setX(r.x() + 5);
    return r;
}

void ZQMusicItemTextCell::drawWithFrame(QPainter &painter, const QRectF &frame)
{
    // Chosen at each drawing and stored, so textColor() reports the colour last drawn, and
    // setPlaying shows only at the next drawing.
    m_textColor = isSelected() ? QColor(Qt::white) : m_playing ? rgb255(50, 123, 232) : rgb255(41, 41, 41);
    // The painter belongs to the caller; its font and pen are put back at the end.
    painter.save();
    painter.setFont(m_font);
    painter.setPen(m_textColor);
    const QRectF r = drawingRectForBounds(frame);
    painter.drawText(r, int(Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine),
                     QFontMetricsF(m_font).elidedText(m_title, Qt::ElideRight, r.width()));
    painter.restore();
}

// ---- ZQAlarmCellView ----

ZQAlarmCellView::ZQAlarmCellView(QWidget *parent) : TableCellView(parent)
{
    Ui::ZQAlarmCellView form;
    form.setupUi(this);
    m_speakerName = form.speakerName;
    m_alarmTime = form.alarmTime;
    m_saturday = form.saturday;
    m_selectAlarm = form.selectAlarm;
    m_enableButton = form.enableButton;
    // Linked here, not by name: every row of a window has labels of the same names.
    const QList<ZQDayAlarmLabel *> chain = {form.saturday, form.sunday,   form.monday, form.tuesday,
                                            form.wednesday, form.thursday, form.friday};
    // Seven labels give six links, with i running from 0 to 5; the last label gets no successor
    // here.
    for (qsizetype i = 0; i + 1 < chain.size(); ++i)
        chain.at(i)->setNextLabel(chain.at(i + 1));
}
