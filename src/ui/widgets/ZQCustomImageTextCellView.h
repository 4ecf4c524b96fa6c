#pragma once
// The cell views of the application's lists. A cell never reads a music item: the page that owns
// the list fills it. Its texts take one of three colour states, recomputed on every redraw,
// background-style change and change of `playing`: the row is selected, the item is the one now
// playing, or neither. A cell reads as selected only inside a selected row view of its list class.

#include "ui/platform/TableRowView.h"
#include "ui/widgets/ZQScrollingTextView.h"

#include <QAbstractButton>
#include <QColor>
#include <QLabel>
#include <QFont>
#include <QPointer>
#include <QRectF>
#include <QString>

#include <memory>


// What the list cells share: the four text colours (each with its default until the owner
// replaces it), `playing`, and recolouring on every redraw, background-style change and change of
// `playing`. Pointer tracking is handed to the row view the cell is shown in.
class ZQColorStateCellView : public qm::ui::TableCellView
{
    Q_OBJECT
public:
    // The names do not match their uses: hoverTextColor colours the selected row,
    // selectedTextColor the playing one.
    static QColor defaultNormalTextColor();            // white, 0.6
    static QColor defaultSelectedTextColor();          // list blue, 1
    static QColor defaultHoverTextColor();             // list blue, 0.6
    static QColor defaultAttributedSearchTextColor();  // list blue, 1

    explicit ZQColorStateCellView(QWidget *parent = nullptr);

    bool isPlaying() const { return m_playing; }
    void setPlaying(bool playing);
    virtual bool isSelected() const = 0;
    void setBackgroundStyle(BackgroundStyle style) override;
    virtual void changeTextColor() = 0;
    void createTrackingArea();
    void updateTrackingAreas();

    QColor normalTextColor() const { return m_normalTextColor; }
    void setNormalTextColor(const QColor &color) { m_normalTextColor = color; }
    QColor selectedTextColor() const { return m_selectedTextColor; }
    void setSelectedTextColor(const QColor &color) { m_selectedTextColor = color; }
    QColor hoverTextColor() const { return m_hoverTextColor; }
    void setHoverTextColor(const QColor &color) { m_hoverTextColor = color; }
    QColor attributedSearchTextColor() const { return m_attributedSearchTextColor; }
    void setAttributedSearchTextColor(const QColor &color) { m_attributedSearchTextColor = color; }

protected:
    // Recoloured before the children draw, so that a redraw always shows the current state.
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_playing = false;
    QColor m_normalTextColor = defaultNormalTextColor();
    QColor m_selectedTextColor = defaultSelectedTextColor();
    QColor m_hoverTextColor = defaultHoverTextColor();
    QColor m_attributedSearchTextColor = defaultAttributedSearchTextColor();
};

class ZQCustomImageTextCellView : public ZQColorStateCellView
{
    Q_OBJECT
public:
    explicit ZQCustomImageTextCellView(QWidget *parent = nullptr);
    ~ZQCustomImageTextCellView() override;

    bool isSelected() const override;
    void changeTextColor() override;
    virtual void setTextAnimation(bool animate);

    ZQScrollingTextView *textView() const { return m_textView; }
    void setTextView(ZQScrollingTextView *view) { m_textView = view; }
    QLabel *attributedImageView() const { return m_attributedImageView; }
    void setAttributedImageView(QLabel *view) { m_attributedImageView = view; }

protected:
    // For subclasses that bring an interface file of their own.
    struct WithoutForm {};
    ZQCustomImageTextCellView(WithoutForm, QWidget *parent);
    void setOutlets(QLabel *imageView, ZQScrollingTextView *textView, QLabel *attributedImageView);

private:
    QPointer<ZQScrollingTextView> m_textView;
    QPointer<QLabel> m_attributedImageView;
};

// Adds a centre and a right text (artist, album or a description) and two buttons for the owner.
class ZQCustomImageWithDescriptionsTextCellView : public ZQCustomImageTextCellView
{
    Q_OBJECT
public:
    explicit ZQCustomImageWithDescriptionsTextCellView(QWidget *parent = nullptr);

    void changeTextColor() override;
    void setTextAnimation(bool animate) override;

    ZQScrollingTextView *centerTextView() const { return m_centerTextView; }
    ZQScrollingTextView *rightTextView() const { return m_rightTextView; }
    QAbstractButton *optionsButton() const { return m_optionsButton; }
    QAbstractButton *actionButton() const { return m_actionButton; }
    void setActionButton(QAbstractButton *button) { m_actionButton = button; }

private:
    QPointer<ZQScrollingTextView> m_centerTextView;
    QPointer<ZQScrollingTextView> m_rightTextView;
    QPointer<QAbstractButton> m_optionsButton;
    QPointer<QAbstractButton> m_actionButton;
};

