#pragma once
// The row views of the main window's source list: a source row (name and icon, with a hover
// highlight), a section header, the More/Close row and the other-sources row (hover highlight on
// its inner view). The owner sets texts, icons, selection and background colours; the cells fix
// the fonts and the hover colours.

#include "ui/widgets/ZQCustomColorView.h"

class QLabel;

// Colours of the hover highlight: entered, and exited while selected (black otherwise).
namespace ZQSourceListCellColors {
QColor hover();
QColor selected();
} // namespace ZQSourceListCellColors

// Tracks the pointer over one view: entered and exited states, and the state the pointer already
// is in when the row appears or moves under a resting pointer.
class ZQHoverTrackingCell : public ZQCustomColorView
{
    Q_OBJECT
public:
    using ZQCustomColorView::ZQCustomColorView;

    bool isSelected() const { return m_isSelected; }
    // Also restores the exited colour when the pointer is outside.
    void setIsSelected(bool selected);
    // Installs the tracking again and applies the state the pointer is in now.
    void createTrackingArea();
    bool isHovered() const { return m_hovered; }

protected:
    // The view whose background shows the state.
    virtual ZQCustomColorView *trackedView() { return this; }
    void mouseEntered();
    void mouseExited();
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // A row that appeared under a resting pointer gets no enter event from the window system,
    // and so no leave either: its hover is taken back by watching the pointer until it leaves.
    void watchPointer(bool watch);
    bool pointerInside() const;

    bool m_isSelected = false;
    bool m_hovered = false;
    bool m_watching = false;
};

class ZQSourceListCell : public ZQHoverTrackingCell
{
    Q_OBJECT
public:
    explicit ZQSourceListCell(QWidget *parent = nullptr);
    QLabel *sourceName() const { return m_sourceName; }
    QLabel *sourceIcon() const { return m_sourceIcon; }

private:
    QLabel *m_sourceName = nullptr;
    QLabel *m_sourceIcon = nullptr;
};

class ZQSourceListSectionCell : public ZQCustomColorView
{
    Q_OBJECT
public:
    explicit ZQSourceListSectionCell(QWidget *parent = nullptr);
    QLabel *sectionName() const { return m_sectionName; }

private:
    QLabel *m_sectionName = nullptr;
};

class ZQSourceListMoreCell : public ZQCustomColorView
{
    Q_OBJECT
public:
    explicit ZQSourceListMoreCell(QWidget *parent = nullptr);
    QLabel *moreSectionName() const { return m_moreSectionName; }
    QLabel *moreSectionImageView() const { return m_moreSectionImageView; }

private:
    QLabel *m_moreSectionName = nullptr;
    QLabel *m_moreSectionImageView = nullptr;
};

class ZQOtherSourceSectionCell : public ZQHoverTrackingCell
{
    Q_OBJECT
public:
    explicit ZQOtherSourceSectionCell(QWidget *parent = nullptr);
    QLabel *sectionName() const { return m_sectionName; }
    ZQCustomColorView *inrVw() const { return m_inrVw; }

protected:
    ZQCustomColorView *trackedView() override { return m_inrVw; }

private:
    QLabel *m_sectionName = nullptr;
    ZQCustomColorView *m_inrVw = nullptr;
};
