#pragma once
// The application's own look on text fields: dark grey input boxes (names, accounts, passwords)
// with white text, grey placeholders and a 14-point inset on each side; fields that centre one line
// of text vertically; a field in the GUI font; and a field that forwards Escape. A field and its cell
// are one widget: the cell's rectangles are computed by the field, which applies them as its
// text margins. Main thread only.

#include <QLineEdit>
#include <QRectF>

namespace qm::ui {

// A line edit whose text area follows drawingRectForBounds(), recomputed when it resizes or its
// font changes.
class CenteredLineEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit CenteredLineEdit(QWidget *parent = nullptr);

    // The height one line of text needs in the current font.
    qreal naturalHeight() const;
    virtual QRectF drawingRectForBounds(const QRectF &bounds) const { return bounds; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void updateTextArea();
    // d = bounds height − natural height, in single precision as the cells compute it.
    float heightSurplus(const QRectF &bounds) const;
};

// The dark input box shared by the plain and the secure field.
class InputBoxField : public CenteredLineEdit
{
    Q_OBJECT
public:
    static constexpr qreal kHorizontalInset = 14.0;

    static QColor inputGrey();

    void setTextAttributes();
    void setPlaceholderString(const QString &placeholder);
    // The styled placeholder (rich text), empty when the field has none.
    QString placeholderTitle() const { return m_placeholderTitle; }
    bool editingFlag() const { return m_editingFlag; }

    QRectF titleRectForBounds(const QRectF &bounds) const;
    QRectF drawingRectForBounds(const QRectF &bounds) const override;
    // Where the editor goes when editing starts.
    QRectF editorRectForBounds(const QRectF &bounds) const;

protected:
    InputBoxField(bool secure, QWidget *parent);
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;

private:
    QString placeholderForStyling() const;

    bool m_secure;
    bool m_editingFlag = false;
    QString m_placeholderTitle;
};

} // namespace qm::ui

class ZQCommonTextFieldCell : public qm::ui::InputBoxField
{
    Q_OBJECT
public:
    explicit ZQCommonTextFieldCell(QWidget *parent = nullptr);
};

// Always masks. Without a placeholder of its own it shows "COM_TV_SID_INPUT_PASSWORD".
class ZQCommonSecureTextFieldCell : public qm::ui::InputBoxField
{
    Q_OBJECT
public:
    explicit ZQCommonSecureTextFieldCell(QWidget *parent = nullptr);

protected:
    bool event(QEvent *event) override;
};

// Centres one line vertically in the title rectangle, keeping the full width.
class ZQCustomTextFieldCell : public qm::ui::CenteredLineEdit
{
    Q_OBJECT
public:
    using CenteredLineEdit::CenteredLineEdit;
    QRectF titleRectForBounds(const QRectF &bounds) const;
    QRectF drawingRectForBounds(const QRectF &bounds) const override { return titleRectForBounds(bounds); }
};

// Moves the drawing rectangle down by half the surplus height, keeping its height.
class ZQVerticallyCenteredTextFieldCell : public qm::ui::CenteredLineEdit
{
    Q_OBJECT
public:
    using CenteredLineEdit::CenteredLineEdit;
    QRectF drawingRectForBounds(const QRectF &bounds) const override;
};

// A field in the regular GUI font at 12 points.
class ZQFontTextField : public QLineEdit
{
    Q_OBJECT
public:
    explicit ZQFontTextField(QWidget *parent = nullptr);
};

class ZQCancellableTextFieldTarget
{
public:
    virtual ~ZQCancellableTextFieldTarget() = default;
    virtual void cancelOperation(QObject *sender) = 0;
};

// Escape while editing goes to the target, which ends the editing its own way.
class ZQCancellableTextField : public QLineEdit
{
    Q_OBJECT
public:
    using QLineEdit::QLineEdit;
    ZQCancellableTextFieldTarget *target() const { return m_target; }
    void setTarget(ZQCancellableTextFieldTarget *target) { m_target = target; }
    void cancelOperation(QObject *sender);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    ZQCancellableTextFieldTarget *m_target = nullptr;
};
