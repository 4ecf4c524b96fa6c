/*
 * Labels whose links open on a left click. The first lays its text out in a QTextDocument made by
 * textView() and uses the same layout to paint, to measure and to find the link rectangles, so the
 * clickable areas match what is drawn. Nothing is cached: each call builds the document again from
 * the present text, font and width. The second label treats its whole text as one address.
 */
#include "ui/widgets/ZQHyperlinkTextField.h"

#include "ui/platform/UrlOpener.h"
#include "ui/widgets/ZQOpenAddress.h"

#include <QAbstractTextDocumentLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <cmath>

ZQHyperlinkTextField::ZQHyperlinkTextField(QWidget *parent) : QLabel(parent)
{
    // Neither editable nor selectable; clicks are ours.
    setTextInteractionFlags(Qt::NoTextInteraction);
    setTextFormat(Qt::RichText);
    setMouseTracking(true);
}

std::unique_ptr<QTextDocument> ZQHyperlinkTextField::textView() const
{
    auto doc = std::make_unique<QTextDocument>();
    // Qt's default document margin would shift the text away from the contents rectangle's corner,
    // where painting and hit testing both start.
    doc->setDocumentMargin(0);
    doc->setDefaultFont(font()); // the field's font where the text names none
    if (Qt::mightBeRichText(text()) || textFormat() == Qt::RichText)
        doc->setHtml(text());
    else
        doc->setPlainText(text());
    // A width of -1 leaves the lines unbroken.
    doc->setTextWidth(wordWrap() ? contentsRect().width() : -1);
    return doc;
}

// Gives one entry for each line a link touches, in widget coordinates. A link wrapped over two
// lines yields two entries with the same start, length and address but different rectangles.
std::vector<ZQHyperlinkTextField::HyperlinkInfo> ZQHyperlinkTextField::hyperlinkInfos() const
{
    std::vector<HyperlinkInfo> infos;
    const std::unique_ptr<QTextDocument> doc = textView();
    QAbstractTextDocumentLayout *layout = doc->documentLayout();
    const QPointF origin = contentsRect().topLeft();
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        const QRectF blockRect = layout->blockBoundingRect(block);
        QTextLayout *textLayout = block.layout();
        // Runs of one address over adjacent fragments.
        struct Run { int start; int end; QString url; };
        std::vector<Run> runs;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat format = fragment.charFormat();
            if (!format.isAnchor() || format.anchorHref().isEmpty())
                continue;
            const int start = fragment.position(), end = fragment.position() + fragment.length();
            // A format change inside a link splits it into fragments. With one address, fragments
            // 5 to 9 and 9 to 14 become a single run 5 to 14; the end is exclusive.
            if (!runs.empty() && runs.back().end == start && runs.back().url == format.anchorHref())
                runs.back().end = end;
            else
                runs.push_back({start, end, format.anchorHref()});
        }
        for (const Run &run : runs) {
            for (int i = 0; i < textLayout->lineCount(); ++i) {
                const QTextLine line = textLayout->lineAt(i);
                const int lineStart = block.position() + line.textStart();
                const int lineEnd = lineStart + line.textLength();
                const int from = qMax(run.start, lineStart), to = qMin(run.end, lineEnd);
                if (from >= to)
                    continue;
                // Line positions count from the start of the block, run positions from the start
                // of the document, hence the subtraction.
                const qreal x1 = line.cursorToX(from - block.position());
                const qreal x2 = line.cursorToX(to - block.position());
                // In right-to-left text the end can lie left of the start, so the smaller x is the
                // left edge and the width is the absolute difference.
                const QRectF rect(origin + blockRect.topLeft() + QPointF(qMin(x1, x2), line.y()),
                                  QSizeF(qAbs(x2 - x1), line.height()));
                infos.push_back({run.start, run.end - run.start, run.url, rect});
            }
        }
    }
    return infos;
}

Qt::CursorShape ZQHyperlinkTextField::cursorShapeAt(const QPointF &point) const
{
    // The flag affects the pointer shape only; a click still opens the link.
    if (!m_leaveStandardPointer) {
        for (const HyperlinkInfo &info : hyperlinkInfos()) {
            if (info.rect.contains(point))
                return Qt::PointingHandCursor;
        }
    }
    return Qt::ArrowCursor;
}

QSize ZQHyperlinkTextField::sizeHint() const
{
    const std::unique_ptr<QTextDocument> doc = textView();
    const QMargins m = contentsMargins();
    return doc->size().toSize().grownBy(m);
}

int ZQHyperlinkTextField::heightForWidth(int width) const
{
    if (!wordWrap())
        return QLabel::heightForWidth(width);
    const std::unique_ptr<QTextDocument> doc = textView();
    const QMargins m = contentsMargins();
    // Replaces the present width set by textView() with the one asked about: 200 with side margins
    // of 10 each is laid out at 180. The floor of 0 matters because a negative width would turn
    // wrapping off.
    doc->setTextWidth(qMax(0, width - m.left() - m.right()));
    // Rounded up so that a fractional height does not cut the last line.
    return int(std::ceil(doc->size().height())) + m.top() + m.bottom();
}

void ZQHyperlinkTextField::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const std::unique_ptr<QTextDocument> doc = textView();
    painter.translate(contentsRect().topLeft());
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette = palette();
    // The document draws plain text in the Text role, while a label's colour may sit under another
    // role.
    context.palette.setColor(QPalette::Text, palette().color(foregroundRole()));
    doc->documentLayout()->draw(&painter, context);
}

void ZQHyperlinkTextField::mouseMoveEvent(QMouseEvent *event)
{
    const Qt::CursorShape shape = cursorShapeAt(event->position());
    if (shape == Qt::ArrowCursor)
        unsetCursor();
    else
        setCursor(shape);
    QLabel::mouseMoveEvent(event);
}

void ZQHyperlinkTextField::mousePressEvent(QMouseEvent *event)
{
    event->accept(); // so that the release comes here
}

void ZQHyperlinkTextField::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // A link over several rectangles opens once: the first rectangle under the click decides.
    for (const HyperlinkInfo &info : hyperlinkInfos()) {
        // The place of the release decides, not that of the press.
        if (info.rect.contains(event->position())) {
            qm::ui::openAddressOrShowToast(QUrl(info.url), window());
            return;
        }
    }
}

ZQHyperlinkOnlyTextField::ZQHyperlinkOnlyTextField(QWidget *parent) : QLabel(parent)
{
    setTextInteractionFlags(Qt::NoTextInteraction);
    setTextFormat(Qt::PlainText);
    setCursor(Qt::PointingHandCursor);
}

void ZQHyperlinkOnlyTextField::mousePressEvent(QMouseEvent *event)
{
    // An ignored press would pass to the parent, and the release with it.
    event->accept();
}

void ZQHyperlinkOnlyTextField::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        qm::ui::openUrl(QUrl(text().trimmed()));
}