// A one-line label that cuts a text too long for it at the tail with an ellipsis.
class ZQTailTruncatingLabel : public QLabel
{
    Q_OBJECT
public:
    explicit ZQTailTruncatingLabel(QWidget *parent = nullptr);
    // The text as drawn at the current width.
    QString shownText() const;

protected:
    void paintEvent(QPaintEvent *event) override;
};

class ZQUniversalSearchCellViewDelegate
{
public:
    virtual ~ZQUniversalSearchCellViewDelegate() = default;
    virtual void backActionClicked() = 0;
};

// A result of the global search: title, artist, the source's picture and a back button; section
// header rows keep the normal colour. Reads as selected only inside a selected regular row. It
// stores a search-term colour but does not use it.
class ZQUniversalSearchCellView : public ZQColorStateCellView
{
    Q_OBJECT
public:
    explicit ZQUniversalSearchCellView(QWidget *parent = nullptr);

    bool isSectionHeaderCell() const { return m_sectionHeaderCell; }
    void setSectionHeaderCell(bool header) { m_sectionHeaderCell = header; }
    bool isSelected() const override;
    void changeTextColor() override;
    void backButtonClicked();

    QLabel *songTitle() const { return m_songTitle; }
    QLabel *songArtist() const { return m_songArtist; }
    QLabel *sourceImageView() const { return m_sourceImageView; }
    QAbstractButton *backButton() const { return m_backButton; }
    ZQUniversalSearchCellViewDelegate *delegate() const { return m_delegate; }
    void setDelegate(ZQUniversalSearchCellViewDelegate *delegate) { m_delegate = delegate; }

private:
    bool m_sectionHeaderCell = false;
    QPointer<QLabel> m_songTitle;
    QPointer<QLabel> m_songArtist;
    QPointer<QLabel> m_sourceImageView;
    QPointer<QAbstractButton> m_backButton;
    ZQUniversalSearchCellViewDelegate *m_delegate = nullptr;
};

// A text cell of the light lists, drawn by its row: 13-point text, centred vertically and inset
// 5 points; white when its row is selected, blue when playing, else dark grey. No highlight fill.
class ZQMusicItemTextCell
{
public:
    explicit ZQMusicItemTextCell(const QString &title);

    QString title() const { return m_title; }
    QFont font() const { return m_font; }
    QColor textColor() const { return m_textColor; }
    Qt::Alignment alignment() const { return Qt::AlignLeft; }
    bool wraps() const { return false; }
    bool isPlaying() const { return m_playing; }
    void setPlaying(bool playing) { m_playing = playing; }
    // The row view the cell is drawn in.
    void setRowView(const std::shared_ptr<qm::ui::TableRowView> &rowView) { m_rowView = rowView; }
    bool isSelected() const;

    // Always invalid: the cell draws no highlight of its own.
    QColor highlightColorWithFrame(const QRectF &frame) const;
    QRectF drawingRectForBounds(const QRectF &bounds) const;
    void drawWithFrame(QPainter &painter, const QRectF &frame);

private:
    QString m_title;
    QFont m_font;
    QColor m_textColor;
    bool m_playing = false;
    std::weak_ptr<qm::ui::TableRowView> m_rowView;
};

// An alarm of the clock window's table, from the interface file named after the class, registered
// by the table under "kCellIdentifier"; the table fills its outlets. `saturday` is the first of the
// seven week-day labels, each linked to the next day's by nextLabel (Saturday, Sunday ... Friday).
class ZQAlarmCellView : public qm::ui::TableCellView
{
    Q_OBJECT
public:
    explicit ZQAlarmCellView(QWidget *parent = nullptr);

    QLabel *speakerName() const { return m_speakerName; }
    void setSpeakerName(QLabel *label) { m_speakerName = label; }
    QLabel *alarmTime() const { return m_alarmTime; }
    void setAlarmTime(QLabel *label) { m_alarmTime = label; }
    QLabel *saturday() const { return m_saturday; }
    void setSaturday(QLabel *label) { m_saturday = label; }
    QAbstractButton *selectAlarm() const { return m_selectAlarm; }
    void setSelectAlarm(QAbstractButton *button) { m_selectAlarm = button; }
    QAbstractButton *enableButton() const { return m_enableButton; }
    void setEnableButton(QAbstractButton *button) { m_enableButton = button; }

private:
    QPointer<QLabel> m_speakerName;
    QPointer<QLabel> m_alarmTime;
    QPointer<QLabel> m_saturday;
    QPointer<QAbstractButton> m_selectAlarm;
    QPointer<QAbstractButton> m_enableButton;
};

// The regular GUI font of the application at a size.
QFont zqRegularGuiFont(qreal points);
