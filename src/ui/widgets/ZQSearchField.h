#pragma once
// The dark search field: its own magnifier and clear-button images, a grey placeholder, dim white
// text, and the cut/copy/paste/select-all shortcuts handled by the field itself. The search field
// cell's part (placeholder and text colours, its rectangles) is ZQSearchFieldCell, which every
// ZQSearchField holds. Main thread only.

#include <QColor>
#include <QImage>
#include <QLineEdit>
#include <QRectF>

#include <optional>

class QAction;
class QKeyEvent;
class ZQSearchField;

class ZQSearchFieldCell
{
public:
    explicit ZQSearchFieldCell(ZQSearchField *field);

    static QColor searchPlaceholderGrey();

    void setPlaceholderString(const QString &placeholder);
    // Styles the text with the placeholder colour and the field's font; a null text does nothing.
    void setPlaceholderDefaultAttributedString(const QString &placeholder);
    // The styled placeholder (rich text), empty until one was styled.
    QString placeholderAttributedString() const { return m_placeholderAttributed; }
    // Made on first use; the placeholder is styled again with it then.
    QColor placeholderColor();
    // White at alpha 0.6 when none was set.
    QColor textColor();
    void setTextColor(const QColor &color);

    static QRectF searchButtonRectForBounds(const QRectF &bounds);
    static QRectF searchTextRectForBounds(const QRectF &bounds);

private:
    ZQSearchField *m_field;
    std::optional<QColor> m_placeholderColor;
    std::optional<QColor> m_textColor;
    QString m_placeholderAttributed;
};

class ZQSearchField : public QLineEdit
{
    Q_OBJECT
public:
    explicit ZQSearchField(QWidget *parent = nullptr);
    ~ZQSearchField() override;

    static QColor searchFieldBackground();

    void configureSearchButtons();

    QString placeholder() const { return m_placeholder; }
    void setPlaceholder(const QString &placeholder);

    QImage searchButtonImage();
    QImage cancelButtonImage();
    QImage cancelAlternateButtonImage();
    void setSearchButtonImage(const QImage &image);
    void setCancelButtonImage(const QImage &image);
    void setCancelAlternateButtonImage(const QImage &image);

    ZQSearchFieldCell *cell() { return &m_cell; }
    // The clear button (the cell's cancel-button cell).
    QAction *cancelCell() const { return m_cancelAction; }
    QAction *searchButtonCell() const { return m_searchAction; }

    // Command (Control here) with exactly x, c, v or a while editing: cut, copy, paste, select
    // all, done by the field; true when it handled the key.
    bool performKeyEquivalent(QKeyEvent *event);

    // White once the field has taken the focus; until then the text colour's (Qt's caret).
    QColor insertionPointColor() const;

protected:
    bool event(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void updateCancelIcon();
    bool m_whiteInsertionPoint = false;

    ZQSearchFieldCell m_cell;
    QString m_placeholder;
    QImage m_searchButtonImage;
    QImage m_cancelButtonImage;
    QImage m_cancelAlternateButtonImage;
    QAction *m_searchAction = nullptr;
    QAction *m_cancelAction = nullptr;
};
