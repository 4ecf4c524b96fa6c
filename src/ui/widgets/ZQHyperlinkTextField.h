#pragma once
// Text fields that open web addresses when clicked. ZQHyperlinkTextField shows an attributed text
// (rich text with <a href> runs, see AttributedText.h) and opens the link under a click;
// ZQHyperlinkOnlyTextField's whole text is one address. Only http and https addresses open.

#include <QLabel>
#include <QRectF>

#include <memory>
#include <vector>

class QTextDocument;

class ZQHyperlinkTextField : public QLabel
{
    Q_OBJECT
    Q_PROPERTY(bool leaveStandardPointer READ leaveStandardPointer WRITE setLeaveStandardPointer)
public:
    // One per rectangle a link covers.
    struct HyperlinkInfo
    {
        int start = 0; // character range of the link
        int length = 0;
        QString url;
        QRectF rect; // in the field's coordinates
    };

    explicit ZQHyperlinkTextField(QWidget *parent = nullptr);

    bool leaveStandardPointer() const { return m_leaveStandardPointer; }
    void setLeaveStandardPointer(bool leave) { m_leaveStandardPointer = leave; }

    // The link rectangles of the current text, in text order; empty when it has no link.
    std::vector<HyperlinkInfo> hyperlinkInfos() const;
    // A document laid out as the field shows its text (origin at the contents' top left).
    std::unique_ptr<QTextDocument> textView() const;
    // The pointer the field shows at `point`.
    Qt::CursorShape cursorShapeAt(const QPointF &point) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    // The height of the text as drawn at `width` (the label's own measure may wrap otherwise).
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    bool m_leaveStandardPointer = false;
};

class ZQHyperlinkOnlyTextField : public QLabel
{
    Q_OBJECT
public:
    explicit ZQHyperlinkOnlyTextField(QWidget *parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
};
